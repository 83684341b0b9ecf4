// Result saving when the result folder runs short of space: the whole program (its own main and window, on the
// offscreen platform unless QT_QPA_PLATFORM names another) connected through the window's controls to the
// simulated module on a pseudo-terminal, which streams KXS1307M line frames at 1000 frames a second; line chart
// at FPS 300, line data saving on (DataSaveStrategy 1). The result folder is $ZIR_BENCH_RESULT_DIR, meant to be
// a small tmpfs (the modes that fill it refuse any other file system). Every mode ends by closing the main
// window as a user does and reports how long close() took and how long until main had returned, then the files
// left in the result folder, each workbook read back (its sheets and DistData's rows).
//
//   bench_save_space full [headroom KiB, default 256] [seconds after full, default 40]
//       A filler file leaves only the headroom free, so the recording fills the disk within seconds (the
//       free space falls under 64 KiB, or the window is told that a write failed: the ticks until then are
//       reported); then
//       CPU of the process (the module's own thread excluded) and of its busiest threads, resident memory,
//       free space, the size of the files in the result folder (the filler excluded; a temporary file opened
//       without a name shows only in the free space) and chart ticks over consecutive 5 s windows.
//   bench_save_space usual [seconds, default 50]
//       The same without a filler: the reference for CPU and for the time from close to exit.
//   bench_save_space freed [headroom KiB, default 256] [seconds full, default 10] [seconds after, default 10]
//       As full, then the filler is deleted (the space comes back) before the window is closed.
//   bench_save_space space [seconds, default 20]
//       Records for the given time and closes; the last line ("RESULT ...") tells whether a whole workbook was
//       saved: it reads back with both sheets, and DistData holds consecutive rows, their times rising, for at
//       least 95 % of the chart ticks the program emitted until the close (bench/program/save_space.sh bisects
//       over tmpfs sizes with it).
//
// The figures go to standard error; standard output stays the program's own. The filler is removed at the end;
// the result workbooks are left for inspection.
#include "bench/support/ZirBenchProgram.h"
#include "tests/support/ZirSimModule.h"
#include "tests/ui/ZirMessageBoxAnswerer.h"

#include "app/ZirConfig.h"
#include "app/ZirXlsxReader.h"
#include "bll/ZirBll.h"
#include "bll/ZirDataSaveWorker.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace zirbench;

namespace {

constexpr int kLineFps = 300;
constexpr double kFramesPerSecond = 1000;
constexpr int kWindowSeconds = 5;
constexpr long kTmpfsMagic = 0x01021994;
constexpr qint64 kFullBelow = 64 * 1024;       // free bytes under which the disk counts as full
constexpr int kFullTimeoutSeconds = 60;        // measured from then on even when it has not filled
constexpr int kExitLimitSeconds = 900;         // after close, the watchdog gives up waiting for main
const char kFillerName[] = "zir-bench-filler";

const bool g_platform = defaultToOffscreen();

enum class Mode { Full, Usual, Freed, Space };

struct Options
{
    Mode mode = Mode::Usual;
    qint64 headroomKb = 256;
    int seconds = 0;       // full: after full; usual, space: recording; freed: full before the filler goes
    int secondsAfter = 10; // freed: after the filler went
};

Options g_options;
std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<ZirSimModule> g_sim;
qint64 g_simThread = 0;
QString g_resultDir;
QString g_fillerPath;
qint64 g_ticks = 0;
qint64 g_ticksAtClose = 0;
qint64 g_ticksAtFailure = -1;  // chart ticks when the window was told that a write failed
std::atomic<bool> g_exited{false};
std::chrono::steady_clock::time_point g_closeAt;
double g_closeCallSeconds = -1;   // close() itself
double g_mainReturnSeconds = -1;  // close until the application object had gone, the end of main
QStringList g_boxTexts;           // message boxes seen after connecting

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?\n");
}

qint64 freeBytes()
{
    struct statvfs st{};
    if (statvfs(QFile::encodeName(g_resultDir).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

// The result folder's files other than the filler: (name, size).
QVector<QPair<QString, qint64>> resultFiles()
{
    QVector<QPair<QString, qint64>> files;
    const QFileInfoList infos =
        QDir(g_resultDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : infos) {
        if (info.fileName() != QLatin1String(kFillerName))
            files.append({info.fileName(), info.size()});
    }
    return files;
}

qint64 resultBytes()
{
    qint64 sum = 0;
    for (const auto &f : resultFiles())
        sum += f.second;
    return sum;
}

bool makeFiller()
{
    struct statfs fs{};
    if (statfs(QFile::encodeName(g_resultDir).constData(), &fs) != 0 || long(fs.f_type) != kTmpfsMagic) {
        std::fprintf(stderr, "%s is not on a tmpfs: refusing to fill it\n", qPrintable(g_resultDir));
        return false;
    }
    const qint64 total = qint64(fs.f_blocks) * qint64(fs.f_bsize);
    if (total > 256LL * 1024 * 1024) {
        std::fprintf(stderr, "the tmpfs of %s has %lld MiB: refusing to fill more than 256 MiB\n",
                     qPrintable(g_resultDir), total >> 20);
        return false;
    }
    const qint64 page = 4096;
    const qint64 size = (freeBytes() - g_options.headroomKb * 1024) / page * page;
    if (size <= 0)
        return true;
    g_fillerPath = QDir(g_resultDir).filePath(QString::fromLatin1(kFillerName));
    const int fd = ::open(QFile::encodeName(g_fillerPath).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    const bool ok = fd >= 0 && posix_fallocate(fd, 0, size) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        std::fprintf(stderr, "the filler of %lld bytes could not be made\n", size);
    return ok;
}

void removeFiller()
{
    if (!g_fillerPath.isEmpty())
        QFile::remove(g_fillerPath);
}

struct Sample
{
    double wallMs;
    double cpuMs; // the process, the module's thread excluded
    QMap<qint64, ThreadTimes> threads;
    qint64 ticks;
};

Sample sample()
{
    Sample s;
    s.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    s.cpuMs = processCpuMs() - g_sim->threadCpuMs();
    s.threads = threadTimes();
    s.ticks = g_ticks;
    return s;
}

void printHeading(const char *from)
{
    std::fprintf(stderr, "%-15s %6s %6s %7s %7s %9s %10s | %s\n", from, "cpu %", "gui %", "ticks/s", "rss MB",
                 "free KiB", "files KiB", "busiest other threads, % of a core");
}

// One row: CPU between two samples, then the state at the end.
void printRow(const QString &label, const Sample &a, const Sample &b)
{
    const double wall = b.wallMs - a.wallMs;
    const qint64 gui = qint64(getpid());
    double guiMs = 0;
    QMap<QString, double> byName;
    for (auto it = b.threads.constBegin(); it != b.threads.constEnd(); ++it) {
        if (it.key() == g_simThread)
            continue;
        const double used = it.value().cpuMs - a.threads.value(it.key()).cpuMs;
        if (it.key() == gui)
            guiMs = used;
        else
            byName[it.value().name] += used;
    }
    QVector<QPair<double, QString>> busiest;
    for (auto it = byName.constBegin(); it != byName.constEnd(); ++it)
        busiest.append({it.value(), it.key()});
    std::sort(busiest.begin(), busiest.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
    QString others;
    for (int i = 0; i < busiest.size() && i < 4; ++i) {
        if (100.0 * busiest[i].first / wall >= 0.5)
            others += QStringLiteral(" %1 %2").arg(busiest[i].second).arg(100.0 * busiest[i].first / wall, 0, 'f', 1);
    }
    std::fprintf(stderr, "%-15s %6.1f %6.1f %7.0f %7.1f %9lld %10lld |%s\n", qPrintable(label),
                 100.0 * (b.cpuMs - a.cpuMs) / wall, 100.0 * guiMs / wall, (b.ticks - a.ticks) * 1000.0 / wall,
                 residentKb() / 1024.0, freeBytes() / 1024, resultBytes() / 1024, qPrintable(others));
}

// Measures for `seconds` in consecutive windows, labelled from `offset` seconds on.
void measureWindows(int seconds, int offset)
{
    for (int t = 0; t < seconds; t += kWindowSeconds) {
        const int span = qMin(kWindowSeconds, seconds - t);
        const Sample a = sample();
        waitMs(span * 1000);
        printRow(QStringLiteral("%1-%2 s").arg(offset + t).arg(offset + t + span), a, sample());
    }
}

// Waits until the free space falls under kFullBelow; false when it has not within the time limit.
bool waitUntilFull(double *seconds, qint64 *leastFree)
{
    QElapsedTimer clock;
    clock.start();
    *leastFree = freeBytes();
    while (clock.elapsed() < kFullTimeoutSeconds * 1000) {
        const qint64 free = freeBytes();
        *leastFree = qMin(*leastFree, free);
        if (free < kFullBelow || g_ticksAtFailure >= 0) {
            *seconds = clock.elapsed() / 1000.0;
            return true;
        }
        waitMs(50);
    }
    *seconds = clock.elapsed() / 1000.0;
    return false;
}

struct Readback
{
    bool read = false;
    QString error;
    QStringList sheets;
    int distRows = 0;      // data rows of DistData (the heading excluded) up to the first gap
    int distRowsAll = 0;   // data rows of DistData in all
    bool timesRise = true; // the time column never goes back
    int fullRows = 0;
};

Readback readBack(const QString &path)
{
    Readback r;
    ZirWorkbookLimits limits;
    limits.maxFileSize = std::numeric_limits<int>::max() - 2;
    limits.maxPartSize = limits.maxFileSize;
    limits.maxTotalSize = std::numeric_limits<qint64>::max() / 2;
    limits.maxCells = std::numeric_limits<qint64>::max() / 2;
    limits.maxSharedStrings = limits.maxCells;
    ZirXlsxContent content;
    r.read = zirReadXlsx(path, limits, &content, &r.error);
    if (!r.read)
        return r;
    for (const ZirXlsxSheet &sheet : qAsConst(content.sheets)) {
        r.sheets << sheet.name;
        QSet<int> rows;
        for (auto it = sheet.cells.constBegin(); it != sheet.cells.constEnd(); ++it)
            rows.insert(int(it.key() >> 16));
        rows.remove(1);
        if (sheet.name == QLatin1String("FullData"))
            r.fullRows = rows.size();
        if (sheet.name != QLatin1String("DistData"))
            continue;
        r.distRowsAll = rows.size();
        QString last;
        for (int row = 2; rows.contains(row); ++row) {
            const QString time = sheet.cells.value(zirCellKey(row, 1)).toString();
            if (time < last)
                r.timesRise = false;
            last = time;
            ++r.distRows;
        }
    }
    return r;
}

// Files left in the result folder, each workbook read back; for the space mode, the RESULT line.
void reportFolder()
{
    std::fprintf(stderr, "result folder %s: %lld KiB free\n", qPrintable(g_resultDir), freeBytes() / 1024);
    const auto files = resultFiles();
    if (files.isEmpty())
        std::fprintf(stderr, "  no files\n");
    int whole = 0;
    qint64 wholeBytes = 0;
    int bestRows = 0;
    const qint64 expected = g_ticksAtClose;
    for (const auto &f : files) {
        std::fprintf(stderr, "  %10lld  %s\n", f.second, qPrintable(f.first));
        if (!f.first.endsWith(QLatin1String(".xlsx")))
            continue;
        const Readback r = readBack(QDir(g_resultDir).filePath(f.first));
        if (!r.read) {
            std::fprintf(stderr, "              does not read back: %s\n", qPrintable(r.error));
            continue;
        }
        std::fprintf(stderr, "              reads back: sheets %s, DistData %d consecutive rows (%d in all, times %s), "
                             "FullData %d rows\n",
                     qPrintable(r.sheets.join(QLatin1Char(','))), r.distRows, r.distRowsAll,
                     r.timesRise ? "rising" : "NOT rising", r.fullRows);
        if (r.sheets.contains(QLatin1String("DistData")) && r.sheets.contains(QLatin1String("FullData"))
            && r.distRows == r.distRowsAll && r.timesRise && r.distRows > bestRows) {
            bestRows = r.distRows;
            wholeBytes = f.second;
            whole = expected > 0 && r.distRows >= expected * 95 / 100 ? 1 : 0;
        }
    }
    if (g_options.mode == Mode::Space) {
        std::fprintf(stderr, "RESULT saved=%d rows=%d ticks=%lld seconds=%d bytes=%lld close=%.2f exit=%.2f\n", whole,
                     bestRows, expected, g_options.seconds, wholeBytes, g_closeCallSeconds, g_mainReturnSeconds);
    }
}

// After main: the times from close, the folder, then the module and the filler go.
void atExit()
{
    const double exitSeconds = secondsSince(g_closeAt);
    g_exited = true;
    std::fprintf(stderr, "close() took %.2f s; main had returned %.2f s after close (exit handlers reached after "
                         "%.2f s)\n",
                 g_closeCallSeconds, g_mainReturnSeconds, exitSeconds);
    if (g_ticksAtFailure >= 0)
        std::fprintf(stderr, "the window was told of a failed write after %lld of the %lld ticks before the close\n",
                     g_ticksAtFailure, g_ticksAtClose);
    if (!g_boxTexts.isEmpty())
        std::fprintf(stderr, "message boxes after connecting: %s\n", qPrintable(g_boxTexts.join(QStringLiteral(" / "))));
    reportFolder();
    removeFiller();
    g_sim.reset();
    std::fflush(stderr);
}

// Reports and ends the process when main has not returned long after close.
void startWatchdog()
{
    std::thread([] {
        const auto start = std::chrono::steady_clock::now();
        while (!g_exited) {
            if (secondsSince(start) > kExitLimitSeconds) {
                std::fprintf(stderr, "main has not returned %d s after close (close() %s)\n", kExitLimitSeconds,
                             g_closeCallSeconds < 0 ? "has not returned" : "had returned");
                reportFolder();
                removeFiller();
                std::fflush(stderr);
                _exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }).detach();
}

// Closes every message box that opens after connecting (a modal one would hold the measurement and the close),
// keeping its text for the report.
void answerMessageBoxes()
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->isVisible()) {
                g_boxTexts << box->text();
                box->done(QMessageBox::Ok);
            }
        }
    });
    timer->start(250);
}

bool connectWindow(MainWindow *w)
{
    ZirBll *bll = ZirBll::instance();
    child<QComboBox>(w, "comboBox_product")->setCurrentText(QStringLiteral("KXS1307M"));
    child<QComboBox>(w, "cmb_chart_type")->setCurrentText(ZirBll::ChartLine);
    setLineChartFPS(kLineFps);
    setLineChartDataSaveStrategy(1);

    const StreamKind kind = streamKinds().first(); // KXS1307M line
    const quint8 address = bll->getDeviceAddress();
    g_sim->setReply(address, 0x02, QByteArray(1, '\0'));
    g_sim->setReply(address, 0x0A, kind.product.toLatin1() + "_V1.0.0_20230310");
    g_sim->setReply(address, 0x06, QByteArray(100, '\0'));
    QVector<QByteArray> frames;
    for (const QByteArray &p : kind.payloads)
        frames.append(zirsim::frame(address, kind.dataCmd, p));
    g_sim->scriptStream(address, kind.startCmd, frames, kFramesPerSecond);

    QStringList texts;
    if (!connectToSim(w, *g_sim, &texts)) {
        std::fprintf(stderr, "not connected (%s)\n", qPrintable(texts.join(QStringLiteral(" / "))));
        return false;
    }
    return true;
}

void drive()
{
    MainWindow *w = findMainWindow();
    if (!w)
        return;
    ZirBll *bll = ZirBll::instance();
    bll->saveWorker()->setResultFolder(g_resultDir);
    QDir().mkpath(g_resultDir);
    QObject::connect(bll, &ZirBll::sigGetLineData, qApp, []() { ++g_ticks; });
    QObject::connect(bll, &ZirBll::sigSaveProblem, qApp, [](const QString &text) {
        if (g_ticksAtFailure < 0 && text.contains(QStringLiteral("写入失败")))
            g_ticksAtFailure = g_ticks;
    });

    const bool fill = g_options.mode == Mode::Full || g_options.mode == Mode::Freed;
    const qint64 free0 = freeBytes();
    if (fill && !makeFiller()) {
        QCoreApplication::exit(1);
        return;
    }
    std::fprintf(stderr, "KXS1307M line frames at %.0f/s, line chart FPS %d, saving on; result folder %s: %lld KiB "
                         "free%s; load average %s",
                 kFramesPerSecond, kLineFps, qPrintable(g_resultDir), free0 / 1024,
                 fill ? qPrintable(QStringLiteral(", %1 KiB after the filler").arg(freeBytes() / 1024)) : "",
                 loadAverage().constData());
    if (!connectWindow(w)) {
        removeFiller();
        QCoreApplication::exit(1);
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    answerMessageBoxes();

    switch (g_options.mode) {
    case Mode::Full:
    case Mode::Freed: {
        const Sample a = sample();
        double toFull = 0;
        qint64 leastFree = 0;
        const bool full = waitUntilFull(&toFull, &leastFree);
        if (full)
            std::fprintf(stderr, "the disk was full (under %lld KiB free, or a write failed) %.1f s after connecting\n",
                         kFullBelow / 1024, toFull);
        else
            std::fprintf(stderr, "the disk did not fill within %d s (least free %lld KiB); measured from now on\n",
                         kFullTimeoutSeconds, leastFree / 1024);
        printHeading("since full");
        printRow(QStringLiteral("before full"), a, sample());
        measureWindows(g_options.seconds, 0);
        if (g_options.mode == Mode::Freed) {
            removeFiller();
            std::fprintf(stderr, "filler deleted: %lld KiB free\n", freeBytes() / 1024);
            measureWindows(g_options.secondsAfter, g_options.seconds);
        }
        break;
    }
    case Mode::Usual:
        printHeading("since connect");
        measureWindows(g_options.seconds, 0);
        break;
    case Mode::Space: {
        QElapsedTimer clock;
        clock.start();
        while (g_ticks == 0 && clock.elapsed() < 10000)
            waitMs(10);
        const qint64 ticks0 = g_ticks;
        waitMs(g_options.seconds * 1000);
        std::fprintf(stderr, "recorded %d s (%lld ticks, %.1f s since connecting), %lld KiB in the folder, "
                             "%lld KiB free\n",
                     g_options.seconds, g_ticks - ticks0, secondsSince(started), resultBytes() / 1024,
                     freeBytes() / 1024);
        break;
    }
    }

    // Closed as a user closes it: the stream stopped with a blocking save, the port closed, the program ends.
    g_ticksAtClose = g_ticks;
    std::fprintf(stderr, "closing the main window (%.1f s since connecting)\n", secondsSince(started));
    std::fflush(stderr);
    qApp->setQuitOnLastWindowClosed(true);
    QObject::connect(qApp, &QObject::destroyed, [] { g_mainReturnSeconds = secondsSince(g_closeAt); });
    std::atexit(atExit);
    g_closeAt = std::chrono::steady_clock::now();
    startWatchdog();
    w->close();
    g_closeCallSeconds = secondsSince(g_closeAt);
}

void usage()
{
    std::fprintf(stderr, "usage: bench_save_space full [headroom KiB] [seconds after full]\n"
                         "       bench_save_space usual [seconds]\n"
                         "       bench_save_space freed [headroom KiB] [seconds full] [seconds after]\n"
                         "       bench_save_space space [seconds]\n"
                         "with ZIR_BENCH_RESULT_DIR set to a folder on a small tmpfs (required by full and freed)\n");
    std::exit(2);
}

void prepare()
{
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);
    const auto number = [&args](int i, int def) { return args.size() > i ? qMax(1, args.at(i).toInt()) : def; };
    if (mode == QLatin1String("full")) {
        g_options = {Mode::Full, number(2, 256), number(3, 40), 0};
    } else if (mode == QLatin1String("usual")) {
        g_options = {Mode::Usual, 0, number(2, 50), 0};
    } else if (mode == QLatin1String("freed")) {
        g_options = {Mode::Freed, number(2, 256), number(3, 10), number(4, 10)};
    } else if (mode == QLatin1String("space")) {
        g_options = {Mode::Space, 0, number(2, 20), 0};
    } else {
        usage();
    }

    g_dir = enterBenchFolder(kLineFps);

    g_resultDir = qEnvironmentVariable("ZIR_BENCH_RESULT_DIR");
    if (g_resultDir.isEmpty()) {
        if (g_options.mode == Mode::Full || g_options.mode == Mode::Freed)
            usage();
        g_resultDir = g_dir->filePath(QStringLiteral("result"));
    }
    g_resultDir = QDir(g_resultDir).absolutePath() + QLatin1Char('/');

    g_sim = startSimModule(&g_simThread);
    QTimer::singleShot(0, drive);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(prepare)
