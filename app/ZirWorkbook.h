#pragma once

#include "app/ZirWorkbookLimits.h"

#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

// A spreadsheet (.xlsx) workbook: create or load, add and select sheets, write and read cells by
// row and column (both from 1), save.
//
// Ordinary mode keeps every cell in memory; it can load an existing file, read and write cells in
// any order and save more than once (written with libxlsxwriter, text as shared strings).
// ConstantMemory mode is write-only and compresses the sheets on the fly into the file being written
// next to the target (text as inline strings), so memory stays flat however many rows are written and
// the save needs little more free space than the workbook: rows of a sheet must be written in
// ascending order, and save() finishes the workbook (it cannot be written afterwards). The file keeps
// room on the disk for its own closing. When a write fails (a full disk), writeFailed() turns true:
// every later write is refused at once, and save() still saves a whole workbook: every cell written
// before the failure when the disk takes them, else the rows that reached the disk, cut at a point
// marked by rowsComplete() (a disk that fills during save() gives the same, and writeFailed()).
//
// save() writes a temporary file next to the target (fileName() + ".part"), puts it on the device and moves it
// into place only when it is complete, so a failed save never leaves a half-written file under the target name.
// A complete file that cannot be cut to its size, put on the device or closed, or whose move the system
// refuses, is kept under its temporary name (keptFileName()).
class ZirWorkbook
{
public:
    enum Mode { Ordinary, ConstantMemory };

    static constexpr int MaxRows = ZirSheetMaxRows;
    static constexpr int MaxColumns = ZirSheetMaxColumns;
    static constexpr int MaxTextLength = ZirSheetMaxTextLength;

    explicit ZirWorkbook(const QString &fileName, Mode mode = Ordinary);
    ~ZirWorkbook();
    ZirWorkbook(const ZirWorkbook &) = delete;
    ZirWorkbook &operator=(const ZirWorkbook &) = delete;

    QString fileName() const;
    Mode mode() const;
    // Text of the last failure, empty after a successful call.
    QString errorString() const;
    // The system's reason of the last failed file operation ("No space left on device"); empty when the
    // last failure had none.
    QString systemReason() const;
    // ConstantMemory: the file could not be made or a write did not reach the disk.
    bool writeFailed() const;
    // The system's reason of the failure writeFailed() tells (without one, its text); it stays when a later
    // operation fails for another.
    QString writeFailureReason() const;

    // Ordinary mode: replaces the content by the workbook in fileName(); its active sheet becomes
    // the current sheet. On failure the workbook is left empty.
    bool load(const ZirWorkbookLimits &limits = ZirWorkbookLimits());
    // Ordinary mode: load() when fileName() exists, else start empty. ConstantMemory mode: makes the
    // file being written now, so a folder that refuses it fails here (else at the first write).
    bool open(const ZirWorkbookLimits &limits = ZirWorkbookLimits());

    // Adds a sheet and makes it the current one; fails for an empty, invalid or used name.
    bool addSheet(const QString &name);
    bool selectSheet(const QString &name);
    QStringList sheetNames() const;
    QString currentSheetName() const;

    // Writes into the current sheet; with no sheet yet, "Sheet1" is added first. Numbers (and
    // numeric types) are stored as numbers, bool as a boolean, anything else as text. An invalid
    // QVariant or a number that is not finite leaves the cell empty.
    bool write(int row, int column, const QVariant &value);
    // ConstantMemory: every row written so far is complete (a record of rows across the sheets, such as
    // one tick, ends here); should the disk fill, the saved workbook is cut at such a point. False when a
    // write to the disk failed here. Ordinary: nothing.
    bool rowsComplete();
    // Ordinary mode: the cell of the current sheet; hasCell() is false where the file has no
    // cell, read() gives an invalid QVariant there. Numbers read as double, text as QString,
    // booleans as bool; a cell present without a value reads as an invalid QVariant.
    bool hasCell(int row, int column) const;
    QVariant read(int row, int column) const;

    // False when the workbook is not saved under fileName(): errorString() and systemReason() say why, and
    // keptFileName() names the file that holds it all the same, if any.
    bool save();
    // The file that holds the saved workbook: fileName() after a successful save(); after a failed one, the
    // temporary file when the workbook was written whole but could not be cut to its size, put on the device,
    // closed or given its name (or fileName() when it took its name but its folder could not be put on the
    // device); else empty.
    QString keptFileName() const;
    // Where the kept file could not be cut to its size and opens in LibreOffice only once it is (more than 512
    // bytes follow its last end record: its directory could not be written again at the end of the file): the
    // workbook's size, and the bytes after it in the file (zeros, the room it took ahead); else 0.
    qint64 keptWorkbookSize() const;
    qint64 keptTrailingBytes() const;

private:
    class Private;
    QScopedPointer<Private> d;
};
