/*
 * Describes the LQM6631 register map as constant data and hands it to the register suite in one
 * call. Each register class gets an array of field rows. Each row of registerTable names a class,
 * its start address, its size in 16-bit words and its copy count. The constructor passes the whole
 * table and its length to addRegisters. Addresses advance by 2 per word, so a row ends at address
 * + 2 × words × copies, with copies 0 counting as one. That end is always the next row's address:
 * 0x0e + 2 × 1 × 13 = 0x28, where auto_exposure_period starts.
 */
#include "registers/lqm6631/ZirRegisterLqm6631.h"

#include "registers/lqm6631/Lqm6631Registers.h"

namespace LQM6631 {
namespace {

// Fields of each register class: {short name, lowest bit, width, reset}, lowest bit first.
const ZirFieldDef soft_rst_n_fields[] = {{"soft_logic_rst_n", 0, 1, 0}, {"soft_upi_rst_n", 1, 1, 0}};
const ZirFieldDef soft_auto_exposure_tgl_fields[] = {{"soft_auto_expo_tgl", 0, 1, 0}};
// Reset 50 fits the 8-bit width (0 to 255). A reset value must stay below 2^width of its field, as
// every row here does.
const ZirFieldDef auto_exposure_ctrl_fields[] = {{"auto_expo_wd_th", 0, 8, 50}};
// Two byte fields fill the 16-bit word: gtar in bits 7:0 (reset 110) and gtol in bits 15:8 (reset
// 10).
const ZirFieldDef auto_exposure_cfg_fields[] = {{"auto_expo_gtar", 0, 8, 110}, {"auto_expo_gtol", 8, 8, 10}};
const ZirFieldDef soft_exposure_tgl_fields[] = {{"soft_expo_tgl", 0, 1, 0}};
// sample_period covers bits 8:4 (lowest bit 4, width 5), so it holds 0 to 31 and resets to 20. The
// four fields of this word reach no higher than bit 8.
const ZirFieldDef exposure_ctrl_fields[] = {
    {"expo_mode", 0, 2, 0}, {"ae_en", 2, 1, 0}, {"shutter_mode", 3, 1, 0}, {"sample_period", 4, 5, 20}
};
const ZirFieldDef hard_exposure_ctrl_fields[] = {{"hard_expo_mode", 0, 2, 0}};
// All 16 bits set: 65535 is 2^16 − 1, the largest 16-bit value. This one field list serves all 13
// exposure_mask copies.
const ZirFieldDef exposure_mask_fields[] = {{"expo_mask", 0, 16, 65535}};
// A 32-bit field needs two words, which is why the table gives auto_exposure_period 2 words, from
// 0x28 to 0x2b.
const ZirFieldDef auto_exposure_period_fields[] = {{"auto_expo_period", 0, 32, 0}};
const ZirFieldDef exposure_period_fields[] = {{"expo_period", 0, 32, 125000}};
// 24 bits in a 2-word register, so bits 31:24 belong to no field.
const ZirFieldDef global_frame_ipg_fields[] = {{"global_frame_ipg", 0, 24, 1}};
const ZirFieldDef exposure_period_ae_max_fields[] = {{"expo_period_ae_max", 0, 32, 500000}};
// Only 16 bits wide, so one word is enough here, unlike the 32-bit ae_max before it.
const ZirFieldDef exposure_period_ae_min_fields[] = {{"expo_period_ae_min", 0, 16, 255}};
const ZirFieldDef ae_done_state_fields[] = {{"ae_done_state", 0, 2, 0}};
const ZirFieldDef burst_time_fields[] = {{"expo_burst_time", 0, 16, 1}};
const ZirFieldDef burst_count_fields[] = {{"expo_burst_cnt", 0, 16, 1}};
const ZirFieldDef gray_scale_ctrl_fields[] = {{"gray_scale", 0, 3, 0}, {"scale_mode", 3, 1, 0}};
const ZirFieldDef interface_cfg_fields[] = {
    {"interface_type", 0, 1, 0}, {"txclk_phase", 1, 1, 0}, {"para_clk_freq", 2, 2, 0}, {"para_ipg_num", 4, 4, 1}
};
const ZirFieldDef eth_cfg_fields[] = {
    {"eth_ipg_num", 0, 4, 12}, {"eth_preamble_length", 4, 2, 3}, {"eth_vlan_en", 6, 1, 0}
};
const ZirFieldDef image_da_fields[] = {{"image_da", 0, 32, 50595078}};
const ZirFieldDef image_sa_fields[] = {{"image_sa", 0, 32, 151521803}};
const ZirFieldDef image_type_fields[] = {{"image_type", 0, 16, 34824}};
// This reset is above the int range (2^31 − 1 = 2147483647). The u suffix makes the literal an
// unsigned int instead of a wider signed type; tdc_vlan below uses the same suffix.
const ZirFieldDef image_vlan_fields[] = {{"image_vlan", 0, 32, 2432696578u}};
const ZirFieldDef tdc_cfg_fields[] = {{"tdc_en", 0, 1, 0}};
const ZirFieldDef tdc_da_fields[] = {{"tdc_da", 0, 32, 320083222}};
const ZirFieldDef tdc_sa_fields[] = {{"tdc_sa", 0, 32, 421009947}};
const ZirFieldDef tdc_type_fields[] = {{"tdc_type", 0, 16, 6}};
const ZirFieldDef tdc_vlan_fields[] = {{"tdc_vlan", 0, 32, 2432697092u}};
// The 7-bit address takes bits 6:0 (0 to 127, reset 44). Bit 7 is in no field, and i2c_cfg_change
// sits at bit 8.
const ZirFieldDef i2c_ad_ctrl_fields[] = {{"i2c_slave_address", 0, 7, 44}, {"i2c_cfg_change", 8, 1, 0}};
// Ten fields across 24 bits: eight 1-bit fields in bits 7:0 and two 8-bit fields in 15:8 and
// 23:16. That width is why the table sizes pad_ctrl at 2 words. interrupt_en and interrupt_y are
// its only fields that reset to 1.
const ZirFieldDef pad_ctrl_fields[] = {
    {"gmii_gtxc_en", 0, 1, 0}, {"gmii_gtxc_y", 1, 1, 0}, {"gmii_txen_en", 2, 1, 0}, {"gmii_txen_y", 3, 1, 0},
    {"gmii_txer_en", 4, 1, 0}, {"gmii_txer_y", 5, 1, 0}, {"interrupt_en", 6, 1, 1}, {"interrupt_y", 7, 1, 1},
    {"gmii_txd_en", 8, 8, 0}, {"gmii_txd_y", 16, 8, 0}
};
// One field list for all five adc_data_ch copies; 10 bits hold 0 to 1023.
const ZirFieldDef adc_data_ch_fields[] = {{"adc_data_ch", 0, 10, 0}};
// Bit 7 is in no field: adc_scan_int_mode ends at bit 6 and adc_soft_smpl starts at bit 8.
// adc_scan_len covers bits 5:3 with reset 2.
const ZirFieldDef adc_oper_mode_fields[] = {
    {"adc_en", 0, 1, 0}, {"adc_cont_mode", 1, 1, 0}, {"adc_scan_mode", 2, 1, 0}, {"adc_scan_len", 3, 3, 2},
    {"adc_scan_int_mode", 6, 1, 0}, {"adc_soft_smpl", 8, 1, 0}
};
// Five 3-bit slots packed from bit 0 up to bit 14, each resetting to its own index 0 to 4; bit 15
// belongs to no field.
const ZirFieldDef adc_scan_que_fields[] = {
    {"adc_scan_que0", 0, 3, 0}, {"adc_scan_que1", 3, 3, 1}, {"adc_scan_que2", 6, 3, 2}, {"adc_scan_que3", 9, 3, 3},
    {"adc_scan_que4", 12, 3, 4}
};
const ZirFieldDef adc_clk_div_fields[] = {{"adc_clk_div", 0, 11, 100}};
// Bits 15:12 are in no field. The oversample fields start at bit 16 and adc_data_comp_en ends at
// bit 24, so the register needs 2 words.
const ZirFieldDef adc_smpl_mode_fields[] = {
    {"adc_smpl_time", 0, 10, 10}, {"adc_smpl_delay", 10, 2, 1}, {"adc_oversmpl_en", 16, 1, 0},
    {"adc_oversmpl_time", 17, 3, 1}, {"adc_data_comp_en", 20, 5, 1}
};
const ZirFieldDef adc_smpl_status_fields[] = {
    {"adc_soc_stat", 0, 1, 0}, {"adc_eoc_stat", 1, 1, 0}, {"adc_smpl_col", 2, 1, 0}, {"adc_smpl_inval", 3, 1, 0},
    {"adc_ch", 4, 3, 0}
};
const ZirFieldDef fault_ot_ctrl_fields[] = {{"fault_ot_sd_en", 0, 1, 1}, {"stat_rst_logic_n", 8, 1, 0}};
// 1023 is 2^10 − 1, the top of the 10-bit range. All four threshold classes reset to it.
const ZirFieldDef adc_temp_hth_fields[] = {{"adc_temp_hth", 0, 10, 1023}};
const ZirFieldDef adc_temp_lth_fields[] = {{"adc_temp_lth", 0, 10, 1023}};
const ZirFieldDef adc_voltage_hth_fields[] = {{"adc_voltage_hth", 0, 10, 1023}};
const ZirFieldDef adc_voltage_lth_fields[] = {{"adc_voltage_lth", 0, 10, 1023}};
const ZirFieldDef tdc_trim_mode_fields[] = {
    {"clk4m_skew_sel", 0, 1, 0}, {"tdc_trim_sel", 1, 1, 0}, {"tdc_scale_sel", 2, 1, 0},
    {"tdc_c_scale_ind", 3, 1, 0}, {"tdc_index", 4, 4, 0}, {"tdc_trim_mode", 8, 1, 0}, {"tdc_trim_en", 9, 1, 0},
    {"clk4m_skew_cfg", 10, 6, 0}
};
const ZirFieldDef tdc_trim_ctrl_fields[] = {
    {"tdc_trim_start", 0, 1, 0}, {"tdc_meas_start", 1, 1, 0}, {"tdc_cal_start", 2, 1, 0},
    {"tdc_trim_ready", 4, 1, 0}, {"tdc_meas_ready", 5, 1, 0}, {"tdc_cal_ready", 6, 1, 0}
};
// Two 13-bit values, one in each word: map_scale in bits 12:0 and zoom_scale in bits 28:16.
const ZirFieldDef tdc_scale_out_fields[] = {{"map_scale", 0, 13, 0}, {"zoom_scale", 16, 13, 0}};
const ZirFieldDef tdc_trim_timer_fields[] = {{"tdc_trim_timer", 0, 11, 1000}};
// Uses all 32 bits of its 2 words: 4 + 4 + 12 + 12.
const ZirFieldDef tdc_trim_out_fields[] = {
    {"tdc_trim_s_out", 0, 4, 0}, {"tdc_trim_f_out", 4, 4, 0}, {"tdc_cnt_s_out", 8, 12, 0},
    {"tdc_cnt_f_out", 20, 12, 0}
};
const ZirFieldDef tdc_trim_cfg_fields[] = {{"tdc_trim_s_cfg", 0, 4, 0}, {"tdc_trim_f_cfg", 8, 4, 0}};
// Same layout as tdc_scale_out. The resets 2048 and 3328 are both below 2^13 = 8192.
const ZirFieldDef tdc_scale_cfg_fields[] = {{"map_scale_cfg", 0, 13, 2048}, {"zoom_scale_cfg", 16, 13, 3328}};
const ZirFieldDef tdc_expo_delay_fields[] = {{"tdc_expo_delay", 0, 8, 0}};
const ZirFieldDef ana_test_fields[] = {{"ana_test", 0, 3, 0}};
const ZirFieldDef tdc_ctrl_fields[] = {
    {"tdc_eoc_smpl_delay", 0, 4, 4}, {"tdc_data_smpl_delay", 4, 2, 1}, {"tdc_eoc", 8, 1, 0}
};
const ZirFieldDef tdc_data_fields[] = {{"tdc_coarse", 0, 12, 0}, {"tdc_fine", 12, 12, 0}};
// A status bit at 0 with its mask at bit 8 resetting to 1. The five *_int classes that end the
// list share this shape.
const ZirFieldDef auto_exposure_int_fields[] = {{"auto_expo_int", 0, 1, 0}, {"auto_expo_int_mask", 8, 1, 1}};
const ZirFieldDef adc_smpl_done_int_fields[] = {{"adc_smpl_done", 0, 1, 0}, {"adc_smpl_done_int_mask", 8, 1, 1}};
const ZirFieldDef fault_ot_int_fields[] = {{"fault_ot", 0, 1, 0}, {"fault_ot_int_mask", 8, 1, 1}};
const ZirFieldDef fault_ov_int_fields[] = {{"fault_ov", 0, 1, 0}, {"fault_ov_int_mask", 8, 1, 1}};
const ZirFieldDef tdc_smpl_done_int_fields[] = {{"tdc_smpl_done", 0, 1, 0}, {"tdc_smpl_done_int_mask", 8, 1, 1}};

// 73 registers tiling 0x00 to 0xb9. Indexed: exposure_mask_0 to exposure_mask_12 at 0x0e + 2n and
// adc_data_ch_0 to adc_data_ch_4 at 0x72 + 2n. image_da, image_sa, tdc_da and tdc_sa span three words but
// hold one 32-bit field: bits 47:32 belong to no field and are written as 0.
//
// Row: class (its name is the key, for an indexed class the key prefix), address, words, copies.
const ZirRegisterDef registerTable[] = {
    ZIR_REGISTER_ROW(soft_rst_n,             0x00, 1, 0),
    ZIR_REGISTER_ROW(soft_auto_exposure_tgl, 0x02, 1, 0),
    ZIR_REGISTER_ROW(auto_exposure_ctrl,     0x04, 1, 0),
    ZIR_REGISTER_ROW(auto_exposure_cfg,      0x06, 1, 0),
    ZIR_REGISTER_ROW(soft_exposure_tgl,      0x08, 1, 0),
    ZIR_REGISTER_ROW(exposure_ctrl,          0x0a, 1, 0),
    ZIR_REGISTER_ROW(hard_exposure_ctrl,     0x0c, 1, 0),
    ZIR_REGISTER_ROW(exposure_mask,          0x0e, 1, 13),
    ZIR_REGISTER_ROW(auto_exposure_period,   0x28, 2, 0),
    ZIR_REGISTER_ROW(exposure_period,        0x2c, 2, 0),
    ZIR_REGISTER_ROW(global_frame_ipg,       0x30, 2, 0),
    ZIR_REGISTER_ROW(exposure_period_ae_max, 0x34, 2, 0),
    ZIR_REGISTER_ROW(exposure_period_ae_min, 0x38, 1, 0),
    ZIR_REGISTER_ROW(ae_done_state,          0x3a, 1, 0),
    ZIR_REGISTER_ROW(burst_time,             0x3c, 1, 0),
    ZIR_REGISTER_ROW(burst_count,            0x3e, 1, 0),
    ZIR_REGISTER_ROW(gray_scale_ctrl,        0x40, 1, 0),
    ZIR_REGISTER_ROW(interface_cfg,          0x42, 1, 0),
    ZIR_REGISTER_ROW(eth_cfg,                0x44, 1, 0),
    ZIR_REGISTER_ROW(image_da,               0x46, 3, 0),
    ZIR_REGISTER_ROW(image_sa,               0x4c, 3, 0),
    ZIR_REGISTER_ROW(image_type,             0x52, 1, 0),
    ZIR_REGISTER_ROW(image_vlan,             0x54, 2, 0),
    ZIR_REGISTER_ROW(tdc_cfg,                0x58, 1, 0),
    ZIR_REGISTER_ROW(tdc_da,                 0x5a, 3, 0),
    ZIR_REGISTER_ROW(tdc_sa,                 0x60, 3, 0),
    ZIR_REGISTER_ROW(tdc_type,               0x66, 1, 0),
    ZIR_REGISTER_ROW(tdc_vlan,               0x68, 2, 0),
    ZIR_REGISTER_ROW(i2c_ad_ctrl,            0x6c, 1, 0),
    ZIR_REGISTER_ROW(pad_ctrl,               0x6e, 2, 0),
    ZIR_REGISTER_ROW(adc_data_ch,            0x72, 1, 5),
    ZIR_REGISTER_ROW(adc_oper_mode,          0x7c, 1, 0),
    ZIR_REGISTER_ROW(adc_scan_que,           0x7e, 1, 0),
    ZIR_REGISTER_ROW(adc_clk_div,            0x80, 1, 0),
    ZIR_REGISTER_ROW(adc_smpl_mode,          0x82, 2, 0),
    ZIR_REGISTER_ROW(adc_smpl_status,        0x86, 1, 0),
    ZIR_REGISTER_ROW(fault_ot_ctrl,          0x88, 1, 0),
    ZIR_REGISTER_ROW(adc_temp_hth,           0x8a, 1, 0),
    ZIR_REGISTER_ROW(adc_temp_lth,           0x8c, 1, 0),
    ZIR_REGISTER_ROW(adc_voltage_hth,        0x8e, 1, 0),
    ZIR_REGISTER_ROW(adc_voltage_lth,        0x90, 1, 0),
    ZIR_REGISTER_ROW(tdc_trim_mode,          0x92, 1, 0),
    ZIR_REGISTER_ROW(tdc_trim_ctrl,          0x94, 1, 0),
    ZIR_REGISTER_ROW(tdc_scale_out,          0x96, 2, 0),
    ZIR_REGISTER_ROW(tdc_trim_timer,         0x9a, 1, 0),
    ZIR_REGISTER_ROW(tdc_trim_out,           0x9c, 2, 0),
    ZIR_REGISTER_ROW(tdc_trim_cfg,           0xa0, 1, 0),
    ZIR_REGISTER_ROW(tdc_scale_cfg,          0xa2, 2, 0),
    ZIR_REGISTER_ROW(tdc_expo_delay,         0xa6, 1, 0),
    ZIR_REGISTER_ROW(ana_test,               0xa8, 1, 0),
    ZIR_REGISTER_ROW(tdc_ctrl,               0xaa, 1, 0),
    ZIR_REGISTER_ROW(tdc_data,               0xac, 2, 0),
    ZIR_REGISTER_ROW(auto_exposure_int,      0xb0, 1, 0),
    ZIR_REGISTER_ROW(adc_smpl_done_int,      0xb2, 1, 0),
    ZIR_REGISTER_ROW(fault_ot_int,           0xb4, 1, 0),
    ZIR_REGISTER_ROW(fault_ov_int,           0xb6, 1, 0),
    ZIR_REGISTER_ROW(tdc_smpl_done_int,      0xb8, 1, 0),
};

} // namespace
} // namespace LQM6631

// The constructor is the whole setup of this suite: one addRegisters call with the table.
ZirRegisterLqm6631::ZirRegisterLqm6631()
{
    // std::size gives the row count, 57, at compile time, so adding or removing a row needs no
    // other edit. 55 single rows plus the 13 exposure_mask and 5 adc_data_ch copies make the 73
    // registers.
    addRegisters(LQM6631::registerTable, int(std::size(LQM6631::registerTable)));
}
