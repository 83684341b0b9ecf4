// The frame reader on its own: bytes in, checked frames and counters out, for every way a stream can be
// split into chunks and damaged on the line.

#include "app/ZirUtils.h"
#include "device/ZirCrc.h"
#include "device/ZirFrameReader.h"
#include "tests/support/ZirSimFrames.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// What the reader handed over: "cmd:first payload byte" per good frame, "bad" per damaged frame, and the
// number of bytes fed when each came out.
struct Output
{
    QStringList frames;
    QVector<qint64> at;
};

QString describe(const ZirFrameReader::Frame &f)
{
    if (!f.crcOk)
        return QStringLiteral("bad");
    const int first = f.payloadSize() > 0 ? quint8(f.payload()[0]) : -1;
    return QStringLiteral("%1:%2").arg(f.cmd()).arg(first);
}

Output readAll(ZirFrameReader &reader, const QList<QByteArray> &chunks)
{
    Output out;
    qint64 fed = 0;
    for (const QByteArray &c : chunks) {
        fed += c.size();
        reader.feed(c, [&](const ZirFrameReader::Frame &f) {
            out.frames << describe(f);
            out.at << fed;
        });
    }
    return out;
}

QList<QByteArray> cut(const QByteArray &bytes, const QVector<int> &sizes)
{
    QList<QByteArray> chunks;
    int pos = 0;
    for (int i = 0; pos < bytes.size(); ++i) {
        const int n = sizes.isEmpty() ? bytes.size() : sizes.at(i % sizes.size());
        chunks << bytes.mid(pos, n);
        pos += n;
    }
    return chunks;
}

QByteArray frame(quint8 cmd, quint8 first, int payloadSize = 14)
{
    QByteArray payload(payloadSize, char(0x11));
    if (payloadSize > 0)
        payload[0] = char(first);
    return zirsim::frame(3, cmd, payload);
}

QByteArray flipped(QByteArray bytes, int index)
{
    bytes[index] = char(bytes.at(index) ^ 0x01);
    return bytes;
}

} // namespace

class TestFrameReader : public QObject
{
    Q_OBJECT

private slots:
    void crcTableFormEqualsBitwiseForm();
    void crcOfSpansFromPrefixSums_data();
    void crcOfSpansFromPrefixSums();
    void payloadLimitPerAddress_data();
    void payloadLimitPerAddress();
    void hostileInputsCostBoundedWork_data();
    void hostileInputsCostBoundedWork();
    void splitsAndDamages_data();
    void splitsAndDamages();
    void countersOfAStream();
    void impossibleHeadersAreSkippedAtOnce_data();
    void impossibleHeadersAreSkippedAtOnce();
    void goodFramesBehindDamageWaitAtMostOneLongestFrame_data();
    void goodFramesBehindDamageWaitAtMostOneLongestFrame();
    void resetDropsAPartialFrame();
    void largeChunkReadsAsSmallChunks();
};

void TestFrameReader::crcTableFormEqualsBitwiseForm()
{
    QCOMPARE(crc16ModbusTable(reinterpret_cast<const quint8 *>("123456789"), 9), quint16(0x4B37));
    QCOMPARE(crc16ModbusTable(nullptr, 0), quint16(0xFFFF));
    QRandomGenerator rng(20231);
    for (int round = 0; round < 200; ++round) {
        QByteArray data(int(rng.bounded(0, 600)), Qt::Uninitialized);
        for (char &c : data)
            c = char(rng.bounded(256));
        QCOMPARE(crc16ModbusTable(reinterpret_cast<const quint8 *>(data.constData()), quint16(data.size())),
                 crc16Modbus(data, 0xFFFF));
    }
    // The sender's CRC (the simulated module's own codec) is what the reader accepts.
    const QByteArray f = zirsim::frame(3, 0x0A, QByteArray("V1"));
    QVERIFY(ZirFrameReader::crcMatches(f.constData(), f.size()));
    QVERIFY(!ZirFrameReader::crcMatches(flipped(f, 8).constData(), f.size()));
}

void TestFrameReader::crcOfSpansFromPrefixSums_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QVector<int>>("spans"); // pairs a, b: the span [a, b), asked in this order

    QTest::newRow("empty array") << 0 << QVector<int>{0, 0};
    QTest::newRow("empty spans") << 100 << QVector<int>{0, 0, 7, 7, 8, 8, 100, 100, 50, 50};
    QTest::newRow("whole array") << 1000 << QVector<int>{0, 1000};
    QTest::newRow("one byte everywhere") << 17 << QVector<int>{0, 1, 7, 8, 8, 9, 15, 16, 16, 17};
    QTest::newRow("across the prefix points") << 64 << QVector<int>{1, 9, 7, 15, 8, 16, 3, 61, 0, 63, 1, 64};
    QTest::newRow("far end first, then inside") << 5000 << QVector<int>{4000, 5000, 0, 3, 123, 4567, 2, 4999};
    QTest::newRow("longest frame") << ZirFrameReader::kMaxFrameSize
                                   << QVector<int>{0, ZirFrameReader::kMaxFrameSize - 2, 1,
                                                   ZirFrameReader::kMaxFrameSize, 0, ZirFrameReader::kMaxFrameSize};
    QTest::newRow("overlapping candidates") << 300 << QVector<int>{0, 200, 4, 204, 8, 208, 12, 212, 290, 300};
}

void TestFrameReader::crcOfSpansFromPrefixSums()
{
    // The CRC of a span from the prefix sums equals the CRC summed over the span itself, in whatever order
    // the spans are asked for; each byte is summed into the prefix sums once.
    QFETCH(int, size);
    QFETCH(QVector<int>, spans);
    QRandomGenerator rng{quint32(size)};
    QByteArray data(size, Qt::Uninitialized);
    for (char &c : data)
        c = char(rng.bounded(256));
    const auto *bytes = reinterpret_cast<const quint8 *>(data.constData());
    ZirCrcPrefix prefix;
    int furthest = 0;
    for (int i = 0; i < spans.size(); i += 2) {
        const int a = spans.at(i);
        const int b = spans.at(i + 1);
        QCOMPARE(prefix.span(bytes, a, b), crc16Modbus(data.mid(a, b - a), 0xFFFF));
        furthest = std::max(furthest, b);
    }
    QVERIFY2(prefix.bytesSummed() <= furthest + 8, qPrintable(QString::number(prefix.bytesSummed())));
    // Zero bytes through the register, one table step per bit of their count.
    for (int zeros : {0, 1, 2, 7, 8, 255, 256, 4097, 65535, 65544, 1 << 20}) {
        for (quint16 crc : {quint16(0), quint16(0xFFFF), quint16(0x1234)})
            QCOMPARE(crc16ModbusZeros(crc, zeros), crc16Modbus(QByteArray(zeros, '\0'), crc));
    }
}

void TestFrameReader::payloadLimitPerAddress_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("payload");
    QTest::addColumn<bool>("taken");
    // The LQR8843 (address 2) sends histograms of any length the length field holds.
    QTest::newRow("LQR8843, 16384 bins") << 2 << 16384 << true;
    QTest::newRow("LQR8843, 60000 bins") << 2 << 60000 << true;
    QTest::newRow("LQR8843, 65535 bins") << 2 << 65535 << true;
    // Every other address keeps the limit of its products: the longest KXM4417-587 zone histogram.
    for (int address : {3, 4, 6, 7, 0x55}) {
        const QByteArray name = QByteArray("address ") + QByteArray::number(address);
        QTest::newRow(name + ", 12288 bytes") << address << 12288 << true;
        QTest::newRow(name + ", 12289 bytes") << address << 12289 << false;
        QTest::newRow(name + ", 60000 bytes") << address << 60000 << false;
    }
}

void TestFrameReader::payloadLimitPerAddress()
{
    QFETCH(int, address);
    QFETCH(int, payload);
    QFETCH(bool, taken);
    QByteArray bins(payload, Qt::Uninitialized);
    for (int i = 0; i < payload; ++i)
        bins[i] = char(i * 7);
    const QByteArray f = zirsim::frame(quint8(address), 0x07, bins);
    const QByteArray after = frame(1, 42);
    for (int chunk : {0, 4096, 1000}) {
        ZirFrameReader reader;
        QStringList frames;
        int size = -1;
        for (const QByteArray &c : cut(f + after, chunk ? QVector<int>{chunk} : QVector<int>{})) {
            reader.feed(c, [&](const ZirFrameReader::Frame &fr) {
                frames << describe(fr);
                if (fr.cmd() == 0x07)
                    size = fr.payloadSize();
            });
        }
        const QStringList expected = taken ? QStringList{QStringLiteral("7:0"), "1:42"} : QStringList{"1:42"};
        QCOMPARE(frames, expected);
        QCOMPARE(size, taken ? payload : -1);
    }
    QCOMPARE(ZirFrameReader::maxPayload(quint8(address)), address == 2 ? 0xFFFF : 12288);
}

void TestFrameReader::hostileInputsCostBoundedWork_data()
{
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("chunk");
    // Every plausible header is a candidate held until its claimed length is in. Summing each candidate's
    // CRC over its length cost, for the first input, 1,757 bytes per byte received.
    const QVector<QPair<const char *, QByteArray>> units = {
        {"fake header, 12,288 bytes claimed every 7 bytes", QByteArray::fromHex("a5032001003000")},
        {"fake header, 12,064 bytes claimed every 4 bytes", QByteArray::fromHex("a52f2000")},
        {"fake header at address 2, 65,535 bytes claimed every 7 bytes", QByteArray::fromHex("a502200700ffff")},
        {"9-byte frames, CRC wrong", QByteArray::fromHex("a50320010000000000")},
    };
    for (const auto &u : units) {
        for (int chunk : {4096, 61})
            QTest::newRow(qPrintable(QStringLiteral("%1, chunks of %2").arg(u.first).arg(chunk))) << u.second << chunk;
    }
}

void TestFrameReader::hostileInputsCostBoundedWork()
{
    QFETCH(QByteArray, unit);
    QFETCH(int, chunk);
    QByteArray hostile;
    while (hostile.size() < 256 * 1024)
        hostile += unit;
    ZirFrameReader reader;
    int good = 0;
    const ZirFrameReader::Sink sink = [&good](const ZirFrameReader::Frame &f) { good += f.crcOk ? 1 : 0; };
    for (const QByteArray &c : cut(hostile, {chunk})) {
        reader.feed(c, sink);
        QVERIFY(reader.pendingBytes() <= ZirFrameReader::kMaxFrameSize + chunk);
    }
    // The work: bytes run through the CRC, a few per byte received whatever the chunks.
    QVERIFY2(reader.counters().bytesChecked <= 3 * hostile.size(),
             qPrintable(QStringLiteral("%1 bytes summed for %2 received").arg(reader.counters().bytesChecked).arg(hostile.size())));
    // A good frame behind them comes out once every candidate before it is decided.
    for (const QByteArray &c : cut(frame(1, 42) + QByteArray(ZirFrameReader::kMaxFrameSize, '\0'), {chunk}))
        reader.feed(c, sink);
    QCOMPARE(good, 1);
    QCOMPARE(reader.counters().frames, 1);
}

void TestFrameReader::splitsAndDamages_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("expected");

    const QByteArray a = frame(1, 10);
    const QByteArray b = frame(7, 20, 2048);
    const QByteArray c = frame(9, 30, 0);
    QTest::newRow("clean") << a + b + c << QStringList{"1:10", "7:20", "9:-1"};
    QTest::newRow("garbage before and between") << QByteArray::fromHex("00010220ff") + a + QByteArray("xyz") + b
                                                << QStringList{"1:10", "7:20"};
    QTest::newRow("stray head byte") << a + QByteArray::fromHex("a5") + b << QStringList{"1:10", "7:20"};
    // A5 03 20 before a frame's head reads as a header of length 0x2007: it is held until that has
    // arrived, then fails, and the frame behind is found anew.
    QTest::newRow("stray head and fixed byte") << a + QByteArray::fromHex("a50320") + b + QByteArray(9000, '\0')
                                               << QStringList{"1:10", "bad", "7:20"};
    QTest::newRow("damaged payload") << a + flipped(b, 100) + c << QStringList{"1:10", "bad", "9:-1"};
    QTest::newRow("damaged crc") << a + flipped(a, a.size() - 1) + c << QStringList{"1:10", "bad", "9:-1"};
    // A corrupt length swallows the frames behind it until the CRC fails; they are then found anew.
    QTest::newRow("length too long") << flipped(a, 5) + b + c << QStringList{"bad", "7:20", "9:-1"};
    QTest::newRow("length too short") << flipped(b, 6) + a + c << QStringList{"bad", "1:10", "9:-1"};
    // Damaged bytes holding a frame header of their own: one damaged frame is one error.
    QByteArray inner = frame(1, 0xA5, 40);
    inner.replace(8, 7, QByteArray::fromHex("a5032001000005"));
    QTest::newRow("header inside damage") << flipped(inner, 30) + a << QStringList{"bad", "1:10"};
    QTest::newRow("wrong fixed byte") << QByteArray(a).replace(2, 1, "\x21") + b << QStringList{"7:20"};
    QByteArray tooLong = QByteArray::fromHex("a5032001003100"); // 12544 bytes: longer than any frame
    QTest::newRow("impossible length") << tooLong + a + b << QStringList{"1:10", "7:20"};
    QTest::newRow("only garbage") << QByteArray(3000, char(0xA5)) << QStringList{};
}

void TestFrameReader::splitsAndDamages()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, expected);
    const QVector<QVector<int>> splits = {{}, {1}, {2}, {3}, {6}, {7}, {8}, {9}, {23}, {64}, {1000}, {5, 1, 300}};
    for (const QVector<int> &sizes : splits) {
        ZirFrameReader reader;
        const Output out = readAll(reader, cut(stream, sizes));
        QVERIFY2(out.frames == expected,
                 qPrintable(QStringLiteral("chunks of %1: %2").arg(sizes.value(0)).arg(out.frames.join(' '))));
    }
    // Every cut into two chunks.
    for (int at = 1; at < stream.size(); ++at) {
        ZirFrameReader reader;
        QVERIFY2(readAll(reader, {stream.left(at), stream.mid(at)}).frames == expected, qPrintable(QString::number(at)));
    }
}

void TestFrameReader::countersOfAStream()
{
    const QByteArray a = frame(1, 10);
    const QByteArray garbage = QByteArray::fromHex("000102a5a5ff");
    const QByteArray stream = garbage + a + flipped(a, 9) + a;
    ZirFrameReader reader;
    readAll(reader, cut(stream, {5}));
    QCOMPARE(reader.counters().frames, 2);
    QCOMPARE(reader.counters().crcErrors, 1);
    QCOMPARE(reader.counters().bytesSkipped, garbage.size() + a.size());
    QCOMPARE(reader.pendingBytes(), 0);
}

void TestFrameReader::impossibleHeadersAreSkippedAtOnce_data()
{
    QTest::addColumn<QByteArray>("unit");
    QTest::newRow("all 0xA5") << QByteArray(1, char(0xA5));
    QTest::newRow("fake header, length 0xFFFF") << QByteArray::fromHex("a5032007 00ffff");
    QTest::newRow("fake header, length beyond the longest frame") << QByteArray::fromHex("a5032007 003001");
}

void TestFrameReader::impossibleHeadersAreSkippedAtOnce()
{
    // Before, each head byte of such input was held until its claimed length had arrived, and checked:
    // the cost grew with the square of the damaged bytes and a good frame behind waited up to 64 KiB.
    QFETCH(QByteArray, unit);
    QByteArray hostile;
    while (hostile.size() < 200 * 1024)
        hostile += unit;
    const QByteArray good = frame(1, 42);
    ZirFrameReader reader;
    int frames = 0;
    int bad = 0;
    for (int pos = 0; pos < hostile.size(); pos += 4096) {
        reader.feed(hostile.mid(pos, 4096), [&](const ZirFrameReader::Frame &f) { f.crcOk ? ++frames : ++bad; });
        QVERIFY(reader.pendingBytes() < ZirFrameReader::kHeaderSize); // nothing is held for such a header
    }
    QCOMPARE(bad, 0);
    reader.feed(good, [&](const ZirFrameReader::Frame &f) { f.crcOk ? ++frames : ++bad; });
    QCOMPARE(frames, 1); // the good frame comes out with its own last byte
    QCOMPARE(reader.counters().bytesSkipped, hostile.size());
}

void TestFrameReader::goodFramesBehindDamageWaitAtMostOneLongestFrame_data()
{
    QTest::addColumn<QByteArray>("innerHeader");
    QTest::addColumn<bool>("held");
    // Found on the line: the header's fixed byte is wrong, its length (61,440) beyond any frame. Before, the
    // frames behind waited for all of it (61,701 bytes, 669 ms at 921,600 baud).
    QTest::newRow("wrong fixed byte, long length") << QByteArray::fromHex("a5000000 00f000") << false;
    QTest::newRow("length beyond the longest frame") << QByteArray::fromHex("a5002000 00f000") << false;
    // A header that could be real (a 12,041-byte frame) is held until its length has arrived.
    QTest::newRow("plausible header") << QByteArray::fromHex("a5002000 002f00") << true;
}

void TestFrameReader::goodFramesBehindDamageWaitAtMostOneLongestFrame()
{
    // An ordinary frame whose payload holds a frame header, its CRC damaged. The frames behind it come out
    // no later than the longest frame a module sends takes on the line, and at once when the header can
    // not be a frame.
    QFETCH(QByteArray, innerHeader);
    QFETCH(bool, held);
    QByteArray payload(64, char(0x33));
    payload.replace(10, innerHeader.size(), innerHeader);
    const QByteArray damaged = flipped(zirsim::frame(3, 0x07, payload), 40);
    QByteArray behind;
    for (int i = 0; i < 700; ++i)
        behind += frame(1, quint8(i));
    const QByteArray stream = damaged + behind;
    for (int chunk : {1, 23, 256, 4096}) {
        ZirFrameReader reader;
        const Output out = readAll(reader, cut(stream, {chunk}));
        QCOMPARE(out.frames.size(), 701);
        QCOMPARE(out.frames.first(), QStringLiteral("bad"));
        QCOMPARE(reader.counters().crcErrors, 1);
        // Frame i ends at damaged.size() + i * 23 bytes; how many bytes later it came out.
        qint64 worst = 0;
        for (int i = 1; i < out.at.size(); ++i) {
            const qint64 end = damaged.size() + qint64(i) * 23;
            worst = std::max(worst, out.at.at(i) - end);
        }
        const qint64 bound = (held ? ZirFrameReader::maxPayload(0) + ZirFrameReader::kOverhead : 0) + chunk;
        QVERIFY2(worst < bound, qPrintable(QStringLiteral("chunk %1: %2 bytes late").arg(chunk).arg(worst)));
    }
}

void TestFrameReader::resetDropsAPartialFrame()
{
    const QByteArray a = frame(1, 10);
    ZirFrameReader reader;
    QStringList frames;
    auto sink = [&](const ZirFrameReader::Frame &f) { frames << describe(f); };
    reader.feed(a.left(10), sink);
    QCOMPARE(reader.pendingBytes(), 10);
    reader.reset();
    QCOMPARE(reader.pendingBytes(), 0);
    reader.feed(a.mid(10) + a, sink);
    QCOMPARE(frames, QStringList{"1:10"});
}

void TestFrameReader::largeChunkReadsAsSmallChunks()
{
    // A chunk this large has its CRCs checked in parallel ahead of the walk. Whatever the damage, it reads
    // as the same bytes in small chunks do, and each byte goes through the CRC about once: before, every
    // damaged frame had the rest of the chunk split and checked again (1 MiB of frames with a wrong CRC took
    // 20 s).
    QVector<QByteArray> units = {frame(1, 10), frame(7, 20, 2048), frame(9, 30, 0)};
    QByteArray inner = frame(1, 0xA5, 40);
    inner.replace(8, 7, QByteArray::fromHex("a5032001000005"));
    QRandomGenerator rng(8843);
    QByteArray mixed;
    while (mixed.size() < 512 * 1024) {
        const QByteArray u = units.at(int(rng.bounded(units.size())));
        switch (rng.bounded(6)) {
        case 0: mixed += flipped(u, u.size() - 1); break;  // wrong CRC
        case 1: mixed += flipped(u, 5); break;             // corrupt length
        case 2: mixed += flipped(inner, 30); break;        // header inside damage
        default: mixed += u;
        }
    }
    QByteArray allDamaged;
    while (allDamaged.size() < 1024 * 1024)
        allDamaged += flipped(units.first(), 20);

    for (const QByteArray &stream : {mixed, allDamaged}) {
        ZirFrameReader small;
        const Output expected = readAll(small, cut(stream, {4096}));
        ZirFrameReader large;
        const Output out = readAll(large, {stream});
        QCOMPARE(out.frames, expected.frames);
        QCOMPARE(large.counters().crcErrors, small.counters().crcErrors);
        QCOMPARE(large.counters().bytesSkipped, small.counters().bytesSkipped);
        QVERIFY2(large.counters().bytesChecked <= 2 * stream.size(),
                 qPrintable(QString::number(large.counters().bytesChecked)));
    }
}

QTEST_GUILESS_MAIN(TestFrameReader)
#include "tst_frame_reader.moc"
