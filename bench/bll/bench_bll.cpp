// The simulated module streams each kind of data frame, paced at 3,000,000 baud, into ZirBll with result
// saving on. Reports frames sent, received and delivered, the process CPU time (the module's own thread
// excluded) per second, resident memory at the start and the end, and the spread of the chart ticks.
//
//   bench_bll [seconds per kind, default 60] [kind name filter]

#include "app/ZirConfig.h"
#include "bll/ZirBll.h"
#include "bll/ZirDataSaveWorker.h"
#include "device/ZirCommunicationThread.h"
#include "tests/support/ZirSimModule.h"

#include <QCoreApplication>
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

constexpr int BytesPerSecond = 300000; // 3,000,000 baud, 10 bits a byte
constexpr double LineLoad = 0.95;      // share of the line the stream fills

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 + usage.ru_stime.tv_sec * 1000.0
        + usage.ru_stime.tv_usec / 1000.0;
}

double guiThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Kind
{
    const char *name;
    QString product;
    QString chart;
    quint8 startCmd;
    QVector<QByteArray> payloads; // one cycle of the stream
    quint8 dataCmd;
    std::function<void()> configure;
};

struct Counters
{
    qint64 received = 0;  // frames the communication thread assembled
    std::atomic<qint64> delivered{0}; // records signalled to ZirBll (counted on the sending thread)
    qint64 emitted = 0;   // chart results ZirBll emitted
    QVector<qint64> tickTimes;
};

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 60;
    const QByteArray filter = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    // Diagnostics are dropped here (in the program the log thread writes them); their formatting still counts.
    qInstallMessageHandler(quietHandler);

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QFile config(QStringLiteral("config.ini"));
    config.open(QIODevice::WriteOnly);
    config.write("[HistChart]\nDataSave=true\nFPS=30\n[LineChart]\nDataSaveStrategy=1\nFPS=30\n[HeatChart]\nFPS=30\n");
    config.close();
    loadConfig(QStringLiteral("./config.ini"));
    startCommunicationThread();
    ZirBll *bll = ZirBll::instance();
    const QString resultFolder = dir.filePath(QStringLiteral("result")) + QLatin1Char('/');
    bll->saveWorker()->setResultFolder(resultFolder);

    QVector<QByteArray> hist587;
    for (const QByteArray &p : zirsim::hist587Sequence(4, 384))
        hist587.append(p);
    QVector<QByteArray> histHeat;
    for (int f = 0; f < 64; ++f)
        histHeat.append(zirsim::kxm4417HistHeatPayload(f < 4, f < 4 ? 2 * f : 0, 0, quint16(f)));
    QVector<QByteArray> angle;
    for (int i = 0; i < 4; ++i)
        angle.append(zirsim::line1304Payload(quint8(i), quint16(1000 + i)));
    QVector<quint16> lineValues(64);
    for (int i = 0; i < 64; ++i)
        lineValues[i] = quint16(1000 + i);

    const QVector<Kind> kinds = {
        {"KXS1307M line", "KXS1307M", "折线图", 0x01, {zirsim::linePayload(1234)}, 0x01, {}},
        {"KXS1307M histogram", "KXS1307M", "直方图", 0x07, {zirsim::histogramPayload(5)}, 0x07, {}},
        {"KXS1307M heat map", "KXS1307M", "热力图", 0x09, {zirsim::heatPayload(3)}, 0x09, {}},
        {"KXS1304M angle", "KXS1304M", "投影图", 0x01, angle, 0x01, {}},
        {"LQR8843 line", "LQR8843", "折线图", 0x01, {zirsim::lqr8843LinePayload(3200)}, 0x01, {}},
        {"LQR8843 histogram", "LQR8843", "直方图", 0x07, {zirsim::lqr8843HistPayload(256)}, 0x07, {}},
        {"KXS1332M line (64 zones)", "KXS1332M", "折线图", 0x01, {zirsim::kxm4417LinePayload(lineValues, 4)}, 0x01,
         [bll]() { bll->set4417LineDataCfg(9, 0x0800, 0); }},
        {"KXS1332M heat map", "KXS1332M", "热力图", 0x09, {zirsim::kxm4417HeatPayload(9, 4, 16, 2, 100)}, 0x09,
         [bll]() { bll->set4417HeatDataCfg(9, 0x8800, 0x0800); }},
        {"KXS1332M histogram with heat map", "KXS1332M", "直方热力图", 0x08, histHeat, 0x08, {}},
        {"KXM4417-587 histogram", "KXM4417-587", "直方图", 0x07, hist587, 0x07, [bll]() {
             bll->set587HistSpadMode(9);
             bll->set587HistZone(0);
             bll->set587HistSumCount(16);
         }},
    };

    std::printf("%-34s %9s %9s %9s %9s %7s %7s %8s %8s %16s %9s\n", "kind", "sent", "received", "delivered",
                "emitted", "cpu %", "gui %", "rss0 MB", "rss1 MB", "tick min/avg/max", "late max");
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    for (const Kind &kind : kinds) {
        if (!filter.isEmpty() && !QByteArray(kind.name).contains(filter))
            continue;
        if (!bll->getDeviceList().contains(kind.product))
            continue;
        ZirSimModule sim;
        if (!sim.start())
            return 1;
        sim.setBytesPerSecond(BytesPerSecond);
        bll->setCurrentDevice(kind.product);
        bll->setCurrentChart(kind.chart);
        const quint8 address = bll->getDeviceAddress();
        sim.setReply(address, 0x02, QByteArray(1, '\0'));
        sim.setReply(address, 0x0A, "V1.0");
        sim.setReply(address, 0x06, address == 3 ? QByteArray(100, '\0') : QByteArray(523, '\0'));
        if (kind.configure)
            kind.configure();
        if (!bll->openSerial(sim.portName(), 3000000))
            return 1;
        bll->queryVersion();

        QVector<QByteArray> frames;
        int cycleBytes = 0;
        for (const QByteArray &p : kind.payloads) {
            frames.append(zirsim::frame(address, kind.dataCmd, p));
            cycleBytes += frames.last().size();
        }
        const double fps = LineLoad * BytesPerSecond * frames.size() / cycleBytes;
        sim.scriptStream(address, kind.startCmd, frames, fps);

        Counters c;
        QElapsedTimer clock;
        QObject scope;
        QObject::connect(bll, &ZirBll::sigUpdateFps, &scope, [&c](int n) { c.received += n; });
        auto delivered = [&c]() { ++c.delivered; };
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
        auto tick = [&c, &clock]() {
            ++c.emitted;
            c.tickTimes.append(clock.nsecsElapsed() / 1000);
        };
        QObject::connect(bll, &ZirBll::sigGetLineData, &scope, tick);
        QObject::connect(bll, &ZirBll::sigGetHistogramData, &scope, tick);
        QObject::connect(bll, &ZirBll::sigGetHeatData, &scope, tick);
        QObject::connect(bll, &ZirBll::sigGet4417HeatData, &scope, tick);
        QObject::connect(bll, &ZirBll::sigGet1304AngleData, &scope, [&c]() { ++c.emitted; });

        const long rss0 = residentKb();
        const double cpu0 = processCpuMs() - sim.threadCpuMs();
        const double gui0 = guiThreadCpuMs();
        clock.start();
        bll->startStream();
        wait(seconds * 1000);
        bll->stopStream(true);
        wait(1500); // the last frame-rate tick and the frames in flight
        const double wallMs = clock.nsecsElapsed() / 1e6;
        const double cpu = processCpuMs() - sim.threadCpuMs() - cpu0;
        const double gui = guiThreadCpuMs() - gui0;
        const long rss1 = residentKb();
        const int sent = sim.streamedFrames();
        bll->closeSerial();

        // Gaps between consecutive chart results, against the interval.
        QString tickText = QStringLiteral("-");
        QString lateText = QStringLiteral("-");
        if (c.tickTimes.size() > 2 && kind.chart != QStringLiteral("直方热力图")) {
            const int interval = kind.chart == QStringLiteral("折线图")  ? bll->getLineChartInterval()
                                 : kind.chart == QStringLiteral("直方图") ? bll->getHisChartInterval()
                                                                          : bll->getHeatChartInterval();
            double minGap = 1e18, maxGap = 0, sum = 0;
            for (int i = 1; i < c.tickTimes.size(); ++i) {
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
        std::printf("%-34s %9d %9lld %9lld %9lld %7.2f %7.2f %8.1f %8.1f %16s %9s\n", kind.name, sent, c.received,
                    c.delivered.load(), c.emitted, 100.0 * cpu / wallMs, 100.0 * gui / wallMs, rss0 / 1024.0, rss1 / 1024.0,
                    qPrintable(tickText), qPrintable(lateText));
        std::fflush(stdout);
    }
    qint64 saved = 0;
    for (const QFileInfo &info : QDir(resultFolder).entryInfoList(QDir::Files))
        saved += info.size();
    std::printf("result workbooks: %lld bytes\n", saved);
    return 0;
}
