/*
 * Describes the bit layout of every register from offset 0x114 to 0x308 as a constant array of
 * ZirFieldDef entries, one array per register. Each array is followed by an int count computed by
 * std::size, so adding or removing an entry changes the count at compile time with no second edit.
 * Code that walks a register's fields needs the array and its count together. The count is the
 * number of fields, not a bit width or a number of registers. A 4n suffix on the offset comment
 * marks one layout shared by a run of registers four bytes apart.
 */
#include "registers/kxm4417g/Kxm4417gFields.h"

#include <iterator>

// Histogram output, SA, DSP, FIR, VA, calibration RAM, histogram bank, MI, interrupt, SPAD and pattern registers.
// Each field: short name, lowest bit, width, reset value.

namespace KXM4417G {
namespace fields {

// 0x114
const ZirFieldDef bin_max[] = {
    {"hid_num", 0, 3, 0x0},
    {"hist_bin_max", 8, 11, 0x7FF},
};
// hid_num takes bits 0–2 and hist_bin_max takes bits 8–18 (8 + 11 − 1), so bits 3–7 and 19–31 have
// no entry. The reset 0x7FF sets all 11 bits of hist_bin_max.
const int bin_max_count = int(std::size(bin_max));

// 0x118
const ZirFieldDef cal_num[] = {
    {"cal_num_left", 0, 8, 0x1F},
    {"cal_num_right", 8, 8, 0x1F},
    {"recal_num_left", 16, 8, 0x1F},
    {"recal_num_right", 24, 8, 0x1F},
};
// The four 8-bit fields at bits 0, 8, 16 and 24 cover the whole 32-bit word with no gap, and all
// four reset to 0x1F.
const int cal_num_count = int(std::size(cal_num));

// 0x11C
const ZirFieldDef histout_mode[] = {{"histout_rd_mode", 0, 1, 0x0}};
const int histout_mode_count = int(std::size(histout_mode));

// 0x120
const ZirFieldDef hist_out_cfg0[] = {
    {"histout_num", 0, 11, 0x0},
    {"histout_init_addr", 16, 11, 0x0},
    {"histout_hid", 28, 4, 0x0},
};
// histout_num and histout_init_addr are both 11 bits wide, at bits 0–10 and 16–26. histout_hid
// fills bits 28–31, so bits 11–15 and 27 fall outside every field.
const int hist_out_cfg0_count = int(std::size(hist_out_cfg0));

// 0x124
const ZirFieldDef hist_out_cfg1[] = {{"histout_oen", 0, 1, 0x0}};
const int hist_out_cfg1_count = int(std::size(hist_out_cfg1));

// 0x128
const ZirFieldDef histout_rdy[] = {{"histout_ready", 0, 1, 0x0}};
const int histout_rdy_count = int(std::size(histout_rdy));

// 0x12C
const ZirFieldDef hist_out_val[] = {{"histout_val", 0, 16, 0x0}};
// Only bits 0–15 are defined here; bits 16–31 have no entry.
const int hist_out_val_count = int(std::size(hist_out_val));

// 0x130
const ZirFieldDef sa_cfg0[] = {{"sa_scale", 0, 8, 0x80}};
const int sa_cfg0_count = int(std::size(sa_cfg0));

// 0x134
const ZirFieldDef sa_cfg1[] = {{"sa_sub_fix", 0, 17, 0x1}};
// sa_sub_fix is 17 bits wide (bits 0–16), so its values run up to 0x1FFFF and do not fit in 16
// bits.
const int sa_cfg1_count = int(std::size(sa_cfg1));

// 0x138
const ZirFieldDef sa_range[] = {
    {"sa_range", 0, 11, 0x7FF},
    {"sa_hist_peak_min", 16, 8, 0x8},
};
// sa_range resets to 0x7FF, with every bit of its 11-bit field set; sa_hist_peak_min is 8 bits at
// 16–23.
const int sa_range_count = int(std::size(sa_range));

// 0x13C
const ZirFieldDef csum_thd[] = {{"peak_csum_min", 0, 16, 0x64}};
const int csum_thd_count = int(std::size(csum_thd));

// 0x140
const ZirFieldDef peak_thd[] = {
    {"sp_peak_min", 0, 9, 0x14},
    {"mp_peak_min", 16, 9, 0x14},
};
// Both thresholds are 9 bits wide, at bits 0–8 and 16–24, and share the reset value 0x14.
const int peak_thd_count = int(std::size(peak_thd));

// 0x144
const ZirFieldDef near_peak_chk[] = {
    {"near_peak_bin_min", 0, 8, 0x0},
    {"near_peak_cnt_min", 16, 12, 0x0},
};
const int near_peak_chk_count = int(std::size(near_peak_chk));

// 0x148
const ZirFieldDef dsp_cal_num[] = {{"dsp_ldd_cali_num", 4, 4, 0x8}};
// The only field starts at bit 4 and occupies bits 4–7, so bits 0–3 of this register have no
// entry.
const int dsp_cal_num_count = int(std::size(dsp_cal_num));

// 0x14C
const ZirFieldDef ldd_cali_val[] = {
    {"dsp_auto_cali_data", 0, 15, 0x0},
    {"dsp_ldd_cali_data", 16, 15, 0x0},
};
// Both calibration values are 15 bits wide, at bits 0–14 and 16–30, so bits 15 and 31 have no
// entry.
const int ldd_cali_val_count = int(std::size(ldd_cali_val));

// 0x150
const ZirFieldDef dsp_ctrl[] = {
    {"cal_va_sub_en", 0, 1, 0x1},
    {"cal_sa_sub_en", 1, 1, 0x1},
    {"recal_va_sub_en", 2, 1, 0x0},
    {"recal_sa_sub_en", 3, 1, 0x0},
    {"dsp_recal_en", 4, 1, 0x0},
    {"peak_tx_sel", 5, 1, 0x0},
    {"peak_tx_type", 6, 2, 0x0},
    {"va_range_sel", 8, 1, 0x0},
    {"dsp_bdy_sel", 9, 1, 0x1},
    {"dsp_fwhm_sel", 10, 1, 0x1},
    {"dsp_cdf_en", 11, 1, 0x1},
    {"va_scale_negative_en", 12, 1, 0x0},
    {"cdf_peak_sel", 13, 1, 0x0},
    {"sa_sel", 14, 1, 0x0},
    {"dsp_dis_zoom_en", 15, 1, 0x0},
    {"fir_bypass", 16, 1, 0x1},
    {"fir_tx_sel", 17, 2, 0x1},
};
// The seventeen fields pack bits 0 through 18 with no gap: fifteen 1-bit flags plus the 2-bit
// peak_tx_type at 6–7 and the 2-bit fir_tx_sel at 17–18. Shifting each reset value to its lowest
// bit and OR-ing them gives bits 0, 1, 9, 10, 11, 16 and 17, which is 0x30E03.
const int dsp_ctrl_count = int(std::size(dsp_ctrl));

// 0x154
const ZirFieldDef fir_coef_cfg0[] = {
    {"fir_coef0", 0, 8, 0x1},
    {"fir_coef1", 16, 8, 0x1},
};
// Each of the seventeen fir_coef_cfg tables with index k holds coefficient 2k at bits 0–7 and
// coefficient 2k+1 at bits 16–23. For example, fir_coef_cfg5 holds fir_coef10 and fir_coef11.
// Every coefficient resets to 0x1.
const int fir_coef_cfg0_count = int(std::size(fir_coef_cfg0));

// 0x158
const ZirFieldDef fir_coef_cfg1[] = {
    {"fir_coef2", 0, 8, 0x1},
    {"fir_coef3", 16, 8, 0x1},
};
const int fir_coef_cfg1_count = int(std::size(fir_coef_cfg1));

// 0x15C
const ZirFieldDef fir_coef_cfg2[] = {
    {"fir_coef4", 0, 8, 0x1},
    {"fir_coef5", 16, 8, 0x1},
};
const int fir_coef_cfg2_count = int(std::size(fir_coef_cfg2));

// 0x160
const ZirFieldDef fir_coef_cfg3[] = {
    {"fir_coef6", 0, 8, 0x1},
    {"fir_coef7", 16, 8, 0x1},
};
const int fir_coef_cfg3_count = int(std::size(fir_coef_cfg3));

// 0x164
const ZirFieldDef fir_coef_cfg4[] = {
    {"fir_coef8", 0, 8, 0x1},
    {"fir_coef9", 16, 8, 0x1},
};
const int fir_coef_cfg4_count = int(std::size(fir_coef_cfg4));

// 0x168
const ZirFieldDef fir_coef_cfg5[] = {
    {"fir_coef10", 0, 8, 0x1},
    {"fir_coef11", 16, 8, 0x1},
};
const int fir_coef_cfg5_count = int(std::size(fir_coef_cfg5));

// 0x16C
const ZirFieldDef fir_coef_cfg6[] = {
    {"fir_coef12", 0, 8, 0x1},
    {"fir_coef13", 16, 8, 0x1},
};
const int fir_coef_cfg6_count = int(std::size(fir_coef_cfg6));

// 0x170
const ZirFieldDef fir_coef_cfg7[] = {
    {"fir_coef14", 0, 8, 0x1},
    {"fir_coef15", 16, 8, 0x1},
};
const int fir_coef_cfg7_count = int(std::size(fir_coef_cfg7));

// 0x174
const ZirFieldDef fir_coef_cfg8[] = {
    {"fir_coef16", 0, 8, 0x1},
    {"fir_coef17", 16, 8, 0x1},
};
const int fir_coef_cfg8_count = int(std::size(fir_coef_cfg8));

// 0x178
const ZirFieldDef fir_coef_cfg9[] = {
    {"fir_coef18", 0, 8, 0x1},
    {"fir_coef19", 16, 8, 0x1},
};
const int fir_coef_cfg9_count = int(std::size(fir_coef_cfg9));

// 0x17C
const ZirFieldDef fir_coef_cfg10[] = {
    {"fir_coef20", 0, 8, 0x1},
    {"fir_coef21", 16, 8, 0x1},
};
const int fir_coef_cfg10_count = int(std::size(fir_coef_cfg10));

// 0x180
const ZirFieldDef fir_coef_cfg11[] = {
    {"fir_coef22", 0, 8, 0x1},
    {"fir_coef23", 16, 8, 0x1},
};
const int fir_coef_cfg11_count = int(std::size(fir_coef_cfg11));

// 0x184
const ZirFieldDef fir_coef_cfg12[] = {
    {"fir_coef24", 0, 8, 0x1},
    {"fir_coef25", 16, 8, 0x1},
};
const int fir_coef_cfg12_count = int(std::size(fir_coef_cfg12));

// 0x188
const ZirFieldDef fir_coef_cfg13[] = {
    {"fir_coef26", 0, 8, 0x1},
    {"fir_coef27", 16, 8, 0x1},
};
const int fir_coef_cfg13_count = int(std::size(fir_coef_cfg13));

// 0x18C
const ZirFieldDef fir_coef_cfg14[] = {
    {"fir_coef28", 0, 8, 0x1},
    {"fir_coef29", 16, 8, 0x1},
};
const int fir_coef_cfg14_count = int(std::size(fir_coef_cfg14));

// 0x190
const ZirFieldDef fir_coef_cfg15[] = {
    {"fir_coef30", 0, 8, 0x1},
    {"fir_coef31", 16, 8, 0x1},
};
const int fir_coef_cfg15_count = int(std::size(fir_coef_cfg15));

// 0x194
const ZirFieldDef fir_coef_cfg16[] = {{"fir_coef32", 0, 8, 0x1}};
// The last register carries the odd coefficient alone at bits 0–7. That gives 33 coefficients,
// fir_coef0 to fir_coef32, across offsets 0x154–0x194.
const int fir_coef_cfg16_count = int(std::size(fir_coef_cfg16));

// 0x198
const ZirFieldDef va_range0[] = {
    {"va_range1_d", 0, 11, 0x20},
    {"va_range2_d", 16, 11, 0x40},
};
// va_range1_d to va_range7_d are seven 11-bit values spread over four registers, two per register
// at bits 0 and 16, with va_range7_d alone in the fourth. No va_range0_d exists. Their reset
// values ascend: 0x20, 0x40, 0x60, 0x80, 0x100, 0x200, 0x400.
const int va_range0_count = int(std::size(va_range0));

// 0x19C
const ZirFieldDef va_range1[] = {
    {"va_range3_d", 0, 11, 0x60},
    {"va_range4_d", 16, 11, 0x80},
};
const int va_range1_count = int(std::size(va_range1));

// 0x1A0
const ZirFieldDef va_range2[] = {
    {"va_range5_d", 0, 11, 0x100},
    {"va_range6_d", 16, 11, 0x200},
};
const int va_range2_count = int(std::size(va_range2));

// 0x1A4
const ZirFieldDef va_range3[] = {{"va_range7_d", 0, 11, 0x400}};
const int va_range3_count = int(std::size(va_range3));

// 0x1A8
const ZirFieldDef va_scale_n[] = {
    {"va_range0_scale_n_d", 0, 4, 0x5},
    {"va_range1_scale_n_d", 4, 4, 0x5},
    {"va_range2_scale_n_d", 8, 4, 0x5},
    {"va_range3_scale_n_d", 12, 4, 0x5},
    {"va_range4_scale_n_d", 16, 4, 0x5},
    {"va_range5_scale_n_d", 20, 4, 0x5},
    {"va_range6_scale_n_d", 24, 4, 0x5},
    {"va_range7_scale_n_d", 28, 4, 0x5},
};
// Eight 4-bit fields, one per range 0–7, tile the full 32 bits in order, so range r sits at bits
// 4r to 4r+3; for example, range 5 sits at bits 20–23. All eight reset to 0x5.
const int va_scale_n_count = int(std::size(va_scale_n));

// 0x1AC
const ZirFieldDef va_scale_k0[] = {
    {"va_range0_scale_k_d", 0, 6, 0x7},
    {"va_range1_scale_k_d", 8, 6, 0x6},
    {"va_range2_scale_k_d", 16, 6, 0x5},
    {"va_range3_scale_k_d", 24, 6, 0x4},
};
// The 6-bit k values use an 8-bit stride, so range r starts at bit 8·(r mod 4) and bits 6–7 of
// each byte have no entry. Ranges 0–3 live here and ranges 4–7 live in va_scale_k1. Reset values
// step down from 0x7 for range 0 to 0x0 for range 7.
const int va_scale_k0_count = int(std::size(va_scale_k0));

// 0x1B0
const ZirFieldDef va_scale_k1[] = {
    {"va_range4_scale_k_d", 0, 6, 0x3},
    {"va_range5_scale_k_d", 8, 6, 0x2},
    {"va_range6_scale_k_d", 16, 6, 0x1},
    {"va_range7_scale_k_d", 24, 6, 0x0},
};
const int va_scale_k1_count = int(std::size(va_scale_k1));

// 0x1B4
const ZirFieldDef va_fix_n[] = {
    {"va_range0_fix_n_d", 0, 4, 0x0},
    {"va_range1_fix_n_d", 4, 4, 0x0},
    {"va_range2_fix_n_d", 8, 4, 0x0},
    {"va_range3_fix_n_d", 12, 4, 0x0},
    {"va_range4_fix_n_d", 16, 4, 0x0},
    {"va_range5_fix_n_d", 20, 4, 0x0},
    {"va_range6_fix_n_d", 24, 4, 0x0},
    {"va_range7_fix_n_d", 28, 4, 0x0},
};
// The fix_n and fix_k tables repeat the scale_n and scale_k layouts field for field, but every fix
// value resets to 0.
const int va_fix_n_count = int(std::size(va_fix_n));

// 0x1B8
const ZirFieldDef va_fix_k0[] = {
    {"va_range0_fix_k_d", 0, 6, 0x0},
    {"va_range1_fix_k_d", 8, 6, 0x0},
    {"va_range2_fix_k_d", 16, 6, 0x0},
    {"va_range3_fix_k_d", 24, 6, 0x0},
};
const int va_fix_k0_count = int(std::size(va_fix_k0));

// 0x1BC
const ZirFieldDef va_fix_k1[] = {
    {"va_range4_fix_k_d", 0, 6, 0x0},
    {"va_range5_fix_k_d", 8, 6, 0x0},
    {"va_range6_fix_k_d", 16, 6, 0x0},
    {"va_range7_fix_k_d", 24, 6, 0x0},
};
const int va_fix_k1_count = int(std::size(va_fix_k1));

// 0x1C0
const ZirFieldDef va_init[] = {
    {"va_scale_init_d", 0, 10, 0x0},
    {"va_fix_init_d", 16, 12, 0x0},
};
// va_scale_init_d is 10 bits at 0–9 and va_fix_init_d is 12 bits at 16–27.
const int va_init_count = int(std::size(va_init));

// 0x1C4
const ZirFieldDef va_ctrl0[] = {{"va_cfg_hid", 0, 6, 0x0}};
const int va_ctrl0_count = int(std::size(va_ctrl0));

// 0x1C8
const ZirFieldDef va_ctrl1[] = {{"va_cfg_wr", 0, 1, 0x0}};
// va_ctrl0 and va_ctrl1 each hold one field: a 6-bit va_cfg_hid at bits 0–5 and a single va_cfg_wr
// bit at bit 0.
const int va_ctrl1_count = int(std::size(va_ctrl1));

// 0x1CC
const ZirFieldDef va_rd_range0[] = {
    {"va_range1_q", 0, 11, 0x0},
    {"va_range2_q", 16, 11, 0x0},
};
// The va_rd tables from 0x1CC to 0x1F4 repeat the va tables from 0x198 to 0x1C0 in the same order.
// They keep the same bit positions and widths, their names end in _q instead of _d, and every
// reset value is 0.
const int va_rd_range0_count = int(std::size(va_rd_range0));

// 0x1D0
const ZirFieldDef va_rd_range1[] = {
    {"va_range3_q", 0, 11, 0x0},
    {"va_range4_q", 16, 11, 0x0},
};
const int va_rd_range1_count = int(std::size(va_rd_range1));

// 0x1D4
const ZirFieldDef va_rd_range2[] = {
    {"va_range5_q", 0, 11, 0x0},
    {"va_range6_q", 16, 11, 0x0},
};
const int va_rd_range2_count = int(std::size(va_rd_range2));

// 0x1D8
const ZirFieldDef va_rd_range3[] = {{"va_range7_q", 0, 11, 0x0}};
const int va_rd_range3_count = int(std::size(va_rd_range3));

// 0x1DC
const ZirFieldDef va_rd_scale_n[] = {
    {"va_range0_scale_n_q", 0, 4, 0x0},
    {"va_range1_scale_n_q", 4, 4, 0x0},
    {"va_range2_scale_n_q", 8, 4, 0x0},
    {"va_range3_scale_n_q", 12, 4, 0x0},
    {"va_range4_scale_n_q", 16, 4, 0x0},
    {"va_range5_scale_n_q", 20, 4, 0x0},
    {"va_range6_scale_n_q", 24, 4, 0x0},
    {"va_range7_scale_n_q", 28, 4, 0x0},
};
const int va_rd_scale_n_count = int(std::size(va_rd_scale_n));

// 0x1E0
const ZirFieldDef va_rd_scale_k0[] = {
    {"va_range0_scale_k_q", 0, 6, 0x0},
    {"va_range1_scale_k_q", 8, 6, 0x0},
    {"va_range2_scale_k_q", 16, 6, 0x0},
    {"va_range3_scale_k_q", 24, 6, 0x0},
};
const int va_rd_scale_k0_count = int(std::size(va_rd_scale_k0));

// 0x1E4
const ZirFieldDef va_rd_scale_k1[] = {
    {"va_range4_scale_k_q", 0, 6, 0x0},
    {"va_range5_scale_k_q", 8, 6, 0x0},
    {"va_range6_scale_k_q", 16, 6, 0x0},
    {"va_range7_scale_k_q", 24, 6, 0x0},
};
const int va_rd_scale_k1_count = int(std::size(va_rd_scale_k1));

// 0x1E8
const ZirFieldDef va_rd_fix_n[] = {
    {"va_range0_fix_n_q", 0, 4, 0x0},
    {"va_range1_fix_n_q", 4, 4, 0x0},
    {"va_range2_fix_n_q", 8, 4, 0x0},
    {"va_range3_fix_n_q", 12, 4, 0x0},
    {"va_range4_fix_n_q", 16, 4, 0x0},
    {"va_range5_fix_n_q", 20, 4, 0x0},
    {"va_range6_fix_n_q", 24, 4, 0x0},
    {"va_range7_fix_n_q", 28, 4, 0x0},
};
const int va_rd_fix_n_count = int(std::size(va_rd_fix_n));

// 0x1EC
const ZirFieldDef va_rd_fix_k0[] = {
    {"va_range0_fix_k_q", 0, 6, 0x0},
    {"va_range1_fix_k_q", 8, 6, 0x0},
    {"va_range2_fix_k_q", 16, 6, 0x0},
    {"va_range3_fix_k_q", 24, 6, 0x0},
};
const int va_rd_fix_k0_count = int(std::size(va_rd_fix_k0));

// 0x1F0
const ZirFieldDef va_rd_fix_k1[] = {
    {"va_range4_fix_k_q", 0, 6, 0x0},
    {"va_range5_fix_k_q", 8, 6, 0x0},
    {"va_range6_fix_k_q", 16, 6, 0x0},
    {"va_range7_fix_k_q", 24, 6, 0x0},
};
const int va_rd_fix_k1_count = int(std::size(va_rd_fix_k1));

// 0x1F4
const ZirFieldDef va_rd_init[] = {
    {"va_scale_init_q", 0, 10, 0x0},
    {"va_fix_init_q", 16, 12, 0x0},
};
const int va_rd_init_count = int(std::size(va_rd_init));

// 0x1F8
const ZirFieldDef cali_ctrl[] = {
    {"cali_auto_data_en", 0, 1, 0x0},
    {"cali_ldd_data_en", 1, 1, 0x0},
    {"cali_man_data_en", 2, 1, 0x0},
    {"cali_auto_work", 3, 1, 0x0},
};
// Four 1-bit flags sit at bits 0–3, and all reset to 0.
const int cali_ctrl_count = int(std::size(cali_ctrl));

// 0x1FC
const ZirFieldDef cali_ram_ctrl0[] = {
    {"cali_ram_d", 0, 16, 0x0},
    {"cali_ram_a", 16, 6, 0x0},
};
// cali_ram_d holds 16 bits at 0–15 and cali_ram_a holds 6 bits at 16–21, so the address field
// spans 64 values, 0 to 63.
const int cali_ram_ctrl0_count = int(std::size(cali_ram_ctrl0));

// 0x200
const ZirFieldDef cali_ram_ctrl1[] = {{"cali_ram_wr", 24, 1, 0x0}};
// cali_ram_wr is the only field and sits at bit 24, so bits 0–23 and 25–31 have no entry.
const int cali_ram_ctrl1_count = int(std::size(cali_ram_ctrl1));

// 0x204
const ZirFieldDef cali_ram_q[] = {{"cali_ram_q", 0, 16, 0x0}};
// cali_ram_q has the same 16-bit width and position, bits 0–15, as cali_ram_d.
const int cali_ram_q_count = int(std::size(cali_ram_q));

// 0x208
const ZirFieldDef trim_skew[] = {
    {"clk_4m_skew_sel", 0, 1, 0x0},
    {"clk_4m_skew_cfg", 1, 6, 0x0},
};
// clk_4m_skew_cfg is 6 bits at 1–6, next to the 1-bit select at bit 0.
const int trim_skew_count = int(std::size(trim_skew));

// 0x20C
const ZirFieldDef bank_bin_max[] = {{"bank_data_max", 0, 12, 0xF00}};
// bank_data_max is 12 bits wide; its reset value 0xF00 sets only the top four bits, 8–11.
const int bank_bin_max_count = int(std::size(bank_bin_max));

// 0x210 + 4n
const ZirFieldDef bank_hist_id[] = {{"bank_hist_id", 0, 4, 0x0}};
// One 4-bit layout serves the whole run of registers at 0x210, 0x214 and onward. The count is 1
// because the layout has one field, however many registers the run holds.
const int bank_hist_id_count = int(std::size(bank_hist_id));

// 0x250
const ZirFieldDef hist_bank_cfg[] = {
    {"cfg_addr", 0, 11, 0x0},
    {"cfg_hid", 11, 4, 0x0},
    {"cfg_d", 16, 12, 0x0},
    {"cfg_rw", 31, 1, 0x0},
};
// cfg_addr takes bits 0–10, cfg_hid bits 11–14, cfg_d bits 16–27 and cfg_rw the top bit, 31. Bit
// 15 and bits 28–30 have no entry.
const int hist_bank_cfg_count = int(std::size(hist_bank_cfg));

// 0x254
const ZirFieldDef hist_bank_read[] = {{"cfg_q", 0, 12, 0x0}};
// cfg_q matches cfg_d in width: 12 bits, here at bits 0–11.
const int hist_bank_read_count = int(std::size(hist_bank_read));

// 0x258
const ZirFieldDef mi_ctrl[] = {
    {"mi_mode", 0, 1, 0x1},
    {"pixel_mode", 1, 1, 0x1},
    {"chip_ori", 4, 2, 0x0},
    {"mi_en", 8, 1, 0x0},
};
// mi_mode and pixel_mode take bits 0 and 1 and both reset to 1; chip_ori is 2 bits at 4–5, and
// mi_en sits at bit 8.
const int mi_ctrl_count = int(std::size(mi_ctrl));

// 0x25C
const ZirFieldDef z_arix_max[] = {{"z_axis_max", 0, 16, 0x6F}};
const int z_arix_max_count = int(std::size(z_arix_max));

// 0x260
const ZirFieldDef z_arix_min[] = {{"z_axis_min", 0, 16, 0x0}};
const int z_arix_min_count = int(std::size(z_arix_min));

// 0x264
const ZirFieldDef z_range[] = {{"z_range", 0, 16, 0xA7}};
const int z_range_count = int(std::size(z_range));

// 0x268
const ZirFieldDef h_pam[] = {{"h_pam", 0, 7, 0x6F}};
// h_pam is 7 bits wide, so it holds 0 to 127; its reset value 0x6F is the same as the z_axis_max
// reset.
const int h_pam_count = int(std::size(h_pam));

// 0x26C
const ZirFieldDef mi_result_0[] = {
    {"y_pixel", 0, 6, 0x0},
    {"x_pixel", 6, 6, 0x0},
    {"mi_result_vld", 15, 1, 0x0},
};
// y_pixel is bits 0–5 and x_pixel is bits 6–11, 6 bits each. mi_result_vld is bit 15, which leaves
// bits 12–14 without an entry.
const int mi_result_0_count = int(std::size(mi_result_0));

// 0x270
const ZirFieldDef mi_result_1[] = {{"z_pixel", 0, 16, 0x0}};
const int mi_result_1_count = int(std::size(mi_result_1));

// 0x274
const ZirFieldDef mi_result_2[] = {{"z_sigma", 0, 16, 0x0}};
const int mi_result_2_count = int(std::size(mi_result_2));

// 0x278
const ZirFieldDef mi_result_3[] = {
    {"y_sigma", 0, 7, 0x0},
    {"x_sigma", 7, 7, 0x0},
    {"z_sigma_16", 15, 1, 0x0},
};
// y_sigma (bits 0–6) and x_sigma (bits 7–13) are 7 bits each. Bit 14 has no entry, and z_sigma_16
// is bit 15.
const int mi_result_3_count = int(std::size(mi_result_3));

// 0x27C
const ZirFieldDef int_alm[] = {
    {"mi_cal_done", 0, 1, 0x0},
    {"hist_statis_conf", 1, 1, 0x0},
    {"hist_id_err", 2, 1, 0x0},
    {"dsp_end", 3, 1, 0x0},
    {"total_vamult_ovf", 4, 1, 0x0},
    {"total_cmult_ovf", 5, 1, 0x0},
    {"total_cnt_ovf", 6, 1, 0x0},
    {"full_frame_start", 7, 1, 0x0},
    {"full_frame_end", 8, 1, 0x0},
    {"sub_frame_start", 9, 1, 0x0},
    {"sub_frame_end", 10, 1, 0x0},
    {"frame_halt", 11, 1, 0x0},
    {"frame_idle", 12, 1, 0x0},
    {"cycles_error", 13, 1, 0x0},
    {"afifo_full", 14, 1, 0x0},
    {"adc_smpl_done", 15, 1, 0x0},
    {"fault_ot", 16, 1, 0x0},
    {"fault_ov", 17, 1, 0x0},
    {"data_reg_full", 18, 1, 0x0},
    {"data_done", 19, 1, 0x0},
    {"rst_pos", 20, 1, 0x0},
};
// Twenty-one 1-bit flags fill bits 0–20 in order with no gap, and all reset to 0.
const int int_alm_count = int(std::size(int_alm));

// 0x280
const ZirFieldDef int_mask[] = {
    {"mi_cal_done_int_mask", 0, 1, 0x0},
    {"hist_statis_conf_int_mask", 1, 1, 0x0},
    {"hist_id_err_int_mask", 2, 1, 0x0},
    {"dsp_end_int_mask", 3, 1, 0x0},
    {"total_vamult_ovf_int_mask", 4, 1, 0x1},
    {"total_cmult_ovf_int_mask", 5, 1, 0x1},
    {"total_cnt_ovf_int_mask", 6, 1, 0x1},
    {"full_frame_start_int_mask", 7, 1, 0x1},
    {"full_frame_end_int_mask", 8, 1, 0x1},
    {"sub_frame_start_int_mask", 9, 1, 0x1},
    {"sub_frame_end_int_mask", 10, 1, 0x1},
    {"frame_halt_int_mask", 11, 1, 0x1},
    {"frame_idle_int_mask", 12, 1, 0x1},
    {"cycles_error_int_mask", 13, 1, 0x1},
    {"afifo_full_int_mask", 14, 1, 0x1},
    {"adc_smpl_done_int_mask", 15, 1, 0x1},
    {"fault_ot_int_mask", 16, 1, 0x1},
    {"fault_ov_int_mask", 17, 1, 0x1},
    {"data_reg_full_int_mask", 18, 1, 0x1},
    {"data_done_int_mask", 19, 1, 0x1},
    {"rst_pos_int_mask", 20, 1, 0x0},
};
// Entry i here takes the name of int_alm entry i with _int_mask appended and uses the same bit, so
// the two tables list the same bits in the same order. Reset values are 1 for bits 4–19 and 0 for
// bits 0–3 and 20, which gives 0x000FFFF0 as a combined word.
const int int_mask_count = int(std::size(int_mask));

// 0x284
const ZirFieldDef mcu_int_alm[] = {{"mcu_out", 0, 1, 0x0}};
const int mcu_int_alm_count = int(std::size(mcu_int_alm));

// 0x288
const ZirFieldDef mcu_int_mask[] = {{"mcu_out_mask", 0, 1, 0x0}};
const int mcu_int_mask_count = int(std::size(mcu_int_mask));

// 0x28C
const ZirFieldDef mcu_out_int[] = {{"mcu_out_int", 0, 1, 0x0}};
// The registers at 0x284, 0x288 and 0x28C each hold one bit at position 0, named mcu_out,
// mcu_out_mask and mcu_out_int.
const int mcu_out_int_count = int(std::size(mcu_out_int));

// 0x290
const ZirFieldDef mcr[] = {
    {"mstart", 0, 1, 0x0},
    {"msgl", 1, 1, 0x0},
    {"mdebug", 2, 1, 0x0},
    {"mhalt", 8, 1, 0x0},
};
// Three flags sit at bits 0–2 and mhalt sits at bit 8, so bits 3–7 have no entry.
const int mcr_count = int(std::size(mcr));

// 0x294
const ZirFieldDef hard_start_en[] = {{"hard_start_en", 0, 1, 0x0}};
const int hard_start_en_count = int(std::size(hard_start_en));

// 0x298 + 4n
const ZirFieldDef spad_unit_mask[] = {{"spad_unit_mask", 0, 10, 0x3FF}};
// One 10-bit layout serves each register in the run starting at 0x298; its reset value 0x3FF sets
// all ten bits.
const int spad_unit_mask_count = int(std::size(spad_unit_mask));

// 0x2C0
const ZirFieldDef spad_array_offset[] = {
    {"spad_x_offset", 0, 2, 0x1},
    {"spad_y_offset", 2, 2, 0x1},
};
// The two 2-bit offsets sit at bits 0–1 and 2–3, and both reset to 0x1.
const int spad_array_offset_count = int(std::size(spad_array_offset));

// 0x2C4
const ZirFieldDef spad_mode[] = {
    {"spad_unit_mode", 0, 1, 0x1},
    {"spad_cell_en", 1, 4, 0xF},
    {"zone_sel", 8, 1, 0x0},
};
// spad_cell_en is 4 bits at 1–4 with reset value 0xF, so all four bits are set; zone_sel is bit 8.
const int spad_mode_count = int(std::size(spad_mode));

// 0x2C8
const ZirFieldDef spad_en_mode[] = {
    {"spad_en_man", 5, 1, 0x0},
    {"spad_en_pol", 6, 1, 0x0},
    {"spad_en_idle_mode", 8, 1, 0x0},
};
// Entries start at bit 5: spad_en_man is bit 5, spad_en_pol is bit 6 and spad_en_idle_mode is bit
// 8.
const int spad_en_mode_count = int(std::size(spad_en_mode));

// 0x2CC
const ZirFieldDef patt_seq_len[] = {{"patt_seq_len", 0, 4, 0x0}};
const int patt_seq_len_count = int(std::size(patt_seq_len));

// 0x2D0
const ZirFieldDef patt_seq_bm[] = {{"patt_seq_bm", 0, 16, 0x0}};
const int patt_seq_bm_count = int(std::size(patt_seq_bm));

// 0x2D4
const ZirFieldDef patt_man_ctrl[] = {
    {"patt_man_idx", 0, 4, 0x0},
    {"patt_man_en", 8, 1, 0x0},
};
// patt_man_idx is 4 bits at 0–3 and patt_man_en is bit 8.
const int patt_man_ctrl_count = int(std::size(patt_man_ctrl));

// 0x2D8 + 4n
const ZirFieldDef patt_man[] = {{"patt_man", 0, 10, 0x0}};
// One 10-bit layout serves each register in the run from 0x2D8, four bytes apart.
const int patt_man_count = int(std::size(patt_man));

// 0x300
const ZirFieldDef tdc_trim_aft_en[] = {{"tdc_trim_aft_en", 0, 1, 0x0}};
const int tdc_trim_aft_en_count = int(std::size(tdc_trim_aft_en));

// 0x304
const ZirFieldDef hist_icg_mode[] = {{"hist_icg_mode", 0, 3, 0x2}};
// hist_icg_mode is 3 bits wide and resets to 0x2.
const int hist_icg_mode_count = int(std::size(hist_icg_mode));

// 0x308
const ZirFieldDef tdc_delta_ctrl[] = {
    {"delta_manual_en", 0, 1, 0x0},
    {"delta_cali_en", 8, 1, 0x1},
};
// delta_manual_en is bit 0 and resets to 0; delta_cali_en is bit 8 and resets to 1.
const int tdc_delta_ctrl_count = int(std::size(tdc_delta_ctrl));

} // namespace fields
} // namespace KXM4417G
