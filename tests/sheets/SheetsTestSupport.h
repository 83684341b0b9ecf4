#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "app/ZirXlsxStreamWriter.h"

// Cells of one sheet by (row, column); the value types are those the workbook reads back:
// double, bool, QString.
using SheetCells = QMap<QPair<int, int>, QVariant>;

struct WorkbookDump
{
    QStringList sheets;
    QString active;
    QMap<QString, SheetCells> cells;
};

// Every sheet of a workbook as read by our own reader.
bool dumpWithOurReader(const QString &path, WorkbookDump *dump, QString *error);

// An independent reader: python3 with openpyxl. Empty when neither is installed.
QString openpyxlPython();
bool dumpWithOpenpyxl(const QString &path, WorkbookDump *dump, QString *error);

// Compares two dumps; the first difference as text, empty when they agree.
QString compareDumps(const WorkbookDump &expected, const WorkbookDump &actual);

// A zip archive from (name, data) pairs, deflated or stored.
QByteArray makeZip(const QList<QPair<QString, QByteArray>> &entries, bool compress = true);
// A minimal .xlsx package around the given worksheet XML bodies and shared strings.
QList<QPair<QString, QByteArray>> xlsxParts(const QStringList &sheetNames, const QList<QByteArray> &sheetXml,
                                            const QByteArray &sharedStringsXml = QByteArray(), int activeTab = 0);
// Overwrites a 32-bit field of the central-directory entry of one part (offset inside the entry).
bool patchCentralEntry(QByteArray *zip, const QString &name, int offset, quint32 value);
bool writeFile(const QString &path, const QByteArray &data);

class ZirWorkbook;

// Sizes and offsets from `bytes` up are written as ZIP64 records by the workbooks made while it lives, as
// past 4 GiB.
class ScopedZip64Threshold
{
public:
    explicit ScopedZip64Threshold(quint64 bytes) { ZirXlsxStreamWriter::setZip64Threshold(bytes); }
    ~ScopedZip64Threshold() { ZirXlsxStreamWriter::setZip64Threshold(0xFFFFFFFFu); }
    ScopedZip64Threshold(const ScopedZip64Threshold &) = delete;
    ScopedZip64Threshold &operator=(const ScopedZip64Threshold &) = delete;
};

// Checks a written file with our reader and, when installed, with openpyxl.
void verifyFile(const QString &file, const WorkbookDump &expected);

// A recording's shape: per tick one row in "Dist" and ten wider rows in "Full"; only the "Full" sheet, as a
// workbook of one sheet; or one raw histogram, a row of 16384 bins, in the one sheet "Hist". Values do not
// compress to nothing (the histograms' hardly at all).
enum class RecordShape { TwoSheets, FullOnly, Histograms };

// Writes ticks of a recording from `firstTick` until `ticks` are written or a write is refused; the cells
// accepted go to *accepted. Then makes up to `writesAfterRefusal` more writes and returns their number; those
// accepted go to *accepted as "accepted after refusal".
int record(ZirWorkbook &book, int ticks, WorkbookDump *accepted, int writesAfterRefusal = 0, int firstTick = 0,
           RecordShape shape = RecordShape::TwoSheets);
// Ticks of a recording: the ticks of its first sheet ("Dist" or "Hist" a row each, "Full" ten rows each).
int ticksIn(const WorkbookDump &dump);
// The accepted cells of the first `ticks` ticks, in every sheet.
WorkbookDump firstTicks(const WorkbookDump &accepted, int ticks);
// The files of a folder, hidden ones too, by name.
QStringList filesIn(const QString &folder);

// The test data column "copyOnWrite" (bool) with a row for a disk that overwrites in place and one for a
// copy-on-write disk.
void addDiskKindRows();

// The first problem of the zip archive at path as a reader that walks its local headers in order
// would meet it, empty when there is none: every central-directory entry has at its offset a local
// header with the same name, flags and method and, without a data descriptor (flag bit 3), the same
// CRC and sizes (ZIP64 extra fields included); with one, a descriptor right after the data holds
// them. Entries' data overlaps neither other entries nor the central directory, which runs up to the
// end records; a ZIP64 end record and locator sit right before the end record and agree with it, and
// at most 512 bytes follow that record, the last in the file (LibreOffice opens no archive with more). No local
// extra field reaches 32 KiB (LibreOffice reads its length as a signed number). Works on files of any size (the
// file is mapped).
QString zipLayoutProblem(const QString &path);
// The size of the archive in a file that may hold more after it: where the data of its entries ends, the
// central directory that the file's last end record names starts, or a copy of it of the same bytes, and its
// end records follow. -1 with the problem where the layout is not that.
qint64 zipArchiveSize(const QString &path, QString *problem);
