/*
 * Declares the 42 LQR8843 register classes outside the coefficient tables as empty subclasses of
 * ZirTableRegister. Each adds only Q_OBJECT, which gives it its own meta-object and class name,
 * and inherits every base constructor, so no class here has state of its own. What sets one
 * register apart from another is the registerTable row that names its class, together with its
 * field list. A class renamed here must also be renamed in that row. Because each class uses
 * Q_OBJECT, this header has to go through moc.
 */
#pragma once

#include "register/ZirTableRegister.h"

// Register classes of the LQR8843 chip, one per register (one per indexed register); their addresses,
// fields and reset values are in the table of ZirRegisterLqr8843. The coefficient registers are in
// Lqr8843CoefRegisters.h.
namespace LQR8843 {

// Row at 0x00, one word. Its field list matches the LQM6631 class of the same name, but the two
// are separate types in separate namespaces.
class i2c_ad_ctrl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class reset_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tx_mode_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class pll_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class pll_reset : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// The first two-word register, spanning 0x0a to 0x0d.
class rst_dly_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class trig_timer : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class trig_gen_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tx_clk_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tx_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cnt_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class sa_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class sa_cal_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class dpc_thd : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// sa_ram_ctl, sa_ram_din and sa_ram_dout sit in consecutive words at 0x36, 0x38 and 0x3a.
class sa_ram_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class sa_ram_din : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class sa_ram_dout : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Two words at 0x3c to 0x3f, followed by ctd_wt at 0x40.
class centriod : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class ctd_wt : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class ctd_val : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class peak_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class peak_chk_en : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class ctd_smpl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class dac_ctl : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class ana_test : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// One class for five registers: its table row with copies 5 places adc_data_ch_0 to adc_data_ch_4
// at 0x52 to 0x5a (0x52 + 2 × 4).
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
// Two words at 0x6e to 0x71, ending where adc_temp_hth begins at 0x72.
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
class boost : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class qch_trim : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// The last row, one word at 0x7e, so the map ends at 0x7f.
class lqrint : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};

} // namespace LQR8843
