#include "app/ZirXlsxReader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <zlib.h>

namespace {

// ---- zip container -------------------------------------------------------------------------

struct ZipEntry
{
    QString name;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 size = 0;
    quint32 localOffset = 0;
};

quint16 le16(const QByteArray &b, qint64 p)
{
    const auto *u = reinterpret_cast<const uchar *>(b.constData()) + p;
    return quint16(u[0] | (u[1] << 8));
}

quint32 le32(const QByteArray &b, qint64 p)
{
    const auto *u = reinterpret_cast<const uchar *>(b.constData()) + p;
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

// Walks the central directory itself and inflates with an output bound: every entry is checked
// against its declared size and the limits before memory is given to it, and an entry that holds
// more than it declares fails instead of growing.
class ZipArchive
{
public:
    ZipArchive(const QByteArray &data, const ZirWorkbookLimits &limits) : m_data(data), m_limits(limits) {}

    bool open(QString *error)
    {
        const qint64 size = m_data.size();
        const qint64 eocdMin = 22;
        if (size < eocdMin)
            return fail(error, QStringLiteral("not a zip file (too short)"));
        qint64 eocd = -1;
        for (qint64 p = size - eocdMin; p >= 0 && p >= size - eocdMin - 0xFFFF; --p) {
            if (le32(m_data, p) == 0x06054b50u) {
                eocd = p;
                break;
            }
        }
        if (eocd < 0)
            return fail(error, QStringLiteral("not a zip file or truncated (no end of central directory)"));
        const quint32 count = le16(m_data, eocd + 10);
        const quint32 cdSize = le32(m_data, eocd + 12);
        const quint32 cdOffset = le32(m_data, eocd + 16);
        if (count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu)
            return fail(error, QStringLiteral("ZIP64 archives are not supported"));
        if (qint64(cdOffset) + cdSize > eocd)
            return fail(error, QStringLiteral("damaged zip file (central directory out of bounds)"));
        if (int(count) > m_limits.maxZipEntries)
            return fail(error, QStringLiteral("too many zip entries (%1)").arg(count));

        qint64 p = cdOffset;
        const qint64 end = qint64(cdOffset) + cdSize;
        for (quint32 i = 0; i < count; ++i) {
            if (p + 46 > end || le32(m_data, p) != 0x02014b50u)
                return fail(error, QStringLiteral("damaged zip file (central directory entry %1)").arg(i));
            ZipEntry e;
            e.flags = le16(m_data, p + 8);
            e.method = le16(m_data, p + 10);
            e.crc = le32(m_data, p + 16);
            e.compressedSize = le32(m_data, p + 20);
            e.size = le32(m_data, p + 24);
            const int nameLength = le16(m_data, p + 28);
            const int extraLength = le16(m_data, p + 30);
            const int commentLength = le16(m_data, p + 32);
            e.localOffset = le32(m_data, p + 42);
            const qint64 next = p + 46 + nameLength + extraLength + commentLength;
            if (next > end)
                return fail(error, QStringLiteral("damaged zip file (central directory entry %1)").arg(i));
            e.name = QString::fromUtf8(m_data.constData() + p + 46, nameLength);
            if (e.name.startsWith(QLatin1Char('/')))
                e.name.remove(0, 1);
            m_entries.insert(e.name.toLower(), e);
            p = next;
        }
        return true;
    }

    bool contains(const QString &name) const { return m_entries.contains(name.toLower()); }

    bool read(const QString &name, QByteArray *out, QString *error)
    {
        const auto it = m_entries.constFind(name.toLower());
        if (it == m_entries.constEnd())
            return fail(error, QStringLiteral("missing part %1").arg(name));
        const ZipEntry &e = *it;
        if (e.flags & 1)
            return fail(error, QStringLiteral("part %1 is encrypted").arg(name));
        if (e.size > m_limits.maxPartSize)
            return fail(error, QStringLiteral("part %1 declares %2 bytes, more than the limit of %3")
                                   .arg(name).arg(e.size).arg(m_limits.maxPartSize));
        if (m_total + e.size > m_limits.maxTotalSize)
            return fail(error, QStringLiteral("the parts exceed the limit of %1 bytes").arg(m_limits.maxTotalSize));

        const qint64 local = e.localOffset;
        if (local + 30 > m_data.size() || le32(m_data, local) != 0x04034b50u)
            return fail(error, QStringLiteral("damaged zip file (local header of %1)").arg(name));
        const qint64 start = local + 30 + le16(m_data, local + 26) + le16(m_data, local + 28);
        if (start + qint64(e.compressedSize) > m_data.size())
            return fail(error, QStringLiteral("damaged or truncated zip file (data of %1)").arg(name));
        const auto *in = reinterpret_cast<const Bytef *>(m_data.constData() + start);

        QByteArray data;
        if (e.method == 0) {
            if (e.compressedSize != e.size)
                return fail(error, QStringLiteral("damaged zip file (sizes of %1)").arg(name));
            data = QByteArray(reinterpret_cast<const char *>(in), int(e.size));
        } else if (e.method == 8) {
            // One byte more than declared: filling it means the entry holds more than it says.
            data.resize(int(e.size) + 1);
            z_stream zs{};
            if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
                return fail(error, QStringLiteral("cannot start decompression"));
            zs.next_in = const_cast<Bytef *>(in);
            zs.avail_in = e.compressedSize;
            zs.next_out = reinterpret_cast<Bytef *>(data.data());
            zs.avail_out = e.size + 1;
            const int rc = inflate(&zs, Z_FINISH);
            const uLong produced = zs.total_out;
            inflateEnd(&zs);
            if (rc != Z_STREAM_END) {
                if (produced > e.size)
                    return fail(error, QStringLiteral("part %1 holds more data than it declares").arg(name));
                return fail(error, QStringLiteral("damaged compressed data in %1").arg(name));
            }
            if (produced != e.size)
                return fail(error, QStringLiteral("damaged zip file (size of %1)").arg(name));
            data.resize(int(e.size));
        } else {
            return fail(error, QStringLiteral("part %1 uses unsupported compression method %2").arg(name).arg(e.method));
        }
        const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
        if (crc != e.crc)
            return fail(error, QStringLiteral("checksum mismatch in %1").arg(name));
        m_total += e.size;
        *out = data;
        return true;
    }

private:
    static bool fail(QString *error, const QString &text)
    {
        *error = text;
        return false;
    }

    const QByteArray &m_data;
    const ZirWorkbookLimits &m_limits;
    QHash<QString, ZipEntry> m_entries;
    qint64 m_total = 0;
};

// ---- XML parts -----------------------------------------------------------------------------

bool xmlFailed(const QXmlStreamReader &xml, const QString &part, QString *error)
{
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
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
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
        out.append(text.at(i));
    }
    return out;
}

// Reads the text of an <si> or <is> element (the reader stands on its start): a plain <t> or the
// <t> of every rich-text run; phonetic runs (<rPh>) are not part of the value.
bool readRichText(QXmlStreamReader &xml, const QString &part, QString *text, QString *error)
{
    text->clear();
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
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

bool readRelationships(ZipArchive &zip, const QString &sourcePart, QHash<QString, Relationship> *rels, QString *error)
{
    const QString path = relsPathOf(sourcePart);
    QByteArray data;
    if (!zip.read(path, &data, error))
        return false;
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
    while (i < ref.size() && i < 3 && ref.at(i).isUpper() && ref.at(i).unicode() < 128) {
        col = col * 26 + (ref.at(i).unicode() - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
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
        if (!inSheetData)
            continue;
        if (xml.name() == QLatin1String("row")) {
            const auto r = xml.attributes().value(QLatin1String("r"));
            if (r.isEmpty()) {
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
            column = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;

        const auto attrs = xml.attributes();
        const QStringRef ref = attrs.value(QLatin1String("r"));
        if (ref.isEmpty()) {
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
                xml.skipCurrentElement();
            }
            if (xmlFailed(xml, part, error))
                return false;
        }

        QVariant value;
        if (type == QLatin1String("inlineStr")) {
            if (hasInline)
                value = inlineText;
            else if (hasValue)
                value = decodeEscapes(valueText);
        } else if (!hasValue) {
            // a cell without a value (formatting only)
        } else if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = valueText.trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= shared.size()) {
                *error = QStringLiteral("%1: shared string index \"%2\" out of range").arg(part, valueText);
                return false;
            }
            value = shared.at(index);
        } else if (type == QLatin1String("b")) {
            value = valueText.trimmed() != QLatin1String("0") && !valueText.trimmed().isEmpty();
        } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
            value = decodeEscapes(valueText);
        } else {
            bool ok = false;
            const double number = valueText.trimmed().toDouble(&ok);
            if (!ok) {
                *error = QStringLiteral("%1: bad number \"%2\"").arg(part, valueText.left(40));
                return false;
            }
            value = number;
        }

        const quint64 key = zirCellKey(row, column);
        if (!cells->contains(key) && ++*cellCount > limits.maxCells) {
            *error = QStringLiteral("more than %1 cells").arg(limits.maxCells);
            return false;
        }
        cells->insert(key, value);
    }
    return true;
}

bool readContent(ZipArchive &zip, const ZirWorkbookLimits &limits, ZirXlsxContent *content, QString *error)
{
    QHash<QString, Relationship> packageRels;
    if (!readRelationships(zip, QStringLiteral(""), &packageRels, error))
        return false;
    QString workbookPart;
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
    for (const auto &rel : qAsConst(workbookRels)) {
        if (rel.type.endsWith(QLatin1String("/sharedStrings"))) {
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
            activeTab = qMax(0, attrs.value(QLatin1String("activeTab")).toInt());
        } else if (xml.name() == QLatin1String("sheet")) {
            if (sheetRefs.size() >= limits.maxSheets) {
                *error = QStringLiteral("more than %1 sheets").arg(limits.maxSheets);
                return false;
            }
            SheetRef ref;
            ref.name = attrs.value(QLatin1String("name")).toString();
            for (const auto &a : attrs) {
                if (a.name() == QLatin1String("id"))
                    ref.relId = a.value().toString();
            }
            sheetRefs.append(ref);
        }
    }

    qint64 cellCount = 0;
    for (int i = 0; i < sheetRefs.size(); ++i) {
        const auto rel = workbookRels.value(sheetRefs.at(i).relId);
        if (!rel.type.endsWith(QLatin1String("/worksheet")))
            continue;  // chart sheets and other kinds hold no cells
        QByteArray data;
        if (!zip.read(rel.target, &data, error))
            return false;
        ZirXlsxSheet sheet;
        sheet.name = sheetRefs.at(i).name;
        if (!parseSheet(data, rel.target, shared, limits, &cellCount, &sheet.cells, error))
            return false;
        if (i == activeTab)
            content->activeSheet = content->sheets.size();
        content->sheets.append(sheet);
    }
    return true;
}

}  // namespace

bool zirReadXlsx(const QString &path, const ZirWorkbookLimits &limits, ZirXlsxContent *content, QString *error)
{
    *content = ZirXlsxContent();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > limits.maxFileSize) {
        *error = QStringLiteral("%1 is larger than the limit of %2 bytes").arg(path).arg(limits.maxFileSize);
        return false;
    }
    const QByteArray data = file.read(file.size() + 1);  // the size may change while it is read
    if (data.size() > limits.maxFileSize) {
        *error = QStringLiteral("%1 is larger than the limit of %2 bytes").arg(path).arg(limits.maxFileSize);
        return false;
    }
    ZipArchive zip(data, limits);
    if (!zip.open(error) || !readContent(zip, limits, content, error)) {
        *content = ZirXlsxContent();
        return false;
    }
    return true;
}
