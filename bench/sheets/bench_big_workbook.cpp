// A raw-histogram workbook whose sheet passes 4 GiB of XML, written by the save worker as the program writes
// it and read back whole: 10,000 rows (the worker's rollover) of 16,384-bin histograms, the widest a sheet
// takes.
//   build/bench/sheets/bench_big_workbook [rows, default 10000] [bins, default 16384] [folder]
// The folder (default a new one under the system's temporary folder) needs about 1 GB free; the workbook is
// removed at the end unless ZIR_BENCH_KEEP is set. Reports the writing of the rows, the save (the last row's
// call, which saves at the rollover), the file, what the worker said, and the read back: every cell of the
// sheet compared with what was written, through our zip reader over the mapped file; then, when python3 is
// there, Python's zipfile reads every entry and checks its CRC.
#include "bench/support/ZirBenchProcess.h"

#include "app/ZirZipReader.h"
#include "bll/ZirDataSaveWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

using namespace zirbench;

namespace {

// A histogram's bin: a noisy background and a peak that moves from row to row, counts as a module gives.
double binValue(int row, int bin)
{
    // Mixes row and bin into a pseudo-random background of 0 to 39. The peak's centre is (row *
    // 37) % 16000 + 100, so row 0 peaks at bin 100 and row 1 at bin 137. A bin 49 away from the
    // centre adds 3000 - 60 * 49 = 60, and one 50 away adds nothing. Every value is a whole number
    // below 3040, so the read back can compare parsed cells with == against a fresh call.
    quint32 h = quint32(row) * 2654435761u ^ quint32(bin) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const int peak = (row * 37) % 16000 + 100;
    const int distance = std::abs(bin - peak);
    return double(h % 40) + (distance < 50 ? 3000 - 60 * distance : 0);
}

// Compares the rows of a sheet's XML, as it streams in, with what was written.
class SheetCheck
{
public:
    // bins is the number of cells every row must hold.
    SheetCheck(int bins) : m_bins(bins) {}

    // Returns false at the first mismatch, with the reason kept in problem(). It keeps only whole
    // rows: it checks everything up to the last "</row>" in the buffered text and carries the
    // unfinished tail over to the next chunk. The sheet's XML head is skipped because rows() looks
    // only for row openings.
    bool feed(const char *data, qint64 size)
    {
        m_bytes += size;
        m_carry.append(data, int(size));
        const int end = m_carry.lastIndexOf("</row>");
        // Without a row end the chunk just waits in the carry. If 64 MiB build up with no row end,
        // fail() makes the call return false.
        if (end < 0)
            return m_carry.size() < 64 * 1024 * 1024 || fail("no row end within 64 MiB");
        // 6 is the length of "</row>", so the carry is cut just after the row end.
        const int upTo = end + 6;
        if (!rows(m_carry.constData(), m_carry.constData() + upTo))
            return false;
        m_carry.remove(0, upTo);
        return true;
    }

    qint64 rowsSeen() const { return m_rows; }
    qint64 cellsSeen() const { return m_cells; }
    qint64 bytes() const { return m_bytes; }
    const QString &problem() const { return m_problem; }

private:
    // Keeps the first reason only and always returns false, so callers can write return fail(...).
    bool fail(const QString &text)
    {
        if (m_problem.isEmpty())
            m_problem = text;
        return false;
    }

    // Checks the whole rows between p and end in order. Sheet rows are numbered from 1 while
    // binValue takes the 0-based written row, hence m_rows + 1 against m_rows.
    bool rows(const char *p, const char *end)
    {
        static const QByteArray rowOpen("<row r=\"");
        static const QByteArray valueOpen("<v>");
        while (true) {
            const char *row = std::search(p, end, rowOpen.begin(), rowOpen.end());
            if (row == end)
                return true;
            const char *rowEnd = std::search(row, end, "</row>", "</row>" + 6);
            int number = 0;
            // from_chars stops at the closing quote of the r attribute. Text it cannot read leaves
            // number at 0, which never matches a due row.
            std::from_chars(row + rowOpen.size(), rowEnd, number);
            if (number != m_rows + 1)
                return fail(QStringLiteral("row %1 where row %2 was due").arg(number).arg(m_rows + 1));
            int column = 0;
            // Each <v> of the row is one cell, taken left to right as columns 0, 1, 2, and so on.
            for (const char *v = row; (v = std::search(v, rowEnd, valueOpen.begin(), valueOpen.end())) != rowEnd;) {
                double value = 0;
                const auto res = std::from_chars(v + 3, rowEnd, value);
                if (res.ec != std::errc() || value != binValue(m_rows, column))
                    return fail(QStringLiteral("row %1 column %2: %3 instead of %4")
                                    .arg(number).arg(column + 1)
                                    .arg(QString::fromLatin1(v + 3, int(std::min<qint64>(16, rowEnd - v - 3))))
                                    .arg(binValue(m_rows, column)));
                ++column;
                // Continues the search after the parsed number rather than after "<v>".
                v = res.ptr;
            }
            // A row with fewer or more cells than bins counts as a mismatch even when every value
            // read was right.
            if (column != m_bins)
                return fail(QStringLiteral("row %1 holds %2 cells instead of %3").arg(number).arg(column).arg(m_bins));
            m_cells += column;
            ++m_rows;
            p = rowEnd + 6;
        }
    }

    int m_bins;
    QByteArray m_carry;
    qint64 m_rows = 0;
    qint64 m_cells = 0;
    qint64 m_bytes = 0;
    QString m_problem;
};

// Maps the whole workbook and streams its sheet entry through SheetCheck. It is true only when the
// sheet was found, no mismatch was seen and exactly rows rows were read.
bool readBack(const QString &path, int bins, int rows)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "read back: cannot open %s\n", qPrintable(path));
        return false;
    }
    const uchar *map = file.map(0, file.size());
    if (!map) {
        std::fprintf(stderr, "read back: cannot map %s\n", qPrintable(path));
        return false;
    }
    ZirZipLimits limits;
    // The reader's size limits are lifted to the largest qint64 so that a sheet past 4 GiB, and an
    // archive around it, are accepted.
    limits.maxArchiveSize = std::numeric_limits<qint64>::max();
    limits.maxEntrySize = std::numeric_limits<qint64>::max();
    limits.maxTotalSize = std::numeric_limits<qint64>::max();
    ZirZipReader zip(reinterpret_cast<const char *>(map), file.size(), limits);
    QString error;
    if (!zip.open(&error)) {
        std::fprintf(stderr, "read back: %s\n", qPrintable(error));
        return false;
    }
    // Lists every entry with its size, compressed size and local header offset, to stderr.
    std::fprintf(stderr, "entries:\n");
    for (const auto &e : zip.entries())
        std::fprintf(stderr, "  %-28s %13llu bytes, %12llu compressed, at %llu\n", qPrintable(e.name),
                     static_cast<unsigned long long>(e.size), static_cast<unsigned long long>(e.compressedSize),
                     static_cast<unsigned long long>(e.localOffset));
    SheetCheck check(bins);
    bool found = false;
    for (const auto &e : zip.entries()) {
        if (e.name != QLatin1String("xl/worksheets/sheet1.xml"))
            continue;
        found = true;
        // The reader's callback returns feed's result. On failure both the reader's error and the
        // first mismatch are printed.
        if (!zip.read(e, [&check](const char *data, qint64 size) { return check.feed(data, size); }, &error)) {
            std::fprintf(stderr, "read back: %s %s\n", qPrintable(error), qPrintable(check.problem()));
            return false;
        }
    }
    const bool whole = found && check.rowsSeen() == rows && check.problem().isEmpty();
    std::fprintf(stderr, "read back by our reader in %.1f s: %lld rows, %lld cells, %.2f GB of sheet XML: %s\n",
                 timer.nsecsElapsed() / 1e9, static_cast<long long>(check.rowsSeen()),
                 static_cast<long long>(check.cellsSeen()), check.bytes() / 1e9,
                 whole ? "every cell as written" : found ? "NOT as written" : "no sheet");
    return whole;
}

// Runs an inline Python script on the workbook. testzip() gives the name of the first entry whose
// CRC fails, or None when all pass. The script also prints the sheet's unpacked size.
void readBackWithPython(const QString &path)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        std::fprintf(stderr, "python3 not found: zipfile check skipped\n");
        return;
    }
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1])\n"
                                    "bad = z.testzip()\n"
                                    "print('zipfile: %d entries, sheet %d bytes, %s' % (len(z.infolist()), "
                                    "z.getinfo('xl/worksheets/sheet1.xml').file_size, "
                                    "'every CRC right' if bad is None else 'bad entry ' + bad))\n"),
                     path});
    // -1 waits with no time limit. Reading every entry of a multi-GB archive can take minutes.
    p.waitForFinished(-1);
    std::fprintf(stderr, "%s%s(python, %.1f s)\n", p.readAllStandardOutput().constData(),
                 p.readAllStandardError().constData(), timer.nsecsElapsed() / 1e9);
}

}  // namespace

// Arguments are rows, bins and folder, read in that order. Text that is not a number reads as 0.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : ZirDataSaveWorker::HistogramRowsPerFile;
    const int bins = argc > 2 ? QByteArray(argv[2]).toInt() : 16384;
    // The temporary folder lives until main returns, and the folder is deleted then.
    std::unique_ptr<QTemporaryDir> temp;
    QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (folder.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>();
        folder = temp->path();
    }
    ZirDataSaveWorker worker;
    // The worker is given the folder with a trailing slash.
    worker.setResultFolder(folder + QStringLiteral("/"));
    worker.slotSetModuleName(QStringLiteral("bench"));
    QStringList told;
    // The worker is not moved to a thread, so its problems arrive through a direct call while the
    // rows are written. They are collected here and printed after the save.
    QObject::connect(&worker, &ZirDataSaveWorker::sigProblem, [&told](const QString &text) { told << text; });

    std::fprintf(stderr, "%d rows of %d bins into %s\n", rows, bins, qPrintable(folder));
    QVector<double> histogram(bins);
    QElapsedTimer timer;
    timer.start();
    const double cpu0 = processCpuMs();
    QString workbook;
    qint64 writeNs = 0;
    for (int r = 0; r < rows; ++r) {
        for (int b = 0; b < bins; ++b)
            histogram[b] = binValue(r, b);
        // Before the last row's call, the open workbook's name and the time so far are taken and
        // the timer restarts. lastNs then times only that call, which with rows at the rollover
        // count includes saving the whole workbook.
        if (r == rows - 1) {
            workbook = worker.openFileName();
            writeNs = timer.nsecsElapsed();
            timer.restart();
        }
        worker.slotAddDataToXlsxFile(histogram);
        // Progress every 1000 rows. With 10000 rows, r = 9999 both finishes the write and prints,
        // adding the last call's time to writeNs.
        if (r % 1000 == 999)
            std::fprintf(stderr, "  %d rows, %.0f s\n", r + 1, (writeNs ? writeNs + timer.nsecsElapsed() : timer.nsecsElapsed()) / 1e9);
    }
    const qint64 lastNs = timer.nsecsElapsed();
    const double cpu = processCpuMs() - cpu0;
    // A changed name means the last call saved workbook and opened a new one.
    const bool rolledOver = worker.openFileName() != workbook;
    // Whichever workbook is open now gets saved. After a rollover that is a fresh, near-empty one,
    // and it is deleted next through lastSavedFileName.
    worker.slotSaveOpenWorkbook();  // the next workbook, opened by the rollover or still open
    if (rolledOver)
        QFile::remove(worker.lastSavedFileName());
    const bool kept = QFileInfo::exists(workbook);
    const qint64 size = kept ? QFileInfo(workbook).size() : 0;
    std::fprintf(stderr, "rows written in %.1f s; the last row's call (the save at the rollover) %.1f s; CPU %.1f s\n",
                 writeNs / 1e9, lastNs / 1e9, cpu / 1e3);
    std::fprintf(stderr, "workbook %s: %s\n", qPrintable(QFileInfo(workbook).fileName()),
                 kept ? qPrintable(QStringLiteral("kept, %1 bytes").arg(size)) : "NOT KEPT");
    for (const QString &t : qAsConst(told))
        std::fprintf(stderr, "the worker said: %s\n", qPrintable(t));
    // Hidden files are listed too, so leftovers beside the workbook show up.
    std::fprintf(stderr, "files left: %s\n", qPrintable(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ')));
    bool whole = false;
    if (kept) {
        whole = readBack(workbook, bins, rows);
        readBackWithPython(workbook);
        // The workbook is deleted unless ZIR_BENCH_KEEP is set to a non-empty value.
        if (qEnvironmentVariableIsEmpty("ZIR_BENCH_KEEP"))
            QFile::remove(workbook);
    }
    // Only this summary goes to stdout, and everything else goes to stderr. The exit code is 0
    // only when every cell read back as written.
    std::printf("RESULT kept=%d whole=%d rows=%d bins=%d size=%lld write_s=%.1f save_s=%.1f\n", kept, whole, rows, bins,
                static_cast<long long>(size), writeNs / 1e9, lastNs / 1e9);
    return whole ? 0 : 1;
}
