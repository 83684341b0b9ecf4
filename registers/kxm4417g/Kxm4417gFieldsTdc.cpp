/*
 * Defines, in KXM4417G::fields, the bit-field layouts of the TDC, frame-timing, raw-data, trim and
 * scale registers. Each array lists one register's fields, and its `_count` constant is the
 * element count taken with std::size, so the count follows any edit to the array. The DLL table's
 * ZIR_AS_KXM4417G macro joins `cls` with `cls##_count`, so an array and its count must keep
 * matching names. Arrays carry no address: the `0x… + 4n` notes describe the KXM4417G map only,
 * and the DLL table passes its own addresses for the same arrays.
 */
#include "registers/kxm4417g/Kxm4417gFields.h"

#include <iterator>

// TDC fine, sub-fix, delta, phase-skew, laser, frame timing, TDC raw-data, trim and scale registers.
// Each field: short name, lowest bit, width, reset value.

namespace KXM4417G {
namespace fields {

// 0x30C + 4n
const ZirFieldDef tdc_fine_abort[] = {
    {"tdc_fine_abort", 0, 1, 0x0},
    {"tdc_fine_abort_en", 8, 1, 0x0},
};
// Two fields sit at bits 0 and 8, leaving bits 1-7 without a field, so the count is 2. In the DLL
// table the 16 copies start at 0x30C and end at 0x348, just before tdc_sub_fix at 0x34C.
const int tdc_fine_abort_count = int(std::size(tdc_fine_abort));

// 0x34C + 4n
const ZirFieldDef tdc_sub_fix[] = {{"tdc_sub_fix", 0, 8, 0x0}};
const int tdc_sub_fix_count = int(std::size(tdc_sub_fix));

// 0x38C + 4n
const ZirFieldDef tdc_fine_sub_fix[] = {{"tdc_fine_sub_fix", 0, 3, 0x2}};
const int tdc_fine_sub_fix_count = int(std::size(tdc_fine_sub_fix));

// 0x48C + 4n
const ZirFieldDef delta_distro_reg[] = {
    {"delta_distro_reg0", 0, 5, 0x9},
    {"delta_distro_reg1", 5, 5, 0xE},
    {"delta_distro_reg2", 16, 5, 0x10},
    {"delta_distro_reg3", 21, 5, 0x10},
};
// The four 5-bit fields form two groups, at bits 0-9 and 16-25, so the count is 4. Every reset
// fits in 5 bits: the largest, 0x10 = 16, is below 32.
const int delta_distro_reg_count = int(std::size(delta_distro_reg));

// 0x58C
const ZirFieldDef tdc_fine_cali_abort[] = {
    {"tdc_fine_cali_abort", 0, 1, 0x0},
    {"tdc_fine_cali_abort_en", 8, 1, 0x0},
};
const int tdc_fine_cali_abort_count = int(std::size(tdc_fine_cali_abort));

// 0x590
const ZirFieldDef tdc_sub_fix_cali[] = {{"tdc_sub_fix_cali", 0, 8, 0x0}};
const int tdc_sub_fix_cali_count = int(std::size(tdc_sub_fix_cali));

// 0x594
const ZirFieldDef tdc_fine_sub_fix_cali[] = {{"tdc_fine_sub_fix_cali", 0, 3, 0x2}};
const int tdc_fine_sub_fix_cali_count = int(std::size(tdc_fine_sub_fix_cali));

// 0x598
const ZirFieldDef delta_distro_reg_cali[] = {
    {"delta_distro_reg_cali0", 0, 5, 0x9},
    {"delta_distro_reg_cali1", 5, 5, 0xE},
    {"delta_distro_reg_cali2", 16, 5, 0x10},
    {"delta_distro_reg_cali3", 21, 5, 0x10},
};
const int delta_distro_reg_cali_count = int(std::size(delta_distro_reg_cali));

// 0x59C + 4n
const ZirFieldDef fine_delta[] = {{"fine_delta", 0, 32, 0x0}};
// The one field spans the whole 32-bit word. The next address, 0x5DC, lies 0x40 bytes on, which
// leaves room for 16 word slots.
const int fine_delta_count = int(std::size(fine_delta));

// 0x5DC
const ZirFieldDef fine_delta_cali[] = {{"fine_delta_cali", 0, 8, 0x0}};
// The calibration register holds only 8 bits, against the 32 bits of fine_delta.
const int fine_delta_cali_count = int(std::size(fine_delta_cali));

// 0x5E0 + 4n
const ZirFieldDef tdc_phase_skew[] = {{"tdc_phase_skew", 0, 32, 0x8}};
const int tdc_phase_skew_count = int(std::size(tdc_phase_skew));

// 0x620
const ZirFieldDef tdc_phase_skew_cali[] = {{"tdc_phase_skew_cali", 0, 8, 0x8}};
const int tdc_phase_skew_cali_count = int(std::size(tdc_phase_skew_cali));

// 0x624
const ZirFieldDef laser_cycles[] = {{"laser_cycles", 0, 16, 0xA}};
// The DLL table reuses this array at 0x5B4, not at 0x624; the width and reset stay the same in
// both maps.
const int laser_cycles_count = int(std::size(laser_cycles));

// 0x628
const ZirFieldDef laser_cycles_act[] = {{"laser_cycles_act", 0, 8, 0x7}};
const int laser_cycles_act_count = int(std::size(laser_cycles_act));

// 0x62C
const ZirFieldDef laser_rand_period[] = {
    {"laser_rand_period", 0, 1, 0x0},
    {"prbs_type", 8, 3, 0x0},
    {"prbs_msb", 16, 4, 0x3},
};
// There are three fields: a flag at bit 0, a 3-bit prbs_type at bits 8-10 and a 4-bit prbs_msb at
// bits 16-19 with reset 3.
const int laser_rand_period_count = int(std::size(laser_rand_period));

// 0x630
const ZirFieldDef laser_cnts_perfrm[] = {{"laser_cnts_perfrm", 0, 24, 0x13880}};
// The reset 0x13880 (80000) needs 17 bits, so it fits within the 24-bit width, whose maximum is
// 0xFFFFFF.
const int laser_cnts_perfrm_count = int(std::size(laser_cnts_perfrm));

// 0x634
const ZirFieldDef frame_num_max[] = {{"frame_num_max", 0, 16, 0x0}};
const int frame_num_max_count = int(std::size(frame_num_max));

// 0x638
const ZirFieldDef frame_num[] = {{"frame_num", 0, 16, 0x0}};
const int frame_num_count = int(std::size(frame_num));

// 0x63C
const ZirFieldDef time_us_prescale[] = {{"time_us_prescale", 0, 3, 0x0}};
const int time_us_prescale_count = int(std::size(time_us_prescale));

// 0x640
const ZirFieldDef full_frame_period[] = {{"full_frame_period", 0, 13, 0x0}};
const int full_frame_period_count = int(std::size(full_frame_period));

// 0x644
const ZirFieldDef sub_frame_period[] = {{"sub_frame_period", 0, 10, 0x0}};
const int sub_frame_period_count = int(std::size(sub_frame_period));

// 0x648
const ZirFieldDef spad_frame_delay[] = {{"spad_frame_delay", 0, 8, 0x0}};
const int spad_frame_delay_count = int(std::size(spad_frame_delay));

// 0x64C
const ZirFieldDef tdc_raw_data_en[] = {{"tdc_raw_data_en", 0, 16, 0x0}};
const int tdc_raw_data_en_count = int(std::size(tdc_raw_data_en));

// 0x650 + 4n
const ZirFieldDef tdc_raw_data[] = {
    {"tdc_raw_fine", 0, 14, 0x0},
    {"tdc_raw_coarse", 16, 9, 0x0},
};
// The fine value takes bits 0-13 and the coarse value bits 16-24. The DLL table defines its own
// tdc_raw_data layout and does not use this one.
const int tdc_raw_data_count = int(std::size(tdc_raw_data));

// 0x690 + 4n
const ZirFieldDef tdc_raw_data_rd[] = {
    {"tdc_raw_data_up", 0, 1, 0x0},
    {"tdc_raw_empty", 1, 1, 0x0},
    {"tdc_raw_id", 8, 2, 0x0},
    {"tdc_bin_data", 16, 11, 0x0},
};
// There are two flags at bits 0 and 1, a 2-bit id at bits 8-9 and an 11-bit bin value at bits
// 16-26, so the count is 4.
const int tdc_raw_data_rd_count = int(std::size(tdc_raw_data_rd));

// 0x6D0
const ZirFieldDef tdc_vld_cali[] = {
    {"tdc_vld_cali", 0, 1, 0x0},
    {"tdc_bin_data_cali", 8, 11, 0x0},
};
const int tdc_vld_cali_count = int(std::size(tdc_vld_cali));

// 0x6D4
const ZirFieldDef tdc_raw_data_cali[] = {
    {"tdc_raw_fine_cali", 0, 14, 0x0},
    {"tdc_raw_coarse_cali", 16, 9, 0x0},
};
const int tdc_raw_data_cali_count = int(std::size(tdc_raw_data_cali));

// 0x6D8
const ZirFieldDef tdc_trim_mode[] = {
    {"upi_tdc_trim_mode", 0, 2, 0x0},
    {"upi_tdc_index", 2, 4, 0x0},
    {"hist_c_scale", 6, 6, 0xA},
    {"upi_aft_trim_on", 12, 1, 0x0},
};
// The widths 2+4+6+1 fill bits 0-12 with no gaps. The hist_c_scale reset 0xA lies within its 6-bit
// range of 0-63.
const int tdc_trim_mode_count = int(std::size(tdc_trim_mode));

// 0x6DC
const ZirFieldDef cnt_tdc_std[] = {
    {"cnt_tdc_s_std", 0, 14, 0xBB8},
    {"cnt_tdc_f_std", 14, 14, 0xD05},
};
// Two 14-bit fields sit back to back at bits 0-13 and 14-27. Both resets, 0xBB8 (3000) and 0xD05
// (3333), are below the 14-bit limit of 0x4000.
const int cnt_tdc_std_count = int(std::size(cnt_tdc_std));

// 0x6E0
const ZirFieldDef tdc_trim_timer[] = {
    {"upi_tdc_trim_timer", 0, 12, 0x2EE},
    {"upi_trim_en_start_delay", 12, 6, 0x12},
    {"upi_trim_prc_start_delay", 18, 6, 0x1E},
    {"upi_trim_cnt_valid_delay", 24, 3, 0x3},
};
// The widths 12+6+6+3 fill bits 0-26 without gaps. Each reset fits its own width; for example,
// 0x2EE (750) is below 0x1000.
const int tdc_trim_timer_count = int(std::size(tdc_trim_timer));

// 0x6E4
const ZirFieldDef tdc_trim_ctrl[] = {
    {"upi_tdc_trim_start", 0, 1, 0x0},
    {"upi_tdc_meas_start", 1, 1, 0x0},
    {"upi_tdc_cal_start", 2, 1, 0x0},
    {"upi_tdc_clk_meas_end", 3, 1, 0x0},
    {"upi_tdc_trim_ready", 4, 1, 0x0},
    {"upi_tdc_meas_ready", 5, 1, 0x0},
    {"upi_tdc_cal_ready", 6, 1, 0x0},
};
// The seven 1-bit fields occupy bits 0-6 in order: four start or end bits, then three ready bits.
const int tdc_trim_ctrl_count = int(std::size(tdc_trim_ctrl));

// 0x6E8 + 4n
const ZirFieldDef tdc_trim_out[] = {
    {"upi_tdc_trim_f_out", 0, 6, 0x0},
    {"upi_tdc_cnt_f_out", 6, 14, 0x0},
};
// A 6-bit value at bits 0-5 is followed by a 14-bit count at bits 6-19. From 0x6E8 to the LDD copy
// at 0x6F8 there are 16 bytes, which is four word slots.
const int tdc_trim_out_count = int(std::size(tdc_trim_out));

// 0x6F8
const ZirFieldDef ldd_tdc_trim_out[] = {
    {"upi_tdc_trim_f_out_ldd", 0, 6, 0x0},
    {"upi_tdc_cnt_f_out_ldd", 6, 14, 0x0},
};
// This has the same layout as tdc_trim_out, but as a single register.
const int ldd_tdc_trim_out_count = int(std::size(ldd_tdc_trim_out));

// 0x6FC + 4n
const ZirFieldDef tdc_trim_cfg[] = {{"upi_tdc_trim_f_cfg", 0, 6, 0x21}};
// The reset 0x21 (33) lies within the 6-bit range of 0-63.
const int tdc_trim_cfg_count = int(std::size(tdc_trim_cfg));

// 0x70C
const ZirFieldDef ldd_tdc_trim_cfg[] = {{"upi_tdc_trim_f_cfg_ldd", 0, 6, 0x21}};
const int ldd_tdc_trim_cfg_count = int(std::size(ldd_tdc_trim_cfg));

// 0x710 + 4n
const ZirFieldDef tdc_scale_trim_out[] = {{"upi_trim_scale_out", 0, 13, 0x0}};
const int tdc_scale_trim_out_count = int(std::size(tdc_scale_trim_out));

// 0x720
const ZirFieldDef ldd_tdc_scale_trim_out[] = {{"upi_trim_scale_out_ldd", 0, 13, 0x0}};
const int ldd_tdc_scale_trim_out_count = int(std::size(ldd_tdc_scale_trim_out));

// 0x724 + 4n
const ZirFieldDef tdc_scale_map_out[] = {{"upi_map_scale_out", 0, 13, 0x0}};
const int tdc_scale_map_out_count = int(std::size(tdc_scale_map_out));

// 0x734
const ZirFieldDef ldd_tdc_scale_map_out[] = {{"upi_map_scale_out_ldd", 0, 13, 0x0}};
const int ldd_tdc_scale_map_out_count = int(std::size(ldd_tdc_scale_map_out));

// 0x738 + 4n
const ZirFieldDef tdc_scale_trim_cfg[] = {{"upi_trim_scale_cfg", 0, 13, 0x500}};
// The scale fields are 13 bits wide, giving 0-8191. The trim reset is 0x500 (1280), and the map
// reset below is 0x80 (128).
const int tdc_scale_trim_cfg_count = int(std::size(tdc_scale_trim_cfg));

// 0x748
const ZirFieldDef ldd_tdc_scale_trim_cfg[] = {{"upi_trim_scale_cfg_ldd", 0, 13, 0x500}};
const int ldd_tdc_scale_trim_cfg_count = int(std::size(ldd_tdc_scale_trim_cfg));

// 0x74C + 4n
const ZirFieldDef tdc_scale_map_cfg[] = {{"upi_map_scale_cfg", 0, 13, 0x80}};
const int tdc_scale_map_cfg_count = int(std::size(tdc_scale_map_cfg));

// 0x75C
const ZirFieldDef ldd_tdc_scale_map_cfg[] = {{"upi_map_scale_cfg_ldd", 0, 13, 0x80}};
const int ldd_tdc_scale_map_cfg_count = int(std::size(ldd_tdc_scale_map_cfg));

// 0x760
const ZirFieldDef tdc_cfg_wi[] = {
    {"upi_map_scale_cfg_wr", 0, 1, 0x0},
    {"upi_tdc_trim_f_cfg_wr", 1, 1, 0x0},
    {"upi_trim_scale_cfg_wr", 2, 1, 0x0},
};
// Three 1-bit fields at bits 0-2, each named after a configuration register above with a `_wr`
// suffix, give a count of 3.
const int tdc_cfg_wi_count = int(std::size(tdc_cfg_wi));

} // namespace fields
} // namespace KXM4417G
