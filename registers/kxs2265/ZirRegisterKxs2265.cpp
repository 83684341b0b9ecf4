/*
 * Describes the KXS2265 register map as constant data and passes it to the suite base class. Each
 * register class has a field array that gives each field's name, lowest bit, width and reset
 * value. registerTable then lists the classes by rising address with their word and copy counts.
 * The constructor is the only code: it passes the whole table and its length to addRegisters, so
 * building a ZirRegisterKxs2265 is what loads the map. All of this data sits in an anonymous
 * namespace inside KXS2265, so no other translation unit can name these arrays.
 */
#include "registers/kxs2265/ZirRegisterKxs2265.h"

#include "registers/kxs2265/Kxs2265Registers.h"

namespace KXS2265 {
namespace {

// Fields of each register class: {short name, lowest bit, width, reset}, lowest bit first.
const ZirFieldDef mcr_fields[] = {{"mstart", 0, 1, 0}, {"msgl", 1, 1, 0}, {"mdebug", 2, 1, 0},
    {"mhalt", 8, 1, 0}};
// Fields need not cover every bit. Here bits 1 to 7 are left undescribed, and each array is named
// after its class with a _fields suffix.
const ZirFieldDef sys_reset_fields[] = {{"logic_reset", 0, 1, 0}, {"adc_reset", 8, 1, 0}};
const ZirFieldDef sys_clk_divisor_fields[] = {{"sys_clk_divisor", 0, 1, 1}};
// In every array here the reset value fits its width. For example, 100 fits in the 11-bit
// adc_ck_divisor, whose maximum is 2047. No two fields of one register overlap.
const ZirFieldDef adc_ck_div_fields[] = {{"adc_ck_divisor", 0, 11, 100}};
const ZirFieldDef laser_cycles_fields[] = {{"laser_cycles", 0, 16, 16}};
const ZirFieldDef laser_cycles_act_fields[] = {{"laser_cycles_act", 0, 8, 13}};
// The reset value 100000 needs 17 of the field's 18 bits, whose maximum is 262143. This field is
// what pushes the register into a two-word row.
const ZirFieldDef laser_cnts_perfrm_fields[] = {{"laser_cnts_perfrm", 0, 18, 100000}};
const ZirFieldDef laser_rand_period_fields[] = {{"laser_rand_period", 0, 1, 0}};
const ZirFieldDef spad_comb_mode_fields[] = {{"spad_comb_mode", 0, 1, 1}};
const ZirFieldDef i2c_cfg_fields[] = {{"i2c_slave_address", 0, 7, 44}, {"i2c_fitr_depth", 8, 4, 8},
    {"i2c_sda_hold", 12, 3, 3}};
const ZirFieldDef i2c_cfg_change_fields[] = {{"i2c_cfg_change", 0, 1, 0}};
// With the fields at their lowest bits, spi_ctrl resets to 15 | 1<<10 = 1039 = 0x040F. Only
// spi_baud_divider and spi_lsbfst are nonzero.
const ZirFieldDef spi_ctrl_fields[] = {{"spi_baud_divider", 0, 8, 15}, {"spi_cpol", 8, 1, 0},
    {"spi_cpha", 9, 1, 0}, {"spi_lsbfst", 10, 1, 1}, {"spi_cs_polarity", 11, 1, 0}, {"spi_en", 12, 1, 0}};
const ZirFieldDef spi_trans_gap_fields[] = {{"spi_trans_gap", 0, 8, 1}};
const ZirFieldDef spi_recv_data_fields[] = {{"spi_recv_data", 0, 16, 0}};
// The reset value 15 sets all four bits of tdc_en. tdc_end_gate at bit 8 also resets to 1.
const ZirFieldDef tdc_en_fields[] = {{"tdc_en", 0, 4, 15}, {"tdc_end_gate", 8, 1, 1}};
const ZirFieldDef hist_cal_result0_fields[] = {{"hist_cal_result0", 0, 16, 0}};
const ZirFieldDef hist_cal_result1_fields[] = {{"hist_cal_result1", 0, 16, 0}};
// output_format1 resets to 127, the largest value a 7-bit field can hold, while output_format0
// resets to 0.
const ZirFieldDef output_format_fields[] = {{"output_format0", 0, 7, 0}, {"output_format1", 8, 7, 127}};
const ZirFieldDef spad_unit_mask_0_fields[] = {{"spad_unit_mask_0", 0, 16, 0}};
const ZirFieldDef spad_unit_mask_1_fields[] = {{"spad_unit_mask_1", 0, 16, 65535}};
const ZirFieldDef spad_unit_mask_2_fields[] = {{"spad_unit_mask_2", 0, 16, 0}};
const ZirFieldDef spad_unit_mask_3_fields[] = {{"spad_unit_mask_3", 0, 16, 65535}};
const ZirFieldDef spad_unit_mask_4_fields[] = {{"spad_unit_mask_4", 0, 16, 65535}};
const ZirFieldDef spad_unit_mask_5_fields[] = {{"spad_unit_mask_5", 0, 16, 65535}};
const ZirFieldDef spad_unit_mask_6_fields[] = {{"spad_unit_mask_6", 0, 16, 65535}};
const ZirFieldDef spad_unit_mask_7_fields[] = {{"spad_unit_mask_7", 0, 16, 65535}};
// Five fields occupy bits 0 to 6 and 8 to 13, leaving bit 7 undescribed. The reset word is 2<<1 |
// 1<<5 | 7<<8 | 1<<12 = 4 + 32 + 1792 + 4096 = 0x1724.
const ZirFieldDef delay_ctrl_fields[] = {{"stop_gate_mode", 0, 1, 0}, {"tdc_start_delay", 1, 4, 2},
    {"tdc_rst_n_delay", 5, 2, 1}, {"tdc_eoc_smpl_delay", 8, 4, 7}, {"tdc_data_smpl_delay", 12, 2, 1}};
const ZirFieldDef stop_gate_fields[] = {{"stop_gate_max", 0, 8, 64}, {"stop_gate", 8, 8, 0}};
const ZirFieldDef hist_out_fmt_fields[] = {{"frame_cop_oen_man", 0, 1, 0}, {"frame_hist_oen", 1, 1, 0}};
const ZirFieldDef zone_sel_fields[] = {{"zone_sel", 0, 1, 0}};
const ZirFieldDef calibration_ctrl_fields[] = {{"calibration_auto_work", 0, 1, 0},
    {"calibration_auto_en", 1, 1, 0}, {"calibration_manual_en", 2, 1, 0},
    {"calibration_manual_sign", 3, 1, 0}, {"calibration_result_sign", 8, 4, 0}};
const ZirFieldDef calibration_auto_data_fields[] = {{"calibration_auto_data", 0, 16, 0}};
const ZirFieldDef calibration_manual_data_fields[] = {{"calibration_manual_data", 0, 16, 0}};
// The 10-bit sample time and the 6-bit average time together fill bits 0 to 15 exactly.
const ZirFieldDef adc_smpl_fields[] = {{"adc_smpl_time", 0, 10, 200}, {"adc_average_time", 10, 6, 10}};
const ZirFieldDef adc_data_ch0_fields[] = {{"adc_data_ch0", 0, 10, 0}};
const ZirFieldDef adc_data_ch1_fields[] = {{"adc_data_ch1", 0, 10, 0}};
const ZirFieldDef adc_data_ch2_fields[] = {{"adc_data_ch2", 0, 10, 0}};
const ZirFieldDef dac_data_max_fields[] = {{"dac_data_max", 0, 10, 0}};
const ZirFieldDef dac_data_manual_fields[] = {{"dac_data_manual", 0, 10, 0}};
const ZirFieldDef dac_data_incr_fields[] = {{"dac_data_incr", 0, 10, 100}};
// The three fields end at bit 29, beyond one word, and the row for temp_comp accordingly gives it
// two words.
const ZirFieldDef temp_comp_fields[] = {{"temp_comp_offset", 0, 10, 0}, {"temp_comp_slope", 10, 10, 64},
    {"temp_comp_t1", 20, 10, 0}};
const ZirFieldDef adc_temp_hth_fields[] = {{"adc_temp_hth", 0, 10, 1023}};
const ZirFieldDef adc_temp_lth_fields[] = {{"adc_temp_lth", 0, 10, 1023}};
const ZirFieldDef ana_ctrl_fields[] = {{"ana_test", 0, 3, 0}, {"predrv_en", 3, 1, 0}, {"cp_en", 4, 1, 0},
    {"osc_trim_efuse", 8, 6, 0}, {"clk4m_skew_efuse", 16, 6, 0}};
const ZirFieldDef v_adc_fields[] = {{"adc_en", 0, 1, 0}, {"adc_ch", 1, 3, 0}, {"adc_smpl_mode", 8, 1, 0},
    {"adc_smpl_trigger", 9, 1, 0}};
const ZirFieldDef i_dac_fields[] = {{"dac_en", 0, 1, 0}, {"dac_manual_en", 1, 1, 0}, {"dac_data", 2, 10, 0}};
// The fields skip bits 1 and 2 and end with fault_ot_sd_en in bit 15. Both shutdown enables reset
// to 1.
const ZirFieldDef boost_fields[] = {{"boost_en", 0, 1, 0}, {"boost_ck_trim", 3, 5, 24},
    {"boost_duty", 8, 3, 4}, {"boost_slope", 11, 3, 5}, {"fault_ov_sd_en", 14, 1, 1},
    {"fault_ot_sd_en", 15, 1, 1}};
const ZirFieldDef laser_diode_driver_fields[] = {{"ldd_en", 0, 1, 0}, {"ldd_mode", 1, 1, 0},
    {"ldd_pw", 2, 2, 2}, {"ldd_drv", 4, 2, 0}, {"ldd_trim", 8, 3, 4}, {"ldd_bias", 11, 3, 0}};
// osc_fsel in bits 0 to 5 and osc_trim in bits 6 to 11 sit side by side with no gap. They reset to
// 54 and 25, both within 6 bits.
const ZirFieldDef osc_trim_fields[] = {{"osc_fsel", 0, 6, 54}, {"osc_trim", 6, 6, 25}, {"osc_fast", 12, 1, 0},
    {"osc_slow", 13, 1, 0}, {"osc_trim_sel", 14, 1, 0}};
// The fields span bits 0 to 24, so this register needs two words. Its row also repeats it four
// times.
const ZirFieldDef tdc_data_fields[] = {{"tdc_coarse_cop", 0, 12, 0}, {"tdc_fine_cop", 12, 12, 0},
    {"tdc_eoc_cop", 24, 1, 0}};
const ZirFieldDef cop_hist_out_fields[] = {{"hist_out_each_delay", 0, 11, 900}, {"hist_out_num", 12, 2, 3}};
const ZirFieldDef cop_sp_peak_min_fields[] = {{"cop_sp_peak_min", 0, 12, 100}};
const ZirFieldDef cop_csum_min_fields[] = {{"cop_csum_min", 0, 16, 0}};
const ZirFieldDef cop_precision_fields[] = {{"tdc_fine_sub_fix", 0, 4, 2}, {"peak_val_scale", 8, 6, 32}};
const ZirFieldDef cop_cal_num_fields[] = {{"cop_cal_num", 0, 7, 63}};
const ZirFieldDef sub_fix_fields[] = {{"cop_va_fix_scale", 0, 8, 46}, {"tdc_sub_fix", 8, 8, 100}};
// Bits 0 to 10 all reset to 1 and bits 11 to 14 reset to 0, giving a reset word of 0x07FF.
const ZirFieldDef cop_cal_ctrl_fields[] = {{"cop_recal_sa_sel", 0, 1, 1}, {"cop_recal_wt_sel", 1, 1, 1},
    {"cop_recal_va_mod_en", 2, 1, 1}, {"cop_recal_sa_sub_en", 3, 1, 1}, {"cop_recal_sa_en", 4, 1, 1},
    {"cop_recal_va_en", 5, 1, 1}, {"cop_recal_oen", 6, 1, 1}, {"cop_cal_sa_sub_en", 7, 1, 1},
    {"cop_cal_sa_en", 8, 1, 1}, {"cop_cal_va_en", 9, 1, 1}, {"cop_cal_oen", 10, 1, 1},
    {"longrange_mode", 11, 1, 0}, {"cop_va_sub_mode", 12, 1, 0}, {"histout_mode", 13, 1, 0},
    {"cop_intensity_cmp_en", 14, 1, 0}};
const ZirFieldDef histout_trigger_fields[] = {{"histout_value", 0, 16, 0}};
const ZirFieldDef cop_va_scale_fields[] = {{"cop_va_scale", 0, 8, 25}};
// cop_sa_sub_scale resets to 7, the 3-bit maximum. The last field ends at bit 31.
const ZirFieldDef cop_sa_cfg_fields[] = {{"cop_sa_sub_fix", 0, 8, 3}, {"cop_sa_sub_scale", 8, 3, 7},
    {"cop_sa_avg_num", 12, 2, 3}, {"cop_sa_fpt_range", 16, 8, 127}, {"cop_sa_bgf_range", 24, 8, 0}};
const ZirFieldDef cop_va_mod_range_fields[] = {{"cop_va_mod_range", 0, 10, 400}};
const ZirFieldDef cop_sa_range_fields[] = {{"cop_sa_range", 0, 12, 1023}};
const ZirFieldDef tdc_trim_mode_fields[] = {{"clk4m_skew_sel", 0, 1, 0}, {"tdc_trim_sel", 1, 1, 0},
    {"scale_sel", 2, 1, 0}, {"tdc_index", 4, 2, 0}, {"tdc_trim_mode", 6, 1, 0}};
const ZirFieldDef tdc_clk4m_skew_cfg_fields[] = {{"clk4m_skew_cfg", 0, 6, 0}};
const ZirFieldDef tdc_trim_ctl_fields[] = {{"tdc_cal_start", 0, 1, 0}, {"tdc_meas_start", 1, 1, 0},
    {"tdc_trim_start", 2, 1, 0}};
const ZirFieldDef tdc_trim_state_fields[] = {{"tdc_cal_ready", 0, 1, 0}, {"tdc_meas_ready", 1, 1, 0},
    {"tdc_trim_ready", 2, 1, 0}};
const ZirFieldDef tdc_trim_out_fields[] = {{"tdc_trim_s_out", 0, 4, 0}, {"tdc_trim_f_out", 4, 4, 0}};
const ZirFieldDef tdc_cnt_out_fields[] = {{"tdc_cnt_s_out", 0, 12, 0}, {"tdc_cnt_f_out", 16, 12, 0}};
const ZirFieldDef tdc_scale_out_fields[] = {{"map_scale_out", 0, 13, 0}, {"zoom_scale_out", 16, 13, 0}};
const ZirFieldDef tdc_trim_cfg_fields[] = {{"tdc_trim_s_cfg", 0, 4, 0}, {"tdc_trim_f_cfg", 4, 4, 0}};
// The two 13-bit fields start at bits 0 and 16, so each of the four copies in the table needs two
// words.
const ZirFieldDef tdc_scale_cfg_fields[] = {{"map_scale_cfg", 0, 13, 2048}, {"zoom_scale_cfg", 16, 13, 3328}};
const ZirFieldDef tdc_mode_fields[] = {{"tdc_mode", 0, 2, 0}};
const ZirFieldDef tdc_trim_timer_fields[] = {{"tdc_trim_timer", 0, 11, 512}};
const ZirFieldDef result_end_fields[] = {{"result_end", 0, 1, 0}, {"result_end_int_mask", 8, 1, 0}};
// Within the block of flag-and-mask registers, frame_end and tdc_rdy are the only two whose mask
// field resets to 1.
const ZirFieldDef frame_end_fields[] = {{"frame_end", 0, 1, 0}, {"frame_end_int_mask", 8, 1, 1}};
const ZirFieldDef tdc_rdy_fields[] = {{"tdc_rdy", 0, 1, 0}, {"tdc_rdy_int_mask", 8, 1, 1}};
const ZirFieldDef adc_done_fields[] = {{"adc_done", 0, 1, 0}, {"adc_done_int_mask", 8, 1, 0}};
const ZirFieldDef fault_ot_fields[] = {{"fault_ot", 0, 1, 0}, {"fault_ot_int_mask", 8, 1, 0}};
const ZirFieldDef fault_ov_fields[] = {{"fault_ov", 0, 1, 0}, {"fault_ov_int_mask", 8, 1, 0}};
const ZirFieldDef cycles_error_fields[] = {{"cycles_error", 0, 1, 0}, {"cycles_error_int_mask", 8, 1, 0}};
const ZirFieldDef cop_mp_wt_sum_ovf_alm_fields[] = {{"cop_mp_wt_sum_ovf_alm", 0, 1, 0},
    {"cop_mp_wt_sum_ovf_alm_mask", 8, 1, 0}};
const ZirFieldDef cop_mp_va_sum_ovf_alm_fields[] = {{"cop_mp_va_sum_ovf_alm", 0, 1, 0},
    {"cop_mp_va_sum_ovf_alm_mask", 8, 1, 0}};
const ZirFieldDef cop_mp_cnt_sum_ovf_alm_fields[] = {{"cop_mp_cnt_sum_ovf_alm", 0, 1, 0},
    {"cop_mp_cnt_sum_ovf_alm_mask", 8, 1, 0}};
const ZirFieldDef cop_sp_wt_sum_ovf_alm_fields[] = {{"cop_sp_wt_sum_ovf_alm", 0, 1, 0},
    {"cop_sp_wt_sum_ovf_alm_mask", 8, 1, 0}};
const ZirFieldDef cop_sp_va_sum_ovf_alm_fields[] = {{"cop_sp_va_sum_ovf_alm", 0, 1, 0},
    {"cop_sp_va_sum_ovf_alm_mask", 8, 1, 0}};
const ZirFieldDef cop_sp_cnt_sum_ovf_alm_fields[] = {{"cop_sp_cnt_sum_ovf_alm", 0, 1, 0},
    {"cop_sp_cnt_sum_ovf_alm_mask", 8, 1, 0}};
const ZirFieldDef cop_sa_cnt_sum_ovf_alm_fields[] = {{"cop_sa_cnt_sum_ovf_alm", 0, 1, 0},
    {"cop_sa_cnt_sum_ovf_alm_mask", 8, 1, 0}};
const ZirFieldDef cop_sa_avg_ovf_alm_fields[] = {{"cop_sa_avg_ovf_alm", 0, 1, 0},
    {"cop_sa_avg_ovf_alm_mask", 8, 1, 0}};

// One row per register class, by address: class (= key), address, words, copies of an indexed class.
const ZirRegisterDef registerTable[] = {
    ZIR_REGISTER_ROW(mcr, 0x00, 1, 0),
    ZIR_REGISTER_ROW(sys_reset, 0x02, 1, 0),
    ZIR_REGISTER_ROW(sys_clk_divisor, 0x04, 1, 0),
    ZIR_REGISTER_ROW(adc_ck_div, 0x06, 1, 0),
    ZIR_REGISTER_ROW(laser_cycles, 0x08, 1, 0),
    ZIR_REGISTER_ROW(laser_cycles_act, 0x0a, 1, 0),
    ZIR_REGISTER_ROW(laser_cnts_perfrm, 0x0c, 2, 0),
    ZIR_REGISTER_ROW(laser_rand_period, 0x10, 1, 0),
    ZIR_REGISTER_ROW(spad_comb_mode, 0x12, 1, 0),
    ZIR_REGISTER_ROW(i2c_cfg, 0x14, 1, 0),
    ZIR_REGISTER_ROW(i2c_cfg_change, 0x16, 1, 0),
    ZIR_REGISTER_ROW(spi_ctrl, 0x18, 1, 0),
    ZIR_REGISTER_ROW(spi_trans_gap, 0x1a, 1, 0),
    ZIR_REGISTER_ROW(spi_recv_data, 0x1c, 1, 0),
    ZIR_REGISTER_ROW(tdc_en, 0x1e, 1, 0),
    ZIR_REGISTER_ROW(hist_cal_result0, 0x20, 1, 7),
    ZIR_REGISTER_ROW(hist_cal_result1, 0x2e, 1, 7),
    ZIR_REGISTER_ROW(output_format, 0x3c, 1, 0),
    ZIR_REGISTER_ROW(spad_unit_mask_0, 0x3e, 1, 0),
    ZIR_REGISTER_ROW(spad_unit_mask_1, 0x40, 1, 0),
    ZIR_REGISTER_ROW(spad_unit_mask_2, 0x42, 1, 0),
    ZIR_REGISTER_ROW(spad_unit_mask_3, 0x44, 1, 0),
    ZIR_REGISTER_ROW(spad_unit_mask_4, 0x46, 1, 0),
    ZIR_REGISTER_ROW(spad_unit_mask_5, 0x48, 1, 0),
    ZIR_REGISTER_ROW(spad_unit_mask_6, 0x4a, 1, 0),
    ZIR_REGISTER_ROW(spad_unit_mask_7, 0x4c, 1, 0),
    ZIR_REGISTER_ROW(delay_ctrl, 0x4e, 1, 0),
    ZIR_REGISTER_ROW(stop_gate, 0x50, 1, 0),
    ZIR_REGISTER_ROW(hist_out_fmt, 0x52, 1, 0),
    ZIR_REGISTER_ROW(zone_sel, 0x54, 1, 0),
    ZIR_REGISTER_ROW(calibration_ctrl, 0x56, 1, 0),
    ZIR_REGISTER_ROW(calibration_auto_data, 0x58, 1, 0),
    ZIR_REGISTER_ROW(calibration_manual_data, 0x5a, 1, 0),
    ZIR_REGISTER_ROW(adc_smpl, 0x5c, 1, 0),
    ZIR_REGISTER_ROW(adc_data_ch0, 0x5e, 1, 0),
    ZIR_REGISTER_ROW(adc_data_ch1, 0x60, 1, 0),
    ZIR_REGISTER_ROW(adc_data_ch2, 0x62, 1, 0),
    ZIR_REGISTER_ROW(dac_data_max, 0x64, 1, 0),
    ZIR_REGISTER_ROW(dac_data_manual, 0x66, 1, 0),
    ZIR_REGISTER_ROW(dac_data_incr, 0x68, 1, 0),
    ZIR_REGISTER_ROW(temp_comp, 0x6a, 2, 0),
    ZIR_REGISTER_ROW(adc_temp_hth, 0x6e, 1, 0),
    ZIR_REGISTER_ROW(adc_temp_lth, 0x70, 1, 0),
    ZIR_REGISTER_ROW(ana_ctrl, 0x72, 2, 0),
    ZIR_REGISTER_ROW(v_adc, 0x76, 1, 0),
    ZIR_REGISTER_ROW(i_dac, 0x78, 1, 0),
    ZIR_REGISTER_ROW(boost, 0x7a, 1, 0),
    ZIR_REGISTER_ROW(laser_diode_driver, 0x7c, 1, 0),
    ZIR_REGISTER_ROW(osc_trim, 0x7e, 1, 0),
    ZIR_REGISTER_ROW(tdc_data, 0x80, 2, 4),
    ZIR_REGISTER_ROW(cop_hist_out, 0x90, 1, 0),
    ZIR_REGISTER_ROW(cop_sp_peak_min, 0x92, 1, 0),
    ZIR_REGISTER_ROW(cop_csum_min, 0x94, 1, 0),
    ZIR_REGISTER_ROW(cop_precision, 0x96, 1, 0),
    ZIR_REGISTER_ROW(cop_cal_num, 0x98, 1, 0),
    ZIR_REGISTER_ROW(sub_fix, 0x9a, 1, 0),
    ZIR_REGISTER_ROW(cop_cal_ctrl, 0x9c, 1, 0),
    ZIR_REGISTER_ROW(histout_trigger, 0x9e, 1, 0),
    ZIR_REGISTER_ROW(cop_va_scale, 0xa0, 1, 0),
    ZIR_REGISTER_ROW(cop_sa_cfg, 0xa2, 2, 0),
    ZIR_REGISTER_ROW(cop_va_mod_range, 0xa6, 1, 0),
    ZIR_REGISTER_ROW(cop_sa_range, 0xa8, 1, 0),
    ZIR_REGISTER_ROW(tdc_trim_mode, 0xaa, 1, 0),
    ZIR_REGISTER_ROW(tdc_clk4m_skew_cfg, 0xac, 1, 0),
    ZIR_REGISTER_ROW(tdc_trim_ctl, 0xae, 1, 0),
    ZIR_REGISTER_ROW(tdc_trim_state, 0xb0, 1, 0),
    ZIR_REGISTER_ROW(tdc_trim_out, 0xb2, 1, 0),
    ZIR_REGISTER_ROW(tdc_cnt_out, 0xb4, 2, 0),
    ZIR_REGISTER_ROW(tdc_scale_out, 0xb8, 2, 0),
    ZIR_REGISTER_ROW(tdc_trim_cfg, 0xbc, 1, 4),
    ZIR_REGISTER_ROW(tdc_scale_cfg, 0xc4, 2, 4),
    ZIR_REGISTER_ROW(tdc_mode, 0xd4, 1, 0),
    ZIR_REGISTER_ROW(tdc_trim_timer, 0xd6, 1, 0),
    ZIR_REGISTER_ROW(result_end, 0xd8, 1, 0),
    ZIR_REGISTER_ROW(frame_end, 0xda, 1, 0),
    ZIR_REGISTER_ROW(tdc_rdy, 0xdc, 1, 0),
    ZIR_REGISTER_ROW(adc_done, 0xde, 1, 0),
    ZIR_REGISTER_ROW(fault_ot, 0xe0, 1, 0),
    ZIR_REGISTER_ROW(fault_ov, 0xe2, 1, 0),
    ZIR_REGISTER_ROW(cycles_error, 0xe4, 1, 0),
    ZIR_REGISTER_ROW(cop_mp_wt_sum_ovf_alm, 0xe6, 1, 0),
    ZIR_REGISTER_ROW(cop_mp_va_sum_ovf_alm, 0xe8, 1, 0),
    ZIR_REGISTER_ROW(cop_mp_cnt_sum_ovf_alm, 0xea, 1, 0),
    ZIR_REGISTER_ROW(cop_sp_wt_sum_ovf_alm, 0xec, 1, 0),
    ZIR_REGISTER_ROW(cop_sp_va_sum_ovf_alm, 0xee, 1, 0),
    ZIR_REGISTER_ROW(cop_sp_cnt_sum_ovf_alm, 0xf0, 1, 0),
    ZIR_REGISTER_ROW(cop_sa_cnt_sum_ovf_alm, 0xf2, 1, 0),
    ZIR_REGISTER_ROW(cop_sa_avg_ovf_alm, 0xf4, 1, 0),
};

} // namespace
} // namespace KXS2265

// Loading the map takes one call, and the rows reach addRegisters in rising address order.
// Addresses advance by 2 per word per copy: a row at A with w words and n copies (0 counted as 1)
// is followed at A + 2·w·max(n,1). For example, tdc_scale_cfg gives 0xc4 + 2·2·4 = 0xd4.
ZirRegisterKxs2265::ZirRegisterKxs2265()
{
    // std::size returns the row count as a size_t, which is converted to int for the call. Because
    // the count is derived from the array, adding or removing a row needs no other change here.
    addRegisters(KXS2265::registerTable, int(std::size(KXS2265::registerTable)));
}
