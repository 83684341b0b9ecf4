/*
 * Defines the KXM4417 register map as static data and hands it to the suite. Each register class
 * gets an array of {short name, lowest bit, width, reset} entries. Each row of registerTable ties
 * a class, which is also its key, to its byte address, its size in 16-bit words and its copy
 * count, with 0 meaning a single register. ZirTableRegisterT derives every register's value mask,
 * reset word and field names from these rows. Editing a field entry here therefore changes both
 * the bits the register keeps and its reset value.
 */
#include "registers/kxm4417/ZirRegisterKxm4417.h"

#include "registers/kxm4417/Kxm4417Registers.h"

namespace KXM4417 {
namespace {

// Fields of each register class: {short name, lowest bit, width, reset}, lowest bit first.
const ZirFieldDef csr_reset_fields[] = {{"csr_reset", 0, 1, 1}};
// The fields are not contiguous: bits 3..7 and 9..15 lie outside the mask, so setValue() drops
// anything written there.
const ZirFieldDef mcr_fields[] = {{"mstart", 0, 1, 0}, {"msgl", 1, 1, 0}, {"mdebug", 2, 1, 0},
    {"mhalt", 8, 1, 0}};
// The two resets sit a byte apart at bits 0 and 8, giving a mask of 0x101.
const ZirFieldDef sys_reset_fields[] = {{"logic_reset", 0, 1, 0}, {"analog_reset", 8, 1, 0}};
const ZirFieldDef sys_clk_divisor_fields[] = {{"sys_clk_divisor", 0, 1, 1}};
// The reset 44 fits the 7-bit field, whose maximum is 127, so the masking in the constructor
// leaves it unchanged.
const ZirFieldDef i2c_ad_ctrl_fields[] = {{"i2c_slave_address", 0, 7, 44}, {"i2c_cfg_change", 8, 1, 0}};
const ZirFieldDef spi_ctrl_fields[] = {{"spi_baud_divider", 0, 8, 16}, {"spi_cpol", 8, 1, 0},
    {"spi_cpha", 9, 1, 0}, {"spi_lsbfst", 10, 1, 1}, {"spi_cs_polarity", 11, 1, 0}, {"spi_en", 12, 1, 0}};
const ZirFieldDef spi_recv_data_fields[] = {{"spi_recv_data", 0, 16, 0}};
const ZirFieldDef spi_trans_gap_fields[] = {{"spi_trans_gap", 0, 8, 1}};
// The pins alternate enable and level bits. The four enables at bits 0, 2, 4 and 6 reset to 1, so
// the reset word is 0x55.
const ZirFieldDef spi_pad_ctrl_fields[] = {{"spi_mas_sck_pad_en", 0, 1, 1}, {"spi_mas_sck_pad_y", 1, 1, 0},
    {"spi_mas_ss_pad_en", 2, 1, 1}, {"spi_mas_ss_pad_y", 3, 1, 0}, {"spi_mas_mosi_pad_en", 4, 1, 1},
    {"spi_mas_mosi_pad_y", 5, 1, 0}, {"spi_mas_miso_pad_en", 6, 1, 1}, {"spi_mas_miso_pad_y", 7, 1, 0}};
const ZirFieldDef spad_unit_mask_fields[] = {{"spad_unit_mask", 0, 10, 1023}};
// Reset trace: x offset 1, y offset 1<<2, frame_type 1<<9, mode 4<<10 and end gate 1<<13 give
// 0x3205. Bits 4..7, 14 and 15 are outside the mask 0x3f0f.
const ZirFieldDef spad_scan_ctrl_fields[] = {{"spad_matrix_x_offset", 0, 2, 1},
    {"spad_matrix_y_offset", 2, 2, 1}, {"tdc_mode", 8, 1, 0}, {"frame_type", 9, 1, 1},
    {"spad_matrix_mode", 10, 3, 4}, {"tdc_end_gate", 13, 1, 1}};
const ZirFieldDef tdc_en_fields[] = {{"tdc_en", 0, 16, 65535}};
// spad_unit_mode 1 plus spad_cell_en 15 shifted to bit 1 gives the reset word 0x1f; zone_sel at
// bit 8 resets to 0.
const ZirFieldDef spad_mode_fields[] = {{"spad_unit_mode", 0, 1, 1}, {"spad_cell_en", 1, 4, 15},
    {"zone_sel", 8, 1, 0}};
// Reset trace: 2<<1, 1<<5, 7<<8 and 1<<12 give 0x1724. The mask is 0x3f7f, so bit 7 and bits
// 14..15 are dropped.
const ZirFieldDef delay_ctrl_fields[] = {{"stop_gate_mode", 0, 1, 0}, {"tdc_start_delay", 1, 4, 2},
    {"tdc_rst_n_delay", 5, 2, 1}, {"tdc_eoc_smpl_delay", 8, 4, 7}, {"tdc_data_smpl_delay", 12, 2, 1}};
const ZirFieldDef stop_gate_fields[] = {{"stop_gate", 0, 11, 2}};
const ZirFieldDef stop_gate_max_fields[] = {{"stop_gate_max", 0, 11, 2}};
const ZirFieldDef laser_cycles_fields[] = {{"laser_cycles", 0, 16, 10}};
const ZirFieldDef laser_cycles_act_fields[] = {{"laser_cycles_act", 0, 11, 7}};
const ZirFieldDef laser_rand_period_fields[] = {{"laser_rand_period", 0, 1, 0}};
// 19 bits need the row's two words. The reset 80000 lies below the 19-bit limit of 524288, so it
// survives the width mask intact.
const ZirFieldDef laser_cnts_perfrm_fields[] = {{"laser_cnts_perfrm", 0, 19, 80000}};
// Each *_int_mask sits 8 bits above its flag and resets to 1, so the register resets to 0xff00
// with every flag clear.
const ZirFieldDef ctrl_int_fields[] = {{"frame_end", 0, 1, 0}, {"result_end", 1, 1, 0}, {"tdc_rdy", 2, 1, 0},
    {"adc_smpl_done", 3, 1, 0}, {"cycles_error", 4, 1, 0}, {"fault_ov", 5, 1, 0}, {"fault_ot", 6, 1, 0},
    {"tdc_infifo_full", 7, 1, 0}, {"frame_end_int_mask", 8, 1, 1}, {"result_end_int_mask", 9, 1, 1},
    {"tdc_rdy_int_mask", 10, 1, 1}, {"adc_smpl_done_int_mask", 11, 1, 1}, {"cycles_error_int_mask", 12, 1, 1},
    {"fault_ov_int_mask", 13, 1, 1}, {"fault_ot_int_mask", 14, 1, 1}, {"tdc_infifo_full_int_mask", 15, 1, 1}};
const ZirFieldDef hist_cop_int_fields[] = {{"upi_cop_sa_avg_ovf", 0, 1, 0},
    {"upi_cop_sa_cnt_sum_ovf", 1, 1, 0}, {"upi_cop_sp_cnt_sum_ovf", 2, 1, 0},
    {"upi_cop_sp_va_sum_ovf", 3, 1, 0}, {"upi_cop_sp_wt_sum_ovf", 4, 1, 0},
    {"upi_cop_mp_cnt_sum_ovf", 5, 1, 0}, {"upi_cop_mp_va_sum_ovf", 6, 1, 0},
    {"upi_cop_mp_wt_sum_ovf", 7, 1, 0}, {"upi_cop_sa_avg_ovf_int_mask", 8, 1, 1},
    {"upi_cop_sa_cnt_sum_ovf_int_mask", 9, 1, 1}, {"upi_cop_sp_cnt_sum_ovf_int_mask", 10, 1, 1},
    {"upi_cop_sp_va_sum_ovf_int_mask", 11, 1, 1}, {"upi_cop_sp_wt_sum_ovf_int_mask", 12, 1, 1},
    {"upi_cop_mp_cnt_sum_ovf_int_mask", 13, 1, 1}, {"upi_cop_mp_va_sum_ovf_int_mask", 14, 1, 1},
    {"upi_cop_mp_wt_sum_ovf_int_mask", 15, 1, 1}};
const ZirFieldDef mi_int_fields[] = {{"mi_cal_done", 0, 1, 0}, {"mi_cal_done_int_mask", 8, 1, 1}};
const ZirFieldDef adc_data_ch_fields[] = {{"adc_data_ch", 0, 10, 0}};
const ZirFieldDef adc_oper_mode_fields[] = {{"adc_cont_mode", 0, 1, 0}, {"adc_scan_mode", 1, 1, 0},
    {"adc_scan_len", 2, 3, 2}, {"adc_scan_int_mode", 5, 1, 0}, {"adc_soft_smpl", 8, 1, 0}};
// Five 3-bit queue slots at bits 0, 3, 6, 9 and 12 reset to 0..4 in order. That gives 0x4688 under
// the mask 0x7fff.
const ZirFieldDef adc_scan_que_fields[] = {{"adc_scan_que0", 0, 3, 0}, {"adc_scan_que1", 3, 3, 1},
    {"adc_scan_que2", 6, 3, 2}, {"adc_scan_que3", 9, 3, 3}, {"adc_scan_que4", 12, 3, 4}};
const ZirFieldDef adc_clk_div_fields[] = {{"adc_clk_div", 0, 11, 100}};
// Fields reach bit 24, so this row takes two words. The reset is 10 | 1<<10 | 1<<17 | 1<<20 =
// 0x0012040a.
const ZirFieldDef adc_smpl_mode_fields[] = {{"adc_smpl_time", 0, 10, 10}, {"adc_smpl_delay", 10, 2, 1},
    {"adc_oversmpl_en", 16, 1, 0}, {"adc_oversmpl_time", 17, 3, 1}, {"adc_data_comp_en", 20, 5, 1}};
const ZirFieldDef adc_smpl_status_fields[] = {{"adc_soc_stat", 0, 1, 0}, {"adc_eoc_stat", 1, 1, 0},
    {"adc_smpl_col", 2, 1, 0}, {"adc_smpl_inval", 3, 1, 0}, {"adc_ch", 4, 3, 0}};
const ZirFieldDef dac_data_max_fields[] = {{"dac_data_max", 0, 10, 0}};
const ZirFieldDef dac_data_manual_fields[] = {{"dac_data_manual", 0, 10, 0}};
// The enable sits alone at bit 15, so the reset is 100 | 0x8000 = 0x8064.
const ZirFieldDef dac_data_incr_fields[] = {{"dac_data_incr", 0, 10, 100}, {"dac_data_incr_en", 15, 1, 1}};
// Three 10-bit fields fill bits 0..29. Only the slope is nonzero, at 64<<10, so the reset word is
// 0x00010000.
const ZirFieldDef temp_comp_fields[] = {{"temp_comp_offset", 0, 10, 0}, {"temp_comp_slope", 10, 10, 64},
    {"temp_comp_t1", 20, 10, 0}};
const ZirFieldDef fault_ot_ov_ctrl_fields[] = {{"fault_ov_sd_en", 0, 1, 1}, {"fault_ot_sd_en", 1, 1, 1}};
const ZirFieldDef adc_temp_hth_fields[] = {{"adc_temp_hth", 0, 10, 1023}};
const ZirFieldDef adc_temp_lth_fields[] = {{"adc_temp_lth", 0, 10, 1023}};
const ZirFieldDef adc_voltage_hth_fields[] = {{"adc_voltage_hth", 0, 10, 1023}};
const ZirFieldDef adc_voltage_lth_fields[] = {{"adc_voltage_lth", 0, 10, 1023}};
const ZirFieldDef ana_ctrl_fields[] = {{"ana_test", 0, 3, 0}, {"predrv_en", 3, 1, 0}, {"cp_en", 4, 1, 0},
    {"osc_trim_efuse", 8, 6, 0}, {"clk4m_skew_efuse", 16, 6, 0}};
const ZirFieldDef v_adc_fields[] = {{"adc_en", 0, 1, 0}};
const ZirFieldDef i_dac_fields[] = {{"dac_en", 0, 1, 0}, {"dac_manual_en", 1, 1, 0}, {"dac_data", 2, 10, 0}};
// The reset is ldd_pw 2<<3 plus ldd_trim 4<<8 = 0x410. Bit 7 and bits 14..15 are outside the mask
// 0x3f7f.
const ZirFieldDef laser_diode_driver_fields[] = {{"ldd_en", 0, 2, 0}, {"ldd_mode", 2, 1, 0},
    {"ldd_pw", 3, 2, 2}, {"ldd_drv", 5, 2, 0}, {"ldd_trim", 8, 3, 4}, {"ldd_bias", 11, 3, 0}};
// osc_fsel 54 plus osc_trim 25<<6 (1600) gives the reset 1654, which is 0x676.
const ZirFieldDef osc_trim_fields[] = {{"osc_fsel", 0, 6, 54}, {"osc_trim", 6, 6, 25}, {"osc_fast", 12, 1, 0},
    {"osc_slow", 13, 1, 0}, {"osc_trim_sel", 14, 1, 0}};
// tdc_coarse_ro covers bits 6..16 and so crosses the 16-bit word boundary, which is why the row is
// two words wide.
const ZirFieldDef tdc_data_fields[] = {{"tdc_fine_ro", 0, 6, 0}, {"tdc_coarse_ro", 6, 11, 0},
    {"tdc_eoc_ro", 17, 1, 0}};
const ZirFieldDef tdc_data_index_fields[] = {{"tdc_data_index", 0, 4, 0}};
const ZirFieldDef calibration_ctrl_fields[] = {{"cali_auto_work", 0, 1, 0}, {"cali_auto_data_en", 1, 1, 0},
    {"cali_man_data_en", 2, 1, 0}, {"i2c_acc_cali_data", 3, 1, 0}, {"cali_error", 8, 1, 0}};
const ZirFieldDef cali_auto_data_fields[] = {{"cali_auto_data", 0, 16, 1}};
const ZirFieldDef i2c_acc_cali_ram_fields[] = {{"i2c_acc_cali_ram_cmd_ad", 0, 8, 0},
    {"i2c_acc_cali_ram_cmd_wr", 8, 1, 0}};
const ZirFieldDef i2c_acc_cali_ram_write_data_fields[] = {{"i2c_acc_cali_ram_d", 0, 16, 0}};
const ZirFieldDef i2c_acc_cali_ram_read_data_fields[] = {{"i2c_acc_cali_ram_q", 0, 16, 0}};
const ZirFieldDef i2c_acc_result_ram_data_fields[] = {{"i2c_acc_result_ram_q", 0, 16, 0}};
const ZirFieldDef i2c_acc_result_ram_cmd_fields[] = {{"i2c_acc_result_ram_ad", 0, 8, 0},
    {"i2c_acc_result_ram_mid", 8, 6, 0}};
const ZirFieldDef result_acc_mask_fields[] = {{"result_acc_mask", 0, 16, 0}};
const ZirFieldDef frame_zone_num_fields[] = {{"frame_zone_num", 0, 4, 3}};
const ZirFieldDef histout_cfg_fields[] = {{"upi_histout_mid", 0, 6, 0}, {"upi_histout_mode", 8, 1, 1}};
// The reset 900 fits the 11-bit field, whose maximum is 2047.
const ZirFieldDef histout_delay_fields[] = {{"upi_histout_delay", 0, 11, 900}};
const ZirFieldDef histout_oen_fields[] = {{"histout_oen", 0, 1, 0}, {"hist_cop_oen_man", 8, 1, 0}};
// The reset is 75 | 2<<8 = 0x24b.
const ZirFieldDef tdc_cfg_fields[] = {{"upi_tdc_sub_fix", 0, 8, 75}, {"upi_tdc_fine_sub_fix", 8, 4, 2}};
const ZirFieldDef hist_mode_fields[] = {{"upi_hist_mix_cr", 0, 1, 0}, {"upi_hist_mix_mode", 1, 1, 0},
    {"upi_zone_num", 4, 2, 0}};
const ZirFieldDef cop_cal_num_fields[] = {{"upi_cop_cal_num", 0, 7, 25}};
// The reset is 50 | 32<<16 = 0x00200032. Bits 11..15 are outside the mask between the two fields.
const ZirFieldDef cop_sp_peak_min_fields[] = {{"upi_cop_sp_peak_min", 0, 11, 50},
    {"upi_peak_val_scale", 16, 7, 32}};
const ZirFieldDef cop_csum_min_fields[] = {{"upi_cop_csum_min", 0, 16, 32}};
const ZirFieldDef cop_va_mode_fields[] = {{"upi_cop_va_mod_range", 0, 12, 400},
    {"upi_cop_va_sub_mode", 12, 1, 0}};
const ZirFieldDef cop_va_scale_fields[] = {{"upi_cop_va_fix_scale", 0, 8, 46}, {"upi_cop_va_scale", 8, 8, 25}};
const ZirFieldDef cop_sa_range_fields[] = {{"upi_cop_sa_fpt_range", 0, 8, 25},
    {"upi_cop_sa_bgf_range", 8, 8, 0}};
// The reset is 800 | 1023<<16 = 0x03ff0320 under the mask 0x0fff0fff. upi_cop_sa_range's reset of
// 1023 does not fill its 12 bits.
const ZirFieldDef cop_sa_range_max_fields[] = {{"upi_cop_sa_sub_fix_range", 0, 12, 800},
    {"upi_cop_sa_range", 16, 12, 1023}};
// The reset is 7<<16 | 3<<19 = 0x001f0000, with both sub_fix bytes at 0.
const ZirFieldDef cop_sa_cfg_fields[] = {{"upi_cop_sa_sub_fix0", 0, 8, 0}, {"upi_cop_sa_sub_fix1", 8, 8, 0},
    {"upi_cop_sa_sub_scale", 16, 3, 7}, {"upi_cop_sa_avg_num", 19, 2, 3}};
// Thirteen one-bit enables at bits 0..12 all reset to 1, so the reset word is 0x1fff.
const ZirFieldDef cop_ctrl_fields[] = {{"upi_cop_recal_sa_sel", 0, 1, 1}, {"upi_cop_recal_wt_sel", 1, 1, 1},
    {"upi_cop_recal_va_mod_en", 2, 1, 1}, {"upi_cop_recal_sa_sub_en", 3, 1, 1},
    {"upi_cop_recal_sa_en", 4, 1, 1}, {"upi_cop_recal_va_en", 5, 1, 1}, {"upi_cop_recal_oen", 6, 1, 1},
    {"upi_cop_cal_sa_sub_en", 7, 1, 1}, {"upi_cop_cal_sa_en", 8, 1, 1}, {"upi_cop_cal_va_en", 9, 1, 1},
    {"upi_cop_cal_oen", 10, 1, 1}, {"upi_cop_sp_en", 11, 1, 1}, {"upi_intensity_cmp_en", 12, 1, 1}};
const ZirFieldDef histout_trigger_fields[] = {{"histout_value", 0, 16, 0}};
// mi_mode and pixel_mode reset to 1, giving 0x3. chip_ori takes bits 4..5, and mi_en at bit 8
// resets to 0.
const ZirFieldDef mi_ctrl_fields[] = {{"mi_mode", 0, 1, 1}, {"pixel_mode", 1, 1, 1}, {"chip_ori", 4, 2, 0},
    {"mi_en", 8, 1, 0}};
// The short name z_axis_max differs from the array and key z_arix_max. ZIR_REGISTER_ROW pastes the
// key, so the array name must keep the key's spelling.
const ZirFieldDef z_arix_max_fields[] = {{"z_axis_max", 0, 16, 111}};
const ZirFieldDef z_arix_min_fields[] = {{"z_axis_min", 0, 16, 0}};
const ZirFieldDef z_range_fields[] = {{"z_range", 0, 16, 167}};
const ZirFieldDef h_pam_fields[] = {{"h_pam", 0, 7, 111}};
const ZirFieldDef mi_result_0_fields[] = {{"y_pixel", 0, 6, 0}, {"x_pixel", 6, 6, 0},
    {"mi_result_vld", 15, 1, 0}};
const ZirFieldDef mi_result_1_fields[] = {{"z_pixel", 0, 16, 0}};
const ZirFieldDef mi_result_2_fields[] = {{"z_sigma", 0, 16, 0}};
// Bit 14 lies between x_sigma and z_sigma_16 and is outside the mask.
const ZirFieldDef mi_result_3_fields[] = {{"y_sigma", 0, 7, 0}, {"x_sigma", 7, 7, 0}, {"z_sigma_16", 15, 1, 0}};
// The widths sum to 16 (1+1+1+1+4+1+1+6), so the mask is 0xffff and every field resets to 0.
const ZirFieldDef tdc_trim_mode_fields[] = {{"upi_clk4m_skew_sel", 0, 1, 0}, {"upi_tdc_trim_sel", 1, 1, 0},
    {"upi_tdc_scale_sel", 2, 1, 0}, {"upi_tdc_c_scale_ind", 3, 1, 0}, {"upi_tdc_index", 4, 4, 0},
    {"upi_tdc_trim_mode", 8, 1, 0}, {"upi_tdc_trim_en", 9, 1, 0}, {"upi_clk4m_skew_cfg", 10, 6, 0}};
const ZirFieldDef tdc_trim_timer_fields[] = {{"upi_tdc_trim_timer", 0, 11, 512}};
const ZirFieldDef tdc_trim_ctrl_fields[] = {{"upi_tdc_trim_start", 0, 1, 0}, {"upi_tdc_meas_start", 1, 1, 0},
    {"upi_tdc_cal_start", 2, 1, 0}, {"upi_tdc_trim_ready", 4, 1, 0}, {"upi_tdc_meas_ready", 5, 1, 0},
    {"upi_tdc_cal_ready", 6, 1, 0}};
// The widths 4, 4, 12 and 12 fill 32 bits. The width-32 branch of bitsOf is not used here, since
// no single field is full width.
const ZirFieldDef tdc_trim_out_fields[] = {{"upi_tdc_trim_s_out", 0, 4, 0}, {"upi_tdc_trim_f_out", 4, 4, 0},
    {"upi_tdc_cnt_s_out", 8, 12, 0}, {"upi_tdc_cnt_f_out", 20, 12, 0}};
const ZirFieldDef tdc_scale_out_fields[] = {{"upi_map_scale_out", 0, 13, 0}, {"upi_zoom_scale_out", 16, 13, 0}};
const ZirFieldDef tdc_trim_cfg_fields[] = {{"upi_tdc_trim_s_cfg", 0, 4, 8}, {"upi_tdc_trim_f_cfg", 8, 4, 8}};
// The reset is 2048 | 3328<<16 = 0x0d000800 under the mask 0x1fff1fff.
const ZirFieldDef tdc_scale_cfg_fields[] = {{"upi_map_scale_cfg", 0, 13, 2048},
    {"upi_zoom_scale_cfg", 16, 13, 3328}};

// One row per register class, by address: class (= key), address, words, copies of an indexed class.
const ZirRegisterDef registerTable[] = {
    ZIR_REGISTER_ROW(csr_reset, 0x00, 1, 0),
    ZIR_REGISTER_ROW(mcr, 0x02, 1, 0),
    ZIR_REGISTER_ROW(sys_reset, 0x04, 1, 0),
    ZIR_REGISTER_ROW(sys_clk_divisor, 0x06, 1, 0),
    ZIR_REGISTER_ROW(i2c_ad_ctrl, 0x08, 1, 0),
    ZIR_REGISTER_ROW(spi_ctrl, 0x0a, 1, 0),
    ZIR_REGISTER_ROW(spi_recv_data, 0x0c, 1, 0),
    ZIR_REGISTER_ROW(spi_trans_gap, 0x0e, 1, 0),
    ZIR_REGISTER_ROW(spi_pad_ctrl, 0x10, 1, 0),
    ZIR_REGISTER_ROW(spad_unit_mask, 0x12, 1, 10),
    ZIR_REGISTER_ROW(spad_scan_ctrl, 0x26, 1, 0),
    ZIR_REGISTER_ROW(tdc_en, 0x28, 1, 0),
    ZIR_REGISTER_ROW(spad_mode, 0x2a, 1, 0),
    ZIR_REGISTER_ROW(delay_ctrl, 0x2c, 1, 0),
    ZIR_REGISTER_ROW(stop_gate, 0x2e, 1, 0),
    ZIR_REGISTER_ROW(stop_gate_max, 0x30, 1, 0),
    ZIR_REGISTER_ROW(laser_cycles, 0x32, 1, 0),
    ZIR_REGISTER_ROW(laser_cycles_act, 0x34, 1, 0),
    ZIR_REGISTER_ROW(laser_rand_period, 0x36, 1, 0),
    ZIR_REGISTER_ROW(laser_cnts_perfrm, 0x38, 2, 0),
    ZIR_REGISTER_ROW(ctrl_int, 0x3c, 1, 0),
    ZIR_REGISTER_ROW(hist_cop_int, 0x3e, 1, 0),
    ZIR_REGISTER_ROW(mi_int, 0x40, 1, 0),
    ZIR_REGISTER_ROW(adc_data_ch, 0x42, 1, 5),
    ZIR_REGISTER_ROW(adc_oper_mode, 0x4c, 1, 0),
    ZIR_REGISTER_ROW(adc_scan_que, 0x4e, 1, 0),
    ZIR_REGISTER_ROW(adc_clk_div, 0x50, 1, 0),
    ZIR_REGISTER_ROW(adc_smpl_mode, 0x52, 2, 0),
    ZIR_REGISTER_ROW(adc_smpl_status, 0x56, 1, 0),
    ZIR_REGISTER_ROW(dac_data_max, 0x58, 1, 0),
    ZIR_REGISTER_ROW(dac_data_manual, 0x5a, 1, 0),
    ZIR_REGISTER_ROW(dac_data_incr, 0x5c, 1, 0),
    ZIR_REGISTER_ROW(temp_comp, 0x5e, 2, 0),
    ZIR_REGISTER_ROW(fault_ot_ov_ctrl, 0x62, 1, 0),
    ZIR_REGISTER_ROW(adc_temp_hth, 0x64, 1, 0),
    ZIR_REGISTER_ROW(adc_temp_lth, 0x66, 1, 0),
    ZIR_REGISTER_ROW(adc_voltage_hth, 0x68, 1, 0),
    ZIR_REGISTER_ROW(adc_voltage_lth, 0x6a, 1, 0),
    ZIR_REGISTER_ROW(ana_ctrl, 0x6c, 2, 0),
    ZIR_REGISTER_ROW(v_adc, 0x70, 1, 0),
    ZIR_REGISTER_ROW(i_dac, 0x72, 1, 0),
    ZIR_REGISTER_ROW(laser_diode_driver, 0x74, 1, 0),
    ZIR_REGISTER_ROW(osc_trim, 0x76, 1, 0),
    ZIR_REGISTER_ROW(tdc_data, 0x78, 2, 0),
    ZIR_REGISTER_ROW(tdc_data_index, 0x7c, 1, 0),
    ZIR_REGISTER_ROW(calibration_ctrl, 0x7e, 1, 0),
    ZIR_REGISTER_ROW(cali_auto_data, 0x80, 1, 0),
    ZIR_REGISTER_ROW(i2c_acc_cali_ram, 0x82, 1, 0),
    ZIR_REGISTER_ROW(i2c_acc_cali_ram_write_data, 0x84, 1, 0),
    ZIR_REGISTER_ROW(i2c_acc_cali_ram_read_data, 0x86, 1, 0),
    ZIR_REGISTER_ROW(i2c_acc_result_ram_data, 0x88, 1, 0),
    ZIR_REGISTER_ROW(i2c_acc_result_ram_cmd, 0x8a, 1, 0),
    ZIR_REGISTER_ROW(result_acc_mask, 0x8c, 1, 0),
    ZIR_REGISTER_ROW(frame_zone_num, 0x8e, 1, 0),
    ZIR_REGISTER_ROW(histout_cfg, 0x90, 1, 0),
    ZIR_REGISTER_ROW(histout_delay, 0x92, 1, 0),
    ZIR_REGISTER_ROW(histout_oen, 0x94, 1, 0),
    ZIR_REGISTER_ROW(tdc_cfg, 0x96, 1, 0),
    ZIR_REGISTER_ROW(hist_mode, 0x98, 1, 0),
    ZIR_REGISTER_ROW(cop_cal_num, 0x9a, 1, 0),
    ZIR_REGISTER_ROW(cop_sp_peak_min, 0x9c, 2, 0),
    ZIR_REGISTER_ROW(cop_csum_min, 0xa0, 1, 0),
    ZIR_REGISTER_ROW(cop_va_mode, 0xa2, 1, 0),
    ZIR_REGISTER_ROW(cop_va_scale, 0xa4, 1, 0),
    ZIR_REGISTER_ROW(cop_sa_range, 0xa6, 1, 0),
    ZIR_REGISTER_ROW(cop_sa_range_max, 0xa8, 2, 0),
    ZIR_REGISTER_ROW(cop_sa_cfg, 0xac, 2, 0),
    ZIR_REGISTER_ROW(cop_ctrl, 0xb0, 1, 0),
    ZIR_REGISTER_ROW(histout_trigger, 0xb2, 1, 0),
    ZIR_REGISTER_ROW(mi_ctrl, 0xb4, 1, 0),
    ZIR_REGISTER_ROW(z_arix_max, 0xb6, 1, 0),
    ZIR_REGISTER_ROW(z_arix_min, 0xb8, 1, 0),
    ZIR_REGISTER_ROW(z_range, 0xba, 1, 0),
    ZIR_REGISTER_ROW(h_pam, 0xbc, 1, 0),
    ZIR_REGISTER_ROW(mi_result_0, 0xbe, 1, 0),
    ZIR_REGISTER_ROW(mi_result_1, 0xc0, 1, 0),
    ZIR_REGISTER_ROW(mi_result_2, 0xc2, 1, 0),
    ZIR_REGISTER_ROW(mi_result_3, 0xc4, 1, 0),
    ZIR_REGISTER_ROW(tdc_trim_mode, 0xc6, 1, 0),
    ZIR_REGISTER_ROW(tdc_trim_timer, 0xc8, 1, 0),
    ZIR_REGISTER_ROW(tdc_trim_ctrl, 0xca, 1, 0),
    ZIR_REGISTER_ROW(tdc_trim_out, 0xcc, 2, 0),
    ZIR_REGISTER_ROW(tdc_scale_out, 0xd0, 2, 0),
    ZIR_REGISTER_ROW(tdc_trim_cfg, 0xd4, 1, 0),
    ZIR_REGISTER_ROW(tdc_scale_cfg, 0xd6, 2, 0),
};

} // namespace
} // namespace KXM4417

// registerTable has static storage, which meets ZirTableRegisterT's need for its row to outlive
// the register. std::size keeps the count in step as rows are added.
ZirRegisterKxm4417::ZirRegisterKxm4417()
{
    // Row addresses advance 2 bytes per word. spad_unit_mask at 0x12 is followed by 0x26, 20 bytes
    // later, and adc_data_ch at 0x42 by 0x4c, leaving room for their ten and five one-word copies.
    // The last row ends at 0xd9, inside a 1-byte address.
    addRegisters(KXM4417::registerTable, int(std::size(KXM4417::registerTable)));
}
