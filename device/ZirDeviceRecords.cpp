/*
 * Formats the packed module records as text for the debug log and reads serial numbers out of the
 * board-information records. Each record's debugPrint copies the record, builds one string of "
 * .name = value;" lines through small formatting helpers, and hands it to emitDump as a single
 * message. The KXS1307M and KXS1312M dumps share one template for their common fields, and all
 * three share one for the SPAD set. Kxm4417BoardInfo's constructor fills the record with fixed
 * starting values before any reply is copied over it.
 */
#include "device/ZirDeviceRecords.h"

#include <QDebug>

namespace {

// Every integer field, whatever its width, goes through this one overload and prints as decimal
// digits; a quint8 never turns into a character.
template <class T>
typename std::enable_if<std::is_integral<T>::value, QString>::type num(T value)
{
    return QString::number(qulonglong(value));
}

QString num(float value)
{
    // Six significant digits in 'g' form: 0.125f gives "0.125", 1234567.0f gives "1.23457e+06".
    return QString::number(double(value), 'g', 6);
}

QString line(const char *text, const QString &value)
{
    // The text is read as Latin-1 and must hold one %1, which the value replaces.
    return QString::fromLatin1(text).arg(value);
}

QString textUpToZero(const char *bytes, int size)
{
    int n = 0;
    // Stops at the first zero byte or after size bytes, whichever comes first. A field whose bytes
    // are all non-zero gives all size characters; a zero first byte gives an empty string.
    while (n < size && bytes[n] != '\0')
        ++n;
    return QString::fromUtf8(bytes, n);
}

// The dump is one debug message without the usual signature in front, so the log shows the record as a
// block of field assignments.
void emitDump(const QString &text)
{
    qDebug().noquote() << text;
}

template <class T>
void appendCommonHead(QString &s, const T &c)
{
    s += line("   .cscal              = %1; \r\n", num(c.cscal));
    s += line("   .zoom_cscal_deno    = %1; \r\n", num(c.zoom_cscal_deno));
    s += line("   .cal_num            = %1;\r\n", num(c.cal_num));
    s += line("   .ldd_mode           = %1;\r\n", num(c.ldd_mode));
    s += line("   .ldd_pw             = %1;\r\n", num(c.ldd_pw));
    s += line("   .ldd_drv            = %1;\r\n", num(c.ldd_drv));
    s += line("   .ldd_trim           = %1;\r\n", num(c.ldd_trim));
    s += line("   .laser_cyc_act      = %1;\r\n", num(c.laser_cyc_act));
    s += line("   .sa_sub_fix         = %1;\r\n", num(c.sa_sub_fix));
    s += line("   .sa_sub_scale       = %1;\r\n", num(c.sa_sub_scale));
    s += line("   .sa_fpt_range       = %1;\r\n", num(c.sa_fpt_range));
    s += line("   .sa_bgf_range       = %1;\r\n", num(c.sa_bgf_range));
    s += line("   .tdc_sub_fix        = %1;\r\n", num(c.tdc_sub_fix));
    s += line("   .va_fix_scale       = %1;\r\n", num(c.va_fix_scale));
    s += line("   .tdc_en             = %1;\r\n", num(c.tdc_en));
    s += line("   .va_scale           = %1;\r\n", num(c.va_scale));
    s += line("   .stop_gate_mode     = %1;\r\n", num(c.stop_gate_mode));
    s += line("   .stop_gate          = %1;\r\n", num(c.stop_gate));
    s += line("   .stop_gate_max      = %1;\r\n", num(c.stop_gate_max));
    s += line("   .laser_rand_period  = %1;\r\n", num(c.laser_rand_period));
    s += line("   .zone_sel           = %1;\r\n", num(c.zone_sel));
    s += line("   .cop_csum_min       = %1;\r\n", num(c.cop_csum_min));
    s += line("   .cop_sp_peak_min    = %1;\r\n", num(c.cop_sp_peak_min));
    s += line("   .cop_sa_range       = %1;\r\n", num(c.cop_sa_range));
    s += line("   .va_mod_range       = %1;\r\n", num(c.va_mod_range));
    s += line("   .fps                = %1;\r\n", num(c.fps));
    s += line("   .fre                = %1;\r\n", num(c.fre));
}

template <class SpadSet>
void appendSpadSet(QString &s, const SpadSet &set, int words)
{
    s += line("   .spad_set.spad_mode = %1;\r\n", num(set.spad_mode));
    for (int i = 0; i < words; ++i) {
        s += QStringLiteral("   .spad_set.spad_uint_deal[%1] = %2;\r\n")
                 .arg(i)
                 .arg(num(set.spad_uint_deal[i]));
    }
}

} // namespace

void kxs1307_par_config::debugPrint() const
{
    const kxs1307_par_config c = *this; // packed fields are read through an aligned copy
    // The leading line break makes the field lines start on a line of their own, below the log
    // line's prefix.
    QString s = QStringLiteral("\r\n");
    appendCommonHead(s, c);
    appendSpadSet(s, c.spad_set, 8);
    emitDump(s);
}

void kxs1312_par_config::debugPrint() const
{
    const kxs1312_par_config c = *this;
    QString s = QStringLiteral("\r\n");
    appendCommonHead(s, c);
    // The dump puts these fields after the shared head and before the SPAD set, even though in
    // memory they follow the fit table, which comes after spad_set.
    s += line("   .light_car_Inf_point= %1;\r\n", num(c.light_car_Inf_point));
    s += line("   .dis_cal_Inf_point  = %1;\r\n", num(c.dis_cal_Inf_point));
    s += line("   .vol_ref_offset     = %1;\r\n", num(c.vol_ref_offset));
    s += line("   .iic_devaddr        = %1;\r\n", num(c.iic_devaddr));
    s += line("   .baudrate           = %1;\r\n", num(c.baudrate));
    appendSpadSet(s, c.spad_set, 8);
    s += line("   .res1     = %1;\r\n", num(c.res1));
    s += line("   .res2     = %1;\r\n", num(c.res2));
    s += line("   .res3     = %1;\r\n", num(c.res3));
    s += line("   .res4     = %1;\r\n", num(c.res4));
    s += line("   .res5     = %1;\r\n", num(c.res5));
    s += line("   .res6     = %1;\r\n", num(c.res6));
    s += line("   .res7     = %1;\r\n", num(c.res7));
    s += line("   .res8     = %1;\r\n", num(c.res8));
    s += line("   .res9     = %1;\r\n", num(c.res9));
    s += line("   .res10     = %1;\r\n", num(c.res10));
    s += line("   .res11     = %1;\r\n", num(c.res11));
    s += line("   .res12     = %1;\r\n", num(c.res12));
    for (int i = 0; i < 10; ++i) {
        // Each entry is copied out too, because its fields are packed.
        const kxs1312_fit_entry e = c.kxs1312_fit_par[i];
        s += QStringLiteral("   .kxs1312_fit_par[%1] = start: %2 end: %3 K: %4 B:%5 ;\r\n")
                 .arg(i)
                 .arg(num(e.start), num(e.end), num(e.K), num(e.B));
    }
    emitDump(s);
}

void kxs1332_par_config::debugPrint() const
{
    const kxs1332_par_config c = *this;
    QString s = QStringLiteral("\r\n");
    s += line("   .config_boot        = %1;\r\n", num(c.config_boot));
    s += line("   .cscal              = %1; \r\n", num(c.cscal));
    s += line("   .cal_num            = %1;\r\n", num(c.cal_num));
    s += line("   .ldd_mode           = %1;\r\n", num(c.ldd_mode));
    s += line("   .ldd_pw             = %1;\r\n", num(c.ldd_pw));
    s += line("   .ldd_drv            = %1;\r\n", num(c.ldd_drv));
    s += line("   .ldd_trim           = %1;\r\n", num(c.ldd_trim));
    s += line("   .laser_cyc_act      = %1;\r\n", num(c.laser_cyc_act));
    s += line("   .sa_sub_fix0        = %1;\r\n", num(c.sa_sub_fix0));
    s += line("   .sa_sub_fix1        = %1;\r\n", num(c.sa_sub_fix1));
    s += line("   .sa_sub_fix_range   = %1;\r\n", num(c.sa_sub_fix_range));
    s += line("   .sa_sub_avg_num     = %1;\r\n", num(c.sa_sub_avg_num));
    s += line("   .sa_sub_scale       = %1;\r\n", num(c.sa_sub_scale));
    s += line("   .sa_fpt_range       = %1;\r\n", num(c.sa_fpt_range));
    s += line("   .sa_bgf_range       = %1;\r\n", num(c.sa_bgf_range));
    s += line("   .tdc_sub_fix        = %1;\r\n", num(c.tdc_sub_fix));
    s += line("   .va_fix_scale       = %1;\r\n", num(c.va_fix_scale));
    // Printed as four hex digits padded with zeros, so 10 gives "0x000a".
    s += line("   .tdc_en             = 0x%1;\r\n", QStringLiteral("%1").arg(c.tdc_en, 4, 16, QLatin1Char('0')));
    s += line("   .va_scale           = %1;\r\n", num(c.va_scale));
    s += line("   .stop_gate_mode     = %1;\r\n", num(c.stop_gate_mode));
    s += line("   .stop_gate          = %1;\r\n", num(c.stop_gate));
    s += line("   .stop_gate_max      = %1;\r\n", num(c.stop_gate_max));
    s += line("   .laser_rand_period  = %1;\r\n", num(c.laser_rand_period));
    s += line("   .zone_sel           = %1;\r\n", num(c.zone_sel));
    s += line("   .cop_csum_min       = %1;\r\n", num(c.cop_csum_min));
    s += line("   .cop_sp_peak_min    = %1;\r\n", num(c.cop_sp_peak_min));
    s += line("   .cop_sa_range       = %1;\r\n", num(c.cop_sa_range));
    s += line("   .va_mod_range       = %1;\r\n", num(c.va_mod_range));
    s += line("   .spad_vol_integer   = %1;\r\n", num(c.spad_vol_integer));
    s += line("   .spad_vol_fraction  = %1;\r\n", num(c.spad_vol_fraction));
    s += line("   .vol_ref_offset     = %1;\r\n", num(c.vol_ref_offset));
    s += line("   .fps                = %1;\r\n", num(c.fps));
    s += line("   .fre                = %1;\r\n", num(c.fre));
    // This record's SPAD set has ten mask words.
    appendSpadSet(s, c.spad_set, 10);
    emitDump(s);
}

QString BoardInfo::serialNumber() const
{
    // sizeof(sn) is 9, so at most nine characters come back.
    return textUpToZero(sn, int(sizeof(sn)));
}

Kxm4417BoardInfo::Kxm4417BoardInfo()
    : spadMode(-1)
{
    // Until a reply is copied in, sn reads as an empty serial number and spadMode is -1.
    std::memset(sn, 0, sizeof(sn));
    // kb holds 64 (k, b) pairs, k at the even index. Each pair starts as k = 1.0, b = 0.0.
    for (int i = 0; i < 64; ++i) {
        kb[2 * i] = 1.0f;
        kb[2 * i + 1] = 0.0f;
    }
}

QString Kxm4417BoardInfo::serialNumber() const
{
    // Reads sn the same way as BoardInfo::serialNumber.
    return textUpToZero(sn, int(sizeof(sn)));
}
