#include "app/ZirXlsxStreamWriter.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <charconv>

#include <zlib.h>

namespace {

constexpr int ChunkSize = 256 * 1024;

void appendInt(QByteArray &out, qint64 value)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, int(res.ptr - buf));
}

void appendCellRef(QByteArray &out, int row, int column)
{
    char letters[4];
    int n = 0;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters[n++] = char('A' + (c - 1) % 26);
    while (n > 0)
        out.append(letters[--n]);
    appendInt(out, row);
}

// Text content of an element: markup characters as entities, CR as a character reference (XML
// would turn it into LF), other control characters and the non-characters U+FFFE and U+FFFF as the
// format's _xHHHH_ escapes. (QString::toUtf8 has already replaced unpaired surrogates.)
void appendEscaped(QByteArray &out, const QByteArray &utf8)
{
    const int n = utf8.size();
    for (int i = 0; i < n; ++i) {
        const uchar c = uchar(utf8.at(i));
        switch (c) {
        case '&': out.append("&amp;"); continue;
        case '<': out.append("&lt;"); continue;
        case '>': out.append("&gt;"); continue;
        case '"': out.append("&quot;"); continue;
        case '\r': out.append("&#13;"); continue;
        case '\t':
        case '\n': out.append(char(c)); continue;
        default: break;
        }
        static const char hex[] = "0123456789ABCDEF";
        if (c < 0x20) {
            out.append("_x00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
            out.append('_');
            continue;
        }
        // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are no XML characters either.
        if (c == 0xEF && i + 2 < n && uchar(utf8.at(i + 1)) == 0xBF && (uchar(utf8.at(i + 2)) & 0xFE) == 0xBE) {
            out.append("_xFFF");
            out.append(hex[uchar(utf8.at(i + 2)) == 0xBE ? 14 : 15]);
            out.append('_');
            i += 2;
            continue;
        }
        out.append(char(c));
    }
}

bool isHexDigit(QChar c)
{
    return c.unicode() < 128 && isxdigit(c.unicode());
}

void le16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void le32(QByteArray &out, quint32 v)
{
    le16(out, quint16(v & 0xFFFF));
    le16(out, quint16(v >> 16));
}

const char XmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char MainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char RelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

}  // namespace

QString zirProtectEscapeLookalikes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size() + 12);
    for (int i = 0; i < text.size(); ++i) {
        out.append(text.at(i));
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x')
            && text.at(i + 6) == QLatin1Char('_') && std::all_of(text.constData() + i + 2, text.constData() + i + 6, isHexDigit))
            out.append(QLatin1String("x005F_"));
    }
    return out;
}

QString zirEscapeForXlsx(const QString &text)
{
    QString out = zirProtectEscapeLookalikes(text);
    out.replace(QChar(0xFFFE), QLatin1String("_xFFFE_"));
    out.replace(QChar(0xFFFF), QLatin1String("_xFFFF_"));
    return out;
}

struct ZirXlsxStreamWriter::Sheet
{
    struct Span
    {
        int column;
        int start;
        int length;
    };

    QString name;
    QTemporaryFile file;
    z_stream zs{};
    bool deflating = false;
    quint32 crc = 0;
    quint64 size = 0;
    QByteArray pending;     // XML not yet compressed
    QByteArray compressed;  // output buffer of the compressor
    int row = 0;            // current row, 0 before the first
    QByteArray rowCells;
    std::vector<Span> spans;
    bool ordered = true;

    ~Sheet()
    {
        if (deflating)
            deflateEnd(&zs);
    }

    bool open(const QString &target, QString *error)
    {
        file.setFileTemplate(target + QStringLiteral(".sheet-XXXXXX"));
        if (!file.open()) {
            *error = QStringLiteral("cannot create a temporary file next to %1: %2").arg(target, file.errorString());
            return false;
        }
        if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            *error = QStringLiteral("cannot start compression");
            return false;
        }
        deflating = true;
        crc = crc32(0, nullptr, 0);
        compressed.resize(ChunkSize);
        pending.reserve(ChunkSize + 4096);
        pending.append(XmlHead);
        pending.append("<worksheet xmlns=\"").append(MainNs).append("\" xmlns:r=\"").append(RelNs).append("\"><sheetData>");
        return true;
    }

    bool compress(int flush, QString *error)
    {
        crc = crc32(crc, reinterpret_cast<const Bytef *>(pending.constData()), uInt(pending.size()));
        size += quint64(pending.size());
        zs.next_in = reinterpret_cast<Bytef *>(pending.data());
        zs.avail_in = uInt(pending.size());
        int rc = Z_OK;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(compressed.data());
            zs.avail_out = uInt(compressed.size());
            rc = deflate(&zs, flush);
            const qint64 produced = compressed.size() - qint64(zs.avail_out);
            if (produced > 0 && file.write(compressed.constData(), produced) != produced) {
                *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
                return false;
            }
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        pending.clear();
        return true;
    }

    // Begins the XML of a cell of the current row; returns where it starts.
    int openCell(int row, int column)
    {
        const int start = rowCells.size();
        rowCells.append("<c r=\"");
        appendCellRef(rowCells, row, column);
        return start;
    }

    void closeCell(int column, int start)
    {
        ordered = ordered && (spans.empty() || spans.back().column < column);
        spans.push_back({column, start, rowCells.size() - start});
    }

    void flushRow()
    {
        if (row == 0 || spans.empty())
            return;
        pending.append("<row r=\"");
        appendInt(pending, row);
        pending.append("\">");
        if (ordered) {
            pending.append(rowCells);
        } else {
            std::stable_sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.column < b.column; });
            for (size_t i = 0; i < spans.size(); ++i) {
                if (i + 1 < spans.size() && spans[i + 1].column == spans[i].column)
                    continue;  // a later write of the same cell wins
                pending.append(rowCells.constData() + spans[i].start, spans[i].length);
            }
        }
        pending.append("</row>");
        rowCells.clear();
        spans.clear();
        ordered = true;
    }
};

ZirXlsxStreamWriter::ZirXlsxStreamWriter(const QString &fileName) : m_fileName(fileName) {}

ZirXlsxStreamWriter::~ZirXlsxStreamWriter() = default;

bool ZirXlsxStreamWriter::addSheet(const QString &name, QString *error)
{
    auto sheet = std::make_unique<Sheet>();
    sheet->name = name;
    if (!sheet->open(m_fileName, error))
        return false;
    m_sheets.push_back(std::move(sheet));
    return true;
}

int ZirXlsxStreamWriter::sheetCount() const
{
    return int(m_sheets.size());
}

int ZirXlsxStreamWriter::lastRow(int sheet) const
{
    return m_sheets.at(size_t(sheet))->row;
}

bool ZirXlsxStreamWriter::beginCell(int sheet, int row, QString *error)
{
    Sheet &s = *m_sheets.at(size_t(sheet));
    if (row < s.row) {
        *error = QStringLiteral("row %1 of sheet \"%2\" comes after row %3: rows go in ascending order")
                     .arg(row).arg(s.name).arg(s.row);
        return false;
    }
    if (row != s.row) {
        s.flushRow();
        s.row = row;
        if (s.pending.size() >= ChunkSize && !s.compress(Z_NO_FLUSH, error))
            return false;
    }
    return true;
}

bool ZirXlsxStreamWriter::writeNumber(int sheet, int row, int column, double value, QString *error)
{
    if (!beginCell(sheet, row, error))
        return false;
    Sheet &s = *m_sheets[size_t(sheet)];
    const int start = s.openCell(row, column);
    s.rowCells.append("\"><v>");
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);  // shortest text that reads back exactly
    s.rowCells.append(buf, int(res.ptr - buf));
    s.rowCells.append("</v></c>");
    s.closeCell(column, start);
    return true;
}

bool ZirXlsxStreamWriter::writeBool(int sheet, int row, int column, bool value, QString *error)
{
    if (!beginCell(sheet, row, error))
        return false;
    Sheet &s = *m_sheets[size_t(sheet)];
    const int start = s.openCell(row, column);
    s.rowCells.append(value ? "\" t=\"b\"><v>1</v></c>" : "\" t=\"b\"><v>0</v></c>");
    s.closeCell(column, start);
    return true;
}

bool ZirXlsxStreamWriter::writeText(int sheet, int row, int column, const QString &text, QString *error)
{
    if (!beginCell(sheet, row, error))
        return false;
    Sheet &s = *m_sheets[size_t(sheet)];
    const int start = s.openCell(row, column);
    const bool preserve = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    s.rowCells.append(preserve ? "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" : "\" t=\"inlineStr\"><is><t>");
    appendEscaped(s.rowCells, zirProtectEscapeLookalikes(text).toUtf8());
    s.rowCells.append("</t></is></c>");
    s.closeCell(column, start);
    return true;
}

bool ZirXlsxStreamWriter::finish(int activeSheet, QString *error)
{
    if (m_sheets.empty() && !addSheet(QStringLiteral("Sheet1"), error))
        return false;
    for (auto &s : m_sheets) {
        s->flushRow();
        s->pending.append("</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                          "header=\"0.3\" footer=\"0.3\"/></worksheet>");
        if (!s->compress(Z_FINISH, error))
            return false;
    }
    const int sheets = int(m_sheets.size());
    activeSheet = qBound(0, activeSheet, sheets - 1);

    // The package parts around the sheets.
    QByteArray types = XmlHead;
    types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/styles.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    QByteArray workbook = XmlHead;
    workbook += QByteArray("<workbook xmlns=\"") + MainNs + "\" xmlns:r=\"" + RelNs
                + "\"><bookViews><workbookView activeTab=\"" + QByteArray::number(activeSheet) + "\"/></bookViews><sheets>";
    QByteArray workbookRels = XmlHead;
    workbookRels += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int i = 1; i <= sheets; ++i) {
        const QByteArray n = QByteArray::number(i);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n
                 + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        QByteArray name;
        appendEscaped(name, m_sheets[size_t(i - 1)]->name.toUtf8());
        workbook += "<sheet name=\"" + name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        workbookRels += "<Relationship Id=\"rId" + n + "\" Type=\"" + RelNs + "/worksheet\" Target=\"worksheets/sheet" + n
                        + ".xml\"/>";
    }
    types += "</Types>";
    workbook += "</sheets></workbook>";
    workbookRels += "<Relationship Id=\"rId" + QByteArray::number(sheets + 1) + "\" Type=\"" + RelNs
                    + "/styles\" Target=\"styles.xml\"/></Relationships>";
    QByteArray rootRels = XmlHead;
    rootRels += QByteArray("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"") + RelNs + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                "</Relationships>";
    QByteArray styles = XmlHead;
    styles += QByteArray("<styleSheet xmlns=\"") + MainNs + "\">"
              "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
              "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
              "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
              "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
              "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
              "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";

    QFile out(m_fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot create %1: %2").arg(m_fileName, out.errorString());
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const quint16 dosTime = quint16((now.time().hour() << 11) | (now.time().minute() << 5) | (now.time().second() / 2));
    const quint16 dosDate = quint16(((qMax(now.date().year(), 1980) - 1980) << 9) | (now.date().month() << 5) | now.date().day());
    QByteArray central;
    int entries = 0;
    quint64 offset = 0;
    bool ok = true;
    auto entry = [&](const QByteArray &name, quint16 method, quint32 crc, quint64 packed, quint64 size) {
        if (offset > 0xFFFFFFFFu || packed > 0xFFFFFFFFu || size > 0xFFFFFFFFu) {
            *error = QStringLiteral("%1 would exceed 4 GiB").arg(m_fileName);
            return false;
        }
        QByteArray header;
        le32(header, 0x04034b50u);
        le16(header, 20);
        le16(header, 0);
        le16(header, method);
        le16(header, dosTime);
        le16(header, dosDate);
        le32(header, crc);
        le32(header, quint32(packed));
        le32(header, quint32(size));
        le16(header, quint16(name.size()));
        le16(header, 0);
        header += name;
        le32(central, 0x02014b50u);
        le16(central, 20);
        le16(central, 20);
        le16(central, 0);
        le16(central, method);
        le16(central, dosTime);
        le16(central, dosDate);
        le32(central, crc);
        le32(central, quint32(packed));
        le32(central, quint32(size));
        le16(central, quint16(name.size()));
        le32(central, 0);  // extra and comment lengths
        le32(central, 0);  // disk number and internal attributes
        le32(central, 0);  // external attributes
        le32(central, quint32(offset));
        central += name;
        ++entries;
        offset += quint64(header.size()) + packed;
        if (out.write(header) != header.size()) {
            *error = QStringLiteral("cannot write %1: %2").arg(m_fileName, out.errorString());
            return false;
        }
        return true;
    };
    auto stored = [&](const QByteArray &name, const QByteArray &data) {
        const quint32 crc = quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        if (!entry(name, 0, crc, quint64(data.size()), quint64(data.size())))
            return false;
        if (out.write(data) != data.size()) {
            *error = QStringLiteral("cannot write %1: %2").arg(m_fileName, out.errorString());
            return false;
        }
        return true;
    };

    ok = stored("[Content_Types].xml", types) && stored("_rels/.rels", rootRels) && stored("xl/workbook.xml", workbook)
         && stored("xl/_rels/workbook.xml.rels", workbookRels) && stored("xl/styles.xml", styles);
    for (int i = 0; ok && i < sheets; ++i) {
        Sheet &s = *m_sheets[size_t(i)];
        const quint64 packed = quint64(s.file.size());
        ok = entry("xl/worksheets/sheet" + QByteArray::number(i + 1) + ".xml", 8, s.crc, packed, s.size) && s.file.seek(0);
        QByteArray chunk;
        while (ok && !s.file.atEnd()) {
            chunk = s.file.read(1 << 20);
            ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
        }
        if (!ok && error->isEmpty())
            *error = QStringLiteral("cannot write %1: %2").arg(m_fileName, out.errorString());
        s.file.close();
    }
    if (ok && offset > 0xFFFFFFFFu) {
        ok = false;
        *error = QStringLiteral("%1 would exceed 4 GiB").arg(m_fileName);
    }
    if (ok) {
        QByteArray end;
        le32(end, 0x06054b50u);
        le16(end, 0);
        le16(end, 0);
        le16(end, quint16(entries));
        le16(end, quint16(entries));
        le32(end, quint32(central.size()));
        le32(end, quint32(offset));
        le16(end, 0);
        ok = out.write(central) == central.size() && out.write(end) == end.size() && out.flush();
        if (!ok)
            *error = QStringLiteral("cannot write %1: %2").arg(m_fileName, out.errorString());
    }
    out.close();
    m_sheets.clear();
    return ok;
}
