#pragma once

// The stream kinds the simulated module offers, each as one cycle of varied data frames with the product and
// chart type that show it, shared by the benchmarks that stream into the business layer or the program.

#include "bll/ZirBll.h"
#include "tests/support/ZirSimFrames.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

namespace zirbench {

constexpr int kBytesPerSecond = 300000; // 3,000,000 baud, 10 bits a byte

struct StreamKind
{
    const char *name;
    QString product;
    QString chart;
    quint8 startCmd;
    QVector<QByteArray> payloads; // one cycle of the stream
    quint8 dataCmd;
    std::function<void(ZirBll *)> configure;
};

// Payloads of one cycle: `variants` different data sets, so that a chart that skips data it already shows
// still draws on every tick, as it does with a real module.
inline QVector<QByteArray> variants(const std::function<QByteArray(int)> &payload, int count = 8)
{
    QVector<QByteArray> cycle;
    for (int i = 0; i < count; ++i)
        cycle.append(payload(i));
    return cycle;
}

inline QVector<StreamKind> streamKinds()
{
    QVector<QByteArray> hist587;
    for (int i = 0; i < 4; ++i) {
        for (const QByteArray &p : zirsim::hist587Sequence(4, 384, quint16(16 * i)))
            hist587.append(p);
    }
    QVector<QByteArray> histHeat;
    for (int set = 0; set < 4; ++set) {
        for (int f = 0; f < 64; ++f)
            histHeat.append(zirsim::kxm4417HistHeatPayload(f < 4, f < 4 ? 2 * f : 0, 0, quint16(f + 100 * set)));
    }
    QVector<QByteArray> angle;
    for (int i = 0; i < 4; ++i)
        angle.append(zirsim::line1304Payload(quint8(i), quint16(1000 + i)));
    const auto zoneLine = [](int i) {
        QVector<quint16> values(64);
        for (int z = 0; z < 64; ++z)
            values[z] = quint16(1000 + z + 7 * i);
        return zirsim::kxm4417LinePayload(values, 4);
    };

    return {
        {"KXS1307M line", "KXS1307M", "折线图", 0x01,
         variants([](int i) { return zirsim::linePayload(quint16(1234 + 9 * i), quint16(i)); }), 0x01, {}},
        {"KXS1307M histogram", "KXS1307M", "直方图", 0x07,
         variants([](int i) { return zirsim::histogramPayload(quint16(5 + i)); }), 0x07, {}},
        {"KXS1307M heat map", "KXS1307M", "热力图", 0x09,
         variants([](int i) { return zirsim::heatPayload(quint16(3 + i)); }), 0x09, {}},
        {"KXS1304M angle", "KXS1304M", "投影图", 0x01, angle, 0x01, {}},
        {"LQR8843 line", "LQR8843", "折线图", 0x01,
         variants([](int i) { return zirsim::lqr8843LinePayload(quint16(3200 + 11 * i)); }), 0x01, {}},
        {"LQR8843 histogram", "LQR8843", "直方图", 0x07,
         variants([](int i) { return zirsim::lqr8843HistPayload(256, quint8(i)); }), 0x07, {}},
        {"KXS1332M line (64 zones)", "KXS1332M", "折线图", 0x01, variants(zoneLine), 0x01,
         [](ZirBll *bll) { bll->set4417LineDataCfg(9, 0x0800, 0); }},
        {"KXS1332M heat map", "KXS1332M", "热力图", 0x09,
         variants([](int i) { return zirsim::kxm4417HeatPayload(9, 4, 16, 2, quint16(100 + i)); }), 0x09,
         [](ZirBll *bll) { bll->set4417HeatDataCfg(9, 0x8800, 0x0800); }},
        {"KXS1332M histogram with heat map", "KXS1332M", "直方热力图", 0x08, histHeat, 0x08, {}},
        {"KXM4417-587 histogram", "KXM4417-587", "直方图", 0x07, hist587, 0x07, [](ZirBll *bll) {
             bll->set587HistSpadMode(9);
             bll->set587HistZone(0);
             bll->set587HistSumCount(16);
         }},
    };
}

// Data frames of one cycle for the module at `address`, and the frame rate that fills `lineLoad` of the line.
inline QVector<QByteArray> streamFrames(const StreamKind &kind, quint8 address, double lineLoad, double *fps)
{
    QVector<QByteArray> frames;
    int cycleBytes = 0;
    for (const QByteArray &p : kind.payloads) {
        frames.append(zirsim::frame(address, kind.dataCmd, p));
        cycleBytes += frames.last().size();
    }
    *fps = lineLoad * kBytesPerSecond * frames.size() / cycleBytes;
    return frames;
}

} // namespace zirbench
