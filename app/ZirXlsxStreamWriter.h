#pragma once

#include <QByteArray>
#include <QPair>
#include <QStringList>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

// Text that looks like one of the format's escapes (_xHHHH_) would read back as the escaped
// character; this escapes its underscore (_x005F_) so the text survives as it is.
QString zirProtectEscapeLookalikes(const QString &text);
// The lookalikes protected, then U+FFFE and U+FFFF, which XML forbids, written as the escapes
// _xFFFE_ and _xFFFF_: for writers that escape control characters themselves but not these.
QString zirEscapeForXlsx(const QString &text);

class QFile;
class QIODevice;

// Streams the sheets of an .xlsx workbook to disk as they are written. The package file is made by open();
// the sheet that grows fastest is compressed straight into it, the others into temporary files next to it,
// and finish() adds the rest. So a save needs little more free space than the workbook itself. Memory holds
// at most a chunk and a row per sheet (a marked record of rows per sheet), whatever the number of rows.
// Rows of a sheet go in ascending order; cells of the current row may come in any order (the last write of
// a cell wins).
//
// Compressed data goes to the disk in checkpoints: every sheet's complete rows at once, each sheet's data
// ending at a flush point. A writer that calls rowsComplete() after each record of rows (a tick that writes
// a row into several sheets) is checkpointed only there, so every checkpoint holds the same records in all
// sheets. The package keeps room on the disk, taken ahead of need, for what closing writes after the last
// checkpoint: the sheets waiting apart, the ends of the sheets, the package parts and the directory. So
// finish() can always close the package with every checkpoint, even on a disk that has filled. Every block
// of the file system is written once, whole (but the package's last): checkpoints write their whole blocks
// and keep the rest in memory, and the first block, which holds the header of the sheet in the package
// (padded to the block, at most 32 KiB) and that sheet's first bytes, is kept in memory and written last. So
// the room taken ahead holds on copy-on-write file systems too, where writing a block again takes new room.
//
// A failed write (a full disk) leaves the workbook failed: every later write is refused at once and nothing
// more is compressed or written. finish() then writes a whole package of every cell written before the
// failure when the disk takes it, else of the last checkpoint before the failure (that is also what a disk
// that fills during finish() leaves: failure() then says so). Sizes and offsets that need it are written as
// ZIP64 records; a small workbook has none.
class ZirXlsxStreamWriter
{
public:
    explicit ZirXlsxStreamWriter(const QString &fileName);
    // Removes the package file unless finish() succeeded.
    ~ZirXlsxStreamWriter();
    ZirXlsxStreamWriter(const ZirXlsxStreamWriter &) = delete;
    ZirXlsxStreamWriter &operator=(const ZirXlsxStreamWriter &) = delete;

    // Makes the package file with room to close it: fails, with the system's reason, where its folder does
    // not let it be made or the disk has no room.
    bool open(QString *error);
    // Fails when the disk has no room for closing the package with this sheet too.
    bool addSheet(const QString &name, QString *error);

    // Row and column from 1; the caller checks the bounds and the text length.
    bool writeNumber(int sheet, int row, int column, double value, QString *error);
    bool writeBool(int sheet, int row, int column, bool value, QString *error);
    bool writeText(int sheet, int row, int column, const QString &text, QString *error);
    // Every row written so far is complete (no more cells come for it): a point where the package may be
    // cut. The writer may write a checkpoint here, which can fail.
    bool rowsComplete(QString *error);

    // A write to the disk failed; failure() tells why.
    bool hasFailed() const { return !m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    // The system's reason of that failure, if it gave one.
    QString failureReason() const { return m_failureReason; }
    // The system's reason of the last failed file operation that had one ("No space left on device").
    QString systemReason() const { return m_reason; }

    // Writes the rest of the package (a workbook without sheets gets "Sheet1"), puts it on the device and
    // closes it. On failure the package file is removed, unless the package was written whole: a file that
    // could not be cut to its size, put on the device or closed is kept (packageKept()).
    bool finish(int activeSheet, QString *error);
    // finish() failed after writing the whole package, which stays in its file; systemReason() says why.
    bool packageKept() const { return m_kept; }
    // Where the kept file could not be cut to the package's size: that size, and the bytes past it (zeros of the
    // room taken ahead, and the directory written again at their end); else 0.
    qint64 packageSize() const { return m_packageSize; }
    qint64 bytesPastPackage() const { return m_bytesPastPackage; }
    // The bytes after the file's last end record: 0 where the directory and its end records, written again, end
    // the file (they did not fit in the zeros, or their write failed: then bytesPastPackage()).
    qint64 bytesPastEnd() const { return m_bytesPastEnd; }

    // Sizes and offsets from this one up are written as ZIP64 records; 0xFFFFFFFF (what a plain zip record
    // cannot hold) unless a test forces the records on a small workbook.
    static void setZip64Threshold(quint64 bytes);

private:
    struct Sheet;
    struct Entry;
    struct Closing;
    struct Output;
    bool beginCell(int sheet, int row, QString *error);
    // Compresses the complete rows of every sheet and writes them, with room kept for closing; all or none.
    bool checkpoint(QString *error);
    bool commitCheckpoint(QString *error);
    // Takes the room on the disk for closing the package after the last checkpoint (withChunks: after the
    // checkpoint being written).
    bool keepRoom(bool withChunks, QString *error);
    bool fail(const QString &text, const QString &reason, QString *error);
    // Writes data at `at` in out (`what`, for a message).
    bool writeAt(QIODevice &out, const QString &what, qint64 at, const char *data, qint64 size, QString *error);
    bool finishPackage(int activeSheet, QString *error);
    // Cuts the package to its size, puts it on the device and closes it. Where the cut is refused, the package's
    // directory and end records are written again at the end of the file, in the zeros after it, so that readers
    // that look for the end record only near the file's end (LibreOffice: 512 bytes) find it.
    bool closePackage(quint64 size, QString *error);
    // Writes that copy so that it ends the file of `length` bytes; false with the reason where it does not fit
    // after the package or its write fails (nothing of the package is touched).
    bool endAtFileEnd(qint64 length, QString *reason);
    // Lays the package out and writes it; with dryRun only its size is reckoned.
    bool writePackage(const Closing &closing, int activeSheet, bool dryRun, quint64 *size, QString *error);
    // The end of central directory record for a directory at centralOffset, after the ZIP64 end record and its
    // locator where zip64.
    QByteArray endRecords(quint64 centralOffset, const QByteArray &central, quint64 count, bool zip64) const;
    bool needsZip64(quint64 value) const;
    quint16 versionNeeded(const Entry &e) const;
    void appendEntryFields(QByteArray &out, const Entry &e, quint32 packed, quint32 size) const;
    QByteArray localHeader(const Entry &e) const;
    QByteArray directoryEntry(const Entry &e) const;

    QString m_fileName;
    quint64 m_zip64Threshold;
    std::unique_ptr<QFile> m_package;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    Sheet *m_direct = nullptr;  // the sheet compressed straight into the package
    qint64 m_block = 4096;      // the file system's: what is written goes in whole blocks of it
    bool m_marked = false;      // rowsComplete() has been called: checkpoints happen only there
    QString m_failure;
    QString m_failureReason;
    QString m_reason;
    bool m_finished = false;
    bool m_kept = false;
    qint64 m_packageSize = 0;
    qint64 m_bytesPastPackage = 0;
    qint64 m_bytesPastEnd = 0;
    // The central directory of the package written last, its entries and whether it ends with ZIP64 records.
    QByteArray m_directory;
    quint64 m_entryCount = 0;
    bool m_zip64End = false;
    quint16 m_dosTime = 0;
    quint16 m_dosDate = 0;
};
