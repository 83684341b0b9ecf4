#pragma once

// What a workbook may hold, shared by the workbook facade and the .xlsx reader.

#include <QtGlobal>

// The sheet bounds of the file format.
constexpr int ZirSheetMaxRows = 1048576;
constexpr int ZirSheetMaxColumns = 16384;
constexpr int ZirSheetMaxTextLength = 32767;

// Bounds applied when a workbook from outside is read: a damaged or hostile file fails with an
// error instead of exhausting memory.
struct ZirWorkbookLimits
{
    qint64 maxFileSize = 64 * 1024 * 1024;    // the .xlsx file itself
    qint64 maxPartSize = 128 * 1024 * 1024;   // one decompressed part (a sheet, the shared strings)
    qint64 maxTotalSize = 256 * 1024 * 1024;  // all decompressed parts together
    int maxZipEntries = 4096;
    int maxSheets = 256;
    qint64 maxCells = 2000000;                // cells of all sheets
    qint64 maxSharedStrings = 2000000;
};
