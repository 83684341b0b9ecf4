// Result saving when the result folder runs short of space: the whole program (its own main and window, on the
// offscreen platform unless QT_QPA_PLATFORM names another) connected through the window's controls to the
// simulated module on a pseudo-terminal, which streams KXS1307M line frames at 1000 frames a second; line chart
// at FPS 300, line data saving on (DataSaveStrategy 1). The result folder is $ZIR_BENCH_RESULT_DIR, meant to be
// on a small file system of its own (tmpfs, ext4, btrfs...; the modes that fill it refuse one of more than
// 256 MiB). Every mode ends by closing the main window as a user does and reports how long close() took and how
// long until main had returned, the chart ticks until the close, each text the save worker told (with the ticks
// until then), then the files left in the result folder, each workbook read back (its sheets and DistData's
// rows), and a SUMMARY line of these.
//
// A filler file leaves the headroom free: made with posix_fallocate, or where that fails (btrfs near full) by
// writing until it has its size or the disk refuses; as free space is an estimate on some file systems (btrfs),
// it is then grown or cut a few times towards the headroom, and the free space it left is reported.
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
//   bench_save_space taken [headroom KiB, default 2048] [seconds before taken, default 25]
//                          [seconds after, default 10]
//       A filler leaves the headroom free; after the given seconds of recording another file takes all that is
//       left (it writes until the disk refuses, in ever smaller writes down to one byte, and does so again
//       every second until the close), so the disk stays full until the window is closed. That file is made
//       before the filler, as a file system near full may refuse a new file (XFS of 64 KiB blocks does with
//       more than 1 MiB free). The SUMMARY line tells the take: full, short (more than 64 KiB still free after
//       it) or none (nothing taken: the run measured nothing and kept= is "untested"), the bytes it took and
//       those free before it.
//   bench_save_space space [seconds, default 20]
//       Records for the given time and closes; the last line ("RESULT ...") tells whether a whole workbook was
//       saved: it reads back with both sheets, and DistData holds consecutive rows, their times rising, for at
//       least 95 % of the chart ticks the program emitted until the close (bench/program/save_space.sh bisects
//       over tmpfs sizes with it).
//
// The figures go to standard error; standard output stays the program's own. The fillers are removed at the end;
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
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace zirbench;

namespace {

constexpr int kLineFps = 300;
constexpr double kFramesPerSecond = 1000;
constexpr int kWindowSeconds = 5;
constexpr qint64 kMaxFilledBytes = 256LL * 1024 * 1024; // no larger file system is filled
constexpr qint64 kFullBelow = 64 * 1024;       // free bytes under which the disk counts as full
constexpr int kFullTimeoutSeconds = 60;        // measured from then on even when it has not filled
constexpr int kExitLimitSeconds = 900;         // after close, the watchdog gives up waiting for main
const char kFillerName[] = "zir-bench-filler";
const char kTakerName[] = "zir-bench-taker";

const bool g_platform = defaultToOffscreen();

enum class Mode { Full, Usual, Freed, Space, Taken };

struct Options
{
    Mode mode = Mode::Usual;
    qint64 headroomKb = 256;
    int seconds = 0;       // full: after full; usual, space: recording; freed: full before the filler goes;
                           // taken: recording before the rest is taken
    int secondsAfter = 10; // freed: after the filler went; taken: after the rest was taken
};

Options g_options;
std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<ZirSimModule> g_sim;
qint64 g_simThread = 0;
QString g_resultDir;
QString g_fillerPath;
QString g_takerPath;
int g_takerFd = -1;
qint64 g_takeAsked = -1;      // free bytes when the taker took the rest
qint64 g_took = 0;            // bytes it took then
qint64 g_freeAfterTake = -1;  // free bytes right after that
std::atomic<qint64> g_ticks{0};  // read by the save thread too, when it tells a problem
qint64 g_ticksAtClose = 0;
qint64 g_ticksAtFailure = -1;  // chart ticks when the window was told that a write failed
std::atomic<bool> g_exited{false};
std::chrono::steady_clock::time_point g_closeAt;
double g_closeCallSeconds = -1;   // close() itself
double g_mainReturnSeconds = -1;  // close until the application object had gone, the end of main
QStringList g_boxTexts;           // message boxes seen after connecting
QString g_fsName;                 // the result folder's file system type
std::chrono::steady_clock::time_point g_connectedAt;
QMutex g_toldMutex;
QStringList g_workerTold;         // texts of the save worker's sigProblem, as it emitted them
QStringList g_windowTold;         // the same as ZirBll::sigSaveProblem brought them to the window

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
        if (info.fileName() != QLatin1String(kFillerName) && info.fileName() != QLatin1String(kTakerName))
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

QString fileSystemName(long type)
{
    switch (quint32(type)) {
    case 0x01021994u:
        return QStringLiteral("tmpfs");
    case 0xEF53u:
        return QStringLiteral("ext2/3/4");
    case 0x9123683Eu:
        return QStringLiteral("btrfs");
    case 0x58465342u:
        return QStringLiteral("xfs");
    }
    return QStringLiteral("0x%1").arg(quint32(type), 0, 16);
}

// The result folder's file system: its type into g_fsName and its size; false (and told) when it cannot be read.
bool readFileSystem(qint64 *total)
{
    struct statfs fs{};
    if (statfs(QFile::encodeName(g_resultDir).constData(), &fs) != 0) {
        std::fprintf(stderr, "statfs of %s failed: %s\n", qPrintable(g_resultDir), std::strerror(errno));
        return false;
    }
    g_fsName = fileSystemName(long(fs.f_type));
    *total = qint64(fs.f_blocks) * qint64(fs.f_bsize);
    return true;
}

// 1 MiB of bytes that no file system compresses, for the files that fill it.
const QByteArray &noise()
{
    static const QByteArray bytes = [] {
        QByteArray b(1 << 20, Qt::Uninitialized);
        quint64 x = 0x9E3779B97F4A7C15ull;
        for (char &c : b) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            c = char(x >> 24);
        }
        return b;
    }();
    return bytes;
}

// Writes at the end of fd, in writes of at most `chunk` bytes, until the file has `size` bytes or a write
// fails; *error gets the errno of a failed write.
void appendUpTo(int fd, qint64 size, qint64 chunk, int *error)
{
    qint64 at = ::lseek(fd, 0, SEEK_END);
    while (at >= 0 && at < size) {
        const ssize_t n = ::pwrite(fd, noise().constData(), size_t(qMin(chunk, size - at)), at);
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return;
        }
        at += n;
    }
}

qint64 fileSize(int fd)
{
    struct stat st{};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

// Leaves about the headroom free in the result folder with a filler file, and says what it did and left.
bool makeFiller()
{
    qint64 total = 0;
    if (!readFileSystem(&total))
        return false;
    if (total > kMaxFilledBytes) {
        std::fprintf(stderr, "the %s of %s has %lld MiB: refusing to fill more than %lld MiB\n", qPrintable(g_fsName),
                     qPrintable(g_resultDir), total >> 20, kMaxFilledBytes >> 20);
        return false;
    }
    g_fillerPath = QDir(g_resultDir).filePath(QString::fromLatin1(kFillerName));
    const int fd = ::open(QFile::encodeName(g_fillerPath).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "the filler %s could not be made: %s\n", qPrintable(g_fillerPath), std::strerror(errno));
        return false;
    }
    const qint64 page = 4096;
    const qint64 headroom = g_options.headroomKb * 1024;
    int allocated = 0, written = 0, cut = 0, error = 0;
    qint64 lastExcess = std::numeric_limits<qint64>::max();
    // The free space is read after a sync each time: btrfs counts what it reserved until a commit.
    for (int round = 0; round < 8; ++round) {
        ::syncfs(fd);
        const qint64 excess = freeBytes() - headroom;
        if (qAbs(excess) < 16 * 1024 || excess == lastExcess)
            break;
        lastExcess = excess;
        const qint64 size = fileSize(fd);
        const qint64 target = qMax<qint64>(0, (size + excess) / page * page);
        if (target < size) {
            ++cut;
            if (::ftruncate(fd, target) != 0)
                break;
        } else if (target > size) {
            if (posix_fallocate(fd, size, target - size) == 0) {
                ++allocated;
            } else {
                ++written;
                appendUpTo(fd, target, 1 << 20, &error);
                if (error)
                    appendUpTo(fd, target, page, &error); // the last few pages one by one
            }
        }
    }
    ::fsync(fd);
    ::syncfs(fd);
    const qint64 size = fileSize(fd);
    ::close(fd);
    std::fprintf(stderr, "%s of %lld KiB; filler of %lld KiB (%d posix_fallocate, %d written%s, %d cut), "
                         "%lld KiB free left for a headroom of %lld KiB\n",
                 qPrintable(g_fsName), total / 1024, size / 1024, allocated, written,
                 error ? qPrintable(QStringLiteral(" until %1").arg(QString::fromLocal8Bit(std::strerror(error))))
                       : "",
                 cut, freeBytes() / 1024, g_options.headroomKb);
    return true;
}

// Makes the taker file, empty and kept open, while the disk has room: a file system near full may refuse to
// make a file at all and still give blocks to one that is open. Says so when it cannot be made.
bool openTaker()
{
    const QString path = QDir(g_resultDir).filePath(QString::fromLatin1(kTakerName));
    g_takerFd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (g_takerFd < 0) {
        std::fprintf(stderr, "the taker %s could not be made: %s; nothing could take the free space\n",
                     qPrintable(path), std::strerror(errno));
        return false;
    }
    g_takerPath = path;
    return true;
}

// Takes whatever is free in the result folder with the taker file: writes until the disk refuses, then
// smaller and smaller writes down to one byte, then syncs (which may give back what was only reserved) and
// does it again until a round takes nothing. The bytes taken; *error the errno of the last refusal.
qint64 takeAll(int *error)
{
    if (g_takerFd < 0)
        return 0;
    qint64 total = 0;
    readFileSystem(&total);
    const qint64 before = fileSize(g_takerFd);
    for (int round = 0; round < 8; ++round) {
        // Up to more than the file system holds: only a refusal stops it (or a file system that never refuses).
        const qint64 start = fileSize(g_takerFd);
        for (qint64 chunk = 1 << 20; chunk >= 1; chunk /= 2)
            appendUpTo(g_takerFd, start + total, chunk, error);
        ::fsync(g_takerFd);
        if (fileSize(g_takerFd) == start)
            break;
    }
    return fileSize(g_takerFd) - before;
}

void removeFiller()
{
    if (g_takerFd >= 0) {
        ::close(g_takerFd);
        g_takerFd = -1;
    }
    if (!g_takerPath.isEmpty())
        QFile::remove(g_takerPath);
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

// Measures for `seconds` in consecutive windows, labelled from `offset` seconds on; `everySecond`, when set,
// runs after each second.
void measureWindows(int seconds, int offset, const std::function<void()> &everySecond = {})
{
    for (int t = 0; t < seconds; t += kWindowSeconds) {
        const int span = qMin(kWindowSeconds, seconds - t);
        const Sample a = sample();
        for (int i = 0; i < span; ++i) {
            waitMs(1000);
            if (everySecond)
                everySecond();
        }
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
    QStringList left;                  // every file, "name:bytes"
    int workbooks = 0, unread = 0;
    Readback most;                     // the workbook read back with the most consecutive DistData rows
    QString mostName;
    for (const auto &f : files) {
        std::fprintf(stderr, "  %10lld  %s\n", f.second, qPrintable(f.first));
        left << QStringLiteral("%1:%2").arg(f.first).arg(f.second);
        // A workbook kept under its temporary name is read too.
        if (!f.first.endsWith(QLatin1String(".xlsx")) && !f.first.endsWith(QLatin1String(".xlsx.part")))
            continue;
        ++workbooks;
        const Readback r = readBack(QDir(g_resultDir).filePath(f.first));
        if (!r.read) {
            ++unread;
            std::fprintf(stderr, "              does not read back: %s\n", qPrintable(r.error));
            continue;
        }
        if (mostName.isEmpty() || r.distRows > most.distRows) {
            most = r;
            mostName = f.first;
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
    // Taken: short when more than the disk's "full" is still free after the take, none when it took nothing;
    // then nothing tested what the save keeps on a full disk.
    QString take;
    bool untested = false;
    if (g_options.mode == Mode::Taken) {
        untested = g_took <= 0;
        const char *kind = untested ? "none" : g_freeAfterTake > kFullBelow ? "short" : "full";
        take = QStringLiteral(" take=%1 took=%2 asked=%3").arg(QLatin1String(kind)).arg(g_took).arg(g_takeAsked);
        if (untested)
            std::fprintf(stderr, "the other file took nothing of the %lld KiB free: this run measured nothing\n",
                         g_takeAsked / 1024);
    }
    std::fprintf(stderr, "SUMMARY fs=%s ticks=%lld told=%lld workbooks=%d unread=%d kept=%s dist=%d dist_all=%d "
                         "full=%d%s files=%s\n",
                 qPrintable(g_fsName), expected, g_ticksAtFailure, workbooks, unread,
                 untested ? "untested" : mostName.isEmpty() ? "none" : qPrintable(mostName), most.distRows,
                 most.distRowsAll, most.fullRows, qPrintable(take),
                 left.isEmpty() ? "none" : qPrintable(left.join(QLatin1Char(','))));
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
    std::fprintf(stderr, "chart ticks until the close: %lld\n", g_ticksAtClose);
    if (g_ticksAtFailure >= 0)
        std::fprintf(stderr, "the window was told of a failed write after %lld of the %lld ticks before the close\n",
                     g_ticksAtFailure, g_ticksAtClose);
    else
        std::fprintf(stderr, "the window was not told of a failed write before the close\n");
    {
        QMutexLocker lock(&g_toldMutex);
        for (const QString &text : qAsConst(g_workerTold)) {
            if (!g_windowTold.contains(text))
                std::fprintf(stderr, "the save worker told, but it never reached the window: %s\n", qPrintable(text));
        }
    }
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
        QMutexLocker lock(&g_toldMutex);
        if (g_windowTold.contains(text))
            return;
        g_windowTold << text;
        std::fprintf(stderr, "the window was told, at %lld ticks, %.1f s since connecting: %s\n", g_ticks.load(),
                     secondsSince(g_connectedAt), qPrintable(text));
    });
    // Directly on the save thread as well: what it tells while the window closes arrives at no window.
    QObject::connect(
        bll->saveWorker(), &ZirDataSaveWorker::sigProblem, bll->saveWorker(),
        [](const QString &text) {
            QMutexLocker lock(&g_toldMutex);
            if (g_workerTold.contains(text))
                return;
            g_workerTold << text;
            std::fprintf(stderr, "the save worker told, at %lld ticks, %.1f s since connecting: %s\n",
                         g_ticks.load(), secondsSince(g_connectedAt), qPrintable(text));
        },
        Qt::DirectConnection);

    const bool fill = g_options.mode == Mode::Full || g_options.mode == Mode::Freed || g_options.mode == Mode::Taken;
    qint64 total = 0;
    if (!readFileSystem(&total)) {
        QCoreApplication::exit(1);
        return;
    }
    const qint64 free0 = freeBytes();
    if (g_options.mode == Mode::Taken && !openTaker()) {
        QCoreApplication::exit(1);
        return;
    }
    if (fill && !makeFiller()) {
        removeFiller();
        QCoreApplication::exit(1);
        return;
    }
    std::fprintf(stderr, "KXS1307M line frames at %.0f/s, line chart FPS %d, saving on; result folder %s on %s of "
                         "%lld KiB: %lld KiB free%s; load average %s",
                 kFramesPerSecond, kLineFps, qPrintable(g_resultDir), qPrintable(g_fsName), total / 1024,
                 free0 / 1024,
                 fill ? qPrintable(QStringLiteral(", %1 KiB after the filler").arg(freeBytes() / 1024)) : "",
                 loadAverage().constData());
    g_connectedAt = std::chrono::steady_clock::now();
    if (!connectWindow(w)) {
        removeFiller();
        QCoreApplication::exit(1);
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    g_connectedAt = started;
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
    case Mode::Taken: {
        QElapsedTimer clock;
        clock.start();
        while (g_ticks == 0 && clock.elapsed() < 10000)
            waitMs(10);
        std::fprintf(stderr, "first tick %.1f s since connecting\n", secondsSince(started));
        printHeading("since recording");
        measureWindows(g_options.seconds, 0);
        g_takeAsked = freeBytes();
        int error = 0;
        g_took = takeAll(&error);
        g_freeAfterTake = freeBytes();
        std::fprintf(stderr, "at %lld ticks (%.1f s since connecting) another file took %lld KiB (%lld bytes) of the "
                             "%lld KiB free, until %s; %lld KiB free now\n",
                     g_ticks.load(), secondsSince(started), g_took / 1024, g_took, g_takeAsked / 1024,
                     error ? std::strerror(error) : "no refusal", g_freeAfterTake / 1024);
        qint64 later = 0;
        int laterTakes = 0;
        measureWindows(g_options.secondsAfter, g_options.seconds, [&later, &laterTakes] {
            int e = 0;
            const qint64 more = takeAll(&e);
            later += more;
            laterTakes += more > 0 ? 1 : 0;
        });
        std::fprintf(stderr, "taken again after that, each second: %lld bytes in all, in %d of the seconds; "
                             "%lld KiB free\n",
                     later, laterTakes, freeBytes() / 1024);
        break;
    }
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
                         "       bench_save_space taken [headroom KiB] [seconds before taken] [seconds after]\n"
                         "with ZIR_BENCH_RESULT_DIR set to a folder on a small file system of its own (required by "
                         "full, freed and taken)\n");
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
    } else if (mode == QLatin1String("taken")) {
        g_options = {Mode::Taken, number(2, 2048), number(3, 25), number(4, 10)};
    } else {
        usage();
    }

    g_dir = enterBenchFolder(kLineFps);

    g_resultDir = qEnvironmentVariable("ZIR_BENCH_RESULT_DIR");
    if (g_resultDir.isEmpty()) {
        if (g_options.mode == Mode::Full || g_options.mode == Mode::Freed || g_options.mode == Mode::Taken)
            usage();
        g_resultDir = g_dir->filePath(QStringLiteral("result"));
    }
    g_resultDir = QDir(g_resultDir).absolutePath() + QLatin1Char('/');

    g_sim = startSimModule(&g_simThread);
    QTimer::singleShot(0, drive);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(prepare)
