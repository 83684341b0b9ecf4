#pragma once

#include <QObject>

// Enumerations of the KXM4417 chip family, published through the meta-object for the
// settings dialogs (keys and values in declaration order). Never instantiated.
class Kxm4417EnumType : public QObject
{
    Q_OBJECT

public:
    // SPAD matrix modes: matWxH after "mat" is the matrix the mode gives.
    enum HeatMapSpadMode {
        mat1x1_16mod_glob = 0,
        mat2x2_4to4mod_glob = 1,
        mat2x2_16mod_seg = 2,
        mat4x4_4to4mod_glob = 3,
        mat4x4_4to4mod_seg = 4,
        mat4x4_16mod_glob = 5,
        mat4x2_4to4mod_seg = 6,
        mat4x2_4to4mod_glob = 7,
        mat4x2_16mod_seg = 8,
        mat8x8_4to4mod_seg = 9,
        mat8x8_16mod_seg = 10,
        mat8x2_4to4mod_glob = 11,
        mat8x2_4to4mod_seg = 12,
        mat8x2_16mod_glob = 13,
    };
    Q_ENUM(HeatMapSpadMode)

    // Result-type selections, one bit each: "cal_" in the low byte, "recal_cal_" in the high byte.
    enum result_acc_mask {
        cal_sunbase = 0x0001,
        cal_mp_intensity = 0x0002,
        cal_mp_va = 0x0004,
        cal_mp_wt_integer = 0x0008,
        cal_sp_intensity = 0x0010,
        cal_sp_va = 0x0020,
        cal_sp_wt_integer = 0x0040,
        cal_mp_sp_wt_fraction = 0x0080,
        recal_cal_sunbase = 0x0100,
        recal_cal_mp_intensity = 0x0200,
        recal_cal_mp_va = 0x0400,
        recal_cal_mp_wt_integer = 0x0800,
        recal_cal_sp_intensity = 0x1000,
        recal_cal_sp_va = 0x2000,
        recal_cal_sp_wt_integer = 0x4000,
        recal_cal_mp_sp_wt_fraction = 0x8000,
    };
    Q_ENUM(result_acc_mask)

private:
    Kxm4417EnumType() = delete;
};
