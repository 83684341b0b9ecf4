// The communication thread started as main starts it, with the real serial transport on the simulated
// module. The test thread plays the GUI thread: it invokes the thread's slots by name and receives its
// signals as queued calls.

#include "device/ZirCommunicationThread.h"
#include "tests/support/ZirSimModule.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Critical messages of every thread, for the tests that count error reports.
QMutex g_logMutex;
QStringList g_criticals;

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        QMutexLocker lock(&g_logMutex);
        g_criticals.append(msg);
    }
}

int criticalCount(const QString &needle)
{
    QMutexLocker lock(&g_logMutex);
    return g_criticals.filter(needle).size();
}

ZirCommunicationThread *comm()
{
    return ZirCommunicationThread::instance();
}

bool openPort(const QString &port, const QString &device)
{
    bool ok = false;
    ZirCommunicationThread *t = comm();
    QMetaObject::invokeMethod(t, [=]() { return t->slotOpenSerial(port, device, 921600); },
                              Qt::BlockingQueuedConnection, &ok);
    return ok;
}

bool closePort()
{
    bool ok = false;
    ZirCommunicationThread *t = comm();
    QMetaObject::invokeMethod(t, [t]() { return t->slotCloseSerial(); }, Qt::BlockingQueuedConnection, &ok);
    return ok;
}

QByteArray sendSync(ZirAbsCommand *cmd)
{
    QByteArray reply;
    ZirCommunicationThread *t = comm();
    QMetaObject::invokeMethod(t, [t, cmd]() { return t->slotSendCommandSync(cmd); }, Qt::BlockingQueuedConnection,
                              &reply);
    return reply;
}

QByteArray sendSyncRaw(const QByteArray &frame)
{
    QByteArray reply;
    ZirCommunicationThread *t = comm();
    QMetaObject::invokeMethod(t, [t, frame]() { return t->slotSendCommandSync(frame); },
                              Qt::BlockingQueuedConnection, &reply);
    return reply;
}

void sendAsync(ZirAbsCommand *cmd)
{
    ZirCommunicationThread *t = comm();
    QMetaObject::invokeMethod(t, [t, cmd]() { t->slotSendCommand(cmd); }, Qt::QueuedConnection);
}

QByteArray lineFrame(quint16 v)
{
    return zirsim::frame(3, 0x01, zirsim::linePayload(v));
}

} // namespace

class TestDeviceLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestsArriveByteExact_data();
    void requestsArriveByteExact();
    void replyEndsTheWait_data();
    void replyEndsTheWait();
    void registerFramesThroughTheRawPath();
    void shortRawFrameReturnsAtOnce();
    void silentModuleEndsWaitAndLateReplyIsNotTaken();
    void duplicateReplyIsTakenOnce();
    void dataFramesInArrivalOrder();
    void faultsOnTheLine_data();
    void faultsOnTheLine();
    void crcErrorsCountedAtTheCloseAreReported();
    void burstArrivesWhole();
    void kxs1304mSubFrames();
    void frameRateTick();
    void sendOnClosedPortReportsError();
    void moduleVanishesMidStream();

private:
    std::unique_ptr<ZirSimModule> m_sim;
    QStringList m_events;
    QVector<int> m_fps;
};

void TestDeviceLink::initTestCase()
{
    qInstallMessageHandler(quietHandler);
    startCommunicationThread();
    ZirCommunicationThread *t = comm();
    connect(t, &ZirCommunicationThread::sigGetVersion, this, [this](QString v) { m_events << "version:" + v; });
    connect(t, &ZirCommunicationThread::sigGetLineData, this,
            [this](ZirLineData d) { m_events << QStringLiteral("line:%1").arg(d.getValue(3)); });
    connect(t, &ZirCommunicationThread::sigGetHistogramData, this,
            [this](ZirHistogramData d) { m_events << QStringLiteral("hist:%1").arg(d.getData().value(0)); });
    connect(t, &ZirCommunicationThread::sigGetHeatData, this,
            [this](ZirHeatChartData d) { m_events << QStringLiteral("heat:%1").arg(d.getData().value(0)); });
    connect(t, &ZirCommunicationThread::sigGet1304LineData, this, [this](QVector<double> v) {
        QStringList s;
        for (double d : v)
            s << QString::number(d);
        m_events << "1304:" + s.join(',');
    });
    connect(t, &ZirCommunicationThread::sigGet4417HeatData, this, [this](Zir4417HeatData d) {
        m_events << QStringLiteral("4417heat:%1").arg(d.get4417HeatData().value(0).size());
    });
    connect(t, &ZirCommunicationThread::sigGet587HistData, this,
            [this](QVector<double> v) { m_events << QStringLiteral("587:%1").arg(v.size()); });
    connect(t, &ZirCommunicationThread::sigCmdError, this, [this](QString e) { m_events << "error:" + e; });
    connect(t, &ZirCommunicationThread::sigUpdateFPS, this, [this](int n) { m_fps << n; });
}

void TestDeviceLink::init()
{
    m_sim.reset(new ZirSimModule);
    QVERIFY(m_sim->start());
    QVERIFY(openPort(m_sim->portName(), QStringLiteral("KXS1307M")));
    m_events.clear();
    m_fps.clear();
}

void TestDeviceLink::cleanup()
{
    closePort();
    // A second round trip: chunks still queued for the thread are handled before it returns, and
    // their signals are delivered here, so the next test starts without them.
    closePort();
    QCoreApplication::processEvents();
    m_sim.reset();
}

void TestDeviceLink::requestsArriveByteExact_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("version") << 0;
    QTest::newRow("board info, no payload") << 1;
    QTest::newRow("firmware packet of 2050 bytes") << 2;
    QTest::newRow("4417 system setting record") << 3;
}

void TestDeviceLink::requestsArriveByteExact()
{
    QFETCH(int, kind);
    ZirAbsCommand *cmd = nullptr;
    kxs1332_par_config record;
    std::memset(&record, 0x3C, sizeof(record));
    switch (kind) {
    case 0: cmd = new ZirQueryVersionCommand(3); break;
    case 1: cmd = new ZirGetBoardInfoCommand(3, 523); break;
    case 2: cmd = new ZirFirmwareUpdateCommand(3, 4, 9, QByteArray(2048, char(0xA5))); break;
    default: cmd = new Zir4417SetSystemSettingCommand(4, record); break;
    }
    const QByteArray frame = cmd->getFrame();
    sendAsync(cmd);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestCount(), 1, 10000);
    const zirsim::Request r = m_sim->requests().first();
    QCOMPARE(r.raw.toHex(), frame.toHex());
    QVERIFY(r.crcOk);
}

void TestDeviceLink::replyEndsTheWait_data()
{
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<int>("cmd");
    QTest::newRow("board info 100") << 100 << 0x06;
    QTest::newRow("board info 8") << 8 << 0x06;
    QTest::newRow("board info 523") << 523 << 0x06;
    QTest::newRow("system setting 57") << 57 << 0x0D;
    QTest::newRow("system setting 216") << 216 << 0x0D;
}

void TestDeviceLink::replyEndsTheWait()
{
    QFETCH(int, replyLength);
    QFETCH(int, cmd);
    QByteArray payload(replyLength, 0);
    for (int i = 0; i < replyLength; ++i)
        payload[i] = char(i * 7);
    m_sim->setReply(3, quint8(cmd), payload);
    ZirAbsCommand *request = cmd == 0x06 ? static_cast<ZirAbsCommand *>(new ZirGetBoardInfoCommand(3, quint16(replyLength)))
                             : replyLength == 57 ? static_cast<ZirAbsCommand *>(new Zir2265GetSystemSettingCommand(57))
                                                 : static_cast<ZirAbsCommand *>(new Zir1312GetSystemSettingCommand(216));
    const QByteArray reply = sendSync(request);
    QCOMPARE(reply, payload);
    QCOMPARE(int(m_sim->requests().first().length), replyLength);
    if (replyLength == 100) {
        BoardInfo info{};
        QVERIFY(zirRecordFromBytes(info, reply));
        QCOMPARE(QByteArray(info.sn, 9), payload.mid(8, 9));
    }
}

void TestDeviceLink::registerFramesThroughTheRawPath()
{
    m_sim->setRegister(3, 0x12, 0x1234);
    const QByteArray head = QByteArray::fromHex("a50320");
    QCOMPARE(sendSyncRaw(head + QByteArray::fromHex("0400000212020000")).toHex(), QByteArray("00023412"));
    QCOMPARE(sendSyncRaw(head + QByteArray::fromHex("030000041202ff000000")).toHex(), QByteArray("00"));
    QCOMPARE(m_sim->registerValue(3, 0x12), quint32(0x00ff));
}

void TestDeviceLink::shortRawFrameReturnsAtOnce()
{
    QVERIFY(sendSyncRaw(QByteArray::fromHex("a50320")).isEmpty());
    // Nothing was sent and no wait is pending: the next request gets its own reply.
    m_sim->setReply(3, 0x0A, "V9");
    QCOMPARE(sendSync(new ZirQueryVersionCommand(3)), QByteArray("V9"));
    QCOMPARE(m_sim->requestCount(), 1);
}

void TestDeviceLink::silentModuleEndsWaitAndLateReplyIsNotTaken()
{
    m_sim->clearReply(3, 0x0A);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(sendSync(new ZirQueryVersionCommand(3)).isEmpty());
    QVERIFY(timer.elapsed() >= 900);
    QCOMPARE(m_sim->requestCount(), 1);
    // The reply comes late, once the wait is over: it is decoded as data, not kept for the next request.
    m_sim->sendRaw(zirsim::frame(3, 0x0A, QByteArray("V1.0\0", 5)));
    QTRY_COMPARE_WITH_TIMEOUT(m_events, QStringList{"version:V1.0"}, 10000);
    m_sim->setReply(3, 0x0A, QByteArray("V2.0\0", 5));
    QCOMPARE(sendSync(new ZirQueryVersionCommand(3)), QByteArray("V2.0\0", 5));
}

void TestDeviceLink::duplicateReplyIsTakenOnce()
{
    m_sim->setDuplicateReplies(true);
    m_sim->setReply(3, 0x0A, QByteArray("V3\0", 3));
    QCOMPARE(sendSync(new ZirQueryVersionCommand(3)), QByteArray("V3\0", 3));
    // The second copy reaches the decoder as an ordinary version frame.
    QTRY_COMPARE_WITH_TIMEOUT(m_events, QStringList{"version:V3"}, 10000);
}

void TestDeviceLink::dataFramesInArrivalOrder()
{
    // The heat frames are decoded with this configuration, as after a stream start.
    const auto heat = QSharedPointer<Zir4417HeatData::State>::create();
    QVERIFY(Zir4417HeatData::State::make(Kxm4417HeatDataCfg(), Kxm4417BoardInfo(), heat.data()));
    Zir4417StreamConfig config;
    config.heat = heat;
    ZirCommunicationThread *t = comm();
    QMetaObject::invokeMethod(t, [t, config]() { t->setStreamConfig(config); }, Qt::BlockingQueuedConnection);
    Zir587HistData::resetFirstFlag();
    Zir587HistData::setSpadMode(13);
    Zir587HistData::setZone(0);
    QVector<QByteArray> frames;
    QStringList cycle;
    for (int i = 0; i < 5; ++i) {
        frames << lineFrame(quint16(10 + i));
        cycle << QStringLiteral("line:%1").arg(10 + i);
    }
    frames << zirsim::frame(3, 0x07, zirsim::histogramPayload(3)) << zirsim::frame(3, 0x09, zirsim::heatPayload(9))
           << zirsim::frame(4, 0x09, zirsim::kxm4417HeatPayload(9, 4, 16, 2));
    cycle << "hist:3" << "heat:9" << "4417heat:64";
    for (const QByteArray &p : zirsim::hist587Sequence(2, 383))
        frames << zirsim::frame(4, 0x07, p);
    m_sim->startStream(frames, 400);
    QStringList expected;
    for (int round = 0; round < 6; ++round) {
        expected += cycle;
        if (round > 0)
            expected << "587:383"; // each later order-0 frame closes the sequence before it
    }
    // The 587 result of a round is signalled when the next round's order-0 frame arrives.
    QTRY_VERIFY_WITH_TIMEOUT(m_events.size() >= expected.size() + 1, 20000);
    m_sim->stopStream();
    QCOMPARE(m_events.mid(0, expected.size()), expected);
}

void TestDeviceLink::faultsOnTheLine_data()
{
    QTest::addColumn<QByteArray>("garbage");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("corrupt");
    QTest::addColumn<int>("errors"); // -1: not counted
    QTest::newRow("garbage between frames, damaged CRCs") << QByteArray::fromHex("00ff1320") << 4096 << 2 << 2;
    QTest::newRow("frames split into 5-byte writes") << QByteArray() << 5 << 0 << 0;
    // A stray head byte in the garbage makes a candidate frame that fails its CRC; nothing is lost.
    QTest::newRow("stray head bytes") << QByteArray::fromHex("a5ff") << 4096 << 0 << -1;
}

void TestDeviceLink::faultsOnTheLine()
{
    QFETCH(QByteArray, garbage);
    QFETCH(int, chunk);
    QFETCH(int, corrupt);
    QFETCH(int, errors);
    m_sim->setGarbage(garbage);
    m_sim->setWriteChunk(chunk);
    QVector<QByteArray> frames;
    for (int i = 0; i < 40; ++i)
        frames << lineFrame(quint16(i));
    m_sim->corruptNextCrc(corrupt);
    m_sim->startStream(frames, 400);
    QTRY_VERIFY_WITH_TIMEOUT(m_events.filter(QStringLiteral("line:39")).size() == 1, 30000);
    m_sim->stopStream();
    // The first CRC error is signalled as it comes; the ones soon after it are counted and reported by the
    // next once-a-second report.
    const auto reported = [this]() {
        int n = 0;
        const QRegularExpression count(QStringLiteral(":crc error:(\\d+) frames in the last second$"));
        for (const QString &e : m_events.filter(QRegularExpression("^error:"))) {
            const QRegularExpressionMatch m = count.match(e);
            n += m.hasMatch() ? m.captured(1).toInt() : 1;
        }
        return n;
    };
    if (errors >= 0)
        QTRY_COMPARE_WITH_TIMEOUT(reported(), errors, 5000);
    const QStringList errorTexts = m_events.filter(QRegularExpression("^error:"));
    if (corrupt > 0) {
        QVERIFY2(QRegularExpression("^error:\\d{4}-\\d\\d-\\d\\d-\\d\\d:\\d\\d:\\d\\d::cmd:1:crc error$")
                     .match(errorTexts.first())
                     .hasMatch(),
                 qPrintable(errorTexts.first()));
    }
    const QStringList lines = m_events.filter(QRegularExpression("^line:"));
    QStringList expected;
    for (int i = corrupt; i < 40; ++i)
        expected << QStringLiteral("line:%1").arg(i);
    QCOMPARE(lines.mid(0, expected.size()), expected);
}

void TestDeviceLink::crcErrorsCountedAtTheCloseAreReported()
{
    constexpr int kSent = 40;
    ZirCommunicationThread *t = comm();
    const auto crcErrors = [t]() {
        qint64 n = 0;
        QMetaObject::invokeMethod(t, [t]() { return t->readerCounters().crcErrors; }, Qt::BlockingQueuedConnection,
                                  &n);
        return n;
    };
    const qint64 before = crcErrors();
    m_sim->sendRaw(zirsim::badCrcLineFrames(kSent));
    QTRY_COMPARE_WITH_TIMEOUT(crcErrors() - before, qint64(kSent), 10000);
    // Two more arrive in the same call as the close, so no once-a-second report comes between them and the
    // close: the second one at least is still counted when the port closes.
    const QByteArray last = zirsim::badCrcLineFrames(2);
    bool closed = false;
    QMetaObject::invokeMethod(
        t,
        [t, last]() {
            t->receive(last);
            return t->slotCloseSerial();
        },
        Qt::BlockingQueuedConnection, &closed);
    QVERIFY(closed);
    QCoreApplication::processEvents(); // the signals emitted meanwhile

    // The first error is reported on its own, the others by the once-a-second reports and the close. (Should
    // a second pass without errors, the next one is reported on its own again.)
    const QRegularExpression own(QStringLiteral("^error:\\d{4}-\\d\\d-\\d\\d-\\d\\d:\\d\\d:\\d\\d::cmd:1:crc error$"));
    const QRegularExpression count(
        QStringLiteral("^error:\\d{4}-\\d\\d-\\d\\d-\\d\\d:\\d\\d:\\d\\d::crc error:(\\d+) frames in the last second$"));
    const QStringList errors = m_events.filter(QRegularExpression("^error:"));
    QVERIFY(!errors.isEmpty());
    QVERIFY2(own.match(errors.first()).hasMatch(), qPrintable(errors.first()));
    int reported = 0;
    for (const QString &e : errors) {
        const QRegularExpressionMatch m = count.match(e);
        QVERIFY2(m.hasMatch() || own.match(e).hasMatch(), qPrintable(e));
        reported += m.hasMatch() ? m.captured(1).toInt() : 1;
    }
    QCOMPARE(reported, kSent + 2);
    QVERIFY2(count.match(errors.last()).hasMatch(), qPrintable(errors.join('\n')));
}

void TestDeviceLink::burstArrivesWhole()
{
    // A burst at the full line rate, then silence: reading pauses while bytes stream in, and the bytes of
    // the last pause still arrive, every frame once and in order, with nothing after them to fetch them.
    m_sim->setBytesPerSecond(300000);
    constexpr int kFrames = 3000;
    QByteArray burst;
    QStringList expected;
    for (int i = 0; i < kFrames; ++i) {
        burst += lineFrame(quint16(i));
        expected << QStringLiteral("line:%1").arg(i);
    }
    m_sim->sendRaw(burst);
    QTRY_COMPARE_WITH_TIMEOUT(m_events.size(), kFrames, 30000);
    QCOMPARE(m_events, expected);
}

void TestDeviceLink::kxs1304mSubFrames()
{
    closePort();
    QVERIFY(openPort(m_sim->portName(), QStringLiteral("KXS1304M")));
    QVector<QByteArray> frames;
    auto sub = [](quint8 index, quint16 v) { return zirsim::frame(3, 0x01, zirsim::line1304Payload(index, v)); };
    frames << sub(0, 100) << sub(1, 200) << sub(2, 300) << sub(3, 400);  // whole cycle
    frames << sub(0, 110) << sub(2, 310) << sub(3, 410);                 // sub-frame 1 lost
    frames << sub(7, 999) << lineFrame(5);                               // bad index, frame without index
    frames << sub(0, 120) << sub(1, 220) << sub(2, 320) << sub(3, 420);
    m_sim->startStream(frames, 300);
    QTRY_VERIFY_WITH_TIMEOUT(m_events.size() >= 3, 20000);
    m_sim->stopStream();
    QCOMPARE(m_events.mid(0, 3), (QStringList{"1304:100,200,300,400", "1304:110,310,410", "1304:120,220,320,420"}));
    QVERIFY(m_events.filter(QStringLiteral("line:")).isEmpty());
}

void TestDeviceLink::frameRateTick()
{
    // Start counting from a quiet second, then send a known number of frames.
    QTRY_VERIFY_WITH_TIMEOUT(!m_fps.isEmpty() && m_fps.last() == 0, 10000);
    m_fps.clear();
    QByteArray burst;
    for (int i = 0; i < 150; ++i)
        burst += lineFrame(quint16(i));
    burst += zirsim::frame(3, 0x01, QByteArray(3, 0)); // counted even though it does not decode
    m_sim->sendRaw(burst);
    QTRY_COMPARE_WITH_TIMEOUT(std::accumulate(m_fps.begin(), m_fps.end(), 0), 151, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(m_fps.last() == 0, 10000);
    QCOMPARE(std::accumulate(m_fps.begin(), m_fps.end(), 0), 151);
}

void TestDeviceLink::sendOnClosedPortReportsError()
{
    closePort();
    sendAsync(new ZirStopStreamCommand(3));
    QTRY_COMPARE_WITH_TIMEOUT(m_events.size(), 1, 10000);
    QVERIFY2(QRegularExpression("^error:\\d{4}-\\d\\d-\\d\\d-\\d\\d:\\d\\d:\\d\\d:stop stream command:send error$")
                 .match(m_events.first())
                 .hasMatch(),
             qPrintable(m_events.first()));
    QCOMPARE(m_sim->requestCount(), 0);
}

void TestDeviceLink::moduleVanishesMidStream()
{
    const int before = criticalCount(QStringLiteral("串口发生错误"));
    QVector<QByteArray> frames{lineFrame(1), zirsim::frame(3, 0x07, zirsim::histogramPayload())};
    m_sim->startStream(frames, 200);
    QTRY_VERIFY_WITH_TIMEOUT(m_events.size() >= 4, 10000);
    m_sim->closeFarEnd();
    // The transport closes the port once and reports it once; a later command finds the port closed.
    QTRY_COMPARE_WITH_TIMEOUT(criticalCount(QStringLiteral("串口发生错误")), before + 1, 10000);
    m_events.clear();
    sendAsync(new ZirStopStreamCommand(3));
    QTRY_VERIFY_WITH_TIMEOUT(!m_events.filter(QStringLiteral(":send error")).isEmpty(), 10000);
    QCOMPARE(criticalCount(QStringLiteral("串口发生错误")), before + 1);
}

QTEST_GUILESS_MAIN(TestDeviceLink)
#include "tst_device_link.moc"
