#pragma once

#include <QByteArray>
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
// the first sheet to fill a chunk (the one that grows fastest, in practice the largest) is compressed
// straight into it, the others into temporary files next to it, and finish() adds the rest. So a save
// needs little more free space than the workbook itself. Memory holds at most a chunk and a row per sheet,
// whatever the number of rows. Rows of a sheet go in ascending order; cells of the current row may come in
// any order (the last write of a cell wins).
//
// A failed write (a full disk) leaves the workbook failed: every later write is refused at once and
// nothing more is compressed or held, while finish() still writes a whole package of every cell written
// before the failure. Compressed data goes out in whole chunks ending at a flush point, so what reached
// the disk before the failure stays usable.
class ZirXlsxStreamWriter
{
public:
    explicit ZirXlsxStreamWriter(const QString &fileName);
    // Removes the package file unless finish() succeeded.
    ~ZirXlsxStreamWriter();
    ZirXlsxStreamWriter(const ZirXlsxStreamWriter &) = delete;
    ZirXlsxStreamWriter &operator=(const ZirXlsxStreamWriter &) = delete;

    // Makes the package file: fails, with the system's reason, where its folder does not let it be made.
    bool open(QString *error);
    bool addSheet(const QString &name, QString *error);
    int sheetCount() const;
    int lastRow(int sheet) const;

    // Row and column from 1; the caller checks the bounds and the text length.
    bool writeNumber(int sheet, int row, int column, double value, QString *error);
    bool writeBool(int sheet, int row, int column, bool value, QString *error);
    bool writeText(int sheet, int row, int column, const QString &text, QString *error);

    // A write to the disk failed; failure() tells why.
    bool hasFailed() const { return !m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    // The system's reason of the last failed file operation ("No space left on device"), empty when the
    // last failure had none.
    QString systemReason() const { return m_reason; }

    // Writes the rest of the package (a workbook without sheets gets "Sheet1"). On failure the package
    // file is removed.
    bool finish(int activeSheet, QString *error);

private:
    struct Sheet;
    struct Entry;
    bool beginCell(int sheet, int row, QString *error);
    // Compresses the sheet's pending XML into its output, ending at a flush point (or the stream's end).
    bool compress(Sheet &s, int flush, QString *error);
    // The first chunk of a sheet: into the package when no other sheet is there, else a temporary file.
    bool startOutput(Sheet &s, QString *error);
    bool fail(const QString &text, const QString &reason, QString *error);
    bool writePackage(const char *data, qint64 size, QString *error);
    bool writePackage(const QByteArray &data, QString *error) { return writePackage(data.constData(), data.size(), error); }
    void appendEntryFields(QByteArray &out, const Entry &e) const;
    QByteArray localHeader(const Entry &e) const;
    bool writeLocalHeader(Entry &e, QString *error);
    bool writeSheetEntry(Sheet &s, QString *error);
    bool finishPackage(int activeSheet, QString *error);

    QString m_fileName;
    std::unique_ptr<QFile> m_package;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    std::vector<Entry> m_entries;
    Sheet *m_direct = nullptr;  // the sheet compressed straight into the package
    QString m_failure;
    QString m_reason;
    bool m_finishing = false;  // sheets that never filled a chunk are finished in memory
    bool m_finished = false;
    quint16 m_dosTime = 0;
    quint16 m_dosDate = 0;
};
