#pragma once

// The products the viewer talks to: one row per product with everything that differs between them, so a
// new product is one row. Every layer asks this table instead of comparing product names or addresses.

#include "register/ZirRegisterType.h"

#include <QString>
#include <QVector>

// The chart types a product offers, as flags; the business layer names them.
enum ZirChartFlag : unsigned {
    ZirChartNone = 0,
    ZirChartLineFlag = 1u << 0,      // "折线图"
    ZirChartHistogramFlag = 1u << 1, // "直方图"
    ZirChartHeatFlag = 1u << 2,      // "热力图"
    ZirChartAngleFlag = 1u << 3,     // "投影图"
};

// How a product's line stream is started and its line values are made.
enum class ZirLineKind {
    Kxs2265, // generic start after the board information; distances calibrated with K and B or the table
    Lqr8843, // generic start; the value is a centroid position in 1/32 pixel, scaled, never calibrated
    Kxm4417, // the KXM4417 line start with the line-stream configuration, after the KXM4417 board information
    Plain,   // generic start without board information (KXM4417-587)
};

// Longest payload of the frames the modules send, the LQR8843 apart: one zone histogram of the KXM4417-587
// in its longest mode (6143 bins) with its order word. Frames from an address that no product uses (the
// version and firmware replies are read at any address) are held to it too.
constexpr int kZirCommonMaxPayload = 2 + 2 * 6143;

// The system-settings dialog that "系统配置" opens for a product.
enum class ZirSystemSettings {
    None,    // none: the action says so
    Kxs1307, // the 57-byte KXS1307M record
    Kxs1312, // the 216-byte KXS1312M record
    Kxs1332, // the 74-byte record of the KXM4417-based modules, with their stream settings
};

// What "波特率与I2C地址设置" offers for a product.
enum class ZirBaudRateDialog {
    None,                  // nothing: the action says so
    BaudRate,              // the baud-rate dialog
    BaudRateAndI2cAddress, // the baud-rate dialog, which also sets the module's I2C address
};

struct ZirProduct
{
    const char *name;
    quint8 address;              // byte 1 of every request frame
    RegisterType registerType;   // the register suite of its chip; RegisterTypeNone without one
    bool publicEdition;          // offered by the public edition too (the inner edition offers every row)
    unsigned innerCharts;        // ZirChartFlag set of the inner edition
    unsigned publicCharts;       // ZirChartFlag set of the public edition
    ZirLineKind lineKind;
    bool lineSubFrames;          // a line frame is one of four zone sub-frames (byte 0 the index)
    bool kxm4417Streams;         // histogram, heat-map and hist-heat streams use the KXM4417 commands
    bool ignoresBoardCalibration; // the board information's K and B are not used (K 1, B 0)
    bool exposureButton;         // the window offers the exposure setting
    bool reversedHistogram;      // histogram bins arrive last bin first
    bool sumHistogramWindow;     // the summed-histogram window opens on connect
    const char *distanceTitle;   // the distance display's title
    const char *distanceUnit;    // and its unit
    ZirSystemSettings systemSettings;
    ZirBaudRateDialog baudRateDialog;
    bool userSettings;           // "用户配置" is offered (it opens nothing yet)
    // Longest payload the frame reader takes from the product's address: a header that claims more is no
    // frame. The LQR8843's histograms have any length up to the 16-bit length field's maximum.
    int maxPayload = kZirCommonMaxPayload;

    QString productName() const { return QString::fromUtf8(name); }
    unsigned charts(bool innerEdition) const { return innerEdition ? innerCharts : publicCharts; }
    // The line values are distances to calibrate (not the LQR8843 centroid).
    bool calibratesLine() const { return lineKind != ZirLineKind::Lqr8843; }
};

// Every product, in a fixed order.
const QVector<ZirProduct> &zirProducts();
// The row of a product name (exact, case-sensitive), or null.
const ZirProduct *zirFindProduct(const QString &name);
