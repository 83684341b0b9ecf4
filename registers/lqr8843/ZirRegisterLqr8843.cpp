/*
 * Builds the LQR8843 register map from constant rows and passes it to addRegisters when a
 * ZirRegisterLqr8843 is constructed. The field lists give each class's bit layout and reset
 * values. registerTable places each class at an even address, with a size in 16-bit words and a
 * copy count. Each row ends at address + 2 × words × copies, with copies 0 counting as one, and
 * that end is the next row's address. The classes come from two headers, the coefficient words
 * from Lqr8843CoefRegisters.h and the rest from Lqr8843Registers.h, but all of them share this one
 * table.
 */
#include "registers/lqr8843/ZirRegisterLqr8843.h"

#include "registers/lqr8843/Lqr8843CoefRegisters.h"
#include "registers/lqr8843/Lqr8843Registers.h"

namespace LQR8843 {
namespace {

// Fields of each register class: {short name, lowest bit, width, reset}, lowest bit first.
const ZirFieldDef i2c_ad_ctrl_fields[] = {{"i2c_slave_address", 0, 7, 44}, {"i2c_cfg_change", 8, 1, 0}};
// reset_adc_logic alone resets to 0; the other four reset bits start at 1.
const ZirFieldDef reset_ctl_fields[] = {
    {"reset_adc_logic", 0, 1, 0}, {"reset_tx_logic", 1, 1, 1}, {"reset_ctrl_logic", 2, 1, 1},
    {"reset_cal_logic", 3, 1, 1}, {"reset_shf_logic", 4, 1, 1}
};
const ZirFieldDef tx_mode_ctl_fields[] = {{"tx_mode", 0, 2, 0}};
// pll_cfg takes bits 1:0 and pll_bypass bit 8; bits 7:2 belong to no field.
const ZirFieldDef pll_ctl_fields[] = {{"pll_cfg", 0, 2, 0}, {"pll_bypass", 8, 1, 0}};
const ZirFieldDef pll_reset_fields[] = {{"reset_pll_logic", 0, 1, 1}};
// Two 16-bit timers fill both words: reset 25 in the low word and 8000 in the high word.
const ZirFieldDef rst_dly_ctl_fields[] = {{"reset_dly_timer0", 0, 16, 25}, {"reset_dly_timer1", 16, 16, 8000}};
const ZirFieldDef trig_timer_fields[] = {{"trig_lo_timer", 0, 16, 800}, {"trig_hi_timer", 16, 16, 800}};
const ZirFieldDef trig_gen_ctl_fields[] = {
    {"trig_sel", 0, 1, 0}, {"trig_mode", 1, 1, 0}, {"trig_start", 2, 1, 0}, {"trig_stop", 3, 1, 0},
    {"cnt_clr", 4, 1, 0}
};
const ZirFieldDef tx_clk_ctl_fields[] = {{"tx_clk_sel", 0, 2, 0}};
const ZirFieldDef tx_ctl_fields[] = {{"tx_crc_en", 0, 1, 0}, {"ctd_fir_en", 1, 1, 0}, {"tx_cnt_sel", 2, 1, 0}};
const ZirFieldDef cnt_ctl_fields[] = {{"cnt_tx_site", 0, 2, 0}};
// sa_cal_en is the only field of sa_ctl that resets to 1.
const ZirFieldDef sa_ctl_fields[] = {{"sa_capture", 0, 1, 0}, {"sa_mode", 1, 1, 0}, {"sa_cal_en", 2, 1, 1}};
// sa_v0 takes bits 5:0 (0 to 63, reset 3) and bits 7:6 are in no field. d_neg and d_pos take the
// two nibbles of the high byte, both with reset 2.
const ZirFieldDef sa_cal_cfg_fields[] = {{"sa_v0", 0, 6, 3}, {"d_neg", 8, 4, 2}, {"d_pos", 12, 4, 2}};
const ZirFieldDef dpc_thd_fields[] = {{"dpc_thd", 0, 8, 30}};
// Thirteen 8-bit centroid coefficients, two to a word, low byte first: coefficient 2n is in bits
// 7:0 and 2n+1 in bits 15:8 of the word at 0x20 + 2n. Their resets run 0, 0, 0, 3, 13, 29, 38, 29,
// 13, 3, 0, 0, 0, symmetric about coefficient 6.
const ZirFieldDef ctd_coef_wr_0_1_fields[] = {{"ctd_coef0", 0, 8, 0}, {"ctd_coef1", 8, 8, 0}};
const ZirFieldDef ctd_coef_wr_2_3_fields[] = {{"ctd_coef2", 0, 8, 0}, {"ctd_coef3", 8, 8, 3}};
const ZirFieldDef ctd_coef_wr_4_5_fields[] = {{"ctd_coef4", 0, 8, 13}, {"ctd_coef5", 8, 8, 29}};
const ZirFieldDef ctd_coef_wr_6_7_fields[] = {{"ctd_coef6", 0, 8, 38}, {"ctd_coef7", 8, 8, 29}};
const ZirFieldDef ctd_coef_wr_8_9_fields[] = {{"ctd_coef8", 0, 8, 13}, {"ctd_coef9", 8, 8, 3}};
const ZirFieldDef ctd_coef_wr_10_11_fields[] = {{"ctd_coef10", 0, 8, 0}, {"ctd_coef11", 8, 8, 0}};
const ZirFieldDef ctd_coef_wr_12_fields[] = {{"ctd_coef12", 0, 8, 0}};
// Seven 8-bit FIR coefficients packed the same way from 0x2e; their resets rise 3, 4, 8, 11, 14,
// 16, 17.
const ZirFieldDef cnt_coef_ctl_0_1_fields[] = {{"fir_coef0", 0, 8, 3}, {"fir_coef1", 8, 8, 4}};
const ZirFieldDef cnt_coef_ctl_2_3_fields[] = {{"fir_coef2", 0, 8, 8}, {"fir_coef3", 8, 8, 11}};
const ZirFieldDef cnt_coef_ctl_4_5_fields[] = {{"fir_coef4", 0, 8, 14}, {"fir_coef5", 8, 8, 16}};
const ZirFieldDef cnt_coef_ctl_6_fields[] = {{"fir_coef6", 0, 8, 17}};
// Bits 14:12 are in no field, and sa_ram_wr sits alone at bit 15.
const ZirFieldDef sa_ram_ctl_fields[] = {
    {"sa_ram_addr0", 0, 8, 0}, {"sa_ram_addr1", 8, 4, 0}, {"sa_ram_wr", 15, 1, 0}
};
const ZirFieldDef sa_ram_din_fields[] = {{"sa_ram_din0", 0, 8, 0}, {"sa_ram_din1", 8, 8, 0}};
const ZirFieldDef sa_ram_dout_fields[] = {{"sa_ram_dout0", 0, 8, 0}, {"sa_ram_dout1", 8, 8, 0}};
// Two 16-bit halves, mp in bits 15:0 and sp in bits 31:16; ctd_wt below uses the same split.
const ZirFieldDef centriod_fields[] = {{"mp_centroid", 0, 16, 0}, {"sp_centroid", 16, 16, 0}};
const ZirFieldDef ctd_wt_fields[] = {{"mp_cnt_sum", 0, 16, 0}, {"sp_cnt_sum", 16, 16, 0}};
const ZirFieldDef ctd_val_fields[] = {{"mp_val", 0, 8, 0}, {"sp_val", 8, 8, 0}};
// peak_csum_min fills the low word (reset 64). peak_val_min takes bits 23:16 (reset 20), and bits
// 31:24 are in no field.
const ZirFieldDef peak_ctl_fields[] = {{"peak_csum_min", 0, 16, 64}, {"peak_val_min", 16, 8, 20}};
const ZirFieldDef peak_chk_en_fields[] = {{"peak_csum_chk_en", 0, 1, 0}, {"peak_val_chk_en", 1, 1, 0}};
const ZirFieldDef ctd_smpl_fields[] = {{"ctd_smpl_times", 0, 8, 1}};
const ZirFieldDef dac_ctl_fields[] = {
    {"dac_data", 0, 10, 0}, {"dac_manual_en", 10, 1, 0}, {"dac_en", 11, 1, 0}, {"adc_en", 12, 1, 0}
};
const ZirFieldDef ana_test_fields[] = {{"ana_test", 0, 3, 0}};
const ZirFieldDef adc_data_ch_fields[] = {{"adc_data_ch", 0, 10, 0}};
// Unlike LQM6631's adc_oper_mode, there is no adc_en at bit 0; here adc_en is bit 12 of dac_ctl.
// So cont_mode, scan_mode, scan_len and scan_int_mode each sit one bit lower, while adc_soft_smpl
// stays at bit 8.
const ZirFieldDef adc_oper_mode_fields[] = {
    {"adc_cont_mode", 0, 1, 0}, {"adc_scan_mode", 1, 1, 0}, {"adc_scan_len", 2, 3, 2},
    {"adc_scan_int_mode", 5, 1, 0}, {"adc_soft_smpl", 8, 1, 0}
};
const ZirFieldDef adc_scan_que_fields[] = {
    {"adc_scan_que0", 0, 3, 0}, {"adc_scan_que1", 3, 3, 1}, {"adc_scan_que2", 6, 3, 2}, {"adc_scan_que3", 9, 3, 3},
    {"adc_scan_que4", 12, 3, 4}
};
const ZirFieldDef adc_clk_div_fields[] = {{"adc_clk_div", 0, 11, 100}};
const ZirFieldDef adc_smpl_mode_fields[] = {
    {"adc_smpl_time", 0, 10, 10}, {"adc_smpl_delay", 10, 2, 1}, {"adc_oversmpl_en", 16, 1, 0},
    {"adc_oversmpl_time", 17, 3, 1}, {"adc_data_comp_en", 20, 5, 1}
};
const ZirFieldDef adc_smpl_status_fields[] = {
    {"adc_soc_stat", 0, 1, 0}, {"adc_eoc_stat", 1, 1, 0}, {"adc_smpl_col", 2, 1, 0}, {"adc_smpl_inval", 3, 1, 0},
    {"adc_ch", 4, 3, 0}
};
const ZirFieldDef dac_data_max_fields[] = {{"dac_data_max", 0, 10, 0}};
const ZirFieldDef dac_data_manual_fields[] = {{"dac_data_manual", 0, 10, 0}};
// The value takes bits 9:0 (reset 100) and its enable bit 15 (reset 1); bits 14:10 belong to no
// field.
const ZirFieldDef dac_data_incr_fields[] = {{"dac_data_incr", 0, 10, 100}, {"dac_data_incr_en", 15, 1, 1}};
// The three fields use bits 9:0, 19:10 and 29:20. So temp_comp_slope (reset 64) takes the top 6
// bits of the low word and the bottom 4 bits of the high word.
const ZirFieldDef temp_comp_fields[] = {
    {"temp_comp_offset", 0, 10, 0}, {"temp_comp_slope", 10, 10, 64}, {"temp_comp_t1", 20, 10, 0}
};
const ZirFieldDef adc_temp_hth_fields[] = {{"adc_temp_hth", 0, 10, 1023}};
const ZirFieldDef adc_temp_lth_fields[] = {{"adc_temp_lth", 0, 10, 1023}};
const ZirFieldDef adc_voltage_hth_fields[] = {{"adc_voltage_hth", 0, 10, 1023}};
const ZirFieldDef adc_voltage_lth_fields[] = {{"adc_voltage_lth", 0, 10, 1023}};
// boost_trim in bits 6:4 resets to 4, and the two fault enables at bits 8 and 9 reset to 1. Bits
// 3:1 and bit 7 are in no field.
const ZirFieldDef boost_fields[] = {
    {"boost_en", 0, 1, 0}, {"boost_trim", 4, 3, 4}, {"fault_ov_sd_en", 8, 1, 1}, {"fault_ot_sd_en", 9, 1, 1}
};
// A 5-bit field holding 0 to 31, with reset 16.
const ZirFieldDef qch_trim_fields[] = {{"qch_trim", 0, 5, 16}};
// Status bit k (0 to 4) pairs with its mask at bit k + 8; for example, fault_ot is at bit 2 and
// fault_ot_int_mask at bit 10. Masks reset to 1 and status bits to 0.
const ZirFieldDef lqrint_fields[] = {
    {"centroid_ready", 0, 1, 0}, {"adc_smpl_done", 1, 1, 0}, {"fault_ot", 2, 1, 0}, {"fault_ov", 3, 1, 0},
    {"peak_csum_of", 4, 1, 0}, {"centroid_ready_int_mask", 8, 1, 1}, {"adc_smpl_done_int_mask", 9, 1, 1},
    {"fault_ot_int_mask", 10, 1, 1}, {"fault_ov_int_mask", 11, 1, 1}, {"peak_csum_of_int_mask", 12, 1, 1}
};

// 57 registers tiling 0x00 to 0x7f. Two-word registers: rst_dly_ctl, trig_timer, centriod, ctd_wt, peak_ctl,
// adc_smpl_mode, temp_comp (temp_comp_slope runs across both words). adc_data_ch is indexed: adc_data_ch_0
// to adc_data_ch_4 at 0x52 + 2n.
//
// Row: class (its name is the key, for an indexed class the key prefix), address, words, copies.
const ZirRegisterDef registerTable[] = {
    ZIR_REGISTER_ROW(i2c_ad_ctrl,       0x00, 1, 0),
    ZIR_REGISTER_ROW(reset_ctl,         0x02, 1, 0),
    ZIR_REGISTER_ROW(tx_mode_ctl,       0x04, 1, 0),
    ZIR_REGISTER_ROW(pll_ctl,           0x06, 1, 0),
    ZIR_REGISTER_ROW(pll_reset,         0x08, 1, 0),
    ZIR_REGISTER_ROW(rst_dly_ctl,       0x0a, 2, 0),
    ZIR_REGISTER_ROW(trig_timer,        0x0e, 2, 0),
    ZIR_REGISTER_ROW(trig_gen_ctl,      0x12, 1, 0),
    ZIR_REGISTER_ROW(tx_clk_ctl,        0x14, 1, 0),
    ZIR_REGISTER_ROW(tx_ctl,            0x16, 1, 0),
    ZIR_REGISTER_ROW(cnt_ctl,           0x18, 1, 0),
    ZIR_REGISTER_ROW(sa_ctl,            0x1a, 1, 0),
    ZIR_REGISTER_ROW(sa_cal_cfg,        0x1c, 1, 0),
    ZIR_REGISTER_ROW(dpc_thd,           0x1e, 1, 0),
    ZIR_REGISTER_ROW(ctd_coef_wr_0_1,   0x20, 1, 0),
    ZIR_REGISTER_ROW(ctd_coef_wr_2_3,   0x22, 1, 0),
    ZIR_REGISTER_ROW(ctd_coef_wr_4_5,   0x24, 1, 0),
    ZIR_REGISTER_ROW(ctd_coef_wr_6_7,   0x26, 1, 0),
    ZIR_REGISTER_ROW(ctd_coef_wr_8_9,   0x28, 1, 0),
    ZIR_REGISTER_ROW(ctd_coef_wr_10_11, 0x2a, 1, 0),
    ZIR_REGISTER_ROW(ctd_coef_wr_12,    0x2c, 1, 0),
    ZIR_REGISTER_ROW(cnt_coef_ctl_0_1,  0x2e, 1, 0),
    ZIR_REGISTER_ROW(cnt_coef_ctl_2_3,  0x30, 1, 0),
    ZIR_REGISTER_ROW(cnt_coef_ctl_4_5,  0x32, 1, 0),
    ZIR_REGISTER_ROW(cnt_coef_ctl_6,    0x34, 1, 0),
    ZIR_REGISTER_ROW(sa_ram_ctl,        0x36, 1, 0),
    ZIR_REGISTER_ROW(sa_ram_din,        0x38, 1, 0),
    ZIR_REGISTER_ROW(sa_ram_dout,       0x3a, 1, 0),
    ZIR_REGISTER_ROW(centriod,          0x3c, 2, 0),
    ZIR_REGISTER_ROW(ctd_wt,            0x40, 2, 0),
    ZIR_REGISTER_ROW(ctd_val,           0x44, 1, 0),
    ZIR_REGISTER_ROW(peak_ctl,          0x46, 2, 0),
    ZIR_REGISTER_ROW(peak_chk_en,       0x4a, 1, 0),
    ZIR_REGISTER_ROW(ctd_smpl,          0x4c, 1, 0),
    ZIR_REGISTER_ROW(dac_ctl,           0x4e, 1, 0),
    ZIR_REGISTER_ROW(ana_test,          0x50, 1, 0),
    ZIR_REGISTER_ROW(adc_data_ch,       0x52, 1, 5),
    ZIR_REGISTER_ROW(adc_oper_mode,     0x5c, 1, 0),
    ZIR_REGISTER_ROW(adc_scan_que,      0x5e, 1, 0),
    ZIR_REGISTER_ROW(adc_clk_div,       0x60, 1, 0),
    ZIR_REGISTER_ROW(adc_smpl_mode,     0x62, 2, 0),
    ZIR_REGISTER_ROW(adc_smpl_status,   0x66, 1, 0),
    ZIR_REGISTER_ROW(dac_data_max,      0x68, 1, 0),
    ZIR_REGISTER_ROW(dac_data_manual,   0x6a, 1, 0),
    ZIR_REGISTER_ROW(dac_data_incr,     0x6c, 1, 0),
    ZIR_REGISTER_ROW(temp_comp,         0x6e, 2, 0),
    ZIR_REGISTER_ROW(adc_temp_hth,      0x72, 1, 0),
    ZIR_REGISTER_ROW(adc_temp_lth,      0x74, 1, 0),
    ZIR_REGISTER_ROW(adc_voltage_hth,   0x76, 1, 0),
    ZIR_REGISTER_ROW(adc_voltage_lth,   0x78, 1, 0),
    ZIR_REGISTER_ROW(boost,             0x7a, 1, 0),
    ZIR_REGISTER_ROW(qch_trim,          0x7c, 1, 0),
    ZIR_REGISTER_ROW(lqrint,            0x7e, 1, 0),
};

} // namespace
} // namespace LQR8843

ZirRegisterLqr8843::ZirRegisterLqr8843()
{
    // std::size gives 53 rows at compile time. 52 single rows plus the five adc_data_ch copies
    // make the 57 registers.
    addRegisters(LQR8843::registerTable, int(std::size(LQR8843::registerTable)));
}
