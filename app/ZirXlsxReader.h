#pragma once

#include "app/ZirWorkbookLimits.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

// Cells of one sheet keyed by zirCellKey(row, column); a cell without a value maps to an invalid
// QVariant.
using ZirCellMap = QMap<quint64, QVariant>;

inline quint64 zirCellKey(int row, int column)
{
    return (quint64(quint32(row)) << 16) | quint32(column);
}

struct ZirXlsxSheet
{
    QString name;
    ZirCellMap cells;
};

struct ZirXlsxContent
{
    QVector<ZirXlsxSheet> sheets;  // worksheets in workbook order
    int activeSheet = 0;
};

// Reads the worksheets of an .xlsx file within the given limits. On failure returns false with a
// readable reason in *error.
bool zirReadXlsx(const QString &path, const ZirWorkbookLimits &limits, ZirXlsxContent *content,
                 QString *error);
// The same for the bytes of an .xlsx file held in memory.
bool zirReadXlsxData(const QByteArray &data, const ZirWorkbookLimits &limits, ZirXlsxContent *content,
                     QString *error);
