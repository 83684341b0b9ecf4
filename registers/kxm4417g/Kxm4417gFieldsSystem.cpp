/*
 * Lays out the fields of the registers from 0x000 to 0x110 and from 0x764 to 0x794 as constant
 * ZirFieldDef arrays, one per register. Each array is paired with an int count computed by
 * std::size, so adding or removing an entry updates the count with no further edit. The hex
 * comment above each array is its register offset. A 4n suffix marks one layout used by a run of
 * registers four bytes apart, and its count still counts fields only. Offsets 0x114 through 0x308
 * follow the same pattern in Kxm4417gFieldsDsp.cpp.
 */
#include "registers/kxm4417g/Kxm4417gFields.h"

#include <iterator>

// System, host interface, pad, core, MCU, OTP, ADC, DAC, analog, clock and reset registers.
// Each field: short name, lowest bit, width, reset value.

namespace KXM4417G {
namespace fields {

// 0x000
const ZirFieldDef chip_info[] = {
    {"gds_code", 0, 4, 0x0},
    {"rev_code", 4, 4, 0x1},
    {"project_code", 8, 8, 0x0},
};
// gds_code and rev_code are 4 bits each, at 0–3 and 4–7, and project_code is 8 bits at 8–15. Only
// rev_code has a non-zero reset value, 0x1.
const int chip_info_count = int(std::size(chip_info));

// 0x004
const ZirFieldDef csr_rst_cfg[] = {{"csr_rst_n", 0, 1, 0x1}};
const int csr_rst_cfg_count = int(std::size(csr_rst_cfg));

// 0x008
const ZirFieldDef i2c_ctrl[] = {
    {"i2c_slave_address", 0, 7, 0x2C},
    {"i2c_fitr_depth", 8, 4, 0x8},
    {"i2c_sda_hold", 12, 3, 0x3},
    {"i2c_cfg_change", 15, 1, 0x0},
};
// i2c_slave_address is 7 bits at 0–6 and bit 7 has no entry. i2c_fitr_depth takes bits 8–11,
// i2c_sda_hold bits 12–14 and i2c_cfg_change bit 15.
const int i2c_ctrl_count = int(std::size(i2c_ctrl));

// 0x00C
const ZirFieldDef spi_ctrl[] = {
    {"baud_divider", 0, 8, 0x10},
    {"cpol", 8, 1, 0x0},
    {"cpha", 9, 1, 0x0},
    {"lsbfst", 10, 1, 0x1},
    {"cs_polarity", 11, 1, 0x0},
    {"sck_steady_en", 12, 1, 0x0},
    {"ss_steady_en", 13, 1, 0x0},
    {"intf_mode", 14, 2, 0x0},
    {"histout_i2c_en", 16, 1, 0x0},
};
// The nine fields run from bit 0 to bit 16 with no gap: baud_divider at 0–7, six 1-bit flags at
// 8–13, intf_mode at 14–15 and histout_i2c_en at 16. baud_divider resets to 0x10 (16) and lsbfst
// resets to 1.
const int spi_ctrl_count = int(std::size(spi_ctrl));

// 0x010
const ZirFieldDef spi_recv_data[] = {{"recv_data", 0, 16, 0x0}};
const int spi_recv_data_count = int(std::size(spi_recv_data));

// 0x014
const ZirFieldDef spi_trans_gap[] = {{"spi_trans_gap", 0, 8, 0x1}};
const int spi_trans_gap_count = int(std::size(spi_trans_gap));

// 0x018
const ZirFieldDef mi_delimiter[] = {{"mi_delimiter", 0, 16, 0xF0F}};
const int mi_delimiter_count = int(std::size(mi_delimiter));

// 0x01C
const ZirFieldDef hist_delimiter[] = {{"hist_delimiter", 0, 16, 0xF0F0}};
// Both delimiters are 16 bits wide, at bits 0–15.
const int hist_delimiter_count = int(std::size(hist_delimiter));

// 0x020
const ZirFieldDef ahb_fifo_full[] = {{"ahb_fifo_almost_full", 0, 1, 0x0}};
const int ahb_fifo_full_count = int(std::size(ahb_fifo_full));

// 0x024 + 4n
const ZirFieldDef gpio_cfg[] = {
    {"func_sel", 0, 2, 0x1},
    {"use_gpio_func", 2, 1, 0x0},
    {"use_cfg_io", 3, 1, 0x0},
    {"drv_s", 4, 3, 0x2},
    {"pull_up", 7, 1, 0x1},
    {"pull_down", 8, 1, 0x0},
    {"pad_ie", 9, 1, 0x0},
    {"pad_oe", 10, 1, 0x0},
    {"pad_od_mode", 11, 1, 0x0},
    {"pad_od_value", 12, 1, 0x0},
    {"pad_st_en", 13, 1, 0x1},
};
// The same layout, covering bits 0–13 with no gap, serves each pad register from 0x024 in steps of
// four. drv_s is 3 bits at 4–6 and resets to 0x2, as do the drv_s_n fields of io_drv_cfg.
const int gpio_cfg_count = int(std::size(gpio_cfg));

// 0x044 + 4n
const ZirFieldDef io_drv_cfg[] = {
    {"drv_s_0", 0, 3, 0x2},
    {"drv_s_1", 4, 3, 0x2},
    {"drv_s_2", 8, 3, 0x2},
    {"drv_s_3", 12, 3, 0x2},
    {"drv_s_4", 16, 3, 0x2},
    {"drv_s_5", 20, 3, 0x2},
    {"drv_s_6", 24, 3, 0x2},
    {"drv_s_7", 28, 3, 0x2},
};
// Eight 3-bit drive fields sit on a 4-bit stride, with drv_s_n at bits 4n to 4n+2, so bit 3 of
// each nibble has no entry. For example, drv_s_7 is bits 28–30.
const int io_drv_cfg_count = int(std::size(io_drv_cfg));

// 0x04C
const ZirFieldDef io_st_cfg[] = {
    {"pad_st0_en", 0, 1, 0x1},
    {"pad_st1_en", 1, 1, 0x1},
    {"pad_st2_en", 2, 1, 0x1},
    {"pad_st3_en", 3, 1, 0x1},
    {"pad_st4_en", 4, 1, 0x1},
    {"pad_st5_en", 5, 1, 0x1},
    {"pad_st6_en", 6, 1, 0x1},
    {"pad_st7_en", 7, 1, 0x1},
    {"pad_st8_en", 8, 1, 0x1},
    {"pad_st9_en", 9, 1, 0x1},
    {"pad_st10_en", 10, 1, 0x1},
    {"pad_st11_en", 11, 1, 0x1},
    {"pad_st12_en", 12, 1, 0x1},
    {"pad_st13_en", 13, 1, 0x1},
    {"pad_st14_en", 14, 1, 0x1},
    {"pad_st15_en", 15, 1, 0x1},
};
// Sixteen 1-bit fields cover bits 0–15 and all reset to 1, which gives 0x0000FFFF as a word.
const int io_st_cfg_count = int(std::size(io_st_cfg));

// 0x050
const ZirFieldDef core0_cfg[] = {
    {"core0_stop_on_reset", 0, 1, 0x0},
    {"core0_override_dm_sleep", 1, 1, 0x0},
    {"core0_dbg_stop_at_boot", 2, 1, 0x0},
    {"core0_i_dbg_stop", 3, 1, 0x0},
    {"core0_dm_map_enable", 4, 1, 0x1},
    {"core0_reset_vector_use_reg", 5, 1, 0x0},
    {"core0_core_sleep_value", 6, 1, 0x0},
    {"core0_dbg_stoptime", 7, 1, 0x0},
};
// Eight 1-bit flags sit at bits 0–7; only core0_dm_map_enable resets to 1.
const int core0_cfg_count = int(std::size(core0_cfg));

// 0x054
const ZirFieldDef core0_boot_cfg[] = {{"core0_reset_vector_reg", 0, 32, 0x1C000000}};
// The single field spans the whole 32-bit word.
const int core0_boot_cfg_count = int(std::size(core0_boot_cfg));

// 0x058
const ZirFieldDef core0_hart_id_cfg[] = {{"core0_hart_id_reg", 0, 10, 0x0}};
const int core0_hart_id_cfg_count = int(std::size(core0_hart_id_cfg));

// 0x05C
const ZirFieldDef dbg_cfg_cfg[] = {
    {"dbg_jtag_dwen", 0, 1, 0x0},
    {"dbg_jtag_dwbypass", 1, 1, 0x0},
    {"dbg_bk_en", 2, 1, 0x1},
};
const int dbg_cfg_cfg_count = int(std::size(dbg_cfg_cfg));

// 0x060
const ZirFieldDef mcu_clk_cfg[] = {
    {"clkdiv_iwdg0_clk_i_n", 0, 4, 0x0},
    {"clkdiv_usart0_clk_i_n", 4, 4, 0x0},
    {"clkdiv_udma0_clk_i_n", 8, 4, 0x0},
    {"clkdiv_qspi_xip0_clk_i_n", 16, 4, 0x0},
    {"clkdiv_qspi1_clk_i_n", 20, 4, 0x0},
    {"clkdiv_lgpio0_clk_i_n", 24, 4, 0x0},
    {"clkdiv_i2c0_clk_i_n", 28, 4, 0x0},
};
// Seven 4-bit fields sit on nibble boundaries. Bits 12–15 have no entry, so the qspi_xip0 field
// starts at bit 16.
const int mcu_clk_cfg_count = int(std::size(mcu_clk_cfg));

// 0x064
const ZirFieldDef mcu_prep_clk_cfg[] = {
    {"i2c0_2_subm_clk_en_r", 0, 1, 0x1},
    {"idu_9_subm_clk_en_r", 1, 1, 0x1},
    {"iwdg0_5_subm_clk_en_r", 2, 1, 0x1},
    {"lgpio0_6_subm_clk_en_r", 3, 1, 0x0},
    {"qspi1_4_subm_clk_en_r", 4, 1, 0x1},
    {"qspi_xip0_3_subm_clk_en_r", 5, 1, 0x1},
    {"udma0_0_subm_clk_en_r", 6, 1, 0x1},
    {"usart0_1_subm_clk_en_r", 7, 1, 0x1},
};
// This table and the pd and reset tables after it list the same eight peripherals first, in the
// same order at bits 0–7. In each of the three, lgpio0 at bit 3 is the only one of those eight
// that resets to 0.
const int mcu_prep_clk_cfg_count = int(std::size(mcu_prep_clk_cfg));

// 0x068
const ZirFieldDef mcu_prep_pd_cfg[] = {
    {"i2c0_2_subm_pd_n", 0, 1, 0x1},
    {"idu_9_subm_pd_n", 1, 1, 0x1},
    {"iwdg0_5_subm_pd_n", 2, 1, 0x1},
    {"lgpio0_6_subm_pd_n", 3, 1, 0x0},
    {"qspi1_4_subm_pd_n", 4, 1, 0x1},
    {"qspi_xip0_3_subm_pd_n", 5, 1, 0x1},
    {"udma0_0_subm_pd_n", 6, 1, 0x1},
    {"usart0_1_subm_pd_n", 7, 1, 0x1},
    {"apb_slv0_async_fifo_8_subm_pd_n", 8, 1, 0x1},
    {"ahb_slv0_async_fifo_7_subm_pd_n", 9, 1, 0x1},
};
const int mcu_prep_pd_cfg_count = int(std::size(mcu_prep_pd_cfg));

// 0x06C
const ZirFieldDef mcu_prep_rst_cfg[] = {
    {"i2c0_2_subm_reset_n_r", 0, 1, 0x1},
    {"idu_9_subm_reset_n_r", 1, 1, 0x1},
    {"iwdg0_5_subm_reset_n_r", 2, 1, 0x1},
    {"lgpio0_6_subm_reset_n_r", 3, 1, 0x0},
    {"qspi1_4_subm_reset_n_r", 4, 1, 0x1},
    {"qspi_xip0_3_subm_reset_n_r", 5, 1, 0x1},
    {"udma0_0_subm_reset_n_r", 6, 1, 0x1},
    {"usart0_1_subm_reset_n_r", 7, 1, 0x1},
    {"apb_slv0_async_fifo_8_subm_reset_n_r", 8, 1, 0x1},
    {"ahb_slv0_async_fifo_7_subm_reset_n_r", 9, 1, 0x1},
};
// The pd and reset tables add two async fifo entries at bits 8 and 9, both resetting to 1; the
// clock table has no such entries.
const int mcu_prep_rst_cfg_count = int(std::size(mcu_prep_rst_cfg));

// 0x070
const ZirFieldDef mcu_status_cfg[] = {
    {"core0_sysrstreq_req_d", 0, 1, 0x0},
    {"iwdg0_WDOGRES_req_d", 1, 1, 0x0},
    {"por_rst_n_req_d", 2, 1, 0x0},
    {"sys_rst_n_in_req_d", 3, 1, 0x1},
};
// Four 1-bit flags sit at bits 0–3; sys_rst_n_in_req_d is the only one that resets to 1.
const int mcu_status_cfg_count = int(std::size(mcu_status_cfg));

// 0x074
const ZirFieldDef mcu_reset_cfg[] = {{"sys_reset_clr", 0, 1, 0x0}};
const int mcu_reset_cfg_count = int(std::size(mcu_reset_cfg));

// 0x078
const ZirFieldDef mcu_interrupt_cfg[] = {
    {"use_dsp_intr", 0, 1, 0x0},
    {"use_core_nmi", 1, 1, 0x0},
};
const int mcu_interrupt_cfg_count = int(std::size(mcu_interrupt_cfg));

// 0x07C
const ZirFieldDef otp_cfg[] = {
    {"otp_addr", 0, 9, 0x0},
    {"otp_ptc", 9, 1, 0x0},
    {"otp_ptr", 10, 1, 0x0},
    {"otp_ptm", 11, 3, 0x0},
    {"soft_otp_en", 14, 1, 0x0},
};
// Fields run without a gap from bit 0 to bit 14: otp_addr is 9 bits (0–8), followed by two single
// bits, then otp_ptm at 3 bits (11–13) and soft_otp_en at 14.
const int otp_cfg_count = int(std::size(otp_cfg));

// 0x080
const ZirFieldDef otp_wr_cfg[] = {{"otp_pdin", 0, 32, 0x0}};
const int otp_wr_cfg_count = int(std::size(otp_wr_cfg));

// 0x084
const ZirFieldDef otp_rd_cfg[] = {{"otp_pdout", 0, 32, 0x0}};
// otp_pdin and otp_pdout each take the full 32-bit word.
const int otp_rd_cfg_count = int(std::size(otp_rd_cfg));

// 0x088
const ZirFieldDef otp_start_cnt_cfg[] = {
    {"otp_ip_en_cnt", 0, 16, 0xBB8},
    {"otp_prog_entry_cnt", 16, 16, 0xBB8},
};
// Two 16-bit counters fill the low and high halves, and both reset to 0xBB8, decimal 3000.
const int otp_start_cnt_cfg_count = int(std::size(otp_start_cnt_cfg));

// 0x08C
const ZirFieldDef otp_prog_cfg[] = {
    {"otp_pwe_cnt", 0, 16, 0xBB8},
    {"otp_pwe_idle_cnt", 16, 16, 0x3E8},
};
// otp_pwe_cnt resets to 0xBB8 (3000) and otp_pwe_idle_cnt resets to 0x3E8 (1000).
const int otp_prog_cfg_count = int(std::size(otp_prog_cfg));

// 0x090
const ZirFieldDef otp_time_cfg[] = {
    {"otp_prog_idle_cnt", 0, 16, 0x1388},
    {"otp_read_h_cnt", 16, 8, 0x14},
    {"otp_read_l_cnt", 24, 8, 0x14},
};
// Field widths of 16 + 8 + 8 bits fill the word. otp_prog_idle_cnt at 0–15 resets to 0x1388
// (5000). The two read counts take bits 16–23 and 24–31 and reset to 0x14 (20).
const int otp_time_cfg_count = int(std::size(otp_time_cfg));

// 0x094
const ZirFieldDef otp_status_cfg[] = {
    {"otp_proc_start", 0, 1, 0x0},
    {"otp_proc_end", 1, 1, 0x0},
    {"deep_standby_en", 2, 1, 0x0},
    {"deep_standby_out", 3, 1, 0x0},
    {"otp_ip_proc", 4, 1, 0x0},
    {"otp_proc_done", 5, 1, 0x0},
};
// Six 1-bit flags sit at bits 0–5, and all reset to 0.
const int otp_status_cfg_count = int(std::size(otp_status_cfg));

// 0x098
const ZirFieldDef delimiter[] = {
    {"delimiter", 0, 16, 0xFF00},
    {"delimiter_mode", 16, 1, 0x0},
};
// delimiter is 16 bits at 0–15 with reset value 0xFF00; delimiter_mode is bit 16.
const int delimiter_count = int(std::size(delimiter));

// 0x09C
const ZirFieldDef i2c_acc_result_ram_data[] = {{"i2c_acc_result_ram_q", 0, 16, 0x0}};
const int i2c_acc_result_ram_data_count = int(std::size(i2c_acc_result_ram_data));

// 0x0A0
const ZirFieldDef i2c_acc_result_ram_cmd[] = {
    {"i2c_acc_result_ram_ad", 0, 9, 0x0},
    {"i2c_acc_result_ram_hid", 9, 6, 0x0},
};
// i2c_acc_result_ram_ad is 9 bits at 0–8 and i2c_acc_result_ram_hid is 6 bits at 9–14.
const int i2c_acc_result_ram_cmd_count = int(std::size(i2c_acc_result_ram_cmd));

// 0x0A4
const ZirFieldDef result_acc_mask[] = {{"result_acc_mask", 0, 20, 0x0}};
// result_acc_mask is 20 bits wide, covering bits 0–19.
const int result_acc_mask_count = int(std::size(result_acc_mask));

// 0x0A8
const ZirFieldDef frame_zone_num[] = {{"frame_zone_num", 0, 4, 0x3}};
const int frame_zone_num_count = int(std::size(frame_zone_num));

// 0x0AC
const ZirFieldDef adc_dac_en[] = {
    {"adc_en", 0, 1, 0x0},
    {"dac_en", 8, 1, 0x0},
    {"dac_manual_en", 16, 1, 0x0},
};
// The three enables sit 8 bits apart, at bits 0, 8 and 16.
const int adc_dac_en_count = int(std::size(adc_dac_en));

// 0x0B0 + 4n
const ZirFieldDef adc_data_ch[] = {{"adc_data_ch", 0, 10, 0x0}};
// One 10-bit layout serves each channel register from 0x0B0 in steps of four.
const int adc_data_ch_count = int(std::size(adc_data_ch));

// 0x0BC
const ZirFieldDef adc_oper_mode[] = {
    {"adc_cont_mode", 0, 1, 0x0},
    {"adc_scan_mode", 1, 1, 0x0},
    {"adc_scan_len", 2, 3, 0x2},
    {"adc_scan_int_mode", 6, 1, 0x0},
    {"adc_soft_smpl", 8, 1, 0x0},
};
// adc_scan_len is 3 bits at 2–4 and resets to 0x2. Bits 5 and 7 have no entry, and adc_soft_smpl
// is bit 8.
const int adc_oper_mode_count = int(std::size(adc_oper_mode));

// 0x0C0 + 4n
const ZirFieldDef adc_scan_que[] = {{"adc_scan_que", 0, 2, 0x0}};
// A single 2-bit field serves as the layout for each queue register from 0x0C0 in steps of four.
const int adc_scan_que_count = int(std::size(adc_scan_que));

// 0x0CC
const ZirFieldDef adc_clk_div[] = {{"adc_clk_div", 0, 11, 0x64}};
// adc_clk_div is 11 bits wide and resets to 0x64 (100).
const int adc_clk_div_count = int(std::size(adc_clk_div));

// 0x0D0
const ZirFieldDef adc_smpl_mode[] = {
    {"adc_smpl_time", 0, 10, 0xA},
    {"adc_smpl_delay", 10, 2, 0x1},
    {"adc_oversmpl_en", 16, 1, 0x0},
    {"adc_oversmpl_time", 17, 3, 0x1},
    {"adc_data_comp_en", 24, 3, 0x1},
};
// adc_smpl_time at 0–9 resets to 0xA (10) and adc_smpl_delay takes 10–11. The remaining fields
// take bit 16, bits 17–19 and bits 24–26, so bits 12–15 and 20–23 have no entry.
const int adc_smpl_mode_count = int(std::size(adc_smpl_mode));

// 0x0D4
const ZirFieldDef adc_smpl_status[] = {
    {"adc_soc_stat", 0, 1, 0x0},
    {"adc_eoc_stat", 1, 1, 0x0},
    {"adc_smpl_col", 2, 1, 0x0},
    {"adc_smpl_inval", 3, 1, 0x0},
    {"adc_ch", 4, 2, 0x0},
};
// Four 1-bit flags sit at bits 0–3, and the 2-bit adc_ch sits at 4–5.
const int adc_smpl_status_count = int(std::size(adc_smpl_status));

// 0x0D8
const ZirFieldDef dac_data_max[] = {{"dac_data_max", 0, 10, 0x0}};
const int dac_data_max_count = int(std::size(dac_data_max));

// 0x0DC
const ZirFieldDef dac_data_manual[] = {{"dac_data_manual", 0, 10, 0x0}};
const int dac_data_manual_count = int(std::size(dac_data_manual));

// 0x0E0
const ZirFieldDef dac_data_incr[] = {
    {"dac_data_incr", 0, 10, 0x64},
    {"dac_data_incr_en", 15, 1, 0x1},
};
// dac_data_incr is 10 bits wide and resets to 0x64 (100). Its enable is bit 15, which leaves bits
// 10–14 without an entry.
const int dac_data_incr_count = int(std::size(dac_data_incr));

// 0x0E4
const ZirFieldDef temp_comp_offset[] = {{"temp_comp_offset", 0, 10, 0x0}};
const int temp_comp_offset_count = int(std::size(temp_comp_offset));

// 0x0E8
const ZirFieldDef temp_comp_slope[] = {{"temp_comp_slope", 0, 10, 0x40}};
// Each temp_comp field is 10 bits wide; temp_comp_slope resets to 0x40 (64).
const int temp_comp_slope_count = int(std::size(temp_comp_slope));

// 0x0EC
const ZirFieldDef temp_comp_t1[] = {{"temp_comp_t1", 0, 10, 0x0}};
const int temp_comp_t1_count = int(std::size(temp_comp_t1));

// 0x0F0
const ZirFieldDef fault_ov_ctrl[] = {{"fault_ot_sd_en", 0, 1, 0x1}};
const int fault_ov_ctrl_count = int(std::size(fault_ov_ctrl));

// 0x0F4
const ZirFieldDef adc_temp_hth[] = {{"adc_temp_hth", 0, 10, 0x3FF}};
const int adc_temp_hth_count = int(std::size(adc_temp_hth));

// 0x0F8
const ZirFieldDef adc_temp_lth[] = {{"adc_temp_lth", 0, 10, 0x3FF}};
// Both temperature thresholds are 10 bits wide and reset to 0x3FF, with all bits set.
const int adc_temp_lth_count = int(std::size(adc_temp_lth));

// 0x0FC
const ZirFieldDef cp_en[] = {
    {"cp_ck_trim", 0, 4, 0x0},
    {"cp_en", 4, 1, 0x0},
};
// cp_ck_trim is 4 bits at 0–3 and cp_en is bit 4.
const int cp_en_count = int(std::size(cp_en));

// 0x100
const ZirFieldDef ldd_cfg[] = {
    {"ldd_drv", 0, 4, 0x0},
    {"ldd_pw_mode", 4, 1, 0x0},
    {"ldd_predrv_en", 5, 1, 0x0},
};
// ldd_drv takes bits 0–3, ldd_pw_mode bit 4 and ldd_predrv_en bit 5; all reset to 0.
const int ldd_cfg_count = int(std::size(ldd_cfg));

// 0x104
const ZirFieldDef ana_cfg[] = {{"ana_test", 0, 3, 0x0}};
const int ana_cfg_count = int(std::size(ana_cfg));

// 0x108
const ZirFieldDef bg_trim_cfg[] = {
    {"soft_trim_bg", 0, 5, 0x0},
    {"use_soft_trim_bg", 5, 1, 0x0},
};
// A 5-bit value sits at bits 0–4 with its use flag at bit 5. otp_trim_bg in otp_auto_rd_cfg has
// the same 5-bit width.
const int bg_trim_cfg_count = int(std::size(bg_trim_cfg));

// 0x10C
const ZirFieldDef cal_ldd_cfg[] = {{"cal_ldd_mode", 0, 2, 0x0}};
const int cal_ldd_cfg_count = int(std::size(cal_ldd_cfg));

// 0x110
const ZirFieldDef qch_trim_cfg[] = {
    {"qch_trim2", 0, 2, 0x0},
    {"qch_trim", 2, 5, 0x0},
    {"qch_bias_en", 7, 1, 0x0},
    {"qch_pw", 8, 1, 0x0},
};
// qch_trim2 takes bits 0–1, qch_trim bits 2–6, qch_bias_en bit 7 and qch_pw bit 8.
const int qch_trim_cfg_count = int(std::size(qch_trim_cfg));

// 0x764
const ZirFieldDef project_id_cfg[] = {{"chip_id", 0, 32, 0x0}};
// The offsets jump here from 0x110 to 0x764; chip_id spans the whole 32-bit word.
const int project_id_cfg_count = int(std::size(project_id_cfg));

// 0x768
const ZirFieldDef otp_auto_rd_cfg[] = {
    {"otp_osc_trim", 0, 8, 0x0},
    {"otp_clk_4m_skew", 8, 6, 0x0},
    {"otp_trim_bg", 16, 5, 0x0},
    {"otp_dac_offset", 24, 4, 0x0},
};
// otp_osc_trim is 8 bits like osc_cfg_trim, otp_clk_4m_skew is 6 bits like clk_4m_skew_cfg in
// trim_skew, and otp_trim_bg is 5 bits like soft_trim_bg. otp_dac_offset is 4 bits at 24–27.
const int otp_auto_rd_cfg_count = int(std::size(otp_auto_rd_cfg));

// 0x76C
const ZirFieldDef div_cfg[] = {
    {"prepll_divider", 0, 3, 0x2},
    {"ctrl_divider", 3, 4, 0x0},
    {"smpl_divider", 7, 4, 0x0},
    {"sys_divider", 11, 4, 0x1},
    {"pll_div_sel", 15, 1, 0x1},
    {"clk_probe_sel", 16, 2, 0x0},
    {"cp_divider", 18, 5, 0xA},
    {"clk_out_divider", 24, 8, 0x0},
};
// Fields of 3, 4, 4, 4, 1, 2 and 5 bits pack bits 0–22 in order. Bit 23 has no entry and
// clk_out_divider fills 24–31. cp_divider at 18–22 resets to 0xA (10).
const int div_cfg_count = int(std::size(div_cfg));

// 0x770
const ZirFieldDef mcu_div_cfg[] = {
    {"mcu_divider", 0, 2, 0x0},
    {"rtc_clk_sel", 2, 1, 0x1},
    {"rtc_lvl1_divider", 8, 8, 0x1},
    {"rtc_lvl2_divider", 16, 8, 0x2},
};
// mcu_divider takes bits 0–1 and rtc_clk_sel bit 2. Two 8-bit dividers follow at 8–15 and 16–23,
// resetting to 1 and 2.
const int mcu_div_cfg_count = int(std::size(mcu_div_cfg));

// 0x774
const ZirFieldDef osc_sel[] = {
    {"osc_cfg_trim", 0, 8, 0x0},
    {"osc_trim_sel", 8, 1, 0x0},
};
// osc_cfg_trim is 8 bits at 0–7, with its select at bit 8.
const int osc_sel_count = int(std::size(osc_sel));

// 0x778
const ZirFieldDef crg_rst_cfg[] = {
    {"soft_sys_rst_n", 0, 1, 0x0},
    {"soft_adc_rst_n", 1, 1, 0x0},
    {"soft_otp_rst_n", 2, 1, 0x1},
};
// Only soft_otp_rst_n resets to 1; the system and ADC soft resets reset to 0.
const int crg_rst_cfg_count = int(std::size(crg_rst_cfg));

// 0x77C
const ZirFieldDef crg_clkgate_cfg[] = {
    {"soft_clk_sys_en", 0, 1, 0x0},
    {"soft_clk_ctrl_en", 1, 1, 0x0},
    {"soft_clk_1000m_en", 2, 1, 0x0},
    {"soft_clk_adc_en", 3, 1, 0x0},
    {"soft_clk_sys_gate_bypass", 4, 1, 0x1},
};
// Five 1-bit flags sit at bits 0–4; only soft_clk_sys_gate_bypass resets to 1.
const int crg_clkgate_cfg_count = int(std::size(crg_clkgate_cfg));

// 0x780
const ZirFieldDef tvco_sel_cfg[] = {{"tvco_sel", 0, 7, 0x0}};
// tvco_sel is 7 bits wide, at bits 0–6.
const int tvco_sel_cfg_count = int(std::size(tvco_sel_cfg));

// 0x784
const ZirFieldDef tdc_rst_cfg[] = {
    {"rst_tdc_pll_n", 0, 16, 0xFFFF},
    {"rst_tdc_cali_pll_n", 16, 1, 0x1},
};
// rst_tdc_pll_n is 16 bits with every bit set at reset (0xFFFF). rst_tdc_cali_pll_n is bit 16 and
// resets to 1.
const int tdc_rst_cfg_count = int(std::size(tdc_rst_cfg));

// 0x788
const ZirFieldDef tdc_cfg[] = {
    {"tdc_delay", 0, 8, 0x0},
    {"laser_width", 8, 5, 0x0},
    {"upi_tdc_opcd_en", 13, 1, 0x1},
};
// tdc_delay takes bits 0–7 and laser_width bits 8–12 (5 bits). upi_tdc_opcd_en is bit 13 and
// resets to 1.
const int tdc_cfg_count = int(std::size(tdc_cfg));

// 0x78C
const ZirFieldDef tdc_mode_cfg[] = {{"tdc_mode", 0, 32, 0x0}};
// tdc_mode takes the whole 32-bit word.
const int tdc_mode_cfg_count = int(std::size(tdc_mode_cfg));

// 0x790
const ZirFieldDef tdc_unit_0[] = {{"tdc_unit_en_low", 0, 32, 0xFFFFFFFF}};
const int tdc_unit_0_count = int(std::size(tdc_unit_0));

// 0x794
const ZirFieldDef tdc_unit_1[] = {{"tdc_unit_en_high", 0, 16, 0xFFFF}};
// tdc_unit_en_low (32 bits) and tdc_unit_en_high (16 bits) together give 48 enable bits, all set
// at reset: 0xFFFFFFFF at 0x790 and 0xFFFF in bits 0–15 of 0x794.
const int tdc_unit_1_count = int(std::size(tdc_unit_1));

} // namespace fields
} // namespace KXM4417G
