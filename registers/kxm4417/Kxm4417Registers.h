/*
 * Declares one Qt class per KXM4417 register. Each is only a Q_OBJECT subclass of ZirTableRegister
 * that inherits its constructor, so every field, address and reset value comes from the row it is
 * built from. The row table in ZirRegisterKxm4417.cpp names each class through ZIR_REGISTER_ROW,
 * which also needs an array called <class>_fields and instantiates zirCreateRegister<class>.
 * Adding a register therefore takes a class here plus both entries there. An indexed register is
 * still one class; its copies differ only by the index given to the constructor.
 */
#pragma once

#include "register/ZirTableRegister.h"

// Register classes of the KXM4417 chip: one class per register (one per indexed register),
// their addresses, fields and reset values in the table of ZirRegisterKxm4417.
namespace KXM4417 {

// Holds one 1-bit field whose reset is 1, so a newly built instance reads 1 from getValue().
class csr_reset : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Fields sit at bits 0, 1, 2 and 8, so valueMask() is 0x107, and setValue(0xffff) keeps only
// 0x107.
class mcr : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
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
// The 7-bit slave address resets to 44 and i2c_cfg_change at bit 8 resets to 0, giving a reset
// word of 0x002c.
class i2c_ad_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// The reset word is 0x0410: spi_baud_divider 16 in bits 0..7 plus spi_lsbfst set at bit 10.
class spi_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spi_recv_data : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spi_trans_gap : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spi_pad_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Indexed with 10 copies from 0x12. Copy n names its field spad_unit_mask_n.spad_unit_mask, and
// each copy resets to 1023, all ten bits set.
class spad_unit_mask : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spad_scan_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_en : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spad_mode : public ZirTableRegister {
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
class stop_gate_max : public ZirTableRegister {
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
class laser_rand_period : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Spans two words because its 19-bit count resets to 80000, more than the 65535 one 16-bit word
// can hold.
class laser_cnts_perfrm : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Status flags occupy bits 0..7, each with its interrupt mask bit 8 positions higher. The masks
// reset to 1 and the flags to 0, so the reset word is 0xff00.
class ctrl_int : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Uses the same layout as ctrl_int: eight overflow flags in the low byte, their masks in the high
// byte, reset word 0xff00.
class hist_cop_int : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Holds only mi_cal_done at bit 0 and its mask at bit 8, so valueMask() is 0x101 and the reset
// word is 0x100.
class mi_int : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Indexed with 5 copies from 0x42, keyed adc_data_ch_0 through adc_data_ch_4; each holds one
// 10-bit field.
class adc_data_ch : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_oper_mode : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_scan_que : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_clk_div : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Spans two words with valueMask() 0x01ff0fff, so bits 12..15 and 25..31 stay 0 whatever
// setValue() receives.
class adc_smpl_mode : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_smpl_status : public ZirTableRegister {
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
class temp_comp : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class fault_ot_ov_ctrl : public ZirTableRegister {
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
class adc_voltage_hth : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_voltage_lth : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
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
class tdc_data : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_data_index : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class calibration_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cali_auto_data : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class i2c_acc_cali_ram : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class i2c_acc_cali_ram_write_data : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class i2c_acc_cali_ram_read_data : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class i2c_acc_result_ram_data : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class i2c_acc_result_ram_cmd : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Holds a single 16-bit field. The sixteen one-bit values of Kxm4417EnumType::result_acc_mask
// cover exactly its bits 0..15.
class result_acc_mask : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class frame_zone_num : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class histout_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class histout_delay : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class histout_oen : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class hist_mode : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_cal_num : public ZirTableRegister {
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
class cop_va_mode : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_va_scale : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_sa_range : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_sa_range_max : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_sa_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cop_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class histout_trigger : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class mi_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// The key is spelled z_arix_max while its field is z_axis_max. The full field name is therefore
// z_arix_max.z_axis_max, and lookups by short name must use z_axis_max.
class z_arix_max : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Like z_arix_max, the key and the field short name (z_axis_min) differ in spelling.
class z_arix_min : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class z_range : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class h_pam : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class mi_result_0 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class mi_result_1 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class mi_result_2 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class mi_result_3 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_mode : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_timer : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Its fields of 4, 4, 12 and 12 bits fill all 32 bits of its two words, so valueMask() is
// 0xffffffff.
class tdc_trim_out : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_scale_out : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Two 13-bit fields at bits 0 and 16 reset to 2048 and 3328, which pack to the reset word
// 0x0d000800.
class tdc_scale_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};

} // namespace KXM4417
