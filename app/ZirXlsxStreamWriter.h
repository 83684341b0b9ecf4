#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

// Text that looks like one of the format's escapes (_xHHHH_) would read back as the escaped
// character; this escapes its underscore (_x005F_) so the text survives as it is.
QString zirProtectEscapeLookalikes(const QString &text);
// The lookalikes protected, then U+FFFE and U+FFFF, which XML forbids, written as the escapes
// _xFFFE_ and _xFFFF_: for writers that escape control characters themselves but not these.
QString zirEscapeForXlsx(const QString &text);

// Streams the sheets of an .xlsx workbook to disk as they are written: each sheet's XML is
// compressed on the fly into a temporary file next to the target, and finish() assembles the
// package. Memory holds one row per sheet, whatever the number of rows. Rows of a sheet go in
// ascending order; cells of the current row may come in any order (the last write of a cell wins).
class ZirXlsxStreamWriter
{
public:
    explicit ZirXlsxStreamWriter(const QString &fileName);
    ~ZirXlsxStreamWriter();
    ZirXlsxStreamWriter(const ZirXlsxStreamWriter &) = delete;
    ZirXlsxStreamWriter &operator=(const ZirXlsxStreamWriter &) = delete;

    bool addSheet(const QString &name, QString *error);
    int sheetCount() const;
    int lastRow(int sheet) const;

    // Row and column from 1; the caller checks the bounds and the text length.
    bool writeNumber(int sheet, int row, int column, double value, QString *error);
    bool writeBool(int sheet, int row, int column, bool value, QString *error);
    bool writeText(int sheet, int row, int column, const QString &text, QString *error);

    // Writes the package to fileName (a workbook without sheets gets "Sheet1").
    bool finish(int activeSheet, QString *error);

private:
    struct Sheet;
    bool beginCell(int sheet, int row, QString *error);

    QString m_fileName;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
};
