// Fuzz target of the receive path: the frame reader with every decoder behind it.
//
// Input: four bytes that seed the chunk sizes; the KXM4417-family stream configuration the frames are
// decoded with and what follows (kConfigSize bytes, InputConfig); when bit 0 of its flag byte is set, the
// 523-byte board block as the module sends it; then the received bytes. When bit 1 is set, a good frame
// of the configured address, command and payload length (up to 65,535 bytes, the received bytes repeated)
// follows them, so a short input reaches the longest frames too; and inputs themselves may be as long as
// the longest frame (LLVMFuzzerInitialize sets libFuzzer's length limit unless the command line does).
// Checked for every input:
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
#include <cstring>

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

// The configuration bytes at the front of an input.
#pragma pack(push, 1)
struct InputConfig
{
    Kxm4417HeatDataCfg heat;
    Kxs1332LineDataCfg line;
    quint8 spadMode587;
    quint8 zone587;
    quint16 sumCount587;
    quint8 flags; // bit 0: the board block follows; bit 1: a good frame follows the received bytes
    quint8 frameAddress;
    quint8 frameCmd;
    quint16 framePayload;
};
#pragma pack(pop)
constexpr int kSeedSize = 4;
constexpr int kConfigSize = int(sizeof(InputConfig));
constexpr int kBoardSize = int(sizeof(Kxm4417BoardInfo));
// The longest input: its front, the board block and the longest frame with room around it. (A generated
// frame comes on top.)
constexpr int kMaxInput = kSeedSize + kConfigSize + kBoardSize + ZirFrameReader::kMaxFrameSize + 4096;

struct Setup
{
    InputConfig config;
    Kxm4417BoardInfo board;
    Zir4417StreamConfig stream;
};

// The configuration an input chooses, as the business layer and the module's board block would set it.
// A heat configuration that the setter refuses leaves the default one, as it leaves the previous one in
// the program.
Setup setupOf(const InputConfig &config, const Kxm4417BoardInfo &board)
{
    Setup s{config, board, {}};
    const auto heat = QSharedPointer<Zir4417HeatData::State>::create();
    if (!Zir4417HeatData::State::make(config.heat, board, heat.data()))
        Zir4417HeatData::State::make(Kxm4417HeatDataCfg(), board, heat.data());
    s.stream.heat = heat;
    s.stream.line = config.line;
    return s;
}

// A record's values in short: count and a hash of the bits (the texts of whole records cost more than the
// decoding that is fuzzed).
QString join(const QVector<double> &values)
{
    return QString::number(values.size()) + QLatin1Char('/')
        + QString::number(qHashBits(values.constData(), size_t(values.size()) * sizeof(double)));
}

// Every signal of the thread as one text, in order (error texts without their time stamp).
QStringList decodeAll(const Setup &setup, const QList<QByteArray> &chunks)
{
    Zir587HistData::resetFirstFlag();
    Zir587HistData::setSpadMode(setup.config.spadMode587);
    Zir587HistData::setZone(setup.config.zone587);
    if (!Zir587HistData::setSumCount(setup.config.sumCount587))
        Zir587HistData::setSumCount(1);
    ZirCommunicationThread t;
    t.setStreamConfig(setup.stream);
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
        // Every cell's values, calibrated with the board block's k and b where it holds them.
        QString cells;
        for (const QVector<double> &v : d.get4417HeatData())
            cells += join(v) + QLatin1Char(';');
        events << "4417heat:" + cells;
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
    // The CRC errors after the first are counted, not signalled one by one.
    const ZirFrameReader::Counters &c = t.readerCounters();
    events << QStringLiteral("frames:%1 errors:%2 skipped:%3").arg(c.frames).arg(c.crcErrors).arg(c.bytesSkipped);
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

// libFuzzer takes no input longer than the largest seed unless told: let inputs hold the longest frame.
// A -max_len on the command line comes later and wins.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QByteArray maxLen = "-max_len=" + QByteArray::number(kMaxInput);
    static QVector<char *> args;
    args.append((*argv)[0]);
    args.append(maxLen.data());
    for (int i = 1; i < *argc; ++i)
        args.append((*argv)[i]);
    args.append(nullptr);
    *argc = args.size() - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(discard), true);
    Q_UNUSED(quiet);
    if (size < size_t(kSeedSize + kConfigSize) || size > size_t(kMaxInput))
        return 0;
    const quint32 seed = quint32(data[0]) | quint32(data[1]) << 8 | quint32(data[2]) << 16 | quint32(data[3]) << 24;
    InputConfig config;
    std::memcpy(&config, data + kSeedSize, sizeof(config));
    int offset = kSeedSize + kConfigSize;
    Kxm4417BoardInfo board;
    if ((config.flags & 1) && int(size) >= offset + kBoardSize) {
        zirRecordFromBytes(board, QByteArray::fromRawData(reinterpret_cast<const char *>(data) + offset, kBoardSize));
        offset += kBoardSize;
    }
    const Setup setup = setupOf(config, board);
    QByteArray bytes(reinterpret_cast<const char *>(data) + offset, int(size) - offset);
    if (config.flags & 2) {
        QByteArray payload(config.framePayload, Qt::Uninitialized);
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = bytes.isEmpty() ? char(i) : bytes.at(i % bytes.size());
        bytes += frame(config.frameAddress, config.frameCmd, payload);
    }

    // One chunk against random splits.
    const QStringList whole = decodeAll(setup, {bytes});
    if (decodeAll(setup, randomChunks(bytes, seed)) != whole)
        std::abort();

    // A good frame behind the bytes, then filler until every candidate before it is decided: the reader
    // then holds nothing.
    const QByteArray marker = frame(0x55, 0x77, QByteArray("ZIR-MARKER"));
    ZirFrameReader reader;
    bool found = false;
    const ZirFrameReader::Sink sink = [&](const ZirFrameReader::Frame &f) {
        if (f.crcOk && QByteArray::fromRawData(f.data, f.size).contains(marker))
            found = true;
    };
    for (const QByteArray &c : randomChunks(bytes + marker, seed ^ 0x9E3779B9u))
        reader.feed(c, sink);
    for (const QByteArray &c : randomChunks(QByteArray(ZirFrameReader::kMaxFrameSize, '\0'), seed ^ 0x85EBCA6Bu)) {
        if (found || reader.pendingBytes() == 0)
            break;
        reader.feed(c, sink);
    }
    if (!found)
        std::abort();
    return 0;
}
