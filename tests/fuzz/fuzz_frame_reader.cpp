// Fuzz target of the receive path: the frame reader with every decoder behind it.
//
// Input: four bytes that seed the chunk sizes, then the received bytes. Checked for every input:
// - the bytes fed as one chunk and fed in random chunks give the same frames, the same errors and the same
//   decoded records in the same order;
// - a good frame placed behind the bytes is never lost: it comes out on its own, or inside a good frame that
//   the bytes before it begin.
// Crashes, hangs and memory errors are found by the fuzzer and its sanitizers.

#include "device/Zir4417Data.h"
#include "device/ZirCommunicationThread.h"
#include "device/ZirFrameReader.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

void discard(QtMsgType, const QMessageLogContext &, const QString &) {}

quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray frame(quint8 address, quint8 cmd, const QByteArray &payload)
{
    QByteArray f;
    f.append(char(0xA5)).append(char(address)).append(char(0x20)).append(char(cmd)).append(char(0));
    f.append(char(payload.size() >> 8)).append(char(payload.size() & 0xFF));
    f.append(payload);
    const quint16 crc = crc16(f);
    f.append(char(crc >> 8)).append(char(crc & 0xFF));
    return f;
}

Zir4417StreamConfig streamConfig()
{
    const auto heat = QSharedPointer<Zir4417HeatData::State>::create();
    Zir4417HeatData::State::make(Kxm4417HeatDataCfg(), Kxm4417BoardInfo(), heat.data());
    Zir4417StreamConfig config;
    config.heat = heat;
    config.line.count = 4;
    return config;
}

// A record's values in short: count and a hash of the bits (the texts of whole records cost more than the
// decoding that is fuzzed).
QString join(const QVector<double> &values)
{
    return QString::number(values.size()) + QLatin1Char('/')
        + QString::number(qHashBits(values.constData(), size_t(values.size()) * sizeof(double)));
}

// Every signal of the thread as one text, in order (error texts without their time stamp).
QStringList decodeAll(const QList<QByteArray> &chunks)
{
    Zir587HistData::resetFirstFlag();
    Zir587HistData::setSpadMode(13);
    Zir587HistData::setZone(0);
    ZirCommunicationThread t;
    t.setStreamConfig(streamConfig());
    QStringList events;
    using T = ZirCommunicationThread;
    QObject::connect(&t, &T::sigGetVersion, [&](QString v) { events << "version:" + v; });
    QObject::connect(&t, &T::sigGetLineData, [&](ZirLineData d) { events << "line:" + join(d.getData()); });
    QObject::connect(&t, &T::sigGetHistogramData, [&](ZirHistogramData d) { events << "hist:" + join(d.getData()); });
    QObject::connect(&t, &T::sigGetHeatData, [&](ZirHeatChartData d) { events << "heat:" + join(d.getData()); });
    QObject::connect(&t, &T::sigGet8843LineData, [&](ZirLqr8843LineData d) { events << "8843line:" + join(d.getData()); });
    QObject::connect(&t, &T::sigGet8843HistData, [&](ZirLqr8843HistData d) { events << "8843hist:" + join(d.getData()); });
    QObject::connect(&t, &T::sigGet4417LineData, [&](ZirKxs1332LineData d) { events << "4417line:" + join(d.getData()); });
    QObject::connect(&t, &T::sigGet4417HeatData, [&](Zir4417HeatData d) {
        const QVector<QVector<double>> m = d.get4417HeatData();
        events << "4417heat:" + join(m.value(0));
    });
    QObject::connect(&t, &T::sigGet4417HistHeatData,
                     [&](Zir4417HistHeatData d) { events << "4417histheat:" + join(d.getHistData()); });
    QObject::connect(&t, &T::sigUpdateDataSuccess, [&] { events << "fw:ok"; });
    QObject::connect(&t, &T::sigUpdateDataFailed, [&] { events << "fw:failed"; });
    QObject::connect(&t, &T::sigCmdError, [&](QString e) { events << "error:" + e.section(QLatin1Char(':'), -2); });
    QObject::connect(&t, &T::sigGet4417Param, [&](QByteArray p) { events << "param:" + p.toHex(); });
    QObject::connect(&t, &T::sigGet587HistData, [&](QVector<double> v) { events << "587:" + join(v); });
    QObject::connect(&t, &T::sigGet587SumHistData, [&](QVector<double> v) { events << "587sum:" + join(v); });
    for (const QByteArray &c : chunks)
        t.receive(c);
    return events;
}

QList<QByteArray> randomChunks(const QByteArray &bytes, quint32 seed)
{
    QList<QByteArray> chunks;
    quint32 x = seed | 1u;
    for (int pos = 0; pos < bytes.size();) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Mostly small chunks, sometimes one byte, sometimes large.
        const int n = (x & 7) == 0 ? 1 : 1 + int((x >> 8) % ((x & 0x30) ? 64u : 5000u));
        chunks << bytes.mid(pos, n);
        pos += n;
    }
    return chunks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(discard), true);
    Q_UNUSED(quiet);
    if (size < 4 || size > 256 * 1024)
        return 0;
    const quint32 seed = quint32(data[0]) | quint32(data[1]) << 8 | quint32(data[2]) << 16 | quint32(data[3]) << 24;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 4, int(size - 4));

    // One chunk against random splits.
    const QStringList whole = decodeAll({bytes});
    if (decodeAll(randomChunks(bytes, seed)) != whole)
        std::abort();

    // A good frame behind the bytes, then enough filler for every candidate before it to be decided.
    const QByteArray marker = frame(0x55, 0x77, QByteArray("ZIR-MARKER"));
    const QByteArray stream = bytes + marker + QByteArray(ZirFrameReader::kMaxFrameSize, '\0');
    ZirFrameReader reader;
    bool found = false;
    const ZirFrameReader::Sink sink = [&](const ZirFrameReader::Frame &f) {
        if (f.crcOk && QByteArray::fromRawData(f.data, f.size).contains(marker))
            found = true;
    };
    for (const QByteArray &c : randomChunks(stream, seed ^ 0x9E3779B9u))
        reader.feed(c, sink);
    if (!found)
        std::abort();
    return 0;
}
