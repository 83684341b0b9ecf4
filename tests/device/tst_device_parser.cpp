// Receive path of the communication thread without a port: chunks are handed to its receive path
// directly, and the signals it emits are recorded in order. (The frame reader's own cases, splits and
// damages, are in tst_frame_reader.cpp.)

#include "device/ZirCommunicationThread.h"
#include "tests/support/ZirSimFrames.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

namespace {

QString number(double v)
{
    return QString::number(v, 'g', 10);
}

// The KXM4417-family configuration the tests decode with: the defaults, whatever the process-wide
// settings hold.
Zir4417StreamConfig defaultConfig()
{
    const auto heat = QSharedPointer<Zir4417HeatData::State>::create();
    Zir4417HeatData::State::make(Kxm4417HeatDataCfg(), Kxm4417BoardInfo(), heat.data());
    Zir4417StreamConfig config;
    config.heat = heat;
    return config;
}

// Every signal of the thread as one text per emission, in emission order; decodes with the defaults.
class Recorder
{
public:
    explicit Recorder(ZirCommunicationThread *t)
    {
        t->setStreamConfig(defaultConfig());
        using T = ZirCommunicationThread;
        QObject::connect(t, &T::sigGetVersion, [this](QString v) { add("version:" + v); });
        QObject::connect(t, &T::sigGetLineData, [this](ZirLineData d) { add("line:" + number(d.getValue(3))); });
        QObject::connect(t, &T::sigGet1304LineData, [this](QVector<double> v) { add("1304:" + join(v)); });
        QObject::connect(t, &T::sigGetHistogramData,
                         [this](ZirHistogramData d) { add("hist:" + number(d.getData().value(0))); });
        QObject::connect(t, &T::sigGetHeatData, [this](ZirHeatChartData d) { add("heat:" + number(d.getData().value(0))); });
        QObject::connect(t, &T::sigGet8843LineData,
                         [this](ZirLqr8843LineData d) { add("8843line:" + number(d.getLineValue())); });
        QObject::connect(t, &T::sigGet8843HistData,
                         [this](ZirLqr8843HistData d) { add("8843hist:" + number(d.getData().size())); });
        QObject::connect(t, &T::sigGet4417LineData, [this](ZirKxs1332LineData d) { add("4417line:" + join(d.getData())); });
        QObject::connect(t, &T::sigGet4417HeatData, [this](Zir4417HeatData d) {
            add("4417heat:" + number(d.get4417HeatData().value(0).value(0)));
        });
        QObject::connect(t, &T::sigGet4417HistHeatData, [this](Zir4417HistHeatData d) {
            add("4417histheat:" + number(d.getHeatData().size()));
        });
        QObject::connect(t, &T::sigUpdateDataSuccess, [this] { add("fw:ok"); });
        QObject::connect(t, &T::sigUpdateDataFailed, [this] { add("fw:failed"); });
        QObject::connect(t, &T::sigCmdError, [this](QString e) { add("error:" + e); });
        QObject::connect(t, &T::sigGet4417Param, [this](QByteArray p) { add("param:" + number(p.size())); });
        QObject::connect(t, &T::sigGetCmdReturnData, [this](uchar c, QByteArray) { add("reply:" + number(c)); });
        QObject::connect(t, &T::sigGet587HistData, [this](QVector<double> v) { add("587:" + number(v.size())); });
        QObject::connect(t, &T::sigGet587SumHistData, [this](QVector<double> v) { add("587sum:" + number(v.size())); });
    }

    QStringList events;

private:
    void add(const QString &e) { events.append(e); }
    static QString join(const QVector<double> &v)
    {
        QStringList s;
        for (double d : v)
            s << number(d);
        return s.join(',');
    }
};

void feed(ZirCommunicationThread &t, const QByteArray &chunk)
{
    t.receive(chunk);
}

QByteArray lineFrame(quint16 v)
{
    return zirsim::frame(3, 0x01, zirsim::linePayload(v));
}

QByteArray histFrame(quint16 base)
{
    return zirsim::frame(3, 0x07, zirsim::histogramPayload(base));
}

// A mixed stream of every frame kind and its expected events.
struct Mixed
{
    QByteArray bytes;
    QStringList events;
};

Mixed mixedStream()
{
    Mixed m;
    auto add = [&m](const QByteArray &f, const QString &e) {
        m.bytes += f;
        if (!e.isEmpty())
            m.events << e;
    };
    add(lineFrame(100), "line:100");
    add(histFrame(7), "hist:7");
    add(zirsim::frame(3, 0x09, zirsim::heatPayload(3)), "heat:3");
    add(zirsim::frame(2, 0x01, zirsim::lqr8843LinePayload(1234)), "8843line:1234");
    add(zirsim::frame(2, 0x07, zirsim::lqr8843HistPayload(300)), "8843hist:300");
    add(zirsim::frame(4, 0x01, zirsim::kxm4417LinePayload({1000}, 4)), "4417line:1000.5");
    add(zirsim::frame(6, 0x09, zirsim::kxm4417HeatPayload(9, 4, 16, 2, 50)), "4417heat:50");
    add(zirsim::frame(7, 0x08, zirsim::kxm4417HistHeatPayload(true)), "4417histheat:16");
    add(zirsim::frame(4, 0x0D, QByteArray(74, 1)), "param:74");
    add(zirsim::frame(9, 0x0A, QByteArray("V1.2\0\0", 6)), "version:V1.2");
    add(zirsim::frame(3, 0xF0, QByteArray(1, 0)), "fw:ok");
    add(zirsim::frame(3, 0x0C, QByteArray(3, 0)), "");
    add(zirsim::frame(5, 0x01, zirsim::linePayload(1)), ""); // no dispatcher for address 5
    add(lineFrame(200), "line:200");
    return m;
}

// The critical lines logged while it lives.
class CriticalLines
{
public:
    CriticalLines() : m_previous(qInstallMessageHandler(&CriticalLines::handler)) { lines().clear(); }
    ~CriticalLines() { qInstallMessageHandler(m_previous); }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtCriticalMsg)
            lines() << message;
    }
    QtMessageHandler m_previous;
};

} // namespace

class TestDeviceParser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void wholeStreamInOneChunk();
    void chunkBoundariesAnywhere();
    void byteByByte();
    void partialFrameCompletesWithNextChunk();
    void garbageBeforeHeadIsDropped();
    void zeroLengthFrame();
    void crcErrorText();
    void crcErrorsFirstThenOneCountASecond();
    void longLqr8843Histograms_data();
    void longLqr8843Histograms();
    void resynchronisesAfterBadFrame_data();
    void resynchronisesAfterBadFrame();
    void damagedStreamGivesSameEventsWhateverTheSplit();
    void heatFrameIsLogged();
    void noLinePerDataFrameByDefault();
    void lineFramesComeInPacedBatches();
    void heldLineRecordsHandedOverOnRequest();
    void frequentRecordsComeAsOneBatchPerChunk();
    void crcErrorLineIsBounded();
    void largeChunkKeepsArrivalOrder();
    void corruptFrameInsideLargeChunk();
    void payloadTooShortIsRefused_data();
    void payloadTooShortIsRefused();
    void firmwareReplies_data();
    void firmwareReplies();
    void hist587SequenceEmitsZoneAndSum();
    void lateReplyIsDataWhenNobodyWaits();
};

void TestDeviceParser::init()
{
    Zir587HistData::resetFirstFlag(); // the accumulator is process-wide
}

void TestDeviceParser::wholeStreamInOneChunk()
{
    ZirCommunicationThread t;
    Recorder r(&t);
    const Mixed m = mixedStream();
    feed(t, m.bytes);
    QCOMPARE(r.events, m.events);
}

void TestDeviceParser::chunkBoundariesAnywhere()
{
    const Mixed m = mixedStream();
    // Every split into two chunks, then random splits into many.
    for (int cut = 1; cut < m.bytes.size(); cut += 7) {
        ZirCommunicationThread t;
        Recorder r(&t);
        feed(t, m.bytes.left(cut));
        feed(t, m.bytes.mid(cut));
        QVERIFY2(r.events == m.events, qPrintable(QString::number(cut)));
    }
    QRandomGenerator rng(42);
    for (int round = 0; round < 50; ++round) {
        ZirCommunicationThread t;
        Recorder r(&t);
        int pos = 0;
        while (pos < m.bytes.size()) {
            const int n = 1 + int(rng.bounded(600));
            feed(t, m.bytes.mid(pos, n));
            pos += n;
        }
        QCOMPARE(r.events, m.events);
    }
}

void TestDeviceParser::byteByByte()
{
    const Mixed m = mixedStream();
    ZirCommunicationThread t;
    Recorder r(&t);
    for (int i = 0; i < m.bytes.size(); ++i)
        feed(t, m.bytes.mid(i, 1));
    QCOMPARE(r.events, m.events);
}

void TestDeviceParser::partialFrameCompletesWithNextChunk()
{
    ZirCommunicationThread t;
    Recorder r(&t);
    const QByteArray third = lineFrame(3);
    feed(t, lineFrame(1) + lineFrame(2) + third.left(3));
    QCOMPARE(r.events, (QStringList{"line:1", "line:2"}));
    feed(t, third.mid(3));
    QCOMPARE(r.events, (QStringList{"line:1", "line:2", "line:3"}));
}

void TestDeviceParser::garbageBeforeHeadIsDropped()
{
    ZirCommunicationThread t;
    Recorder r(&t);
    feed(t, QByteArray::fromHex("0001022000ff") + lineFrame(9) + QByteArray::fromHex("13") + lineFrame(10));
    QCOMPARE(r.events, (QStringList{"line:9", "line:10"}));
}

void TestDeviceParser::zeroLengthFrame()
{
    ZirCommunicationThread t;
    Recorder r(&t);
    const QByteArray f = zirsim::frame(3, 0x0A, QByteArray());
    QCOMPARE(f.size(), 9);
    feed(t, f);
    QCOMPARE(r.events, (QStringList{"version:"}));
}

void TestDeviceParser::crcErrorText()
{
    ZirCommunicationThread t;
    Recorder r(&t);
    QByteArray f = zirsim::frame(3, 0x0A, "V1");
    const char high = f.at(f.size() - 2); // CRC sent low byte first
    f[f.size() - 2] = f.at(f.size() - 1);
    f[f.size() - 1] = high;
    feed(t, f + lineFrame(5));
    QCOMPARE(r.events.size(), 2);
    const QRegularExpression re(QStringLiteral("^error:\\d{4}-\\d\\d-\\d\\d-\\d\\d:\\d\\d:\\d\\d::cmd:10:crc error$"));
    QVERIFY2(re.match(r.events.at(0)).hasMatch(), qPrintable(r.events.at(0)));
    QCOMPARE(r.events.at(1), QStringLiteral("line:5"));
}

void TestDeviceParser::crcErrorsFirstThenOneCountASecond()
{
    // A module whose every frame has a wrong CRC: the first error is logged and signalled as it comes, the
    // later ones are counted and reported once a second; after a second without errors the next one is
    // reported as it comes again.
    ZirCommunicationThread t;
    Recorder r(&t);
    CriticalLines capture;
    const QStringList &criticals = CriticalLines::lines();
    const auto bad = zirsim::badCrcLineFrames;
    const QRegularExpression first(QStringLiteral("^error:\\d{4}-\\d\\d-\\d\\d-\\d\\d:\\d\\d:\\d\\d::cmd:1:crc error$"));
    const QRegularExpression count(QStringLiteral("^error:\\d{4}-\\d\\d-\\d\\d-\\d\\d:\\d\\d:\\d\\d::crc error:(\\d+) frames in the last second$"));
    auto counted = [&](int i) { return count.match(r.events.value(i)).captured(1).toInt(); };

    feed(t, bad(1000) + lineFrame(7));
    feed(t, bad(500));
    QCOMPARE(r.events.size(), 2);
    QVERIFY2(first.match(r.events.at(0)).hasMatch(), qPrintable(r.events.at(0)));
    QCOMPARE(r.events.at(1), QStringLiteral("line:7"));
    QCOMPARE(criticals.size(), 1);
    t.secondElapsed();
    QCOMPARE(r.events.size(), 3);
    QCOMPARE(counted(2), 1499);
    feed(t, bad(300));
    t.secondElapsed(); // errors go on: one count a second, nothing between
    QCOMPARE(r.events.size(), 4);
    QCOMPARE(counted(3), 300);
    t.secondElapsed(); // a second without errors: nothing to report
    QCOMPARE(r.events.size(), 4);
    feed(t, bad(2));
    QCOMPARE(r.events.size(), 5);
    QVERIFY2(first.match(r.events.at(4)).hasMatch(), qPrintable(r.events.at(4)));
    t.secondElapsed();
    QCOMPARE(counted(5), 1);
    // One critical line per error reported on its own (the frame) and per count.
    QCOMPARE(criticals.size(), 5);
    QCOMPARE(t.readerCounters().crcErrors, 1802);
}

void TestDeviceParser::longLqr8843Histograms_data()
{
    QTest::addColumn<int>("bins");
    QTest::newRow("16384 bins") << 16384;
    QTest::newRow("60000 bins") << 60000;
    QTest::newRow("65535 bins") << 65535;
}

void TestDeviceParser::longLqr8843Histograms()
{
    // The LQR8843's histogram frames have any length up to the length field's maximum: each one is
    // decoded whole, in one chunk and in the chunks a serial port hands over.
    QFETCH(int, bins);
    const QByteArray f = zirsim::frame(2, 0x07, zirsim::lqr8843HistPayload(bins, 3));
    for (int chunk : {f.size() * 3, 4096, 512}) {
        ZirCommunicationThread t;
        Recorder r(&t);
        QVector<double> values;
        QObject::connect(&t, &ZirCommunicationThread::sigGet8843HistData,
                         [&values](ZirLqr8843HistData d) { values = d.getData(); });
        const QByteArray stream = f + lineFrame(1) + f;
        for (int pos = 0; pos < stream.size(); pos += chunk)
            feed(t, stream.mid(pos, chunk));
        const QString hist = QStringLiteral("8843hist:%1").arg(bins);
        QCOMPARE(r.events, (QStringList{hist, "line:1", hist}));
        QCOMPARE(values.size(), bins);
        QCOMPARE(values.at(0), 3.0);
        QCOMPARE(values.at(bins - 1), double(quint8(3 + bins - 1)));
    }
}

void TestDeviceParser::resynchronisesAfterBadFrame_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<int>("goodFrames");
    QTest::addColumn<int>("errors");
    // A head byte whose next bytes can not be a header (A5 A5 03: no fixed byte) is skipped at once.
    QTest::newRow("stray head byte") << QByteArray::fromHex("a5") << 3 << 0;
    QTest::newRow("corrupt length field") << QByteArray::fromHex("a5032001000010") << 3 << 1;
    // A length beyond the longest frame is skipped at once, not held until 65544 bytes are in.
    QTest::newRow("length 0xffff") << QByteArray::fromHex("a503200100ffff") << 40 << 0;
    QByteArray damaged = lineFrame(77);
    damaged[9] = char(damaged.at(9) ^ 0x01);
    QTest::newRow("damaged payload") << damaged << 3 << 1;
}

void TestDeviceParser::resynchronisesAfterBadFrame()
{
    QFETCH(QByteArray, bad);
    QFETCH(int, goodFrames);
    QFETCH(int, errors);
    ZirCommunicationThread t;
    Recorder r(&t);
    QByteArray good;
    QStringList expected;
    for (int i = 0; i < goodFrames; ++i) {
        good += histFrame(quint16(i));
        expected << QStringLiteral("hist:%1").arg(i);
    }
    // In one chunk, and again split into small chunks.
    feed(t, bad + good);
    QStringList events = r.events;
    QCOMPARE(events.filter(QRegularExpression("^error:")).size(), errors);
    QCOMPARE(events.filter(QRegularExpression("^hist:")), expected);

    ZirCommunicationThread t2;
    Recorder r2(&t2);
    const QByteArray all = bad + good;
    for (int pos = 0; pos < all.size(); pos += 1000)
        feed(t2, all.mid(pos, 1000));
    QCOMPARE(r2.events.filter(QRegularExpression("^hist:")), expected);
}

void TestDeviceParser::damagedStreamGivesSameEventsWhateverTheSplit()
{
    // Good frames around a stray head byte, a corrupt length field, a damaged payload and a bad CRC whose
    // frame holds a 0xA5: fed in one chunk, in two chunks cut anywhere and in random small chunks, the
    // frames and the errors come out the same.
    QByteArray damaged = lineFrame(77);
    damaged[9] = char(damaged.at(9) ^ 0x01);
    QByteArray badCrc = lineFrame(0xA5A5);
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x10);
    const QByteArray stream = lineFrame(1) + QByteArray::fromHex("a5") + lineFrame(2) + histFrame(3)
        + QByteArray::fromHex("a5032001000030") + lineFrame(4) + damaged + lineFrame(5) + badCrc + histFrame(6)
        + lineFrame(7);
    // The first CRC error is signalled when it comes, the others counted for the once-a-second report.
    auto run = [](const QList<QByteArray> &chunks) {
        ZirCommunicationThread t;
        Recorder r(&t);
        for (const QByteArray &c : chunks)
            feed(t, c);
        QStringList events = r.events.replaceInStrings(QRegularExpression("^error:.*:crc error$"), "error");
        t.secondElapsed();
        events << r.events.mid(events.size()).replaceInStrings(QRegularExpression("^error:.*:crc error:"), "count:");
        return events;
    };
    const QStringList whole = run({stream});
    QCOMPARE(whole.filter("line:"), (QStringList{"line:1", "line:2", "line:4", "line:5", "line:7"}));
    QCOMPARE(whole.filter("hist:"), (QStringList{"hist:3", "hist:6"}));
    // The stray head byte is no header (A5 A5 03) and is skipped without an error.
    QCOMPARE(whole.count("error"), 1);
    QCOMPARE(whole.last(), QStringLiteral("count:2 frames in the last second"));
    for (int cut = 1; cut < stream.size(); ++cut)
        QVERIFY2(run({stream.left(cut), stream.mid(cut)}) == whole, qPrintable(QString::number(cut)));
    QRandomGenerator rng(7);
    for (int round = 0; round < 100; ++round) {
        QList<QByteArray> chunks;
        for (int pos = 0; pos < stream.size();) {
            const int n = 1 + int(rng.bounded(64));
            chunks << stream.mid(pos, n);
            pos += n;
        }
        QCOMPARE(run(chunks), whole);
    }
}

namespace {

QStringList s_debugMessages;

void keepDebugMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        s_debugMessages << message;
}

} // namespace

void TestDeviceParser::heatFrameIsLogged()
{
    // The per-frame line is off by default; switched on, it shows the record's text up to 16 values.
    ZirCommunicationThread t;
    Recorder r(&t);
    QByteArray payload = zirsim::heatPayload(60000);
    payload[10] = char(0xFF); // one 0xFFFF value, shown as 0
    payload[11] = char(0xFF);
    ZirHeatChartData record;
    QVERIFY(record.initData(payload));
    const QString line = QStringLiteral("void ZirCommunicationThread::decodeHeatChartData(const QByteArray&) heat data: ")
        + zirValuesPreview(QStringLiteral("heat data:"), record.getData());
    QVERIFY(line.endsWith(":60015: ... (128 values)"));

    s_debugMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepDebugMessage);
    feed(t, zirsim::frame(3, 0x09, payload));
    QLoggingCategory::setFilterRules(QStringLiteral("zir.device.frames.debug=true"));
    feed(t, zirsim::frame(3, 0x09, payload));
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    QCOMPARE(r.events, (QStringList{"heat:60000", "heat:60000"}));
    QCOMPARE(s_debugMessages, QStringList{line});
    QVERIFY(record.toString().startsWith("heat data:60000:60001:60002:60003:60004:0:60006:"));
}

void TestDeviceParser::noLinePerDataFrameByDefault()
{
    // Every kind of data frame, many times: no diagnostic line at all unless a category is switched on.
    ZirCommunicationThread t;
    Recorder r(&t);
    Zir587HistData::setSpadMode(13);
    Zir587HistData::setZone(0);
    QByteArray bytes;
    for (int round = 0; round < 5; ++round) {
        bytes += lineFrame(quint16(round)) + histFrame(1) + zirsim::frame(3, 0x09, zirsim::heatPayload(3))
            + zirsim::frame(2, 0x01, zirsim::lqr8843LinePayload(5)) + zirsim::frame(2, 0x07, zirsim::lqr8843HistPayload(9))
            + zirsim::frame(4, 0x01, zirsim::kxm4417LinePayload({1000}, 4))
            + zirsim::frame(6, 0x09, zirsim::kxm4417HeatPayload(9, 4, 16, 2, 50))
            + zirsim::frame(7, 0x08, zirsim::kxm4417HistHeatPayload(true))
            + zirsim::frame(7, 0x08, zirsim::kxm4417HistHeatPayload(false));
        for (const QByteArray &p : zirsim::hist587Sequence(2, 383))
            bytes += zirsim::frame(4, 0x07, p);
    }
    s_debugMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepDebugMessage);
    feed(t, bytes);
    qInstallMessageHandler(previous);
    QCOMPARE(s_debugMessages, QStringList());
    QVERIFY(r.events.size() >= 45);
}

// Line records are handed over in batches at most once per kLineBatchMs, the first at once, none lost, in
// arrival order, each with its chunk's receive time; what is still held goes without a further chunk.
void TestDeviceParser::lineFramesComeInPacedBatches()
{
    ZirCommunicationThread t;
    QList<QVector<quint16>> batches;
    QVector<qint64> stamps;
    QElapsedTimer sinceFirst;
    QVector<qint64> handedAt;
    QObject::connect(&t, &ZirCommunicationThread::sigGetLineDataBatch, [&](QVector<ZirLineData> b) {
        QVector<quint16> v;
        for (const ZirLineData &d : b) {
            v << d.getValue(3);
            stamps << d.receivedMs();
        }
        batches << v;
        handedAt << (sinceFirst.isValid() ? sinceFirst.elapsed() : 0);
        if (!sinceFirst.isValid())
            sinceFirst.start();
    });
    int kxm = 0;
    int lqr = 0;
    QObject::connect(&t, &ZirCommunicationThread::sigGet4417LineDataBatch,
                     [&kxm](QVector<ZirKxs1332LineData> b) { kxm += b.size(); });
    QObject::connect(&t, &ZirCommunicationThread::sigGet8843LineDataBatch,
                     [&lqr](QVector<ZirLqr8843LineData> b) { lqr += b.size(); });

    const qint64 before = ZirReceivedAt::clockMs();
    const QByteArray third = lineFrame(3);
    feed(t, lineFrame(1) + histFrame(0) + lineFrame(2) + third.left(5));
    QCOMPARE(batches, (QList<QVector<quint16>>{{1, 2}})); // the first at once
    feed(t, third.mid(5) + zirsim::frame(4, 0x01, zirsim::kxm4417LinePayload({1000}, 4))
                + zirsim::frame(2, 0x01, zirsim::lqr8843LinePayload(5)) + lineFrame(4));
    feed(t, histFrame(1));
    QVector<quint16> expected{1, 2, 3, 4};
    for (quint16 v = 5; v < 200; ++v) {
        feed(t, lineFrame(v));
        expected << v;
    }
    const qint64 after = ZirReceivedAt::clockMs();
    QTRY_COMPARE(stamps.size(), expected.size());
    QVector<quint16> all;
    for (const QVector<quint16> &b : batches)
        all += b;
    QCOMPARE(all, expected);
    QCOMPARE(kxm, 1);
    QCOMPARE(lqr, 1);
    for (qint64 stamp : stamps)
        QVERIFY(stamp >= before && stamp <= after);
    for (int i = 1; i < handedAt.size(); ++i)
        QVERIFY2(handedAt.at(i) - handedAt.at(i - 1) >= ZirCommunicationThread::kLineBatchMs - 1,
                 qPrintable(QString::number(handedAt.at(i) - handedAt.at(i - 1))));
    QVERIFY2(batches.size() <= 2 + (after - before) / ZirCommunicationThread::kLineBatchMs,
             qPrintable(QString::number(batches.size())));
}

// A stream that stops takes the line records held for the next batch at once, of every line kind.
void TestDeviceParser::heldLineRecordsHandedOverOnRequest()
{
    for (int attempt = 0;; ++attempt) {
        ZirCommunicationThread t;
        QVector<quint16> lines;
        int kxm = 0;
        int lqr = 0;
        QObject::connect(&t, &ZirCommunicationThread::sigGetLineDataBatch, [&lines](QVector<ZirLineData> b) {
            for (const ZirLineData &d : b)
                lines << d.getValue(3);
        });
        QObject::connect(&t, &ZirCommunicationThread::sigGet4417LineDataBatch,
                         [&kxm](QVector<ZirKxs1332LineData> b) { kxm += b.size(); });
        QObject::connect(&t, &ZirCommunicationThread::sigGet8843LineDataBatch,
                         [&lqr](QVector<ZirLqr8843LineData> b) { lqr += b.size(); });
        t.handOverHeldRecords(); // nothing held: nothing handed over
        QCOMPARE(lines.size() + kxm + lqr, 0);
        feed(t, lineFrame(1)); // the first batch goes at once
        QCOMPARE(lines, QVector<quint16>{1});
        feed(t, lineFrame(2) + zirsim::frame(4, 0x01, zirsim::kxm4417LinePayload({1000}, 4))
                    + zirsim::frame(2, 0x01, zirsim::lqr8843LinePayload(5)) + lineFrame(3));
        if (lines.size() > 1) {
            // A batch interval passed between the two chunks (a busy machine): the records were not held.
            QVERIFY2(attempt < 20, "the second chunk never came within a batch interval");
            continue;
        }
        t.handOverHeldRecords();
        QCOMPARE(lines, (QVector<quint16>{1, 2, 3}));
        QCOMPARE(kxm, 1);
        QCOMPARE(lqr, 1);
        return;
    }
}

void TestDeviceParser::frequentRecordsComeAsOneBatchPerChunk()
{
    // Heat maps of both families and LQR8843 histograms: one batch per chunk and kind, every record once, in
    // arrival order, the same records as the per-frame signals carry.
    ZirCommunicationThread t;
    Recorder perFrame(&t);
    QStringList batches;
    auto record = [&batches](const QString &kind, const QStringList &values) {
        batches << kind + ":" + values.join(',');
    };
    QObject::connect(&t, &ZirCommunicationThread::sigGetHeatDataBatch, [&](QVector<ZirHeatChartData> b) {
        QStringList v;
        for (const ZirHeatChartData &d : b)
            v << number(d.getData().value(0));
        record("heat", v);
    });
    QObject::connect(&t, &ZirCommunicationThread::sigGet4417HeatDataBatch, [&](QVector<Zir4417HeatData> b) {
        QStringList v;
        for (const Zir4417HeatData &d : b)
            v << number(d.get4417HeatData().value(0).value(0));
        record("4417heat", v);
    });
    QObject::connect(&t, &ZirCommunicationThread::sigGet8843HistDataBatch, [&](QVector<ZirLqr8843HistData> b) {
        QStringList v;
        for (const ZirLqr8843HistData &d : b)
            v << number(d.getData().value(0));
        record("8843hist", v);
    });
    auto heat = [](quint16 base) { return zirsim::frame(3, 0x09, zirsim::heatPayload(base)); };
    auto heat4417 = [](quint16 base) { return zirsim::frame(4, 0x09, zirsim::kxm4417HeatPayload(9, 4, 16, 2, base)); };
    auto hist8843 = [](quint8 base) { return zirsim::frame(2, 0x07, zirsim::lqr8843HistPayload(16, base)); };
    const QByteArray cut = heat(4);
    feed(t, heat(1) + heat(2) + lineFrame(7) + heat(3) + cut.left(20));
    feed(t, cut.mid(20) + heat4417(100) + hist8843(5) + heat4417(200) + hist8843(6));
    feed(t, lineFrame(8)); // none of these kinds: no batch
    QCOMPARE(batches, (QStringList{"heat:1,2,3", "heat:4", "4417heat:100,200", "8843hist:5,6"}));
    QCOMPARE(perFrame.events, (QStringList{"heat:1", "heat:2", "line:7", "heat:3", "heat:4", "4417heat:100",
                                           "8843hist:16", "4417heat:200", "8843hist:16", "line:8"}));
}

void TestDeviceParser::crcErrorLineIsBounded()
{
    // A damaged frame of 12 KiB: its CRC-error line shows a prefix and the length, not the whole frame.
    QByteArray f = zirsim::frame(3, 0x07, QByteArray(12000, char(0x5A)));
    f[100] = char(f.at(100) ^ 1);
    ZirCommunicationThread t;
    Recorder r(&t);
    QStringList criticals;
    {
        CriticalLines capture;
        feed(t, f + lineFrame(1));
        criticals = CriticalLines::lines();
    }
    QCOMPARE(r.events.size(), 2);
    QCOMPARE(criticals.size(), 1);
    QVERIFY2(criticals.at(0).size() < 400, qPrintable(QString::number(criticals.at(0).size())));
    QVERIFY(criticals.at(0).contains(QStringLiteral("CRC ERROR.")));
    QVERIFY(criticals.at(0).contains(QStringLiteral("a5032007002ee05a5a")));
    QVERIFY(criticals.at(0).contains(QStringLiteral("12009")));
}

void TestDeviceParser::largeChunkKeepsArrivalOrder()
{
    // 64 histogram frames (over 128 KiB) are checked on several threads and still signalled in order.
    ZirCommunicationThread t;
    Recorder r(&t);
    QByteArray chunk;
    QStringList expected;
    for (int i = 0; i < 64; ++i) {
        chunk += histFrame(quint16(i * 3));
        chunk += lineFrame(quint16(i));
        expected << QStringLiteral("hist:%1").arg(i * 3) << QStringLiteral("line:%1").arg(i);
    }
    QVERIFY(chunk.size() >= ZirCommunicationThread::kParallelMinBytes);
    for (int round = 0; round < 5; ++round) {
        r.events.clear();
        feed(t, chunk);
        QCOMPARE(r.events, expected);
    }
}

void TestDeviceParser::corruptFrameInsideLargeChunk()
{
    ZirCommunicationThread t;
    Recorder r(&t);
    QByteArray chunk;
    QStringList expected;
    for (int i = 0; i < 60; ++i) {
        QByteArray f = histFrame(quint16(i));
        if (i == 20) {
            f[5] = char(0x2F); // corrupt length field: swallows the frames behind it until rescanned
        } else {
            expected << QStringLiteral("hist:%1").arg(i);
        }
        chunk += f;
    }
    feed(t, chunk);
    QCOMPARE(r.events.filter(QRegularExpression("^hist:")), expected);
    QCOMPARE(r.events.filter(QRegularExpression("^error:")).size(), 1);
    QVERIFY(r.events.at(20).startsWith("error:"));
}

void TestDeviceParser::payloadTooShortIsRefused_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("line 13 bytes") << zirsim::frame(3, 0x01, QByteArray(13, 1));
    QTest::newRow("heat 255 bytes") << zirsim::frame(3, 0x09, QByteArray(255, 1));
    QTest::newRow("histogram 2046 bytes") << zirsim::frame(3, 0x07, QByteArray(2046, 1));
    QTest::newRow("8843 line 9 bytes") << zirsim::frame(2, 0x01, QByteArray(9, 1));
    QTest::newRow("4417 line empty") << zirsim::frame(4, 0x01, QByteArray());
    QTest::newRow("4417 hist heat 765 bytes") << zirsim::frame(4, 0x08, QByteArray(765, 1));
    QTest::newRow("4417 hist heat cut zone block") << zirsim::frame(4, 0x08, QByteArray(900, 1));
    QTest::newRow("4417 heat empty") << zirsim::frame(4, 0x09, QByteArray());
    QTest::newRow("587 hist 1 byte") << zirsim::frame(4, 0x07, QByteArray(1, 0));
    QTest::newRow("param 3 bytes") << zirsim::frame(4, 0x0D, QByteArray(3, 0));
    QTest::newRow("unknown code") << zirsim::frame(3, 0xF1, QByteArray(1, 0));
}

void TestDeviceParser::payloadTooShortIsRefused()
{
    QFETCH(QByteArray, frame);
    ZirCommunicationThread t;
    Recorder r(&t);
    feed(t, frame + lineFrame(1));
    const QStringList data = r.events.filter(QRegularExpression("^(?!param:)"));
    QCOMPARE(data, QStringList{"line:1"});
}

void TestDeviceParser::firmwareReplies_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("event");
    QTest::newRow("status 0") << QByteArray(1, 0) << "fw:ok";
    QTest::newRow("status 1") << QByteArray(1, 1) << "fw:failed";
    QTest::newRow("empty payload is no success") << QByteArray() << "fw:failed";
}

void TestDeviceParser::firmwareReplies()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, event);
    ZirCommunicationThread t;
    Recorder r(&t);
    feed(t, zirsim::frame(8, 0xF0, payload));
    QCOMPARE(r.events, QStringList{event});
}

void TestDeviceParser::hist587SequenceEmitsZoneAndSum()
{
    Zir587HistData::setSpadMode(13);
    Zir587HistData::setZone(1);
    QVERIFY(Zir587HistData::setSumCount(16));
    ZirCommunicationThread t;
    Recorder r(&t);
    const QVector<QByteArray> seq = zirsim::hist587Sequence(4, 200);
    QByteArray bytes;
    for (int round = 0; round < 3; ++round) {
        for (const QByteArray &p : seq)
            bytes += zirsim::frame(4, 0x07, p);
    }
    feed(t, bytes);
    // The first order-0 frame arms, each later one closes the sequence before it.
    QCOMPARE(r.events, (QStringList{"587:383", "587sum:16", "587:383", "587sum:16"}));
}

void TestDeviceParser::lateReplyIsDataWhenNobodyWaits()
{
    // With no request waiting, a reply frame is never taken as a reply; it goes to the decoders.
    ZirCommunicationThread t;
    Recorder r(&t);
    feed(t, zirsim::frame(3, 0x00, QByteArray(14, 0)) + zirsim::frame(3, 0x01, zirsim::linePayload(8)));
    QCOMPARE(r.events, QStringList{"line:8"});
}

QTEST_GUILESS_MAIN(TestDeviceParser)
#include "tst_device_parser.moc"
