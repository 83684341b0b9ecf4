/*
 * Reads the worksheets of an .xlsx package held in memory into ZirXlsxContent, while enforcing
 * ZirWorkbookLimits. zirReadXlsxData opens the ZIP with the size and entry limits. readContent
 * then follows the package relationships to the workbook part and the workbook relationships to
 * the shared-strings and worksheet parts. Shared strings are parsed first, because parseSheet
 * resolves "s" cells against them. Each worksheet part is parsed once into a ZirCellMap, and one
 * cell counter runs across all sheets. Any failure leaves the content empty, with a message naming
 * the part.
 */
#include "app/ZirXlsxReader.h"

#include "app/ZirZipReader.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

namespace {

// ---- XML parts -----------------------------------------------------------------------------

bool xmlFailed(const QXmlStreamReader &xml, const QString &part, QString *error)
{
    // A DTD token counts as failure, so documents that carry a document type declaration are
    // refused. Callers check again after readElementText or skipCurrentElement, because those read
    // ahead.
    if (xml.tokenType() == QXmlStreamReader::DTD) {
        *error = QStringLiteral("%1: document type declarations are not accepted").arg(part);
        return true;
    }
    if (xml.hasError()) {
        *error = QStringLiteral("%1: XML error at line %2: %3").arg(part).arg(xml.lineNumber()).arg(xml.errorString());
        return true;
    }
    return false;
}

// Text escapes of the format: _xHHHH_ stands for the UTF-16 unit HHHH.
QString decodeEscapes(const QString &text)
{
    // Text without "_x" is returned unchanged, which skips the copy.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // An escape needs seven characters with the closing '_' at i+6. The writer's protection of
        // "_x0041_" gives "_x005F_x0041_": "_x005F_" decodes to '_', scanning resumes at "x0041_",
        // and the result is "_x0041_" again.
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x')
            && text.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const uint code = text.midRef(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(ushort(code)));
                i += 6;
                continue;
            }
        }
        // A '_' that does not start a valid escape is kept literally, and the next character is
        // scanned on its own.
        out.append(text.at(i));
    }
    return out;
}

// Reads the text of an <si> or <is> element (the reader stands on its start): a plain <t> or the
// <t> of every rich-text run; phonetic runs (<rPh>) are not part of the value.
bool readRichText(QXmlStreamReader &xml, const QString &part, QString *text, QString *error)
{
    text->clear();
    // depth counts open elements, starting with the <si>/<is> itself. readElementText and
    // skipCurrentElement consume their own end tags, so only other elements such as <r> raise it,
    // and their end tags lower it.
    int depth = 1;
    while (depth > 0) {
        const auto token = xml.readNext();
        if (xmlFailed(xml, part, error))
            return false;
        if (token == QXmlStreamReader::EndDocument) {
            *error = QStringLiteral("%1: unexpected end of document").arg(part);
            return false;
        }
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rPh")) {
                xml.skipCurrentElement();
            } else if (xml.name() == QLatin1String("t")) {
                text->append(xml.readElementText());
            } else {
                ++depth;
            }
            if (xmlFailed(xml, part, error))
                return false;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    *text = decodeEscapes(*text);
    return true;
}

struct Relationship
{
    QString type;
    QString target;  // path inside the archive
};

QString relsPathOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty part has no slash (-1), so
    // it gives the package's "_rels/.rels".
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

bool readRelationships(ZirZipReader &zip, const QString &sourcePart, QHash<QString, Relationship> *rels, QString *error)
{
    const QString path = relsPathOf(sourcePart);
    QByteArray data;
    // A relationships part that zip.read cannot supply fails the whole read.
    if (!zip.read(path, &data, error))
        return false;
    // base is the source part's folder, so "worksheets/sheet1.xml" from "xl/workbook.xml" becomes
    // "xl/worksheets/sheet1.xml". A leading '/' means the package root.
    const QString base = sourcePart.left(sourcePart.lastIndexOf(QLatin1Char('/')) + 1);
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (xmlFailed(xml, path, error))
            return false;
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")) {
            const auto attrs = xml.attributes();
            if (attrs.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            QString target = attrs.value(QLatin1String("Target")).toString();
            target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QDir::cleanPath(base + target);
            // A repeated Id replaces the earlier relationship.
            rels->insert(attrs.value(QLatin1String("Id")).toString(),
                         {attrs.value(QLatin1String("Type")).toString(), target});
        }
    }
    return true;
}

bool parseSharedStrings(const QByteArray &data, const QString &part, const ZirWorkbookLimits &limits,
                        QVector<QString> *strings, QString *error)
{
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (xmlFailed(xml, part, error))
            return false;
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
            // The check runs before each <si>, so the vector never grows past maxSharedStrings,
            // even when several parts append to it.
            if (strings->size() >= limits.maxSharedStrings) {
                *error = QStringLiteral("%1: more than %2 shared strings").arg(part).arg(limits.maxSharedStrings);
                return false;
            }
            QString text;
            if (!readRichText(xml, part, &text, error))
                return false;
            strings->append(text);
        }
    }
    return true;
}

// "B12" gives column 2, row 12; false for anything outside the sheet's bounds.
bool parseCellReference(const QStringRef &ref, int *row, int *column)
{
    int i = 0;
    int col = 0;
    // At most three ASCII capitals are read. "XFD" gives 24*676+4*26+4 = 16384, the last column. A
    // fourth letter then fails the digit check below.
    while (i < ref.size() && i < 3 && ref.at(i).isUpper() && ref.at(i).unicode() < 128) {
        col = col * 26 + (ref.at(i).unicode() - 'A' + 1);
        ++i;
    }
    // Refuses a reference with no letters or no row digits.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    // The isDigit check refuses a signed row such as "A+5", which toInt would accept.
    if (!ok || !ref.at(i).isDigit() || r < 1 || r > ZirSheetMaxRows || col > ZirSheetMaxColumns)
        return false;
    *row = r;
    *column = col;
    return true;
}

bool parseSheet(const QByteArray &data, const QString &part, const QVector<QString> &shared,
                const ZirWorkbookLimits &limits, qint64 *cellCount, ZirCellMap *cells, QString *error)
{
    QXmlStreamReader xml(data);
    bool inSheetData = false;
    int row = 0;
    int column = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (xmlFailed(xml, part, error))
            return false;
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("sheetData")) {
            inSheetData = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("sheetData")) {
            inSheetData = true;
            continue;
        }
        // <row> and <c> count only inside <sheetData>.
        if (!inSheetData)
            continue;
        if (xml.name() == QLatin1String("row")) {
            const auto r = xml.attributes().value(QLatin1String("r"));
            if (r.isEmpty()) {
                // A row without r takes the number after the previous row and must not pass the
                // last row.
                if (row >= ZirSheetMaxRows) {
                    *error = QStringLiteral("%1: bad row number (a row after row %2)").arg(part).arg(row);
                    return false;
                }
                ++row;
            } else {
                bool ok = false;
                row = r.toInt(&ok);
                if (!ok || row < 1 || row > ZirSheetMaxRows) {
                    *error = QStringLiteral("%1: bad row number \"%2\"").arg(part, r.toString());
                    return false;
                }
            }
            // The cells of each row number their columns from 1 when they carry no r.
            column = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;

        const auto attrs = xml.attributes();
        const QStringRef ref = attrs.value(QLatin1String("r"));
        if (ref.isEmpty()) {
            // A cell before any <row> is put in row 1. A cell without r takes the column after the
            // previous cell, including one placed by an r.
            row = qMax(row, 1);
            ++column;
            if (column > ZirSheetMaxColumns) {
                *error = QStringLiteral("%1: too many cells in row %2").arg(part).arg(row);
                return false;
            }
        } else if (!parseCellReference(ref, &row, &column)) {
            *error = QStringLiteral("%1: bad cell reference \"%2\"").arg(part, ref.toString());
            return false;
        }
        const QString type = attrs.value(QLatin1String("t")).toString();

        QString valueText;
        QString inlineText;
        bool hasValue = false;
        bool hasInline = false;
        bool hasFormula = false;
        // Every child is consumed whole, so the first end tag met here is </c>.
        while (true) {
            const auto t = xml.readNext();
            if (xmlFailed(xml, part, error))
                return false;
            if (t == QXmlStreamReader::EndElement)
                break;  // </c>: children are consumed whole below
            if (t == QXmlStreamReader::EndDocument) {
                *error = QStringLiteral("%1: unexpected end of document").arg(part);
                return false;
            }
            if (t != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("v")) {
                valueText = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("is")) {
                if (!readRichText(xml, part, &inlineText, error))
                    return false;
                hasInline = true;
            } else {
                hasFormula = hasFormula || xml.name() == QLatin1String("f");
                xml.skipCurrentElement();
            }
            if (xmlFailed(xml, part, error))
                return false;
        }

        QVariant value;
        // An inline string prefers <is> text and falls back to <v>. Without either, the cell has
        // an invalid value.
        if (type == QLatin1String("inlineStr")) {
            if (hasInline)
                value = inlineText;
            else if (hasValue)
                value = decodeEscapes(valueText);
        } else if (!hasValue || (hasFormula && valueText.trimmed().isEmpty())) {
            // a cell without a value (formatting only, or a formula whose result was never computed)
        } else if (type == QLatin1String("s")) {
            bool ok = false;
            // The index refers to the strings of every shared-strings part, in the order they were
            // parsed.
            const int index = valueText.trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= shared.size()) {
                *error = QStringLiteral("%1: shared string index \"%2\" out of range").arg(part, valueText);
                return false;
            }
            value = shared.at(index);
        } else if (type == QLatin1String("b")) {
            // Only "0" or blank is false, so "1" or "true" reads as true.
            value = valueText.trimmed() != QLatin1String("0") && !valueText.trimmed().isEmpty();
        } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
            value = decodeEscapes(valueText);
        } else {
            bool ok = false;
            // Untyped and "n" cells must hold a number; the message shows at most 40 characters of
            // the bad text.
            const double number = valueText.trimmed().toDouble(&ok);
            if (!ok) {
                *error = QStringLiteral("%1: bad number \"%2\"").arg(part, valueText.left(40));
                return false;
            }
            value = number;
        }

        const quint64 key = zirCellKey(row, column);
        // cellCount is shared by all sheets. A repeated cell key counts once, and its later value
        // replaces the earlier one.
        if (!cells->contains(key) && ++*cellCount > limits.maxCells) {
            *error = QStringLiteral("more than %1 cells").arg(limits.maxCells);
            return false;
        }
        cells->insert(key, value);
    }
    return true;
}

bool readContent(ZirZipReader &zip, const ZirWorkbookLimits &limits, ZirXlsxContent *content, QString *error)
{
    QHash<QString, Relationship> packageRels;
    // The empty source part reads the package's root relationships.
    if (!readRelationships(zip, QStringLiteral(""), &packageRels, error))
        return false;
    QString workbookPart;
    // With several officeDocument relationships, the one QHash iteration reaches last is used.
    for (const auto &rel : qAsConst(packageRels)) {
        if (rel.type.endsWith(QLatin1String("/officeDocument")))
            workbookPart = rel.target;
    }
    if (workbookPart.isEmpty()) {
        *error = QStringLiteral("no workbook in the package");
        return false;
    }

    QHash<QString, Relationship> workbookRels;
    if (!readRelationships(zip, workbookPart, &workbookRels, error))
        return false;

    QVector<QString> shared;
    QSet<QString> sharedParts;
    for (const auto &rel : qAsConst(workbookRels)) {
        // Targets are compared in lower case, so a part named twice is read once and its strings
        // are not appended again.
        if (rel.type.endsWith(QLatin1String("/sharedStrings")) && !sharedParts.contains(rel.target.toLower())) {
            sharedParts.insert(rel.target.toLower());
            QByteArray data;
            if (!zip.read(rel.target, &data, error) || !parseSharedStrings(data, rel.target, limits, &shared, error))
                return false;
        }
    }

    QByteArray workbookData;
    if (!zip.read(workbookPart, &workbookData, error))
        return false;
    struct SheetRef
    {
        QString name;
        QString relId;
    };
    QVector<SheetRef> sheetRefs;
    int activeTab = 0;
    QXmlStreamReader xml(workbookData);
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (xmlFailed(xml, workbookPart, error))
            return false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto attrs = xml.attributes();
        if (xml.name() == QLatin1String("workbookView")) {
            // A missing or negative activeTab gives 0. With several views, the last one wins.
            activeTab = qMax(0, attrs.value(QLatin1String("activeTab")).toInt());
        } else if (xml.name() == QLatin1String("sheet")) {
            if (sheetRefs.size() >= limits.maxSheets) {
                *error = QStringLiteral("more than %1 sheets").arg(limits.maxSheets);
                return false;
            }
            SheetRef ref;
            ref.name = attrs.value(QLatin1String("name")).toString();
            // Attributes are matched by local name, so the prefixed r:id is found whatever its
            // prefix is.
            for (const auto &a : attrs) {
                if (a.name() == QLatin1String("id"))
                    ref.relId = a.value().toString();
            }
            sheetRefs.append(ref);
        }
    }

    // Each part is inflated and parsed once: sheets that name the same part share its cells.
    QHash<QString, ZirCellMap> parsed;
    qint64 cellCount = 0;
    // activeTab counts every <sheet>, including skipped ones. With [chart, data, data] and
    // activeTab 2, activeSheet becomes 1. If the active tab is skipped or out of range,
    // activeSheet stays 0.
    for (int i = 0; i < sheetRefs.size(); ++i) {
        const auto rel = workbookRels.value(sheetRefs.at(i).relId);
        // An unknown relId yields an empty Relationship, so that sheet is skipped.
        if (!rel.type.endsWith(QLatin1String("/worksheet")))
            continue;  // chart sheets and other kinds hold no cells
        ZirXlsxSheet sheet;
        sheet.name = sheetRefs.at(i).name;
        const QString key = rel.target.toLower();
        const auto known = parsed.constFind(key);
        // A part already parsed is copied, and its cells count toward maxCells again, once per
        // sheet that names it.
        if (known != parsed.constEnd()) {
            sheet.cells = *known;
            cellCount += sheet.cells.size();
            if (cellCount > limits.maxCells) {
                *error = QStringLiteral("more than %1 cells").arg(limits.maxCells);
                return false;
            }
        } else {
            QByteArray data;
            if (!zip.read(rel.target, &data, error))
                return false;
            if (!parseSheet(data, rel.target, shared, limits, &cellCount, &sheet.cells, error))
                return false;
            parsed.insert(key, sheet.cells);
        }
        if (i == activeTab)
            content->activeSheet = content->sheets.size();
        content->sheets.append(sheet);
    }
    return true;
}

}  // namespace

bool zirReadXlsxData(const QByteArray &data, const ZirWorkbookLimits &limits, ZirXlsxContent *content, QString *error)
{
    *content = ZirXlsxContent();
    // The workbook limits are passed to the ZIP reader, which enforces the archive, entry and
    // total sizes while inflating.
    ZirZipLimits zipLimits;
    zipLimits.maxArchiveSize = limits.maxFileSize;
    zipLimits.maxEntrySize = limits.maxPartSize;
    zipLimits.maxTotalSize = limits.maxTotalSize;
    zipLimits.maxEntries = limits.maxZipEntries;
    ZirZipReader zip(data, zipLimits);
    if (!zip.open(error) || !readContent(zip, limits, content, error)) {
        *content = ZirXlsxContent();
        return false;
    }
    return true;
}

bool zirReadXlsx(const QString &path, const ZirWorkbookLimits &limits, ZirXlsxContent *content, QString *error)
{
    *content = ZirXlsxContent();
    QByteArray data;
    // The file is read with the file-size bound before any ZIP parsing begins.
    if (!zirReadFileBounded(path, limits.maxFileSize, &data, error))
        return false;
    return zirReadXlsxData(data, limits, content, error);
}
