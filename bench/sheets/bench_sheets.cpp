// Throughput and peak memory of the result workbooks as the save worker writes them, and the room the open
// workbook's file holds back on the disk for its own closing.
//   build/bench/sheets/bench_sheets [histogram rows] [line ticks]
#include "bll/ZirDataSaveWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Peak resident memory of the process so far (Linux), in MiB; -1 elsewhere.
double peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

qint64 folderBytes(const QString &folder)
{
    qint64 bytes = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files))
        bytes += info.size();
    return bytes;
}

// Room the open workbook's file holds back for its own closing: the bytes after its last byte of data
// (it is allocated ahead and zero there).
qint64 heldBack(const QString &part)
{
    QFile file(part);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 size = file.size();
    qint64 end = size;
    while (end > 0) {
        const qint64 from = qMax<qint64>(0, end - 65536);
        file.seek(from);
        const QByteArray block = file.read(end - from);
        int i = block.size() - 1;
        while (i >= 0 && block.at(i) == '\0')
            --i;
        if (i >= 0)
            return size - (from + i + 1);
        end = from;
    }
    return size;
}

void report(const char *what, qint64 cells, qint64 writeNs, qint64 saveNs, const QString &folder)
{
    const double total = (writeNs + saveNs) / 1e9;
    std::printf("%-34s %10lld cells  write %7.2f s  save %6.2f s  %8.2f M cells/s  (%.1fx the device's 150k/s)"
                "  files %6.1f MiB  peak RSS %6.1f MiB\n",
                what, static_cast<long long>(cells), writeNs / 1e9, saveNs / 1e9, cells / total / 1e6,
                cells / total / 150000.0, folderBytes(folder) / 1048576.0, peakMemoryMiB());
    std::fflush(stdout);
}

void histogramRun(const QString &folder, int rows)
{
    ZirDataSaveWorker worker;
    worker.setResultFolder(folder);
    worker.slotSetModuleName(QStringLiteral("bench"));
    QVector<double> bins(1024);
    for (int i = 0; i < bins.size(); ++i)
        bins[i] = (i * 37) % 4096;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rows; ++r) {
        bins[r % 1024] = r;
        worker.slotAddDataToXlsxFile(bins);
    }
    const qint64 writeNs = timer.nsecsElapsed();
    const QString part = worker.openFileName() + QStringLiteral(".part");
    const qint64 held = heldBack(part);
    timer.restart();
    worker.slotSaveXlsxFile();
    const qint64 saveNs = timer.nsecsElapsed();
    report(qPrintable(QStringLiteral("histogram rows x1024: %1").arg(rows)), qint64(rows) * 1024, writeNs, saveNs, folder);
    std::printf("%-34s held back before the save %8.1f KiB (the last workbook of the rollovers)\n", "", held / 1024.0);
}

// Line ticks of `rowCount` full-data rows of `values` values each.
void lineRun(const QString &folder, int ticks, int rowCount = 10, int values = 64)
{
    ZirDataSaveWorker worker;
    worker.setResultFolder(folder);
    worker.slotSetModuleName(QStringLiteral("bench"));
    worker.slotCreateCsvFile(true);
    QVector<QVector<double>> rows(rowCount, QVector<double>(values));
    for (int j = 0; j < rowCount; ++j) {
        for (int i = 0; i < values; ++i)
            rows[j][i] = 1000 + j * values + i + 0.125 * (i % 8);
    }
    QElapsedTimer timer;
    timer.start();
    for (int t = 0; t < ticks; ++t) {
        for (int j = 0; j < rowCount; ++j)
            rows[j][0] = 1000 + (t * 7919 + j * 104729) % 4000;  // a distance that changes from tick to tick
        worker.slotAddDataToCsvFile(1234.5 + t % 100, rows);
    }
    const qint64 writeNs = timer.nsecsElapsed();
    const QString part = worker.openFileName() + QStringLiteral(".part");
    const qint64 held = heldBack(part);
    timer.restart();
    worker.slotSaveCsvFile();
    const qint64 saveNs = timer.nsecsElapsed();
    report(qPrintable(QStringLiteral("line ticks x(2+%1x%2): %3").arg(rowCount).arg(values + 1).arg(ticks)),
           qint64(ticks) * (2 + rowCount * (values + 1)), writeNs, saveNs, folder);
    const qint64 workbook = folderBytes(folder);
    std::printf("%-34s held back before the save %8.1f KiB = %5.2f %% of the workbook (%.1f KiB)\n", "", held / 1024.0,
                100.0 * held / qMax<qint64>(1, workbook), workbook / 1024.0);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int histogramRows = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int lineTicks = argc > 2 ? QByteArray(argv[2]).toInt() : 20000;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("peak RSS at start %.1f MiB\n", peakMemoryMiB());
    histogramRun(dir.filePath(QStringLiteral("hist1")), histogramRows);
    histogramRun(dir.filePath(QStringLiteral("hist5")), histogramRows * 5);
    lineRun(dir.filePath(QStringLiteral("line")), lineTicks);
    // As a recording of 20 s at FPS 300 with about three frames a tick.
    lineRun(dir.filePath(QStringLiteral("line_short_rows")), 6000, 3, 7);
    return 0;
}
