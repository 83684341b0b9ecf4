/*
 * Declares one Qt class per LQM6631 register. Each is a ZirTableRegister subclass that inherits
 * the base constructors and adds nothing, so its type and the class name from its Q_OBJECT
 * meta-object are all that tell one apart from another. None of these classes holds an address, a
 * field layout or a reset value. Any such data must reach an instance through the inherited
 * constructors. The LQM6631 namespace keeps these types distinct from same-named KXS2265 classes
 * such as adc_temp_hth, tdc_trim_mode and tdc_data.
 */
#pragma once

#include "register/ZirTableRegister.h"

// Register classes of the LQM6631 chip, one per register (one per indexed register); their addresses,
// fields and reset values are in the table of ZirRegisterLqm6631.
namespace LQM6631 {

// Like every class in this namespace, soft_rst_n has no code of its own. Any change to how a
// register reads or writes therefore belongs in ZirTableRegister and affects the registers of both
// chips.
class soft_rst_n : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class soft_auto_exposure_tgl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class auto_exposure_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class auto_exposure_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class soft_exposure_tgl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class exposure_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class hard_exposure_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class exposure_mask : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class auto_exposure_period : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class exposure_period : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class global_frame_ipg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class exposure_period_ae_max : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class exposure_period_ae_min : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class ae_done_state : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class burst_time : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class burst_count : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class gray_scale_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class interface_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class eth_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class image_da : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class image_sa : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class image_type : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class image_vlan : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_da : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_sa : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_type : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_vlan : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class i2c_ad_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class pad_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// adc_data_ch is a single class here, whereas KXS2265 declares three separate classes,
// adc_data_ch0 to adc_data_ch2.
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
class fault_ot_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// adc_temp_hth shares its name with KXS2265::adc_temp_hth but is a separate type. Code that refers
// to either one must use the namespace-qualified name to get the right chip.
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
// tdc_trim_mode is a separate type from KXS2265::tdc_trim_mode, so nothing set up for that class,
// such as its field array, applies to this one.
class tdc_trim_mode : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_scale_out : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_timer : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_out : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_trim_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_scale_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_expo_delay : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class ana_test : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// tdc_data is a separate type from KXS2265::tdc_data. The four copies and two words that the
// KXS2265 table gives that class do not carry over to this one.
class tdc_data : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// auto_exposure_int is the first of five classes ending in _int. Each is its own type with no
// shared code beyond the base class.
class auto_exposure_int : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class adc_smpl_done_int : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class fault_ot_int : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class fault_ov_int : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Q_OBJECT must stay in each class, and moc must process this header. A subclass without Q_OBJECT
// reuses ZirTableRegister's meta-object and reports the base class name instead of its own.
class tdc_smpl_done_int : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};

} // namespace LQM6631
