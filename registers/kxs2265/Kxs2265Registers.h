/*
 * Declares one Qt class per KXS2265 register. Each derives from ZirTableRegister, inherits its
 * constructors unchanged and adds no members, so every instance behaves exactly like the base
 * class. What sets the classes apart is their type: Q_OBJECT gives each its own meta-object and
 * class name. The register table in ZirRegisterKxs2265.cpp names these classes in its rows and
 * pairs each with an address, a word count and a copy count. A new register therefore needs a
 * class here plus a field array and a table row there.
 */
#pragma once

#include "register/ZirTableRegister.h"

// Register classes of the KXS2265 chip: one class per register (one per indexed register),
// their addresses, fields and reset values in the table of ZirRegisterKxs2265.
namespace KXS2265 {

// mcr is at address 0x00, the lowest in the table. It is one word with mstart, msgl and mdebug in
// bits 0 to 2 and mhalt in bit 8, all of them resetting to 0.
class mcr : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// sys_reset has two one-bit fields, logic_reset at bit 0 and adc_reset at bit 8. Bits 1 to 7 are
// left undescribed.
class sys_reset : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class sys_clk_divisor : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_ck_div : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class laser_cycles : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class laser_cycles_act : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// laser_cnts_perfrm has a single 18-bit field, which reaches past bit 16. No one-word register in
// the table does that, so its row takes two words at 0x0c and the next register starts at 0x10.
class laser_cnts_perfrm : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class laser_rand_period : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spad_comb_mode : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// i2c_cfg resets to 44 | 8<<8 | 3<<12 = 0x2C + 0x800 + 0x3000 = 0x382C once its three fields are
// placed at their lowest bits.
class i2c_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class i2c_cfg_change : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spi_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spi_trans_gap : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spi_recv_data : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_en : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// hist_cal_result0 is an indexed register whose row asks for seven one-word copies from 0x20.
// hist_cal_result1 starts 2 × 1 × 7 = 14 address units later, at 0x2e.
class hist_cal_result0 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// hist_cal_result1 has the same shape as hist_cal_result0: seven copies of one 16-bit field
// resetting to 0. It is followed by output_format at 0x2e + 14 = 0x3c.
class hist_cal_result1 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class output_format : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// spad_unit_mask_0 is the first of eight one-word masks at 0x3e, 0x40 … 0x4c, each a single 16-bit
// field. Masks 0 and 2 reset to 0 and the other six reset to 65535, with every bit set.
class spad_unit_mask_0 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spad_unit_mask_1 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spad_unit_mask_2 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spad_unit_mask_3 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spad_unit_mask_4 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spad_unit_mask_5 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spad_unit_mask_6 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spad_unit_mask_7 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class delay_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class stop_gate : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class hist_out_fmt : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class zone_sel : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class calibration_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class calibration_auto_data : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class calibration_manual_data : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_smpl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_data_ch0 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_data_ch1 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_data_ch2 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class dac_data_max : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class dac_data_manual : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class dac_data_incr : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// temp_comp has three 10-bit fields at bits 0, 10 and 20, spanning 30 bits. That is why its row is
// two words at 0x6a and adc_temp_hth follows at 0x6e.
class temp_comp : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_temp_hth : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_temp_lth : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// ana_ctrl is two words at 0x72 because clk4m_skew_efuse sits in bits 16 to 21.
class ana_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class v_adc : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class i_dac : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class boost : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class laser_diode_driver : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class osc_trim : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// tdc_data is both indexed and two words wide. Four copies from 0x80 take 4 × 2 × 2 = 16 address
// units, putting cop_hist_out at 0x90. Its fields are coarse in bits 0 to 11, fine in bits 12 to
// 23, and eoc in bit 24.
class tdc_data : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_hist_out : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_sp_peak_min : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_csum_min : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_precision : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_cal_num : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class sub_fix : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_cal_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class histout_trigger : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_va_scale : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// cop_sa_cfg ends with cop_sa_bgf_range in bits 24 to 31, so its fields use all 32 bits of its two
// words at 0xa2.
class cop_sa_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_va_mod_range : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_sa_range : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_mode : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_clk4m_skew_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_state : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_out : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// tdc_cnt_out has two 12-bit fields at bits 0 and 16, so its row takes two words at 0xb4.
class tdc_cnt_out : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_scale_out : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// tdc_trim_cfg is indexed with four one-word copies from 0xbc, which end where tdc_scale_cfg
// begins at 0xbc + 8 = 0xc4.
class tdc_trim_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// tdc_scale_cfg is indexed with four two-word copies from 0xc4, which end at 0xc4 + 16 = 0xd4,
// where tdc_mode starts. Its 13-bit fields reset to 2048 and 3328, both below the 8191 limit.
class tdc_scale_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_mode : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_timer : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// result_end opens the run of registers from 0xd8 to 0xf4 that share one layout: a one-bit flag at
// bit 0 and a one-bit mask at bit 8, each in a single word.
class result_end : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class frame_end : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_rdy : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_done : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class fault_ot : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class fault_ov : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cycles_error : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_mp_wt_sum_ovf_alm : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_mp_va_sum_ovf_alm : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_mp_cnt_sum_ovf_alm : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_sp_wt_sum_ovf_alm : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_sp_va_sum_ovf_alm : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_sp_cnt_sum_ovf_alm : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_sa_cnt_sum_ovf_alm : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// cop_sa_avg_ovf_alm is the last row of the table and holds the highest address, 0xf4.
class cop_sa_avg_ovf_alm : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};

} // namespace KXS2265
