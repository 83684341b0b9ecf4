#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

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
