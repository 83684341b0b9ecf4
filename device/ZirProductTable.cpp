/*
 * Holds the single product table and a name lookup over it. zirProducts builds the rows on its
 * first call as a function-local static, which C++ initialises once, and returns that same vector
 * afterwards. zirFindProduct scans the rows in table order and returns a pointer into the vector;
 * the pointer stays valid for the program's life because nothing modifies the rows.
 */
#include "device/ZirProductTable.h"

namespace {

// Chart sets shared by several rows: line plus histogram, and the same with the heat map added.
constexpr unsigned LineHist = ZirChartLineFlag | ZirChartHistogramFlag;
constexpr unsigned LineHistHeat = LineHist | ZirChartHeatFlag;

// Title and unit shared by every row except the LQR8843, which gives its own.
const char *const Distance = "置信距离";
const char *const Millimetre = "mm";

} // namespace

// Only the LQR8843 row sets the last field (0xFFFF); every other row leaves maxPayload at
// kZirCommonMaxPayload. KXS1332M and KXM4417-587 share address 4, and the three KXS13 rows before
// them share address 3.
const QVector<ZirProduct> &zirProducts()
{
    // name, address, register type, public, inner charts, public charts, line kind, sub-frames,
    // KXM4417 streams, ignores board K/B, exposure, reversed histogram, sum window, distance title, unit,
    // system settings, baud-rate dialog, user settings, longest payload (when not the common limit)
    static const QVector<ZirProduct> rows = {
        {"LQR8843", 2, RegisterTypeLqr8843, true, LineHist, LineHist, ZirLineKind::Lqr8843, false, false, false,
         true, true, false, "质心位置", "pixel", ZirSystemSettings::None, ZirBaudRateDialog::None, false, 0xFFFF},
        {"KXS1304M", 3, RegisterTypeKxs2265, true, LineHistHeat | ZirChartAngleFlag, LineHist | ZirChartAngleFlag,
         ZirLineKind::Kxs2265, true, false, false, false, false, false, Distance, Millimetre, ZirSystemSettings::None,
         ZirBaudRateDialog::None, false},
        {"KXS1307M", 3, RegisterTypeKxs2265, true, LineHistHeat, LineHist, ZirLineKind::Kxs2265, false, false,
         false, false, false, false, Distance, Millimetre, ZirSystemSettings::Kxs1307, ZirBaudRateDialog::None,
         false},
        {"KXS1312M", 3, RegisterTypeKxs2265, true, LineHistHeat, LineHist, ZirLineKind::Kxs2265, false, false,
         true, false, false, false, Distance, Millimetre, ZirSystemSettings::Kxs1312,
         ZirBaudRateDialog::BaudRateAndI2cAddress, false},
        {"KXS1332M", 4, RegisterTypeKxm4417, true, LineHistHeat, LineHistHeat, ZirLineKind::Kxm4417, false, true,
         false, false, false, true, Distance, Millimetre, ZirSystemSettings::Kxs1332, ZirBaudRateDialog::BaudRate,
         true},
        {"KXM4417G_DLL", 6, RegisterTypeKxm4417gDll, false, LineHistHeat, LineHistHeat, ZirLineKind::Kxm4417,
         false, true, false, false, false, false, Distance, Millimetre, ZirSystemSettings::None,
         ZirBaudRateDialog::None, false},
        {"KXM4417G_NVRA", 7, RegisterTypeKxm4417g, false, LineHistHeat, LineHistHeat, ZirLineKind::Kxm4417, false,
         true, false, false, false, false, Distance, Millimetre, ZirSystemSettings::None, ZirBaudRateDialog::None,
         false},
        {"KXM4417-587", 4, RegisterTypeNone, false, LineHistHeat, ZirChartNone, ZirLineKind::Plain, false, true,
         false, false, false, true, Distance, Millimetre, ZirSystemSettings::Kxs1332, ZirBaudRateDialog::None,
         true},
    };
    return rows;
}

const ZirProduct *zirFindProduct(const QString &name)
{
    for (const ZirProduct &row : zirProducts()) {
        // The row name is compared as Latin-1 text, and the first matching row wins.
        if (name == QLatin1String(row.name))
            return &row;
    }
    // An unknown or empty name gives null, which callers have to check.
    return nullptr;
}
