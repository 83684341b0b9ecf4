#include "SheetsTestSupport.h"

#include "app/ZirXlsxReader.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <private/qzipwriter_p.h>

bool dumpWithOurReader(const QString &path, WorkbookDump *dump, QString *error)
{
    ZirXlsxContent content;
    if (!zirReadXlsx(path, ZirWorkbookLimits(), &content, error))
        return false;
    *dump = WorkbookDump();
    for (const auto &sheet : qAsConst(content.sheets)) {
        dump->sheets << sheet.name;
        SheetCells &cells = dump->cells[sheet.name];
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it) {
            if (it.value().isValid())
                cells.insert(qMakePair(int(it.key() >> 16), int(it.key() & 0xFFFF)), it.value());
        }
    }
    if (!content.sheets.isEmpty())
        dump->active = content.sheets.at(content.activeSheet).name;
    return true;
}

QString openpyxlPython()
{
    static const QString python = [] {
        QStringList candidates{QStandardPaths::findExecutable(QStringLiteral("python3")),
                               QStringLiteral("/usr/bin/python3")};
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
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *error = QStringLiteral("openpyxl failed: ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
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

QString compareDumps(const WorkbookDump &expected, const WorkbookDump &actual)
{
    if (expected.sheets != actual.sheets)
        return QStringLiteral("sheets %1 instead of %2").arg(actual.sheets.join(','), expected.sheets.join(','));
    if (expected.active != actual.active)
        return QStringLiteral("active sheet %1 instead of %2").arg(actual.active, expected.active);
    for (const QString &name : expected.sheets) {
        const SheetCells e = expected.cells.value(name);
        const SheetCells a = actual.cells.value(name);
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            const QVariant got = a.value(it.key());
            const QVariant want = it.value();
            const bool same = got.userType() == want.userType()
                              && (want.userType() == QMetaType::Double ? got.toDouble() == want.toDouble() : got == want);
            if (!same)
                return QStringLiteral("%1 (%2, %3): %4 (%5) instead of %6 (%7)")
                    .arg(name).arg(it.key().first).arg(it.key().second)
                    .arg(got.toString(), QString::fromLatin1(got.typeName()), want.toString(),
                         QString::fromLatin1(want.typeName()));
        }
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            if (!e.contains(it.key()))
                return QStringLiteral("%1 (%2, %3): unexpected %4").arg(name).arg(it.key().first).arg(it.key().second)
                    .arg(it.value().toString());
        }
    }
    return QString();
}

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

QList<QPair<QString, QByteArray>> xlsxParts(const QStringList &sheetNames, const QList<QByteArray> &sheetXml,
                                            const QByteArray &sharedStringsXml, int activeTab)
{
    QByteArray sheets;
    QByteArray rels;
    QList<QPair<QString, QByteArray>> parts;
    for (int i = 0; i < sheetNames.size(); ++i) {
        sheets += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(sheetNames.at(i)).arg(i + 1).toUtf8();
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                               "relationships/worksheet\" Target=\"worksheets/sheet%1.xml\"/>").arg(i + 1).toUtf8();
        parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                      "spreadsheetml/2006/main\"><sheetData>" + sheetXml.value(i) + "</sheetData></worksheet>"});
    }
    if (!sharedStringsXml.isNull()) {
        rels += "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.append({QStringLiteral("xl/sharedStrings.xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
                      "spreadsheetml/2006/main\">" + sharedStringsXml + "</sst>"});
    }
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

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}
