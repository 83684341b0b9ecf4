// The simulated module streams each kind of data frame, paced at 3,000,000 baud, into ZirBll with result
// saving on. Reports frames sent, received and delivered, the process CPU time (the module's own thread
// excluded) per second, resident memory at the start and the end, and the spread of the chart ticks.
//
//   bench_bll [seconds per kind, default 60] [kind name filter]
//
// Stops instead: a KXS1307M line stream of 1000 frames a second, saving on, is started and stopped at a
// random moment, again and again, at FPS 30, 100 and 300. Reports per FPS the intervals that brought
// records and had ended when the stop was asked for, and how many of them got no tick and no row in the
// line workbook.
//
//   bench_bll stops [stops per FPS, default 40]

#include "app/ZirConfig.h"
#include "app/ZirXlsxReader.h"
#include "bench/support/ZirBenchProcess.h"
#include "bench/support/ZirBenchStreams.h"
#include "bll/ZirBll.h"
#include "bll/ZirDataSaveWorker.h"
#include "device/ZirCommunicationThread.h"
#include "tests/support/ZirSimModule.h"
#include "tests/support/ZirTickAudit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <time.h>

namespace {

using namespace zirbench;

// streamFrames uses it to choose how many frames a second the scripted stream sends.
constexpr double LineLoad = 0.95; // share of the line the stream fills

// A nested event loop instead of a sleep, so queued signals from the communication thread and the
// ZirBll timers are delivered while waiting.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// received, emitted and tickTimes change only on the main thread; delivered is counted on the
// communication thread, hence atomic.
struct Counters
{
    // Summed from the counts ZirBll reports with sigUpdateFps.
    qint64 received = 0;  // frames the communication thread assembled
    std::atomic<qint64> delivered{0}; // records signalled to ZirBll (counted on the sending thread)
    qint64 emitted = 0;   // chart results ZirBll emitted
    // Microseconds since the run's clock started, one per chart result.
    QVector<qint64> tickTimes;
};

// Only critical and fatal messages reach stderr; the rest are formatted and then discarded.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Polls done after each millisecond of event processing; false once more than timeoutMs has
// passed. With timeoutMs 0 and done still false, the result is false after the first 1 ms wait.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        wait(1);
    }
    return true;
}

// The times ("hh:mm:ss.zzz") in the first column of the line workbook's first sheet.
QSet<QString> savedTickTimes(const QString &path)
{
    QSet<QString> times;
    ZirXlsxContent content;
    QString error;
    // An unread workbook gives an empty set, so every tick of that stop then counts as a lost row.
    if (!zirReadXlsx(path, ZirWorkbookLimits(), &content, &error) || content.sheets.isEmpty()) {
        std::fprintf(stderr, "workbook not read: %s %s\n", qPrintable(path), qPrintable(error));
        return times;
    }
    const ZirXlsxSheet &sheet = content.sheets.first();
    // Row 1 is the header; reading stops at the first row with no cell in column 1.
    for (int row = 2; sheet.cells.contains(zirCellKey(row, 1)); ++row)
        times.insert(sheet.cells.value(zirCellKey(row, 1)).toString());
    return times;
}

// Returns 1 when the module does not start, the port does not open, or a stream gives fewer than
// two ticks within 20 s.
int runStops(ZirBll *bll, int stopsPerFps)
{
    ZirSimModule sim;
    if (!sim.start())
        return 1;
    sim.setBytesPerSecond(kBytesPerSecond);
    bll->setCurrentDevice(QStringLiteral("KXS1307M"));
    bll->setCurrentChart(QStringLiteral("折线图"));
    // Scripted replies at address 3, so the module answers these commands when the port is opened
    // and the version is queried.
    sim.setReply(3, 0x02, QByteArray(1, '\0'));
    sim.setReply(3, 0x0A, "V1.0 KXS1307M");
    sim.setReply(3, 0x06, QByteArray(100, '\0'));
    if (!bll->openSerial(sim.portName(), 3000000))
        return 1;
    bll->queryVersion();
    // Two line payloads alternate at 1000 frames a second.
    sim.scriptStream(3, 0x01,
                     {zirsim::frame(3, 0x01, zirsim::linePayload(1234)), zirsim::frame(3, 0x01, zirsim::linePayload(1250))},
                     1000);

    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    QObject scope;
    QVector<qint64> received;
    // Collects the receive time of every record the communication thread passes on in batches.
    QObject::connect(comm, &ZirCommunicationThread::sigGetLineDataBatch, &scope,
                     [&received](const QVector<ZirLineData> &batch) {
                         for (const ZirLineData &record : batch)
                             received << record.receivedMs();
                     });
    QVector<qint64> tickTimes;
    QObject::connect(bll, &ZirBll::sigGetLineData, &scope, [&tickTimes](double, qint64 timeMs) { tickTimes << timeMs; });

    // A fixed seed makes the stop moments the same on every run.
    QRandomGenerator random(1);
    std::printf("%5s %6s %9s %11s %14s %10s %16s %10s\n", "FPS", "stops", "ended", "lost ticks", "lost per stop",
                "most lost", "stops with loss", "lost rows");
    for (int fps : {30, 100, 300}) {
        setLineChartFPS(fps);
        const int interval = ZirBll::chartIntervalMs(fps);
        int ended = 0, lost = 0, mostLost = 0, stopsWithLoss = 0, lostRows = 0, late = 0;
        for (int stop = 0; stop < stopsPerFps; ++stop) {
            received.clear();
            tickTimes.clear();
            // streamedFrames keeps counting across stops; the difference gives this stop's frames.
            const int sentBefore = sim.streamedFrames();
            bll->startStream();
            // Two ticks first, so each stop falls in a running stream with at least one ended
            // interval.
            if (!waitFor([&] { return tickTimes.size() >= 2; }, 20000))
                return 1;
            // The stop comes 0 to 99 ms later.
            wait(int(random.bounded(100))); // a random moment in the stream
            // Offset between the wall clock of the tick times and the receive clock of the
            // records, used to put both on one scale.
            const qint64 wallMinusClock = zirticks::wallMinusClockMs();
            // stopMs and stoppedMs bracket the call, so the audit knows the window in which the
            // stop took effect.
            const qint64 stopMs = ZirReceivedAt::clockMs();
            bll->stopStream(true);
            const qint64 stoppedMs = ZirReceivedAt::clockMs();
            // Ticks that come after the stop are left out of this copy.
            const QVector<qint64> ticks = tickTimes;
            // Records still held when the stream stopped come later, or not at all.
            waitFor([&] { return received.size() >= sim.streamedFrames() - sentBefore; }, 1000);

            QVector<qint64> tickEnds;
            for (qint64 t : ticks)
                tickEnds << t - wallMinusClock;
            // ended, lost and late of this stop are summed over the stops of one FPS, and lost
            // also gives the worst stop.
            const zirticks::StopAudit audit = zirticks::auditStop(received, tickEnds, interval, stopMs, stoppedMs);
            ended += audit.ended;
            lost += audit.lost;
            late += audit.late;
            mostLost = std::max(mostLost, audit.lost);
            stopsWithLoss += audit.lost > 0 ? 1 : 0;
            // Rows: the ended intervals whose time is missing from the workbook.
            const QSet<QString> rows = savedTickTimes(bll->saveWorker()->lastSavedFileName());
            const QSet<qint64> ticked(tickEnds.cbegin(), tickEnds.cend());
            int rowsOfTicks = 0;
            for (qint64 end : tickEnds) {
                // The tick's wall time is formatted as the workbook's first column shows it, then
                // looked up among the rows.
                if (rows.contains(QDateTime::fromMSecsSinceEpoch(end + wallMinusClock)
                                      .toString(QStringLiteral("hh:mm:ss.zzz"))))
                    ++rowsOfTicks;
            }
            // Intervals with no tick plus ticks with no row: 2 lost ticks and 10 ticks of which 9
            // have rows give 3.
            lostRows += audit.lost + (ticks.size() - rowsOfTicks);
        }
        // lost per stop is the mean over the stops at this FPS.
        std::printf("%5d %6d %9d %11d %14.2f %10d %16d %10d\n", fps, stopsPerFps, ended, lost,
                    double(lost) / stopsPerFps, mostLost, stopsWithLoss, lostRows);
        // Printed only when some tick belongs to an interval still open at the stop.
        if (late > 0)
            std::printf("      %d ticks of intervals still open at the stop\n", late);
        std::fflush(stdout);
    }
    bll->closeSerial();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // At least 1 second; a non-numeric argument gives 0 and so 1.
    const int seconds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 60;
    // Kinds are kept when their name contains this text; empty keeps all.
    const QByteArray filter = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    // Diagnostics are dropped here (in the program the log thread writes them); their formatting still counts.
    qInstallMessageHandler(quietHandler);

    // Config and results go to a temporary directory removed at exit; it becomes the current
    // directory so the relative config path resolves there.
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QFile config(QStringLiteral("config.ini"));
    config.open(QIODevice::WriteOnly);
    // Saving on and 30 FPS for every chart.
    config.write("[HistChart]\nDataSave=true\nFPS=30\n[LineChart]\nDataSaveStrategy=1\nFPS=30\n[HeatChart]\nFPS=30\n");
    config.close();
    loadConfig(QStringLiteral("./config.ini"));
    // Started before ZirBll::instance, which works with the communication thread.
    startCommunicationThread();
    ZirBll *bll = ZirBll::instance();
    const QString resultFolder = dir.filePath(QStringLiteral("result")) + QLatin1Char('/');
    bll->saveWorker()->setResultFolder(resultFolder);

    // The stop run is chosen by a first argument of "stops"; its second argument is the stop
    // count.
    if (argc > 1 && QByteArray(argv[1]) == "stops")
        return runStops(bll, argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 40);

    const QVector<StreamKind> kinds = streamKinds();

    std::printf("%-34s %9s %9s %9s %9s %7s %7s %8s %8s %16s %9s\n", "kind", "sent", "received", "delivered",
                "emitted", "cpu %", "gui %", "rss0 MB", "rss1 MB", "tick min/avg/max", "late max");
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    for (const StreamKind &kind : kinds) {
        if (!filter.isEmpty() && !QByteArray(kind.name).contains(filter))
            continue;
        // Kinds whose product is not in the device list are skipped.
        if (!bll->getDeviceList().contains(kind.product))
            continue;
        ZirSimModule sim;
        if (!sim.start())
            return 1;
        sim.setBytesPerSecond(kBytesPerSecond);
        bll->setCurrentDevice(kind.product);
        bll->setCurrentChart(kind.chart);
        const quint8 address = bll->getDeviceAddress();
        sim.setReply(address, 0x02, QByteArray(1, '\0'));
        sim.setReply(address, 0x0A, "V1.0");
        // The reply length depends on the device's address: 100 bytes at address 3, 523 elsewhere.
        sim.setReply(address, 0x06, address == 3 ? QByteArray(100, '\0') : QByteArray(523, '\0'));
        // A kind may set more options on ZirBll before the port opens.
        if (kind.configure)
            kind.configure(bll);
        if (!bll->openSerial(sim.portName(), 3000000))
            return 1;
        bll->queryVersion();

        double fps = 0;
        // Builds the kind's frames and sets fps to the rate that fills LineLoad of the line.
        const QVector<QByteArray> frames = streamFrames(kind, address, LineLoad, &fps);
        sim.scriptStream(address, kind.startCmd, frames, fps);

        Counters c;
        QElapsedTimer clock;
        QObject scope;
        QObject::connect(bll, &ZirBll::sigUpdateFps, &scope, [&c](int n) { c.received += n; });
        auto delivered = [&c]() { ++c.delivered; };
        // A direct connection runs on the communication thread; each kind of data record adds one
        // to the same count.
        QObject::connect(comm, &ZirCommunicationThread::sigGetLineData, &scope, delivered, Qt::DirectConnection);
        QObject::connect(comm, &ZirCommunicationThread::sigGet1304LineData, &scope, delivered, Qt::DirectConnection);
        QObject::connect(comm, &ZirCommunicationThread::sigGetHistogramData, &scope, delivered, Qt::DirectConnection);
        QObject::connect(comm, &ZirCommunicationThread::sigGetHeatData, &scope, delivered, Qt::DirectConnection);
        QObject::connect(comm, &ZirCommunicationThread::sigGet8843LineData, &scope, delivered, Qt::DirectConnection);
        QObject::connect(comm, &ZirCommunicationThread::sigGet8843HistData, &scope, delivered, Qt::DirectConnection);
        QObject::connect(comm, &ZirCommunicationThread::sigGet4417LineData, &scope, delivered, Qt::DirectConnection);
        QObject::connect(comm, &ZirCommunicationThread::sigGet4417HeatData, &scope, delivered, Qt::DirectConnection);
        QObject::connect(comm, &ZirCommunicationThread::sigGet4417HistHeatData, &scope, delivered, Qt::DirectConnection);
        QObject::connect(comm, &ZirCommunicationThread::sigGet587HistData, &scope, delivered, Qt::DirectConnection);
        // Records the microsecond of each chart result for the gap figures.
        auto tick = [&c, &clock]() {
            ++c.emitted;
            c.tickTimes.append(clock.nsecsElapsed() / 1000);
        };
        QObject::connect(bll, &ZirBll::sigGetLineData, &scope, tick);
        QObject::connect(bll, &ZirBll::sigGetHistogramData, &scope, tick);
        QObject::connect(bll, &ZirBll::sigGetHeatData, &scope, tick);
        QObject::connect(bll, &ZirBll::sigGet4417HeatData, &scope, tick);
        // Angle results are counted but not timed, so they are left out of the gap figures.
        QObject::connect(bll, &ZirBll::sigGet1304AngleData, &scope, [&c]() { ++c.emitted; });

        // Baselines just before the start; the module runs in this process, so its thread's CPU
        // time is taken out.
        const long rss0 = residentKb();
        const double cpu0 = processCpuMs() - sim.threadCpuMs();
        const double gui0 = threadCpuMs();
        clock.start();
        bll->startStream();
        wait(seconds * 1000);
        bll->stopStream(true);
        wait(1500); // the last frame-rate tick and the frames in flight
        // Wall time includes the 1.5 s tail, as the CPU time does.
        const double wallMs = clock.nsecsElapsed() / 1e6;
        const double cpu = processCpuMs() - sim.threadCpuMs() - cpu0;
        const double gui = threadCpuMs() - gui0;
        const long rss1 = residentKb();
        // Read before closeSerial.
        const int sent = sim.streamedFrames();
        bll->closeSerial();

        // Gaps between consecutive chart results, against the interval.
        QString tickText = QStringLiteral("-");
        QString lateText = QStringLiteral("-");
        // Needs at least three ticks; the histogram heat-map chart has no interval among the three
        // getters and is skipped.
        if (c.tickTimes.size() > 2 && kind.chart != QStringLiteral("直方热力图")) {
            const int interval = kind.chart == QStringLiteral("折线图")  ? bll->getLineChartInterval()
                                 : kind.chart == QStringLiteral("直方图") ? bll->getHisChartInterval()
                                                                          : bll->getHeatChartInterval();
            double minGap = 1e18, maxGap = 0, sum = 0;
            for (int i = 1; i < c.tickTimes.size(); ++i) {
                // Gap in milliseconds from microseconds.
                const double gap = (c.tickTimes[i] - c.tickTimes[i - 1]) / 1000.0;
                minGap = std::min(minGap, gap);
                maxGap = std::max(maxGap, gap);
                sum += gap;
            }
            // Lateness of each tick against the schedule started at the first one.
            double lateMax = 0;
            const double t0 = c.tickTimes.first() / 1000.0;
            for (int i = 0; i < c.tickTimes.size(); ++i)
                lateMax = std::max(lateMax, std::fabs(c.tickTimes[i] / 1000.0 - t0 - i * double(interval)));
            tickText = QStringLiteral("%1/%2/%3").arg(minGap, 0, 'f', 1).arg(sum / (c.tickTimes.size() - 1), 0, 'f', 1)
                           .arg(maxGap, 0, 'f', 1);
            lateText = QStringLiteral("%1").arg(lateMax, 0, 'f', 1);
        }
        // CPU percent is CPU time over wall time; more than one busy thread can push it past 100.
        std::printf("%-34s %9d %9lld %9lld %9lld %7.2f %7.2f %8.1f %8.1f %16s %9s\n", kind.name, sent, c.received,
                    c.delivered.load(), c.emitted, 100.0 * cpu / wallMs, 100.0 * gui / wallMs, rss0 / 1024.0, rss1 / 1024.0,
                    qPrintable(tickText), qPrintable(lateText));
        std::fflush(stdout);
    }
    qint64 saved = 0;
    // Total size of the workbooks all kinds saved in the result folder.
    for (const QFileInfo &info : QDir(resultFolder).entryInfoList(QDir::Files))
        saved += info.size();
    std::printf("result workbooks: %lld bytes\n", saved);
    return 0;
}
