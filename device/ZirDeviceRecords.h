#pragma once

// Packed records exchanged byte for byte with the modules: the system-settings records carried by the
// get/set system-setting commands and the board-information replies. All multi-byte fields lie in the
// host's little-endian order; integer fields are unsigned. Copy a reply in with fromBytes() and send a
// record with toBytes(); both check the size.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <type_traits>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the packed module records are little-endian");

#pragma pack(push, 1)

// SPAD selection of the KXS2265-based modules: one 16-bit mask word per grid row.
struct kxs2265_spad_set
{
    quint8 spad_mode;
    quint16 spad_uint_deal[8];
};

// The 57 bytes that the KXS1307M and KXS1312M system-settings records share.
struct kxs2265_par_common
{
    quint8 cscal;
    float zoom_cscal_deno;
    quint8 cal_num;
    quint8 ldd_mode;
    quint8 ldd_pw;
    quint8 ldd_drv;
    quint8 ldd_trim;
    quint8 laser_cyc_act;
    quint8 sa_sub_fix;
    quint8 sa_sub_scale;
    quint8 sa_fpt_range;
    quint8 sa_bgf_range;
    quint8 tdc_sub_fix;
    quint8 va_fix_scale;
    quint8 tdc_en;
    quint8 va_scale;
    quint8 stop_gate_mode;
    quint8 stop_gate;
    quint8 stop_gate_max;
    quint8 laser_rand_period;
    quint8 zone_sel;
    quint16 cop_csum_min;
    quint16 cop_sp_peak_min;
    quint16 va_mod_range;
    quint16 cop_sa_range;
    quint32 fps;
    quint32 fre;
    kxs2265_spad_set spad_set;
};

// System settings of the KXS1307M module (57 bytes).
struct kxs1307_par_config : kxs2265_par_common
{
    // Writes every field to the debug log, one "   .name = value;" line each.
    void debugPrint() const;
};

// One distance segment of the KXS1312M fit table.
struct kxs1312_fit_entry
{
    quint16 start;
    quint16 end;
    float K;
    float B;
};

// System settings of the KXS1312M module (216 bytes): the KXS1307M layout, then the fit table and more.
struct kxs1312_par_config : kxs2265_par_common
{
    kxs1312_fit_entry kxs1312_fit_par[10];
    quint16 light_car_Inf_point;
    quint16 dis_cal_Inf_point;
    quint16 vol_ref_offset;
    quint8 iic_devaddr;
    quint32 baudrate;
    quint8 res1;
    quint8 res2;
    quint8 res3;
    quint8 res4;
    quint16 res5;
    quint16 res6;
    quint16 res7;
    quint16 res8;
    float res9;
    quint32 res10;
    quint32 res11;
    quint32 res12;

    void debugPrint() const;
};

// SPAD selection of the KXM4417-family modules: ten rows of ten bits.
struct kxm4417_spad_set
{
    quint8 spad_mode;
    quint16 spad_uint_deal[10];
};

// System settings of the KXS1332M and KXM4417-587 modules (74 bytes).
struct kxs1332_par_config
{
    quint32 config_boot;
    quint8 cscal;
    quint8 cal_num;
    quint8 ldd_mode;
    quint8 ldd_pw;
    quint8 ldd_drv;
    quint8 ldd_trim;
    quint16 laser_cyc_act;
    quint8 sa_sub_fix0;
    quint8 sa_sub_fix1;
    quint16 sa_sub_fix_range;
    quint8 sa_sub_avg_num;
    quint16 cop_sa_range;
    quint8 sa_sub_scale;
    quint8 sa_fpt_range;
    quint8 sa_bgf_range;
    quint8 tdc_sub_fix;
    quint8 va_fix_scale;
    quint16 tdc_en;
    quint8 va_scale;
    quint8 stop_gate_mode;
    quint8 stop_gate;
    quint8 stop_gate_max;
    quint8 laser_rand_period;
    quint8 zone_sel;
    quint16 cop_csum_min;
    quint16 cop_sp_peak_min;
    quint16 va_mod_range;
    quint8 spad_vol_integer;
    quint16 spad_vol_fraction;
    float vol_ref_offset;
    quint32 fps;
    quint32 fre;
    kxm4417_spad_set spad_set;

    void debugPrint() const;
};

// Board information of the KXS2265-based and LQR8843 modules (100 bytes), all zero until a reply fills it.
struct BoardInfo
{
    float k = 0.0f;         // calibration slope
    float b = 0.0f;         // calibration offset
    char sn[9] = {};        // serial number, zero-terminated
    quint8 pad[3] = {};
    quint32 words[20] = {}; // not interpreted

    // Serial-number text: the bytes up to the first zero byte.
    QString serialNumber() const;
};

// Board information of the KXM4417-family modules (523 bytes): serial number, the SPAD mode the board
// was calibrated in, and one (k, b) pair per grid cell.
struct Kxm4417BoardInfo
{
    char sn[9];
    qint16 spadMode;
    float kb[128];

    Kxm4417BoardInfo();
    QString serialNumber() const;
};

#pragma pack(pop)

static_assert(sizeof(kxs1307_par_config) == 57, "kxs1307_par_config must be 57 bytes");
static_assert(sizeof(kxs1312_par_config) == 216, "kxs1312_par_config must be 216 bytes");
static_assert(sizeof(kxs1332_par_config) == 74, "kxs1332_par_config must be 74 bytes");
static_assert(sizeof(BoardInfo) == 100, "BoardInfo must be 100 bytes");
static_assert(sizeof(Kxm4417BoardInfo) == 523, "Kxm4417BoardInfo must be 523 bytes");
static_assert(sizeof(kxs2265_par_common) == 57, "the shared KXS2265 settings are 57 bytes");
static_assert(offsetof(kxs1332_par_config, cop_sa_range) == 17, "cop_sa_range at 17");
static_assert(offsetof(kxs1332_par_config, vol_ref_offset) == 41, "vol_ref_offset at 41");
static_assert(offsetof(kxs1332_par_config, spad_set) == 53, "spad_set at 53");

// Raw bytes of a packed record, as a command carries them.
template <class T>
QByteArray zirRecordBytes(const T &record)
{
    static_assert(std::is_trivially_copyable<T>::value, "packed records only");
    return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof(T)));
}

// Copies a reply over a packed record. A reply shorter than the record changes nothing and gives false;
// bytes after the record are ignored.
template <class T>
bool zirRecordFromBytes(T &record, const QByteArray &bytes)
{
    static_assert(std::is_trivially_copyable<T>::value, "packed records only");
    if (bytes.size() < int(sizeof(T)))
        return false;
    std::memcpy(&record, bytes.constData(), sizeof(T));
    return true;
}

Q_DECLARE_METATYPE(BoardInfo)
