/*
 * Eleven ZirTableRegister subclasses for the coefficient words. Each adds only Q_OBJECT and the
 * inherited constructors, so its address, bit layout and resets come from its row and field list
 * in ZirRegisterLqr8843.cpp.
 */
#pragma once

#include "register/ZirTableRegister.h"

// The two LQR8843 coefficient tables at 0x20 to 0x35: thirteen centroid and seven FIR coefficients of
// 8 bits, two to a word.
namespace LQR8843 {

class ctd_coef_wr_0_1 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class ctd_coef_wr_2_3 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class ctd_coef_wr_4_5 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class ctd_coef_wr_6_7 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class ctd_coef_wr_8_9 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class ctd_coef_wr_10_11 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Holds ctd_coef12 alone in bits 7:0; the word's upper byte belongs to no field.
class ctd_coef_wr_12 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cnt_coef_ctl_0_1 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cnt_coef_ctl_2_3 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class cnt_coef_ctl_4_5 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
// Holds fir_coef6 alone in bits 7:0 and closes the seven FIR coefficients at 0x34.
class cnt_coef_ctl_6 : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};

} // namespace LQR8843
