// The chart pacer and its buffers on their own: interval from the FPS setting, the ticks, and what a buffer
// keeps of an interval; and the business layer's log categories as a user finds them.

#include "bll/ZirBllLog.h"
#include "bll/ZirChartPacer.h"
#include "device/ZirReceivedAt.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

QStringList g_critical;
// A receive time in an interval still open at the stop.
constexpr int kOpen = -1;

void catchCritical(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg)
        g_critical << message;
}

} // namespace

class TestChartPacer : public QObject
{
    Q_OBJECT
private slots:
    void intervalFromFps_data();
    void intervalFromFps();
    void ticksOnlyForRecords();
    void recordsTickInTheirOwnInterval();
    void waitsForLateRecords();
    void stopRunsEndedTick_data();
    void stopRunsEndedTick();
    void tickTimeFollowsTheWallClock();
    void tickTimesKeepTheirSpacing();
    void keepFirst();
    void keepSome();
    void keepAll();
    void dataLinesOffByDefault();
};

void TestChartPacer::intervalFromFps_data()
{
    // A sequence of FPS settings applied to one pacer, and the interval after each.
    QTest::addColumn<QVector<int>>("fps");
    QTest::addColumn<QVector<int>>("intervals");
    QTest::addColumn<int>("criticalLines");
    QTest::newRow("valid") << QVector<int>{10, 125, 250, 300, 1} << QVector<int>{100, 7, 3, 3, 1000} << 0;
    QTest::newRow("zero first takes the default") << QVector<int>{0} << QVector<int>{100} << 1;
    QTest::newRow("zero keeps the previous") << QVector<int>{125, 0} << QVector<int>{7, 7} << 1;
    QTest::newRow("out of range keeps the previous") << QVector<int>{50, 301, -3} << QVector<int>{20, 20, 20} << 2;
}

void TestChartPacer::intervalFromFps()
{
    QFETCH(QVector<int>, fps);
    QFETCH(QVector<int>, intervals);
    QFETCH(int, criticalLines);
    g_critical.clear();
    const QtMessageHandler previous = qInstallMessageHandler(catchCritical);
    ZirChartPacer pacer("fps can not set to 0, will use default fps set.");
    for (int i = 0; i < fps.size(); ++i)
        QCOMPARE(pacer.setFps(fps.at(i)), intervals.at(i));
    qInstallMessageHandler(previous);
    QCOMPARE(pacer.interval(), intervals.last());
    QCOMPARE(g_critical.size(), criticalLines);
    if (fps.contains(0))
        QVERIFY(g_critical.join(QLatin1Char('\n')).contains(QLatin1String("fps can not set to 0")));
}

// A tick comes after each interval that brought records, and only then.
void TestChartPacer::ticksOnlyForRecords()
{
    ZirChartPacer pacer("zero");
    pacer.setFps(100);
    QSignalSpy ticks(&pacer, &ZirChartPacer::sigTick);
    QVERIFY(!pacer.isActive());
    pacer.start();
    QVERIFY(pacer.isActive());
    QTest::qWait(50);
    QCOMPARE(ticks.count(), 0);
    QVERIFY(!pacer.isPending());

    for (int round = 1; round <= 2; ++round) {
        pacer.arrive();
        QVERIFY(pacer.isPending());
        QTRY_COMPARE(ticks.count(), round);
        QVERIFY(!pacer.isPending());
        QTest::qWait(50);
        QCOMPARE(ticks.count(), round);
    }

    // A stopped stream drops what waits of an interval still open and is not woken by records that still
    // arrive.
    pacer.setFps(1);
    pacer.arrive();
    pacer.stop();
    QVERIFY(!pacer.isActive());
    QVERIFY(!pacer.isPending());
    pacer.arrive();
    QVERIFY(!pacer.isPending());
    QTest::qWait(50);
    QCOMPARE(ticks.count(), 2);
}

// Records that reach the pacer late, in one batch, each count for the tick of the interval they were
// received in; the ticks carry the times of their intervals' ends. A record received before a tick that
// already ran counts for the next one.
void TestChartPacer::recordsTickInTheirOwnInterval()
{
    constexpr int kInterval = 10;
    ZirChartPacer pacer("zero");
    pacer.setFps(1000 / kInterval);
    ZirPacedBuffer<int> kept(ZirPacedBuffer<int>::KeepAll);
    QVector<QVector<int>> shown;
    QVector<qint64> times;
    connect(&pacer, &ZirChartPacer::sigTick, &pacer, [&] {
        shown << kept.takeAll();
        times << pacer.tickTimeMs();
    });
    // The schedule starts at `begin` or a millisecond later; the stamps below stay clear of both ends of
    // their intervals.
    const qint64 begin = ZirReceivedAt::clockMs();
    pacer.start();
    QVERIFY(ZirReceivedAt::clockMs() - begin <= 1);
    QTest::qWait(70);
    const auto take = [&](int value, qint64 at) {
        pacer.arrive(begin + at);
        kept.offer(value);
    };
    take(1, 2);
    take(2, 5);
    QCOMPARE(shown.size(), 0);
    take(3, 15); // a later interval: the first tick runs at once
    QCOMPARE(shown, (QVector<QVector<int>>{{1, 2}}));
    take(4, 16);
    take(5, 45);
    QCOMPARE(shown, (QVector<QVector<int>>{{1, 2}, {3, 4}}));
    // The batch is done: the last interval ended long ago.
    pacer.settle();
    QCOMPARE(shown, (QVector<QVector<int>>{{1, 2}, {3, 4}, {5}}));
    QVERIFY(!pacer.isPending());
    take(6, 3); // late
    QVERIFY(pacer.isPending());
    QTRY_COMPARE(shown.size(), 4);
    QCOMPARE(shown.last(), QVector<int>{6});
    QCOMPARE(times.size(), 4);
    QCOMPARE(times.at(1) - times.at(0), qint64(kInterval));
    QCOMPARE(times.at(2) - times.at(1), qint64(3 * kInterval));
    QCOMPARE(times.at(3) - times.at(2), qint64(kInterval));
    // Wall-clock times of the ends of the intervals, not of when the ticks ran.
    QVERIFY(times.at(2) < QDateTime::currentMSecsSinceEpoch() - kInterval);
}

// A pacer whose records can come late lets a tick wait that long past the end of its interval.
void TestChartPacer::waitsForLateRecords()
{
    constexpr int kLateness = 40;
    ZirChartPacer pacer("zero");
    pacer.setFps(100);
    pacer.setLatenessMs(kLateness);
    QSignalSpy ticks(&pacer, &ZirChartPacer::sigTick);
    pacer.start();
    QElapsedTimer waited;
    waited.start();
    pacer.arrive();
    QTRY_COMPARE(ticks.count(), 1);
    QVERIFY2(waited.elapsed() >= kLateness, qPrintable(QString::number(waited.elapsed())));
}

void TestChartPacer::stopRunsEndedTick_data()
{
    // Receive times of the records, in ms after the schedule's start (kOpen: in an interval still open at
    // the stop), and what the ticks show. The interval is 10 ms; the stop comes after 35 ms.
    QTest::addColumn<QVector<int>>("received");
    QTest::addColumn<QVector<QVector<int>>>("shown");
    QTest::newRow("one ended interval") << QVector<int>{2, 5} << QVector<QVector<int>>{{0, 1}};
    QTest::newRow("two ended intervals") << QVector<int>{2, 5, 15, 25} << QVector<QVector<int>>{{0, 1}, {2}, {3}};
    QTest::newRow("ended, then open") << QVector<int>{2, 15, kOpen} << QVector<QVector<int>>{{0}, {1}};
    QTest::newRow("only open") << QVector<int>{kOpen, kOpen} << QVector<QVector<int>>{};
}

// A stream that stops runs the tick of the records kept when its interval has ended, though the records
// might still wait for more (lateness); the records of an interval still open are dropped. The same pacer
// paces line, histogram and heat-map ticks.
void TestChartPacer::stopRunsEndedTick()
{
    QFETCH(QVector<int>, received);
    QFETCH(QVector<QVector<int>>, shown);
    ZirChartPacer pacer("zero");
    pacer.setFps(100);
    pacer.setLatenessMs(3600 * 1000); // no tick runs by its timer here
    ZirPacedBuffer<int> kept(ZirPacedBuffer<int>::KeepAll);
    QVector<QVector<int>> ticks;
    connect(&pacer, &ZirChartPacer::sigTick, &pacer, [&] { ticks << kept.takeAll(); });
    const qint64 begin = ZirReceivedAt::clockMs();
    pacer.start();
    QTRY_VERIFY(ZirReceivedAt::clockMs() >= begin + 36); // the schedule started at begin + 1 at the latest
    for (int i = 0; i < received.size(); ++i) {
        // An open interval's record: far beyond the stop, whatever the machine's speed.
        pacer.arrive(received.at(i) == kOpen ? ZirReceivedAt::clockMs() + 3600 * 1000 : begin + received.at(i));
        kept.offer(i);
    }
    pacer.stop();
    QCOMPARE(ticks, shown);
    QVERIFY(!pacer.isActive());
    QVERIFY(!pacer.isPending());
}

namespace {

qint64 g_wallShiftNs = 0;

qint64 shiftedWallNs()
{
    return QDateTime::currentMSecsSinceEpoch() * 1000000 + g_wallShiftNs;
}

} // namespace

// A tick's time is the end of its interval as the wall clock reads when the tick runs: a recording follows
// the computer's clock when it is set (or slewed) while the stream runs.
void TestChartPacer::tickTimeFollowsTheWallClock()
{
    constexpr int kInterval = 10;
    constexpr qint64 kShiftMs = 3600 * 1000;
    ZirChartPacer pacer("zero");
    pacer.setFps(1000 / kInterval);
    g_wallShiftNs = 0;
    pacer.setWallClock(&shiftedWallNs);
    QVector<qint64> times;
    connect(&pacer, &ZirChartPacer::sigTick, &pacer, [&] { times << pacer.tickTimeMs(); });
    const qint64 wallBegin = QDateTime::currentMSecsSinceEpoch();
    const qint64 begin = ZirReceivedAt::clockMs();
    pacer.start();
    const qint64 begun = ZirReceivedAt::clockMs();
    g_wallShiftNs = kShiftMs * 1000000; // the clock is set an hour forward
    pacer.arrive(begin + 2);
    QTRY_COMPARE(times.size(), 1);
    // The first interval ends kInterval after the start, which lies in [begin, begun]; each clock read
    // may lose up to a millisecond.
    const qint64 expected = wallBegin + kShiftMs + kInterval;
    QVERIFY2(times.at(0) >= expected - 2 && times.at(0) <= expected + (begun - begin) + 2,
             qPrintable(QString::number(times.at(0) - expected)));
    // Outside a tick: now, on the same clock.
    const qint64 before = QDateTime::currentMSecsSinceEpoch() + kShiftMs;
    const qint64 now = pacer.tickTimeMs();
    QVERIFY(before <= now && now <= QDateTime::currentMSecsSinceEpoch() + kShiftMs);
    g_wallShiftNs = 0;
}

namespace {

qint64 g_wallOffsetNs = 0;

qint64 offsetWallNs()
{
    return ZirReceivedAt::clockNs() + g_wallOffsetNs;
}

} // namespace

// Readings of the offset between the clocks jitter (a thread preempted between them, a clock's own steps):
// ticks one interval apart keep their spacing, and a wall clock that is set is still followed.
void TestChartPacer::tickTimesKeepTheirSpacing()
{
    constexpr int kInterval = 10;
    ZirChartPacer pacer("zero");
    pacer.setFps(1000 / kInterval);
    pacer.setWallClock(&offsetWallNs);
    QVector<qint64> times;
    connect(&pacer, &ZirChartPacer::sigTick, &pacer, [&] { times << pacer.tickTimeMs(); });
    const qint64 begin = ZirReceivedAt::clockMs();
    pacer.start();
    QTRY_VERIFY(ZirReceivedAt::clockMs() > begin + 6 * kInterval);
    // Offsets read as 1000.1 and 999.7 ms, a millisecond apart when rounded down; then the clock is set a
    // second forward. Each record's arrival runs the tick of the interval before.
    const qint64 offsets[] = {1000100000, 999700000, 1000100000, 999700000, 2000100000};
    pacer.arrive(begin + 2);
    for (int i = 0; i < 5; ++i) {
        g_wallOffsetNs = offsets[i];
        pacer.arrive(begin + 2 + (i + 1) * kInterval);
    }
    QCOMPARE(times.size(), 5);
    QCOMPARE(times.at(1) - times.at(0), qint64(kInterval));
    QCOMPARE(times.at(2) - times.at(1), qint64(kInterval));
    QCOMPARE(times.at(3) - times.at(2), qint64(kInterval));
    QCOMPARE(times.at(4) - times.at(3), qint64(kInterval + 1000));
    pacer.stop();
}

void TestChartPacer::keepFirst()
{
    ZirPacedBuffer<QVector<double>> buffer;
    QVERIFY(buffer.wantsMore());
    buffer.offer({1});
    QVERIFY(!buffer.wantsMore());
    buffer.offer({2});
    buffer.offer({3});
    QCOMPARE(buffer.size(), 1);
    QCOMPARE(buffer.takeFirst(), QVector<double>{1});
    // The next interval starts empty and keeps its own first record.
    QVERIFY(buffer.isEmpty());
    buffer.offer({4});
    QCOMPARE(buffer.takeFirst(), QVector<double>{4});
}

void TestChartPacer::keepSome()
{
    ZirPacedBuffer<int> buffer(3);
    for (int i = 0; i < 10; ++i)
        buffer.offer(i);
    QCOMPARE(buffer.takeAll(), (QVector<int>{0, 1, 2}));
    QVERIFY(buffer.wantsMore());
}

void TestChartPacer::keepAll()
{
    ZirPacedBuffer<double> buffer(ZirPacedBuffer<double>::KeepAll);
    for (int i = 0; i < 1000; ++i)
        buffer.offer(i);
    QVERIFY(buffer.wantsMore());
    const QVector<double> all = buffer.takeAll();
    QCOMPARE(all.size(), 1000);
    QCOMPARE(all.last(), 999.0);
    QVERIFY(buffer.isEmpty());
    buffer.offer(5);
    buffer.clear();
    QVERIFY(buffer.isEmpty());
}

void TestChartPacer::dataLinesOffByDefault()
{
    // Lines per frame and per tick stay out of the log unless switched on; the layer's own lines are on.
    QVERIFY(!zirBllData().isDebugEnabled());
    QVERIFY(zirBllData().isCriticalEnabled());
    QVERIFY(zirBll().isDebugEnabled());
    QCOMPARE(QByteArray(zirBllData().categoryName()), QByteArray("zir.bll.data"));
    QCOMPARE(QByteArray(zirBll().categoryName()), QByteArray("zir.bll"));
}

QTEST_GUILESS_MAIN(TestChartPacer)
#include "tst_chartpacer.moc"
