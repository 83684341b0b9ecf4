/*
 * Helpers for spreadsheet tests build xlsx archives from XML parts and check an archive's ZIP
 * layout byte by byte. They read a workbook both with the app's reader and with openpyxl in a
 * python3 child process, and compare the readings as WorkbookDump values: sheet names, active
 * sheet, and cells keyed by 1-based (row, column). record drives a ZirWorkbook through fixed-seed
 * writes and keeps only the cells the book accepted. ticksIn counts the whole ticks in a dump, and
 * firstTicks trims one to its first ticks, so tests can compare a recording with what a file
 * holds. zipArchiveSize reuses the layout check to find where a valid archive ends inside a longer
 * file.
 */
#include "SheetsTestSupport.h"

#include "app/ZirWorkbook.h"
#include "app/ZirXlsxReader.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVector>

#include <private/qzipwriter_p.h>

#include <algorithm>
#include <functional>

// The layout check runs first, so an archive whose structure is off fails with a "zip layout:"
// message even if the reader would accept it; then the file is read with default limits and
// flattened sheet by sheet in order.
bool dumpWithOurReader(const QString &path, WorkbookDump *dump, QString *error)
{
    const QString problem = zipLayoutProblem(path);
    if (!problem.isEmpty()) {
        *error = QStringLiteral("zip layout: ") + problem;
        return false;
    }
    ZirXlsxContent content;
    if (!zirReadXlsx(path, ZirWorkbookLimits(), &content, error))
        return false;
    *dump = WorkbookDump();
    for (const auto &sheet : qAsConst(content.sheets)) {
        dump->sheets << sheet.name;
        SheetCells &cells = dump->cells[sheet.name];
        // Cell keys pack the row above bit 16 and the column into the low 16 bits, so key
        // 0x00030002 becomes (3, 2). Only valid values enter the dump, as the script likewise
        // skips None cells.
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it) {
            if (it.value().isValid())
                cells.insert(qMakePair(int(it.key() >> 16), int(it.key() & 0xFFFF)), it.value());
        }
    }
    // With no sheets the active name stays empty; otherwise the reader's activeSheet index picks
    // the name.
    if (!content.sheets.isEmpty())
        dump->active = content.sheets.at(content.activeSheet).name;
    return true;
}

// The static lambda runs on the first call only and caches the first python3 that imports openpyxl
// within 30 seconds, or an empty string, which verifyFile takes as the cue to skip.
QString openpyxlPython()
{
    static const QString python = [] {
        QStringList candidates{QStandardPaths::findExecutable(QStringLiteral("python3")),
                               QStringLiteral("/usr/bin/python3")};
        // An empty PATH lookup or a missing fallback path is passed over without starting a
        // process.
        for (const QString &exe : candidates) {
            if (exe.isEmpty() || !QFile::exists(exe))
                continue;
            QProcess p;
            p.start(exe, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return exe;
        }
        return QString();
    }();
    return python;
}

// The script gets the archive path as its argument and prints JSON with the sheet names, the
// active title and, per sheet, a list of [row, column, tag, value]. bool is tested before
// int/float because Python bools are ints, and every number is sent as a float so it arrives as a
// double.
bool dumpWithOpenpyxl(const QString &path, WorkbookDump *dump, QString *error)
{
    static const char *script = R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "active": wb.active.title, "cells": {}}
for ws in wb.worksheets:
    cells = []
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            if v is None:
                continue
            if isinstance(v, bool):
                cells.append([c.row, c.column, "b", v])
            elif isinstance(v, (int, float)):
                cells.append([c.row, c.column, "n", float(v)])
            else:
                cells.append([c.row, c.column, "s", str(v)])
    out["cells"][ws.title] = cells
sys.stdout.write(json.dumps(out))
)";
    QProcess p;
    p.start(openpyxlPython(), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // Waits up to two minutes; a timeout or a non-zero exit code fails with the script's stderr as
    // the error.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *error = QStringLiteral("openpyxl failed: ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    // Output that is not a JSON object gives an empty object here, so the dump comes out empty
    // rather than failing.
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    *dump = WorkbookDump();
    for (const auto &s : root.value(QStringLiteral("sheets")).toArray())
        dump->sheets << s.toString();
    dump->active = root.value(QStringLiteral("active")).toString();
    const QJsonObject cells = root.value(QStringLiteral("cells")).toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        SheetCells &sheet = dump->cells[it.key()];
        for (const auto &cell : it.value().toArray()) {
            const QJsonArray a = cell.toArray();
            // Tags come from the script: b is bool, n a number, anything else a string.
            const QString type = a.at(2).toString();
            QVariant v;
            if (type == QLatin1String("b"))
                v = a.at(3).toBool();
            else if (type == QLatin1String("n"))
                v = a.at(3).toDouble();
            else
                v = a.at(3).toString();
            sheet.insert(qMakePair(a.at(0).toInt(), a.at(1).toInt()), v);
        }
    }
    return true;
}

// Returns the first difference as text, or an empty string when the dumps agree. Sheet order and
// active sheet must match exactly; then every expected cell must be in actual with the same type
// and value, and actual may hold no extra cells.
QString compareDumps(const WorkbookDump &expected, const WorkbookDump &actual)
{
    if (expected.sheets != actual.sheets)
        return QStringLiteral("sheets %1 instead of %2").arg(actual.sheets.join(','), expected.sheets.join(','));
    if (expected.active != actual.active)
        return QStringLiteral("active sheet %1 instead of %2").arg(actual.active, expected.active);
    for (const QString &name : expected.sheets) {
        // value() on a sheet missing from cells gives an empty map, so such a sheet counts as
        // having no cells.
        const SheetCells e = expected.cells.value(name);
        const SheetCells a = actual.cells.value(name);
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            const QVariant got = a.value(it.key());
            const QVariant want = it.value();
            // A missing cell yields an invalid QVariant whose type differs from any stored one, so
            // it shows as a mismatch. Type must match before value, so an int 3 never equals a
            // double 3.0.
            const bool same = got.userType() == want.userType()
                              && (want.userType() == QMetaType::Double ? got.toDouble() == want.toDouble() : got == want);
            if (!same)
                return QStringLiteral("%1 (%2, %3): %4 (%5) instead of %6 (%7)")
                    .arg(name).arg(it.key().first).arg(it.key().second)
                    .arg(got.toString(), QString::fromLatin1(got.typeName()), want.toString(),
                         QString::fromLatin1(want.typeName()));
        }
        // Only names in expected.sheets are visited, so cells stored under any other key, such as
        // record's "accepted after refusal" bucket, are never compared.
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            if (!e.contains(it.key()))
                return QStringLiteral("%1 (%2, %3): unexpected %4").arg(name).arg(it.key().first).arg(it.key().second)
                    .arg(it.value().toString());
        }
    }
    return QString();
}

// Entries go into the archive in the given order; compress picks between always deflating and
// always storing.
QByteArray makeZip(const QList<QPair<QString, QByteArray>> &entries, bool compress)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QZipWriter zip(&buffer);
        zip.setCompressionPolicy(compress ? QZipWriter::AlwaysCompress : QZipWriter::NeverCompress);
        for (const auto &e : entries)
            zip.addFile(e.first, e.second);
        zip.close();
    }
    return buffer.data();
}

// Produces the minimal parts of a workbook: package rels, workbook.xml, its rels, one worksheet
// per name and optional shared strings. Sheet i gets sheetId and relationship id i + 1 and file
// sheet(i + 1).xml, so the second name becomes sheetId 2, r:id rId2, xl/worksheets/sheet2.xml.
QList<QPair<QString, QByteArray>> xlsxParts(const QStringList &sheetNames, const QList<QByteArray> &sheetXml,
                                            const QByteArray &sharedStringsXml, int activeTab)
{
    QByteArray sheets;
    QByteArray rels;
    QList<QPair<QString, QByteArray>> parts;
    for (int i = 0; i < sheetNames.size(); ++i) {
        // Names are inserted into the attribute exactly as given, with no XML escaping.
        sheets += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(sheetNames.at(i)).arg(i + 1).toUtf8();
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                               "relationships/worksheet\" Target=\"worksheets/sheet%1.xml\"/>").arg(i + 1).toUtf8();
        // sheetXml.value(i) gives an empty array when fewer bodies than names are passed, so those
        // sheets get an empty sheetData.
        parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                      "spreadsheetml/2006/main\"><sheetData>" + sheetXml.value(i) + "</sheetData></worksheet>"});
    }
    // A null array leaves shared strings out; an empty but non-null one still adds an empty sst
    // part and its relationship.
    if (!sharedStringsXml.isNull()) {
        rels += "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.append({QStringLiteral("xl/sharedStrings.xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
                      "spreadsheetml/2006/main\">" + sharedStringsXml + "</sst>"});
    }
    // Prepending in this order puts _rels/.rels first, then workbook.xml, then its rels, all ahead
    // of the worksheets.
    parts.prepend({QStringLiteral("xl/_rels/workbook.xml.rels"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                   "package/2006/relationships\">" + rels + "</Relationships>"});
    parts.prepend({QStringLiteral("xl/workbook.xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/"
                   "spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships\"><bookViews><workbookView activeTab=\"" + QByteArray::number(activeTab)
                       + "\"/></bookViews><sheets>" + sheets + "</sheets></workbook>"});
    parts.prepend({QStringLiteral("_rels/.rels"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                   "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                   "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
    return parts;
}

// Overwrites four little-endian bytes at offset inside the central entry named name: value
// 0x12345678 writes 78 56 34 12. Each central signature is tried, its name length read from bytes
// 28-29 and the name from byte 46 compared; only the first match is patched, and false means no
// entry has that name.
bool patchCentralEntry(QByteArray *zip, const QString &name, int offset, quint32 value)
{
    const QByteArray signature("PK\x01\x02", 4);
    const QByteArray encoded = name.toUtf8();
    for (int p = zip->indexOf(signature); p >= 0; p = zip->indexOf(signature, p + 1)) {
        const auto *u = reinterpret_cast<const uchar *>(zip->constData()) + p;
        const int nameLength = u[28] | (u[29] << 8);
        if (zip->mid(p + 46, nameLength) != encoded)
            continue;
        for (int i = 0; i < 4; ++i)
            (*zip)[p + offset + i] = char((value >> (8 * i)) & 0xFF);
        return true;
    }
    return false;
}

// Creates or truncates the file and succeeds only if one write call took every byte.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

namespace {

// Little-endian fields of a mapped archive; every read is checked against its size.
struct ZipBytes
{
    const uchar *data;
    qint64 size;

    // Compares length with size - at instead of at + length with size, so huge values read from
    // the archive cannot wrap.
    bool has(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && at <= size && length <= size - at; }
    // Assembles from the highest byte down: bytes 01 02 03 04 read as 4 bytes give 0x04030201. It
    // does no bounds check of its own; callers test with has first.
    quint64 le(qint64 at, int bytes) const
    {
        quint64 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | data[at + i];
        return v;
    }
    QByteArray bytes(qint64 at, qint64 length) const
    {
        // The length is narrowed to int, the size type of QByteArray.
        return QByteArray(reinterpret_cast<const char *>(data + at), int(length));
    }
};

// The ZIP64 block of an extra field: its start and length, -1 when there is none, -2 when the
// blocks do not fill the extra field exactly.
qint64 zip64Block(const ZipBytes &z, qint64 extra, qint64 length, qint64 *blockLength)
{
    const qint64 end = extra + length;
    qint64 found = -1;
    // The extra field is a chain of blocks, each a 2-byte id, a 2-byte length and its data. The
    // first block with id 1 wins; later ones are only length-checked. A 20-byte extra holding id 1
    // with length 16 returns extra + 4 and sets blockLength to 16; a 3-byte extra returns -2.
    for (qint64 p = extra; p < end;) {
        if (p + 4 > end || p + 4 + qint64(z.le(p + 2, 2)) > end)
            return -2;
        if (z.le(p, 2) == 0x0001 && found < 0) {
            found = p + 4;
            *blockLength = qint64(z.le(p + 2, 2));
        }
        p += 4 + qint64(z.le(p + 2, 2));
    }
    return found;
}

QString hex(quint64 v)
{
    // Pads to at least eight hex digits: 0x1f prints as 0x0000001f.
    return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0'));
}

// LibreOffice opens no archive with more bytes than this after its end record.
constexpr qint64 MaxBytesAfterEnd = 512;

// Where the parts of an archive lie, as its last end record tells.
struct ZipLayout
{
    qint64 directory = 0;    // the central directory it names, and its size
    qint64 directorySize = 0;
    qint64 dataEnd = 0;      // the end of the data of the entries, the last of them
};

// Fills layout and returns an empty string when the archive passes, else the first problem found.
// It finds the last end record and follows a ZIP64 locator right before it. It requires the
// central directory to end exactly at the end records, then matches each local header to its
// central entry and finds where its data or descriptor ends. Entries may not overlap each other or
// the directory.
QString layoutProblem(const ZipBytes &z, ZipLayout *layout)
{
    qint64 eocd = -1;
    // Scans backwards from the last place a 22-byte record fits and stops at the first hit, so the
    // last end record wins; in a 1000-byte file positions 978 down to 466 are tried.
    for (qint64 at = z.size - 22; at >= 0 && at >= z.size - 22 - MaxBytesAfterEnd && eocd < 0; --at) {
        if (z.le(at, 4) == 0x06054b50u)
            eocd = at;
    }
    if (eocd < 0)
        return QStringLiteral("no end of central directory record in the last %1 bytes (LibreOffice opens no archive "
                              "with more than %2 bytes after it)").arg(22 + MaxBytesAfterEnd).arg(MaxBytesAfterEnd);
    // A comment is refused outright; trailing bytes up to MaxBytesAfterEnd are tolerated only as
    // bytes after the record.
    if (z.le(eocd + 20, 2) != 0)
        return QStringLiteral("the end record declares a comment of %1 bytes").arg(z.le(eocd + 20, 2));
    // The disk number must be 0 and this disk's entry count must equal the total.
    if (z.le(eocd + 4, 4) != 0 || z.le(eocd + 8, 2) != z.le(eocd + 10, 2))
        return QStringLiteral("the end record names other disks");
    quint64 count = z.le(eocd + 10, 2);
    quint64 cdSize = z.le(eocd + 12, 4);
    quint64 cdOffset = z.le(eocd + 16, 4);
    qint64 directoryEnd = eocd;

    // A ZIP64 locator, if present, fills the 20 bytes right before the end record.
    const qint64 locator = eocd - 20;
    if (locator >= 0 && z.le(locator, 4) == 0x07064b50u) {
        const quint64 record = z.le(locator + 8, 8);
        if (z.le(locator + 4, 4) != 0 || z.le(locator + 16, 4) > 1)
            return QStringLiteral("the ZIP64 locator names other disks");
        // The ZIP64 end record must start before the locator and lie wholly inside the file; its
        // fixed part is 56 bytes.
        if (record > quint64(locator) || !z.has(qint64(record), 56) || z.le(qint64(record), 4) != 0x06064b50u)
            return QStringLiteral("no ZIP64 end record where the locator points (%1)").arg(record);
        const qint64 r = qint64(record);
        // Its size field counts the bytes after its first 12, so with nothing between it and the
        // locator it equals locator - r - 12; 44 is the smallest size allowed.
        if (z.le(r + 4, 8) < 44 || z.le(r + 4, 8) != quint64(locator - r - 12))
            return QStringLiteral("the ZIP64 end record does not end right before its locator");
        if (z.le(r + 16, 4) != 0 || z.le(r + 20, 4) != 0 || z.le(r + 24, 8) != z.le(r + 32, 8))
            return QStringLiteral("the ZIP64 end record names other disks");
        const quint64 count64 = z.le(r + 32, 8);
        const quint64 size64 = z.le(r + 40, 8);
        const quint64 offset64 = z.le(r + 48, 8);
        // A classic field either holds the all-ones sentinel that defers to ZIP64, or equals the
        // ZIP64 value, which must then be below the sentinel: count 0xFFFF with count64 70000
        // agrees, count 5 with 5 agrees, count 5 with 6 does not.
        const auto agrees = [](quint64 classic, quint64 wide, quint64 sentinel) {
            return classic == sentinel || (wide < sentinel && classic == wide);
        };
        if (!agrees(count, count64, 0xFFFF) || !agrees(cdSize, size64, 0xFFFFFFFFu) || !agrees(cdOffset, offset64, 0xFFFFFFFFu))
            return QStringLiteral("the end record and the ZIP64 end record disagree");
        count = count64;
        cdSize = size64;
        cdOffset = offset64;
        // From here the directory must end where the ZIP64 end record starts, not at the classic
        // record.
        directoryEnd = r;
    }
    // The directory must fill the bytes up to the end records exactly: offset 1000 with size 200
    // needs directoryEnd 1200.
    if (cdOffset > quint64(directoryEnd) || cdSize != quint64(directoryEnd) - cdOffset)
        return QStringLiteral("the central directory (%1 bytes at %2) does not run up to the end records at %3")
            .arg(cdSize).arg(cdOffset).arg(directoryEnd);

    // One entry's bytes, from its local header to the end of its data or descriptor, kept to test
    // for overlaps.
    struct Span
    {
        qint64 start;
        qint64 end;
        QString name;
    };
    QVector<Span> spans;
    qint64 p = qint64(cdOffset);
    for (quint64 i = 0; i < count; ++i) {
        if (!z.has(p, 46) || p + 46 > directoryEnd || z.le(p, 4) != 0x02014b50u)
            return QStringLiteral("no central-directory entry %1 at %2").arg(i).arg(p);
        const qint64 nameLength = qint64(z.le(p + 28, 2));
        const qint64 extraLength = qint64(z.le(p + 30, 2));
        // The next entry follows the 46-byte fixed part, the name, the extra field and the
        // comment, whose lengths sit at bytes 28, 30 and 32.
        const qint64 next = p + 46 + nameLength + extraLength + qint64(z.le(p + 32, 2));
        if (next > directoryEnd)
            return QStringLiteral("central-directory entry %1 runs past the directory").arg(i);
        const QByteArray name = z.bytes(p + 46, nameLength);
        const QString label = QString::fromUtf8(name);
        const quint64 flags = z.le(p + 8, 2);
        const quint64 method = z.le(p + 10, 2);
        const quint64 crc = z.le(p + 16, 4);
        // This order is the order of the values in a ZIP64 extra block, which lets the loop below
        // fill them in sequence.
        quint64 sizes[3] = {z.le(p + 24, 4), z.le(p + 20, 4), z.le(p + 42, 4)};  // size, packed, offset
        if (z.le(p + 34, 2) != 0)
            return QStringLiteral("%1: on another disk").arg(label);
        if (sizes[0] == 0xFFFFFFFFu || sizes[1] == 0xFFFFFFFFu || sizes[2] == 0xFFFFFFFFu) {
            qint64 length = 0;
            const qint64 block = zip64Block(z, p + 46 + nameLength, extraLength, &length);
            if (block < 0)
                return QStringLiteral("%1: no ZIP64 extra field in the central directory").arg(label);
            qint64 at = block;
            // Only fields holding the sentinel take a value, 8 bytes each in turn: if only the
            // offset is 0xFFFFFFFF, the block's first 8 bytes are the offset.
            for (quint64 &field : sizes) {
                if (field != 0xFFFFFFFFu)
                    continue;
                if (at + 8 > block + length)
                    return QStringLiteral("%1: central ZIP64 extra field too short").arg(label);
                field = z.le(at, 8);
                at += 8;
            }
        }
        const quint64 size = sizes[0];
        const quint64 packed = sizes[1];
        const quint64 offset = sizes[2];

        // offset > size is tested first, so the cast to qint64 cannot turn a huge value negative.
        if (offset > quint64(z.size) || !z.has(qint64(offset), 30) || z.le(qint64(offset), 4) != 0x04034b50u)
            return QStringLiteral("%1: no local header at %2").arg(label).arg(offset);
        const qint64 local = qint64(offset);
        const qint64 localName = qint64(z.le(local + 26, 2));
        const qint64 localExtra = qint64(z.le(local + 28, 2));
        // The local name must equal the central name byte for byte; the message clips the shown
        // name at the file's end.
        if (!z.has(local + 30, localName + localExtra) || z.bytes(local + 30, localName) != name)
            return QStringLiteral("%1: the local header names %2").arg(label, QString::fromUtf8(z.bytes(local + 30, qMin(localName, z.size - local - 30))));
        if (localExtra > 32767)
            return QStringLiteral("%1: a local extra field of %2 bytes, which LibreOffice takes for none").arg(label).arg(localExtra);
        if (z.le(local + 6, 2) != flags)
            return QStringLiteral("%1: local flags %2, central %3").arg(label, hex(z.le(local + 6, 2)), hex(flags));
        if (z.le(local + 8, 2) != method)
            return QStringLiteral("%1: local method %2, central %3").arg(label).arg(z.le(local + 8, 2)).arg(method);
        qint64 length = 0;
        const qint64 block = zip64Block(z, local + 30 + localName, localExtra, &length);
        if (block == -2)
            return QStringLiteral("%1: malformed local extra field").arg(label);
        // Both sizes, 16 bytes, are required because the local sizes are read from block and block
        // + 8 whichever field held the sentinel.
        if (block >= 0 && length < 16)
            return QStringLiteral("%1: local ZIP64 extra field without both sizes").arg(label);
        quint64 localSize = z.le(local + 22, 4);
        quint64 localPacked = z.le(local + 18, 4);
        if ((localSize == 0xFFFFFFFFu || localPacked == 0xFFFFFFFFu) && block < 0)
            return QStringLiteral("%1: no ZIP64 extra field in the local header").arg(label);
        if (localSize == 0xFFFFFFFFu)
            localSize = z.le(block, 8);
        if (localPacked == 0xFFFFFFFFu)
            localPacked = z.le(block + 8, 8);

        const qint64 start = local + 30 + localName + localExtra;
        // Written as a subtraction so a huge packed size cannot overflow the sum; the data is
        // bounded here only by directoryEnd, and the check against the directory's start follows
        // after sorting.
        if (packed > quint64(directoryEnd) || start > directoryEnd - qint64(packed))
            return QStringLiteral("%1: the data runs past the central directory's start").arg(label);
        qint64 end = start + qint64(packed);
        // Flag bit 3 puts the CRC and sizes in a descriptor after the data, optionally led by its
        // signature. Both 4- and 8-byte size widths are tried, 8 first when the local header had a
        // ZIP64 block, and the first match with the central CRC and sizes sets where the entry
        // ends.
        if (flags & 8) {
            qint64 d = end;
            if (z.has(d, 4) && z.le(d, 4) == 0x08074b50u)
                d += 4;
            const bool wideFirst = block >= 0;
            bool found = false;
            for (int wide : {wideFirst ? 1 : 0, wideFirst ? 0 : 1}) {
                const int w = wide ? 8 : 4;
                if (z.has(d, 4 + 2 * w) && z.le(d, 4) == crc && z.le(d + 4, w) == packed && z.le(d + 4 + w, w) == size) {
                    end = d + 4 + 2 * w;
                    found = true;
                    break;
                }
            }
            if (!found)
                return QStringLiteral("%1: no data descriptor with the central directory's CRC and sizes after the data").arg(label);
        } else {
            // Without a descriptor the local header must repeat the central CRC and both sizes,
            // after ZIP64 substitution.
            if (z.le(local + 14, 4) != crc)
                return QStringLiteral("%1: local CRC %2, central %3").arg(label, hex(z.le(local + 14, 4)), hex(crc));
            if (localPacked != packed || localSize != size)
                return QStringLiteral("%1: local sizes %2/%3, central %4/%5 (packed/unpacked)")
                    .arg(label).arg(localPacked).arg(localSize).arg(packed).arg(size);
        }
        spans.append({local, end, label});
        p = next;
    }
    // Any bytes left between the last listed entry and the end records are refused.
    if (p != directoryEnd)
        return QStringLiteral("%1 bytes of the central directory follow its %2 entries").arg(directoryEnd - p).arg(count);
    // Sorted by start, neighbours can be compared in one pass, and dataEnd ends up as the greatest
    // entry end.
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    for (int i = 0; i < spans.size(); ++i) {
        if (spans.at(i).end > qint64(cdOffset))
            return QStringLiteral("%1 overlaps the central directory").arg(spans.at(i).name);
        if (i > 0 && spans.at(i).start < spans.at(i - 1).end)
            return QStringLiteral("%1 and %2 overlap").arg(spans.at(i - 1).name, spans.at(i).name);
        layout->dataEnd = qMax(layout->dataEnd, spans.at(i).end);
    }
    layout->directory = qint64(cdOffset);
    layout->directorySize = qint64(cdSize);
    return QString();
}

// Maps the file at path and gives its bytes to check; the problem, empty when check found none.
QString withMappedZip(const QString &path, const std::function<QString(const ZipBytes &)> &check)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
    const qint64 size = file.size();
    // 22 bytes is the size of an end record, so anything smaller cannot be an archive.
    if (size < 22)
        return QStringLiteral("%1 bytes are no zip archive").arg(size);
    const uchar *data = file.map(0, size);
    if (!data)
        return QStringLiteral("cannot map %1: %2").arg(path, file.errorString());
    const QString problem = check(ZipBytes{data, size});
    // The mapping is released before returning, so check must not keep the pointer it was given.
    file.unmap(const_cast<uchar *>(data));
    return problem;
}

}  // namespace

QString zipLayoutProblem(const QString &path)
{
    // Only the verdict is kept; the layout is discarded.
    return withMappedZip(path, [](const ZipBytes &z) {
        ZipLayout layout;
        return layoutProblem(z, &layout);
    });
}

// Returns how many leading bytes form the archive, or -1 with *problem set. Right after the data
// it needs the named directory or a byte-identical copy of it. An optional ZIP64 end record and
// locator may follow, then the classic end record. Data ending at 5000 with a 300-byte directory
// and no ZIP64 gives 5000 + 300 + 22 = 5322.
qint64 zipArchiveSize(const QString &path, QString *problem)
{
    qint64 size = -1;
    *problem = withMappedZip(path, [&size](const ZipBytes &z) {
        ZipLayout layout;
        const QString bad = layoutProblem(z, &layout);
        if (!bad.isEmpty())
            return bad;
        // The directory the last end record names, or an earlier one of the same bytes right after the data.
        const qint64 at = layout.dataEnd;
        if (at != layout.directory
            && (!z.has(at, layout.directorySize + 22)
                || z.bytes(at, layout.directorySize) != z.bytes(layout.directory, layout.directorySize)))
            return QStringLiteral("no copy of the central directory at the end of the data (%1)").arg(at);
        qint64 end = at + layout.directorySize;
        // 56 + 20 are a ZIP64 end record without extensible data plus its locator; they are
        // skipped only when a classic record still fits after them.
        if (z.has(end, 56 + 20 + 22) && z.le(end, 4) == 0x06064b50u)
            end += 56 + 20;
        if (!z.has(end, 22) || z.le(end, 4) != 0x06054b50u)
            return QStringLiteral("no end record after the central directory at %1").arg(at);
        // The count ends with the classic end record; any bytes after it are not part of the
        // archive.
        size = end + 22;
        return QString();
    });
    return size;
}

void addDiskKindRows()
{
    // Each data-driven test using this runs once with copyOnWrite false and once with it true.
    QTest::addColumn<bool>("copyOnWrite");
    QTest::newRow("overwrites in place") << false;
    QTest::newRow("copy-on-write") << true;
}

// Checks the file against the expected dump with the app's reader, then with openpyxl as an
// independent reader. QVERIFY2 and QSKIP return from this function, not from the calling test, so
// a caller goes on after a failure or skip here unless it checks the test state.
void verifyFile(const QString &file, const WorkbookDump &expected)
{
    WorkbookDump ours;
    QString error;
    QVERIFY2(dumpWithOurReader(file, &ours, &error), qPrintable(error));
    const QString diff = compareDumps(expected, ours);
    QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("our reader: ") + diff));
    // Without openpyxl the test is marked skipped after the app's reader has already passed.
    if (openpyxlPython().isEmpty())
        QSKIP("python3 with openpyxl is not installed: independent comparison skipped");
    WorkbookDump theirs;
    QVERIFY2(dumpWithOpenpyxl(file, &theirs, &error), qPrintable(error));
    const QString diff2 = compareDumps(expected, theirs);
    QVERIFY2(diff2.isEmpty(), qPrintable(QStringLiteral("openpyxl: ") + diff2));
}

// Writes ticks from firstTick on into book and records in accepted only what the book took,
// returning how many writes were tried after the first refusal. Seed 11 makes the values repeat
// across runs; a run starting at a later tick draws from the start of the sequence again. Column 1
// holds the tick number, other columns random multiples of 1/16 or 1/8, which doubles hold
// exactly.
int record(ZirWorkbook &book, int ticks, WorkbookDump *accepted, int writesAfterRefusal, int firstTick, RecordShape shape)
{
    QRandomGenerator random(11);
    switch (shape) {
    case RecordShape::TwoSheets: accepted->sheets = QStringList{QStringLiteral("Dist"), QStringLiteral("Full")}; break;
    case RecordShape::FullOnly: accepted->sheets = QStringList{QStringLiteral("Full")}; break;
    case RecordShape::Histograms: accepted->sheets = QStringList{QStringLiteral("Hist")}; break;
    }
    bool refused = false;
    // Sheets are added only when firstTick is 0; a refused addSheet counts as a refusal before any
    // write, and later sheets are then not added.
    for (const QString &sheet : accepted->sheets)
        refused = refused || (firstTick == 0 && !book.addSheet(sheet));
    int after = 0;
    // Before a refusal each accepted write goes under its sheet, and the first failure sets
    // refused. After that up to writesAfterRefusal more writes are tried, and any accepted one
    // goes under a key absent from sheets, which compareDumps ignores but a test can inspect.
    auto write = [&](const QString &sheet, int row, int column, double value) {
        if (refused) {
            if (after >= writesAfterRefusal)
                return;
            ++after;
            book.selectSheet(sheet);
            if (book.write(row, column, value))
                accepted->cells[QStringLiteral("accepted after refusal")].insert({row, column}, value);
            return;
        }
        book.selectSheet(sheet);
        if (book.write(row, column, value))
            accepted->cells[sheet].insert({row, column}, value);
        else
            refused = true;
    };
    // Ends after the last tick, or once the post-refusal quota is spent.
    for (int t = firstTick; t < firstTick + ticks && (!refused || after < writesAfterRefusal); ++t) {
        if (shape == RecordShape::Histograms) {
            for (int c = 1; c <= ZirWorkbook::MaxColumns; ++c)
                write(QStringLiteral("Hist"), t + 1, c, c == 1 ? t : random.bounded(1000000) / 16.0);
        }
        // Per tick, Hist gets row t + 1 across all MaxColumns columns, Dist row t + 1 with 4
        // columns, and Full rows t * 10 + 1 to t * 10 + 10 with 5 columns, so tick 2 fills Full
        // rows 21 to 30.
        for (int c = 1; c <= 4 && shape == RecordShape::TwoSheets; ++c)
            write(QStringLiteral("Dist"), t + 1, c, c == 1 ? t : random.bounded(100000) / 8.0);
        for (int j = 0; j < 10 && shape != RecordShape::Histograms; ++j) {
            for (int c = 1; c <= 5; ++c)
                write(QStringLiteral("Full"), t * 10 + j + 1, c, c == 1 ? t : random.bounded(1000000) / 16.0);
        }
        if (!refused && !book.rowsComplete())
            refused = true;  // the tick's rows were accepted; they did not all reach the disk
    }
    return after;
}

namespace {

// Rows a sheet of a recording holds per tick.
int rowsPerTick(const QString &sheet)
{
    return sheet == QLatin1String("Full") ? 10 : 1;
}

}  // namespace

// Counts ticks by the last row of each tick in column 1 of the first sheet, stopping at the first
// gap: for Full, cells at (10, 1) and (20, 1) but not (30, 1) give 2.
int ticksIn(const WorkbookDump &dump)
{
    const QString sheet = dump.sheets.value(0);
    const SheetCells cells = dump.cells.value(sheet);
    const int rows = rowsPerTick(sheet);
    int ticks = 0;
    while (cells.contains({(ticks + 1) * rows, 1}))
        ++ticks;
    return ticks;
}

// Keeps in every sheet only rows of ticks below ticks, row r being tick (r - 1) / rowsPerTick:
// Full row 21 is tick 2 and is dropped when ticks is 2. Sheet names and active sheet stay as they
// are.
WorkbookDump firstTicks(const WorkbookDump &accepted, int ticks)
{
    WorkbookDump first = accepted;
    for (auto sheet = first.cells.begin(); sheet != first.cells.end(); ++sheet) {
        const int rows = rowsPerTick(sheet.key());
        for (auto it = sheet->begin(); it != sheet->end();)
            it = (it.key().first - 1) / rows < ticks ? std::next(it) : sheet->erase(it);
    }
    return first;
}

QStringList filesIn(const QString &folder)
{
    // Returns bare file names sorted by name, hidden and system files included, directories left
    // out.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
