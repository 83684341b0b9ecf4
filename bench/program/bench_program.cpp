// The whole program at the line rate: its own main, start-up order and threads, the main window on the offscreen
// platform (unless QT_QPA_PLATFORM names another), connected through the window's own controls to the simulated
// module on a pseudo-terminal, which streams each kind of data frame at 95 % of the 3,000,000-baud line with result
// saving on. For each kind it reports the CPU time of the process (the module's own thread excluded) and of its
// threads from /proc (with how often a second each was woken), the log file's and standard output's growth, resident
// memory at the start and the end, frames sent by the module against frames the link received (counted with nothing
// in flight: the stream is paused and drained before the count starts and stopped and drained before it ends, so
// "lost" is frames that never arrived), chart ticks the window was given and replots drawn. More rows: the line
// chart at FPS 300, a module whose every data frame has a wrong CRC (about 15,000 a second), and the program
// connected while the module sends nothing and not connected at all (idle).
//
//   build/bench/program/bench_program [seconds per kind, default 20] [kind name filter] > /tmp/stdout.txt
//
// The table goes to standard error; standard output stays the program's own (redirect it to a file to see
// what the log echo costs).
#include "bench/support/ZirBenchProgram.h"
#include "tests/support/ZirSimModule.h"
#include "tests/ui/ZirMessageBoxAnswerer.h"

#include "app/ZirConfig.h"
#include "bll/ZirBll.h"
#include "device/ZirCommunicationThread.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <qcustomplot.h>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace zirbench;

namespace {

constexpr double kLineLoad = 0.95;

const bool g_platform = defaultToOffscreen();

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<ZirSimModule> g_sim;
qint64 g_simThread = 0;
int g_seconds = 20;
QString g_filter;

qint64 logBytes()
{
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/log/LogFile.txt")).size();
}

// Bytes written to standard output so far when it is a file, else -1.
qint64 stdoutBytes()
{
    struct stat st{};
    if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

struct Run
{
    QString name;
    StreamKind kind;
    int lineFps = 0;     // line chart FPS for this run (0: the configured one)
    bool quiet = false;  // connected, the module sends nothing
    bool idle = false;   // not connected at all
    bool badCrc = false; // every data frame's CRC is wrong (a module whose checksum is broken)
};

// What the link has read so far, taken on its own thread.
struct LinkCount
{
    qint64 frames = 0;    // good frames
    qint64 crcErrors = 0;
    qint64 skipped = 0;   // bytes that were no frame
};

LinkCount linkCount()
{
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    LinkCount count;
    QMetaObject::invokeMethod(
        comm,
        [comm]() {
            const ZirFrameReader::Counters &c = comm->readerCounters();
            return LinkCount{c.frames, c.crcErrors, c.bytesSkipped};
        },
        Qt::BlockingQueuedConnection, &count);
    return count;
}

// Stops the module's stream and waits until everything it generated has been written and read: the module's
// queue is empty and the link's count has not moved for a while.
void drainStream()
{
    g_sim->stopStream();
    g_sim->waitUntilIdle(5000);
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    int still = 0;
    while (still < 4 && clock.elapsed() < 5000) {
        waitMs(50);
        const qint64 now = linkCount().frames;
        still = now == last ? still + 1 : 0;
        last = now;
    }
}

// Measures the program for the configured time as it stands: CPU, log, memory, frames and replots. With a
// stream (`frames` at `fps`), the stream is drained before the count starts and after it ends.
void measureSpan(MainWindow *w, const QString &name, const QStringList &boxTexts,
                 const QVector<QByteArray> &frames = {}, double fps = 0)
{
    Q_UNUSED(w)
    ZirBll *bll = ZirBll::instance();
    QObject scope;
    qint64 ticks = 0;
    qint64 replots = 0;
    const auto tick = [&ticks]() { ++ticks; };
    QObject::connect(bll, &ZirBll::sigGetLineData, &scope, tick);
    QObject::connect(bll, &ZirBll::sigGetHistogramData, &scope, tick);
    QObject::connect(bll, &ZirBll::sigGetHeatData, &scope, tick);
    QObject::connect(bll, &ZirBll::sigGet4417HeatData, &scope, tick);
    QObject::connect(bll, &ZirBll::sigGet1304AngleData, &scope, tick);
    QObject::connect(bll, &ZirBll::sigGet587SumHistData, &scope, tick);
    QObject::connect(bll, &ZirBll::sigGet4417HistHeatData, &scope, tick);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QCustomPlot *plot : top->findChildren<QCustomPlot *>())
            QObject::connect(plot, &QCustomPlot::afterReplot, &scope, [&replots]() { ++replots; });
    }

    const bool streaming = !frames.isEmpty();
    if (streaming)
        drainStream();
    const LinkCount link0 = linkCount();
    const int sent0 = g_sim->streamedFrames();
    if (streaming)
        g_sim->startStream(frames, fps);

    const QMap<qint64, ThreadTimes> threads0 = threadTimes();
    const long rss0 = residentKb();
    const double cpu0 = processCpuMs() - g_sim->threadCpuMs();
    const qint64 out0 = stdoutBytes();
    // The log's growth, sampled: a rotation starts a new file.
    qint64 logGrowth = 0;
    qint64 logSize = logBytes();
    QTimer logSampler;
    const auto sampleLog = [&]() {
        const qint64 size = logBytes();
        logGrowth += size >= logSize ? size - logSize : size;
        logSize = size;
    };
    QObject::connect(&logSampler, &QTimer::timeout, &scope, sampleLog);
    logSampler.start(1000);
    QElapsedTimer clock;
    clock.start();
    waitMs(g_seconds * 1000);
    sampleLog();
    const double wallMs = clock.nsecsElapsed() / 1e6;
    const double cpu = processCpuMs() - g_sim->threadCpuMs() - cpu0;
    const QMap<qint64, ThreadTimes> threads1 = threadTimes();
    const long rss1 = residentKb();
    const qint64 out1 = stdoutBytes();
    logSampler.stop();
    scope.disconnect();
    const qint64 shownTicks = ticks; // the drain below is not counted
    const qint64 shownReplots = replots;

    if (streaming)
        drainStream();
    const LinkCount link1 = linkCount();
    const qint64 sent = g_sim->streamedFrames() - sent0;
    const qint64 received = link1.frames - link0.frames;

    // Per thread: the GUI thread, then the others by name (threads of one name summed), the module's excluded.
    const qint64 gui = qint64(getpid());
    double guiMs = 0;
    double guiWakeups = 0;
    QMap<QString, double> byName;
    QMap<QString, double> wakeupsByName;
    for (auto it = threads1.constBegin(); it != threads1.constEnd(); ++it) {
        const double used = it.value().cpuMs - threads0.value(it.key()).cpuMs;
        const double wakeups = double(it.value().wakeups - threads0.value(it.key()).wakeups);
        if (it.key() == g_simThread)
            continue;
        if (it.key() == gui) {
            guiMs = used;
            guiWakeups = wakeups;
        } else {
            byName[it.value().name] += used;
            wakeupsByName[it.value().name] += wakeups;
        }
    }
    // Each thread's share of a core, and in parentheses how often a second it was woken.
    const auto perSecond = [wallMs](double n) { return QString::number(n * 1000.0 / wallMs, 'f', 0); };
    QString others = QStringLiteral(" (gui %1/s)").arg(perSecond(guiWakeups));
    for (auto it = byName.constBegin(); it != byName.constEnd(); ++it) {
        if (100.0 * it.value() / wallMs >= 0.05) {
            others += QStringLiteral(" %1 %2 (%3/s)")
                          .arg(it.key())
                          .arg(100.0 * it.value() / wallMs, 0, 'f', 2)
                          .arg(perSecond(wakeupsByName.value(it.key())));
        }
    }
    const QString outRate = out0 < 0 ? QStringLiteral("-")
                                     : QString::number(double(out1 - out0) * 1000.0 / wallMs, 'f', 0);
    std::fprintf(stderr, "%-34s %7lld %7lld %5lld %6lld %6lld %6.2f %6.2f %9.0f %9s %6.1f %6.1f |%s\n",
                 qPrintable(name), sent, received, sent - received, shownTicks, shownReplots, 100.0 * cpu / wallMs,
                 100.0 * guiMs / wallMs, double(logGrowth) * 1000.0 / wallMs, qPrintable(outRate), rss0 / 1024.0,
                 rss1 / 1024.0, qPrintable(others));
    const qint64 crcErrors = link1.crcErrors - link0.crcErrors;
    const qint64 skipped = link1.skipped - link0.skipped;
    if (crcErrors != 0 || skipped != 0)
        std::fprintf(stderr, "  link: %lld damaged frames, %lld bytes that were no frame\n", crcErrors, skipped);
    if (!boxTexts.isEmpty())
        std::fprintf(stderr, "  message boxes: %s\n", qPrintable(boxTexts.join(" / ")));
}

void measure(MainWindow *w, const Run &run)
{
    ZirBll *bll = ZirBll::instance();
    const StreamKind &kind = run.kind;
    if (run.idle) {
        measureSpan(w, run.name, {});
        return;
    }
    child<QComboBox>(w, "comboBox_product")->setCurrentText(kind.product);
    if (child<QComboBox>(w, "cmb_chart_type")->currentText() != kind.chart) {
        child<QComboBox>(w, "cmb_chart_type")->setCurrentText(kind.chart);
        if (child<QComboBox>(w, "cmb_chart_type")->currentText() != kind.chart)
            w->on_cmb_chart_type_currentIndexChanged(kind.chart); // a chart type no product offers
    }
    if (kind.configure)
        kind.configure(bll);
    setLineChartFPS(run.lineFps > 0 ? run.lineFps : 30);

    const quint8 address = bll->getDeviceAddress();
    g_sim->setReply(address, 0x02, QByteArray(1, '\0'));
    g_sim->setReply(address, 0x0A, kind.product.toLatin1() + "_V1.0.0_20230310");
    g_sim->setReply(address, 0x06, address == 3 ? QByteArray(100, '\0') : QByteArray(523, '\0'));
    double fps = 0;
    QVector<QByteArray> frames = streamFrames(kind, address, kLineLoad, &fps);
    if (run.badCrc) {
        for (QByteArray &f : frames)
            f[f.size() - 1] = char(f.at(f.size() - 1) ^ 0x01);
    }
    g_sim->scriptStream(address, kind.startCmd, frames, fps);

    QStringList boxTexts;
    if (!connectToSim(w, *g_sim, &boxTexts)) {
        std::fprintf(stderr, "%-34s not connected (%s)\n", qPrintable(run.name), qPrintable(boxTexts.join(" / ")));
        return;
    }
    waitMs(500);
    if (run.quiet)
        g_sim->stopStream(); // once the program's start request has reached the module
    waitMs(1000); // past the start: first ticks, the chart's first frames

    if (run.quiet)
        measureSpan(w, run.name, boxTexts);
    else
        measureSpan(w, run.name, boxTexts, frames, fps);
    w->on_btn_serial_connect_clicked(); // disconnect
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != w && top->isVisible() && !qobject_cast<QMessageBox *>(top))
            top->hide(); // the summed-histogram window of the KXS1332M and KXM4417-587
    }
    waitMs(500);
}

void drive()
{
    MainWindow *w = findMainWindow();
    if (!w)
        return;
    qApp->setQuitOnLastWindowClosed(false);
    std::fprintf(stderr, "%d s per kind, %.0f %% of the 3,000,000-baud line, saving on, platform %s\n", g_seconds,
                 kLineLoad * 100, qPrintable(QGuiApplication::platformName()));
    std::fprintf(stderr, "%-34s %7s %7s %5s %6s %6s %6s %6s %9s %9s %6s %6s | %s\n", "kind", "sent", "recv", "lost",
                 "ticks", "replot", "cpu %", "gui %", "log B/s", "out B/s", "rss0", "rss1",
                 "other threads, % of a core (wake-ups a second)");

    QVector<Run> runs;
    const QVector<StreamKind> kinds = streamKinds();
    for (const StreamKind &kind : kinds)
        runs.append({QString::fromUtf8(kind.name), kind});
    runs.append({QStringLiteral("KXS1307M line at FPS 300"), kinds.first(), 300});
    for (const StreamKind &kind : kinds) {
        if (kind.product == QLatin1String("LQR8843") && kind.chart == ZirBll::ChartLine)
            runs.append({QStringLiteral("LQR8843 line, every CRC wrong"), kind, 0, false, false, true});
    }
    runs.append({QStringLiteral("idle (connected, nothing sent)"), kinds.first(), 0, true});
    runs.append({QStringLiteral("idle (not connected)"), kinds.first(), 0, false, true});
    for (const Run &run : runs) {
        if (!g_filter.isEmpty() && !run.name.contains(g_filter))
            continue;
        if (!ZirBll::instance()->getDeviceList().contains(run.kind.product))
            continue;
        if (run.kind.chart == ZirBll::ChartAngle && QGuiApplication::platformName() == QLatin1String("offscreen")) {
            std::fprintf(stderr, "%-34s skipped: the 3-D chart needs OpenGL (run under Xvfb with QT_QPA_PLATFORM=xcb)\n",
                         qPrintable(run.name));
            continue;
        }
        measure(w, run);
    }
    w->close();
    g_sim.reset();
    QCoreApplication::exit(0);
}

void prepare()
{
    const QStringList args = QCoreApplication::arguments();
    g_seconds = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 20;
    g_filter = args.value(2);

    g_dir = enterBenchFolder(30);

    g_sim = startSimModule(&g_simThread);
    QTimer::singleShot(0, drive);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(prepare)
