// The chart pacer and its buffers on their own: interval from the FPS setting, the tick, and what a buffer
// keeps of an interval; and the business layer's log categories as a user finds them.

#include "bll/ZirBllLog.h"
#include "bll/ZirChartPacer.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

QStringList g_critical;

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
    void ticksAtItsInterval();
    void restsUntilDataArrive();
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

void TestChartPacer::ticksAtItsInterval()
{
    ZirChartPacer pacer("zero");
    pacer.setFps(100);
    QSignalSpy ticks(&pacer, &ZirChartPacer::sigTick);
    QVERIFY(!pacer.isActive());
    pacer.start();
    QVERIFY(pacer.isActive());
    QTRY_VERIFY(ticks.count() >= 3);
    pacer.stop();
    QVERIFY(!pacer.isActive());
    const int count = ticks.count();
    QTest::qWait(50);
    QCOMPARE(ticks.count(), count);
}

void TestChartPacer::restsUntilDataArrive()
{
    ZirChartPacer pacer("zero");
    pacer.setFps(100);
    QSignalSpy ticks(&pacer, &ZirChartPacer::sigTick);
    // A tick with nothing to show lets the timer rest: the stream still runs, nothing ticks.
    connect(&pacer, &ZirChartPacer::sigTick, &pacer, &ZirChartPacer::rest);
    pacer.start();
    QTRY_COMPARE(ticks.count(), 1);
    QVERIFY(pacer.isActive());
    QVERIFY(!pacer.isTicking());
    QTest::qWait(50);
    QCOMPARE(ticks.count(), 1);

    // Data arrive: the next tick comes within an interval, then the timer rests again.
    pacer.wake();
    QVERIFY(pacer.isTicking());
    QTRY_COMPARE(ticks.count(), 2);
    QVERIFY(!pacer.isTicking());

    // Woken ticks go on at the whole interval while there is something to show.
    disconnect(&pacer, &ZirChartPacer::sigTick, &pacer, &ZirChartPacer::rest);
    pacer.wake();
    QTRY_VERIFY(ticks.count() >= 5);
    QVERIFY(pacer.isTicking());

    // A stopped stream is not woken by data that still arrive.
    pacer.stop();
    pacer.wake();
    QVERIFY(!pacer.isActive());
    QVERIFY(!pacer.isTicking());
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
