/*
 * Builds the register table of the KXM4417G_DLL variant. Classes that share a name with KXM4417G
 * take their field arrays and counts from KXM4417G::fields through ZIR_AS_KXM4417G. Classes whose
 * layout differs get their own arrays in the anonymous namespace and are listed with
 * ZIR_REGISTER_ROW. registerTable() returns the 206 rows, and the suite constructor hands them to
 * addRegisters together with registerTableSize. The moc include at the end brings in the
 * meta-objects of the register classes declared in Kxm4417gDllRegisters.h.
 */
#include "registers/kxm4417g_dll/Kxm4417gDllTable.h"

#include "registers/kxm4417g/Kxm4417gFields.h"
#include "registers/kxm4417g_dll/Kxm4417gDllRegisters.h"

#include <iterator>

namespace KXM4417G_DLL {

namespace {

// Fields of the classes that are not those of a KXM4417G namesake: short name, lowest bit,
// width, reset.
const ZirFieldDef tdc_delta_ctrl_fields[] = {{"delta_cali_en", 0, 1, 0x1}, {"scale_hist", 8, 5, 0x10}};
// Each map_scale word packs two 12-bit values, at bits 0-11 and 16-27. The table gives each pair
// 16 copies from 0x38C, which take 0x40 bytes, so the next pair begins at 0x3CC.
const ZirFieldDef map_scale_01_fields[] = {{"map_scale_0", 0, 12, 0x119}, {"map_scale_1", 16, 12, 0x217}};
const ZirFieldDef map_scale_23_fields[] = {{"map_scale_2", 0, 12, 0x2F3}, {"map_scale_3", 16, 12, 0x3CD}};
const ZirFieldDef map_scale_45_fields[] = {{"map_scale_4", 0, 12, 0x4AA}, {"map_scale_5", 16, 12, 0x585}};
const ZirFieldDef map_scale_67_fields[] = {{"map_scale_6", 0, 12, 0x661}, {"map_scale_7", 16, 12, 0x7FF}};
const ZirFieldDef map_scale_89_fields[] = {{"map_scale_8", 0, 12, 0x919}, {"map_scale_9", 16, 12, 0xA17}};
const ZirFieldDef map_scale_1011_fields[] = {{"map_scale_10", 0, 12, 0xAF3}, {"map_scale_11", 16, 12, 0xBCD}};
const ZirFieldDef map_scale_1213_fields[] = {{"map_scale_12", 0, 12, 0xCAA}, {"map_scale_13", 16, 12, 0xD85}};
// The resets rise from pair to pair and end at 0xFFF, the largest 12-bit value.
const ZirFieldDef map_scale_1415_fields[] = {{"map_scale_14", 0, 12, 0xE61}, {"map_scale_15", 16, 12, 0xFFF}};
// The calibration pairs repeat the resets of the pairs above. The table places them as single
// registers from 0x594 to 0x5B0, four bytes apart.
const ZirFieldDef map_scale_cali_01_fields[] = {
    {"map_scale_cali_0", 0, 12, 0x119},
    {"map_scale_cali_1", 16, 12, 0x217},
};
const ZirFieldDef map_scale_cali_23_fields[] = {
    {"map_scale_cali_2", 0, 12, 0x2F3},
    {"map_scale_cali_3", 16, 12, 0x3CD},
};
const ZirFieldDef map_scale_cali_45_fields[] = {
    {"map_scale_cali_4", 0, 12, 0x4AA},
    {"map_scale_cali_5", 16, 12, 0x585},
};
const ZirFieldDef map_scale_cali_67_fields[] = {
    {"map_scale_cali_6", 0, 12, 0x661},
    {"map_scale_cali_7", 16, 12, 0x7FF},
};
const ZirFieldDef map_scale_cali_89_fields[] = {
    {"map_scale_cali_8", 0, 12, 0x919},
    {"map_scale_cali_9", 16, 12, 0xA17},
};
const ZirFieldDef map_scale_cali_1011_fields[] = {
    {"map_scale_cali_10", 0, 12, 0xAF3},
    {"map_scale_cali_11", 16, 12, 0xBCD},
};
const ZirFieldDef map_scale_cali_1213_fields[] = {
    {"map_scale_cali_12", 0, 12, 0xCAA},
    {"map_scale_cali_13", 16, 12, 0xD85},
};
const ZirFieldDef map_scale_cali_1415_fields[] = {
    {"map_scale_cali_14", 0, 12, 0xE61},
    {"map_scale_cali_15", 16, 12, 0xFFF},
};
// Here 9+12+11 bits fill the whole word: fine at bits 0-8, coarse at 9-20 and bin data at 21-31.
// The KXM4417G array of the same name instead has a 14-bit fine and a 9-bit coarse field, and
// keeps its bin data in the rd register.
const ZirFieldDef tdc_raw_data_fields[] = {
    {"tdc_raw_fine", 0, 9, 0x0},
    {"tdc_raw_coarse", 9, 12, 0x0},
    {"tdc_bin_data", 21, 11, 0x0},
};
// Only the two flags at bits 0 and 1 remain, because the bin data now sits in tdc_raw_data_fields.
const ZirFieldDef tdc_raw_data_rd_fields[] = {{"tdc_raw_data_up", 0, 1, 0x0}, {"tdc_raw_empty", 1, 1, 0x0}};
// Only the valid flag remains; bin_data_cali moves to bits 21-31 of tdc_raw_data_cali_fields.
const ZirFieldDef tdc_vld_cali_fields[] = {{"tdc_vld_cali", 0, 1, 0x0}};
const ZirFieldDef tdc_raw_data_cali_fields[] = {
    {"tdc_raw_fine_cali", 0, 9, 0x0},
    {"tdc_raw_coarse_cali", 9, 12, 0x0},
    {"tdc_bin_data_cali", 21, 11, 0x0},
};
// A 1-bit mode at bit 0 is followed by a 4-bit index at bits 1-4.
const ZirFieldDef tdc_cali_mode_fields[] = {{"upi_tdc_cali_mode", 0, 1, 0x0}, {"upi_tdc_index", 1, 4, 0x0}};
// A single 16-bit field with reset 0x7530 (30000) replaces the two 14-bit fields of the KXM4417G
// layout.
const ZirFieldDef cnt_tdc_std_fields[] = {{"cnt_tdc_std", 0, 16, 0x7530}};
// The fields are at bits 0-10, 12-14 and 15-19, so bit 11 carries no field. The timer reset 0x2EE
// fits within 11 bits, whose maximum is 0x7FF.
const ZirFieldDef tdc_cali_timer_fields[] = {
    {"upi_tdc_cali_timer", 0, 11, 0x2EE},
    {"upi_cali_prc_start_delay", 12, 3, 0x3},
    {"upi_cali_prc_end_delay", 15, 5, 0x3},
};
const ZirFieldDef tdc_cali_ctrl_fields[] = {{"upi_tdc_cali_start", 0, 1, 0x0}, {"upi_tdc_cali_ready", 1, 1, 0x0}};
// A 12-bit count sits at bits 0-11 and a 4-bit count at bits 12-15, filling the low 16 bits.
const ZirFieldDef tdc_cali_out_fields[] = {{"upi_tdc_cnt_s_out", 0, 12, 0x0}, {"upi_tdc_cnt_f_out", 12, 4, 0x0}};
const ZirFieldDef ldd_tdc_cali_out_fields[] = {
    {"upi_tdc_cnt_s_out_ldd", 0, 12, 0x0},
    {"upi_tdc_cnt_f_out_ldd", 12, 4, 0x0},
};
const ZirFieldDef coarse_zoom_scale_out_fields[] = {{"upi_coarse_zoom_scale_out", 0, 13, 0x0}};
const ZirFieldDef ldd_coarse_zoom_scale_out_fields[] = {{"upi_coarse_zoom_scale_out_ldd", 0, 13, 0x0}};
// The reset 0x940 (2368) fits the 13-bit range of 0-8191.
const ZirFieldDef tdc_scale_zoom_cfg_fields[] = {{"upi_coarse_zoom_scale_cfg", 0, 13, 0x940}};
const ZirFieldDef ldd_tdc_scale_zoom_cfg_fields[] = {{"upi_coarse_zoom_scale_cfg_ldd", 0, 13, 0x940}};
// The widths 8+5+1+1+1 fill bits 0-15. Only upi_tdc_dll_en resets to 1.
const ZirFieldDef tdc_cfg_fields[] = {
    {"tdc_delay", 0, 8, 0x0},
    {"laser_width", 8, 5, 0x0},
    {"upi_tdc_latch_delay", 13, 1, 0x0},
    {"upi_tdc_fine_raw_en", 14, 1, 0x0},
    {"upi_tdc_dll_en", 15, 1, 0x1},
};

} // namespace

// A class with the fields of its KXM4417G namesake, shared with that map.
#define ZIR_AS_KXM4417G(cls, address, copies) \
    {#cls, address, 1, copies, KXM4417G::fields::cls, KXM4417G::fields::cls##_count, &zirCreateRegister<cls>}

// The table is a function-local static, so it is built once, on the first call, and every later
// call returns the same array; C++ runs this initialisation only once even when first calls
// overlap. As an example of the layout, gpio_cfg at 0x024 with 8 copies ends at 0x024 + 8×4 =
// 0x044, where io_drv_cfg begins, and its 2 copies reach 0x04C.
const ZirRegisterDef *registerTable()
{
    // The shared field counts live in other files, so the rows are filled at the first call.
    // Order of construction: by address, but chip_info and csr_rst_cfg follow project_id_cfg
    // and crg_clkgate_cfg. Last column: objects of an indexed class, 0 for a single register.
    static const ZirRegisterDef rows[] = {
        ZIR_AS_KXM4417G(i2c_ctrl, 0x008, 0),
        ZIR_AS_KXM4417G(spi_ctrl, 0x00C, 0),
        ZIR_AS_KXM4417G(spi_recv_data, 0x010, 0),
        ZIR_AS_KXM4417G(spi_trans_gap, 0x014, 0),
        ZIR_AS_KXM4417G(mi_delimiter, 0x018, 0),
        ZIR_AS_KXM4417G(hist_delimiter, 0x01C, 0),
        ZIR_AS_KXM4417G(ahb_fifo_full, 0x020, 0),
        ZIR_AS_KXM4417G(gpio_cfg, 0x024, 8),
        ZIR_AS_KXM4417G(io_drv_cfg, 0x044, 2),
        ZIR_AS_KXM4417G(io_st_cfg, 0x04C, 0),
        ZIR_AS_KXM4417G(core0_cfg, 0x050, 0),
        ZIR_AS_KXM4417G(core0_boot_cfg, 0x054, 0),
        ZIR_AS_KXM4417G(core0_hart_id_cfg, 0x058, 0),
        ZIR_AS_KXM4417G(dbg_cfg_cfg, 0x05C, 0),
        ZIR_AS_KXM4417G(mcu_clk_cfg, 0x060, 0),
        ZIR_AS_KXM4417G(mcu_prep_clk_cfg, 0x064, 0),
        ZIR_AS_KXM4417G(mcu_prep_pd_cfg, 0x068, 0),
        ZIR_AS_KXM4417G(mcu_prep_rst_cfg, 0x06C, 0),
        ZIR_AS_KXM4417G(mcu_status_cfg, 0x070, 0),
        ZIR_AS_KXM4417G(mcu_reset_cfg, 0x074, 0),
        ZIR_AS_KXM4417G(mcu_interrupt_cfg, 0x078, 0),
        ZIR_AS_KXM4417G(otp_cfg, 0x07C, 0),
        ZIR_AS_KXM4417G(otp_wr_cfg, 0x080, 0),
        ZIR_AS_KXM4417G(otp_rd_cfg, 0x084, 0),
        ZIR_AS_KXM4417G(otp_start_cnt_cfg, 0x088, 0),
        ZIR_AS_KXM4417G(otp_prog_cfg, 0x08C, 0),
        ZIR_AS_KXM4417G(otp_time_cfg, 0x090, 0),
        ZIR_AS_KXM4417G(otp_status_cfg, 0x094, 0),
        ZIR_AS_KXM4417G(delimiter, 0x098, 0),
        ZIR_AS_KXM4417G(i2c_acc_result_ram_data, 0x09C, 0),
        ZIR_AS_KXM4417G(i2c_acc_result_ram_cmd, 0x0A0, 0),
        ZIR_AS_KXM4417G(result_acc_mask, 0x0A4, 0),
        ZIR_AS_KXM4417G(frame_zone_num, 0x0A8, 0),
        ZIR_AS_KXM4417G(adc_dac_en, 0x0AC, 0),
        ZIR_AS_KXM4417G(adc_data_ch, 0x0B0, 3),
        ZIR_AS_KXM4417G(adc_oper_mode, 0x0BC, 0),
        ZIR_AS_KXM4417G(adc_scan_que, 0x0C0, 3),
        ZIR_AS_KXM4417G(adc_clk_div, 0x0CC, 0),
        ZIR_AS_KXM4417G(adc_smpl_mode, 0x0D0, 0),
        ZIR_AS_KXM4417G(adc_smpl_status, 0x0D4, 0),
        ZIR_AS_KXM4417G(dac_data_max, 0x0D8, 0),
        ZIR_AS_KXM4417G(dac_data_manual, 0x0DC, 0),
        ZIR_AS_KXM4417G(dac_data_incr, 0x0E0, 0),
        ZIR_AS_KXM4417G(temp_comp_offset, 0x0E4, 0),
        ZIR_AS_KXM4417G(temp_comp_slope, 0x0E8, 0),
        ZIR_AS_KXM4417G(temp_comp_t1, 0x0EC, 0),
        ZIR_AS_KXM4417G(fault_ov_ctrl, 0x0F0, 0),
        ZIR_AS_KXM4417G(adc_temp_hth, 0x0F4, 0),
        ZIR_AS_KXM4417G(adc_temp_lth, 0x0F8, 0),
        ZIR_AS_KXM4417G(cp_en, 0x0FC, 0),
        ZIR_AS_KXM4417G(ldd_cfg, 0x100, 0),
        ZIR_AS_KXM4417G(ana_cfg, 0x104, 0),
        ZIR_AS_KXM4417G(bg_trim_cfg, 0x108, 0),
        ZIR_AS_KXM4417G(cal_ldd_cfg, 0x10C, 0),
        ZIR_AS_KXM4417G(qch_trim_cfg, 0x110, 0),
        ZIR_AS_KXM4417G(bin_max, 0x114, 0),
        ZIR_AS_KXM4417G(cal_num, 0x118, 0),
        ZIR_AS_KXM4417G(histout_mode, 0x11C, 0),
        ZIR_AS_KXM4417G(hist_out_cfg0, 0x120, 0),
        ZIR_AS_KXM4417G(hist_out_cfg1, 0x124, 0),
        ZIR_AS_KXM4417G(histout_rdy, 0x128, 0),
        ZIR_AS_KXM4417G(hist_out_val, 0x12C, 0),
        ZIR_AS_KXM4417G(sa_cfg0, 0x130, 0),
        ZIR_AS_KXM4417G(sa_cfg1, 0x134, 0),
        ZIR_AS_KXM4417G(sa_range, 0x138, 0),
        ZIR_AS_KXM4417G(csum_thd, 0x13C, 0),
        ZIR_AS_KXM4417G(peak_thd, 0x140, 0),
        ZIR_AS_KXM4417G(near_peak_chk, 0x144, 0),
        ZIR_AS_KXM4417G(dsp_cal_num, 0x148, 0),
        ZIR_AS_KXM4417G(ldd_cali_val, 0x14C, 0),
        ZIR_AS_KXM4417G(dsp_ctrl, 0x150, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg0, 0x154, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg1, 0x158, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg2, 0x15C, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg3, 0x160, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg4, 0x164, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg5, 0x168, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg6, 0x16C, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg7, 0x170, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg8, 0x174, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg9, 0x178, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg10, 0x17C, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg11, 0x180, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg12, 0x184, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg13, 0x188, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg14, 0x18C, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg15, 0x190, 0),
        ZIR_AS_KXM4417G(fir_coef_cfg16, 0x194, 0),
        ZIR_AS_KXM4417G(va_range0, 0x198, 0),
        ZIR_AS_KXM4417G(va_range1, 0x19C, 0),
        ZIR_AS_KXM4417G(va_range2, 0x1A0, 0),
        ZIR_AS_KXM4417G(va_range3, 0x1A4, 0),
        ZIR_AS_KXM4417G(va_scale_n, 0x1A8, 0),
        ZIR_AS_KXM4417G(va_scale_k0, 0x1AC, 0),
        ZIR_AS_KXM4417G(va_scale_k1, 0x1B0, 0),
        ZIR_AS_KXM4417G(va_fix_n, 0x1B4, 0),
        ZIR_AS_KXM4417G(va_fix_k0, 0x1B8, 0),
        ZIR_AS_KXM4417G(va_fix_k1, 0x1BC, 0),
        ZIR_AS_KXM4417G(va_init, 0x1C0, 0),
        ZIR_AS_KXM4417G(va_ctrl0, 0x1C4, 0),
        ZIR_AS_KXM4417G(va_ctrl1, 0x1C8, 0),
        ZIR_AS_KXM4417G(va_rd_range0, 0x1CC, 0),
        ZIR_AS_KXM4417G(va_rd_range1, 0x1D0, 0),
        ZIR_AS_KXM4417G(va_rd_range2, 0x1D4, 0),
        ZIR_AS_KXM4417G(va_rd_range3, 0x1D8, 0),
        ZIR_AS_KXM4417G(va_rd_scale_n, 0x1DC, 0),
        ZIR_AS_KXM4417G(va_rd_scale_k0, 0x1E0, 0),
        ZIR_AS_KXM4417G(va_rd_scale_k1, 0x1E4, 0),
        ZIR_AS_KXM4417G(va_rd_fix_n, 0x1E8, 0),
        ZIR_AS_KXM4417G(va_rd_fix_k0, 0x1EC, 0),
        ZIR_AS_KXM4417G(va_rd_fix_k1, 0x1F0, 0),
        ZIR_AS_KXM4417G(va_rd_init, 0x1F4, 0),
        ZIR_AS_KXM4417G(cali_ctrl, 0x1F8, 0),
        ZIR_AS_KXM4417G(cali_ram_ctrl0, 0x1FC, 0),
        ZIR_AS_KXM4417G(cali_ram_ctrl1, 0x200, 0),
        ZIR_AS_KXM4417G(cali_ram_q, 0x204, 0),
        ZIR_AS_KXM4417G(trim_skew, 0x208, 0),
        ZIR_AS_KXM4417G(bank_bin_max, 0x20C, 0),
        ZIR_AS_KXM4417G(bank_hist_id, 0x210, 16),
        ZIR_AS_KXM4417G(hist_bank_cfg, 0x250, 0),
        ZIR_AS_KXM4417G(hist_bank_read, 0x254, 0),
        ZIR_AS_KXM4417G(mi_ctrl, 0x258, 0),
        ZIR_AS_KXM4417G(z_arix_max, 0x25C, 0),
        ZIR_AS_KXM4417G(z_arix_min, 0x260, 0),
        ZIR_AS_KXM4417G(z_range, 0x264, 0),
        ZIR_AS_KXM4417G(h_pam, 0x268, 0),
        ZIR_AS_KXM4417G(mi_result_0, 0x26C, 0),
        ZIR_AS_KXM4417G(mi_result_1, 0x270, 0),
        ZIR_AS_KXM4417G(mi_result_2, 0x274, 0),
        ZIR_AS_KXM4417G(mi_result_3, 0x278, 0),
        ZIR_AS_KXM4417G(int_alm, 0x27C, 0),
        ZIR_AS_KXM4417G(int_mask, 0x280, 0),
        ZIR_AS_KXM4417G(mcu_int_alm, 0x284, 0),
        ZIR_AS_KXM4417G(mcu_int_mask, 0x288, 0),
        ZIR_AS_KXM4417G(mcu_out_int, 0x28C, 0),
        ZIR_AS_KXM4417G(mcr, 0x290, 0),
        ZIR_AS_KXM4417G(hard_start_en, 0x294, 0),
        ZIR_AS_KXM4417G(spad_unit_mask, 0x298, 10),
        ZIR_AS_KXM4417G(spad_array_offset, 0x2C0, 0),
        ZIR_AS_KXM4417G(spad_mode, 0x2C4, 0),
        ZIR_AS_KXM4417G(spad_en_mode, 0x2C8, 0),
        ZIR_AS_KXM4417G(patt_seq_len, 0x2CC, 0),
        ZIR_AS_KXM4417G(patt_seq_bm, 0x2D0, 0),
        ZIR_AS_KXM4417G(patt_man_ctrl, 0x2D4, 0),
        ZIR_AS_KXM4417G(patt_man, 0x2D8, 10),
        ZIR_AS_KXM4417G(tdc_trim_aft_en, 0x300, 0),
        ZIR_AS_KXM4417G(hist_icg_mode, 0x304, 0),
        ZIR_REGISTER_ROW(tdc_delta_ctrl, 0x308, 1, 0),
        ZIR_AS_KXM4417G(tdc_fine_abort, 0x30C, 16),
        ZIR_AS_KXM4417G(tdc_sub_fix, 0x34C, 16),
        ZIR_REGISTER_ROW(map_scale_01, 0x38C, 1, 16),
        ZIR_REGISTER_ROW(map_scale_23, 0x3CC, 1, 16),
        ZIR_REGISTER_ROW(map_scale_45, 0x40C, 1, 16),
        ZIR_REGISTER_ROW(map_scale_67, 0x44C, 1, 16),
        ZIR_REGISTER_ROW(map_scale_89, 0x48C, 1, 16),
        ZIR_REGISTER_ROW(map_scale_1011, 0x4CC, 1, 16),
        ZIR_REGISTER_ROW(map_scale_1213, 0x50C, 1, 16),
        ZIR_REGISTER_ROW(map_scale_1415, 0x54C, 1, 16),
        ZIR_AS_KXM4417G(tdc_fine_cali_abort, 0x58C, 0),
        ZIR_AS_KXM4417G(tdc_sub_fix_cali, 0x590, 0),
        ZIR_REGISTER_ROW(map_scale_cali_01, 0x594, 1, 0),
        ZIR_REGISTER_ROW(map_scale_cali_23, 0x598, 1, 0),
        ZIR_REGISTER_ROW(map_scale_cali_45, 0x59C, 1, 0),
        ZIR_REGISTER_ROW(map_scale_cali_67, 0x5A0, 1, 0),
        ZIR_REGISTER_ROW(map_scale_cali_89, 0x5A4, 1, 0),
        ZIR_REGISTER_ROW(map_scale_cali_1011, 0x5A8, 1, 0),
        ZIR_REGISTER_ROW(map_scale_cali_1213, 0x5AC, 1, 0),
        ZIR_REGISTER_ROW(map_scale_cali_1415, 0x5B0, 1, 0),
        ZIR_AS_KXM4417G(laser_cycles, 0x5B4, 0),
        ZIR_AS_KXM4417G(laser_cycles_act, 0x5B8, 0),
        ZIR_AS_KXM4417G(laser_rand_period, 0x5BC, 0),
        ZIR_AS_KXM4417G(laser_cnts_perfrm, 0x5C0, 0),
        ZIR_AS_KXM4417G(frame_num_max, 0x5C4, 0),
        ZIR_AS_KXM4417G(frame_num, 0x5C8, 0),
        ZIR_AS_KXM4417G(time_us_prescale, 0x5CC, 0),
        ZIR_AS_KXM4417G(full_frame_period, 0x5D0, 0),
        ZIR_AS_KXM4417G(sub_frame_period, 0x5D4, 0),
        ZIR_AS_KXM4417G(spad_frame_delay, 0x5D8, 0),
        ZIR_AS_KXM4417G(tdc_raw_data_en, 0x5DC, 0),
        ZIR_REGISTER_ROW(tdc_raw_data, 0x5E0, 1, 16),
        ZIR_REGISTER_ROW(tdc_raw_data_rd, 0x620, 1, 16),
        ZIR_REGISTER_ROW(tdc_vld_cali, 0x660, 1, 0),
        ZIR_REGISTER_ROW(tdc_raw_data_cali, 0x664, 1, 0),
        ZIR_REGISTER_ROW(tdc_cali_mode, 0x668, 1, 0),
        ZIR_REGISTER_ROW(cnt_tdc_std, 0x66C, 1, 0),
        ZIR_REGISTER_ROW(tdc_cali_timer, 0x670, 1, 0),
        ZIR_REGISTER_ROW(tdc_cali_ctrl, 0x674, 1, 0),
        ZIR_REGISTER_ROW(tdc_cali_out, 0x678, 1, 0),
        ZIR_REGISTER_ROW(ldd_tdc_cali_out, 0x67C, 1, 0),
        ZIR_REGISTER_ROW(coarse_zoom_scale_out, 0x680, 1, 0),
        ZIR_REGISTER_ROW(ldd_coarse_zoom_scale_out, 0x684, 1, 0),
        ZIR_REGISTER_ROW(tdc_scale_zoom_cfg, 0x688, 1, 0),
        ZIR_REGISTER_ROW(ldd_tdc_scale_zoom_cfg, 0x68C, 1, 0),
        ZIR_AS_KXM4417G(project_id_cfg, 0x690, 0),
        ZIR_AS_KXM4417G(chip_info, 0x000, 0),
        ZIR_AS_KXM4417G(otp_auto_rd_cfg, 0x694, 0),
        ZIR_AS_KXM4417G(div_cfg, 0x698, 0),
        ZIR_AS_KXM4417G(mcu_div_cfg, 0x69C, 0),
        ZIR_AS_KXM4417G(osc_sel, 0x6A0, 0),
        ZIR_AS_KXM4417G(crg_rst_cfg, 0x6A4, 0),
        ZIR_AS_KXM4417G(crg_clkgate_cfg, 0x6A8, 0),
        ZIR_AS_KXM4417G(csr_rst_cfg, 0x004, 0),
        ZIR_AS_KXM4417G(tvco_sel_cfg, 0x6AC, 0),
        ZIR_AS_KXM4417G(tdc_rst_cfg, 0x6B0, 0),
        ZIR_REGISTER_ROW(tdc_cfg, 0x6B4, 1, 0),
        ZIR_AS_KXM4417G(tdc_mode_cfg, 0x6B8, 0),
    };
    // The array size must equal the header's 206. Adding or removing a row without changing that
    // constant stops the build, and the constructor passes that same constant to addRegisters.
    static_assert(std::size(rows) == registerTableSize, "one row per register class");
    // The array has static storage, so the returned pointer stays valid after the call returns.
    return rows;
}

} // namespace KXM4417G_DLL

#undef ZIR_AS_KXM4417G

// The meta-objects of the one-line classes (AUTOMOC finds them through this include).
#include "moc_Kxm4417gDllRegisters.cpp"
