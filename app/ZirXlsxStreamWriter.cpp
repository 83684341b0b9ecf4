#include "app/ZirXlsxStreamWriter.h"

#include "app/ZirWorkbookFiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>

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

struct ZirXlsxStreamWriter::Entry
{
    QByteArray name;
    quint16 method = 0;
    quint32 crc = 0;
    quint64 packed = 0;
    quint64 size = 0;
    quint64 offset = 0;  // of its local header
};

struct ZirXlsxStreamWriter::Sheet
{
    struct Span
    {
        int column;
        int start;
        int length;
    };

    QString name;
    int index = 0;          // from 1, as its part is named
    z_stream zs{};
    bool deflating = false;
    QByteArray pending;     // XML not yet compressed: whole rows
    QByteArray compressed;  // output buffer of the compressor

    // Where its compressed XML goes: the package, a temporary file, or (when it never filled a chunk)
    // memory at the save; null before the first chunk.
    QIODevice *out = nullptr;
    std::unique_ptr<QFile> temp;
    QBuffer memory;
    qint64 start = 0;       // its first byte in out
    qint64 packed = 0;      // compressed bytes of the chunks written
    quint32 crc = 0;        // of the XML in them
    quint64 size = 0;
    bool restart = false;   // a chunk failed: the next compression starts a new stream after `packed`
    int entry = -1;         // in the package: its entry

    int row = 0;            // current row, 0 before the first
    QByteArray rowCells;
    std::vector<Span> spans;
    bool ordered = true;

    ~Sheet()
    {
        if (deflating)
            deflateEnd(&zs);
    }

    bool init(QString *error)
    {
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

    // What its output is, for a message (a temporary file's name is not asked: that would give it one).
    QByteArray partName() const { return "xl/worksheets/sheet" + QByteArray::number(index) + ".xml"; }

    QString outName(const QString &package) const
    {
        return temp ? QStringLiteral("a temporary file next to %1").arg(package) : out == &memory ? name : package;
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

ZirXlsxStreamWriter::~ZirXlsxStreamWriter()
{
    m_sheets.clear();  // their temporary files go with them
    if (m_package && !m_finished) {
        m_package->close();
        m_package->remove();
    }
}

bool ZirXlsxStreamWriter::fail(const QString &text, const QString &reason, QString *error)
{
    if (m_failure.isEmpty())
        m_failure = text;
    m_reason = reason;
    *error = text;
    return false;
}

bool ZirXlsxStreamWriter::open(QString *error)
{
    QString reason;
    m_package = ZirWorkbookFiles::current()->create(m_fileName, &reason);
    if (!m_package)
        return fail(QStringLiteral("cannot create %1: %2").arg(m_fileName, reason), reason, error);
    const QDateTime now = QDateTime::currentDateTime();
    m_dosTime = quint16((now.time().hour() << 11) | (now.time().minute() << 5) | (now.time().second() / 2));
    m_dosDate = quint16(((qMax(now.date().year(), 1980) - 1980) << 9) | (now.date().month() << 5) | now.date().day());
    return true;
}

bool ZirXlsxStreamWriter::addSheet(const QString &name, QString *error)
{
    auto sheet = std::make_unique<Sheet>();
    sheet->name = name;
    sheet->index = int(m_sheets.size()) + 1;
    if (!sheet->init(error))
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

bool ZirXlsxStreamWriter::writePackage(const char *data, qint64 size, QString *error)
{
    QString reason;
    if (!zirWriteAll(*m_package, data, size, &reason))
        return fail(QStringLiteral("cannot write %1: %2").arg(m_fileName, reason), reason, error);
    return true;
}

// The fields a local header and a central-directory entry share: version needed, flags, method, time,
// date, CRC, sizes, name length.
void ZirXlsxStreamWriter::appendEntryFields(QByteArray &out, const Entry &e) const
{
    le16(out, 20);
    le16(out, 0);
    le16(out, e.method);
    le16(out, m_dosTime);
    le16(out, m_dosDate);
    le32(out, e.crc);
    le32(out, quint32(e.packed));
    le32(out, quint32(e.size));
    le16(out, quint16(e.name.size()));
}

QByteArray ZirXlsxStreamWriter::localHeader(const Entry &e) const
{
    QByteArray header;
    le32(header, 0x04034b50u);
    appendEntryFields(header, e);
    le16(header, 0);  // extra length
    header += e.name;
    return header;
}

bool ZirXlsxStreamWriter::writeLocalHeader(Entry &e, QString *error)
{
    e.offset = quint64(m_package->pos());
    if (!writePackage(localHeader(e), error))
        return false;
    m_entries.push_back(e);
    return true;
}

bool ZirXlsxStreamWriter::startOutput(Sheet &s, QString *error)
{
    if (!m_direct) {
        // The package holds nothing yet: this sheet's entry comes first, its sizes filled in at the end.
        Entry e;
        e.name = s.partName();
        e.method = 8;
        if (!m_package->seek(0) || !writeLocalHeader(e, error))
            return false;
        s.entry = int(m_entries.size()) - 1;
        s.out = m_package.get();
        s.start = m_package->pos();
        m_direct = &s;
        return true;
    }
    if (m_finishing) {
        s.memory.open(QIODevice::ReadWrite);
        s.out = &s.memory;
        return true;
    }
    QString reason;
    s.temp = ZirWorkbookFiles::current()->createTemporary(m_fileName + QStringLiteral(".sheet-XXXXXX"), &reason);
    if (!s.temp)
        return fail(QStringLiteral("cannot create a temporary file next to %1: %2").arg(m_fileName, reason), reason, error);
    s.out = s.temp.get();
    return true;
}

bool ZirXlsxStreamWriter::compress(Sheet &s, int flush, QString *error)
{
    if (!s.out && !startOutput(s, error))
        return false;
    if (s.restart) {
        deflateReset(&s.zs);
        s.restart = false;
    }
    if (!s.out->seek(s.start + s.packed))
        return fail(QStringLiteral("cannot seek in %1: %2").arg(s.outName(m_fileName), s.out->errorString()), QString(), error);
    s.zs.next_in = reinterpret_cast<Bytef *>(s.pending.data());
    s.zs.avail_in = uInt(s.pending.size());
    qint64 produced = 0;
    int rc = Z_OK;
    do {
        s.zs.next_out = reinterpret_cast<Bytef *>(s.compressed.data());
        s.zs.avail_out = uInt(s.compressed.size());
        rc = deflate(&s.zs, flush);
        const qint64 n = s.compressed.size() - qint64(s.zs.avail_out);
        QString reason;
        if (n > 0 && !zirWriteAll(*s.out, s.compressed.constData(), n, &reason)) {
            // What reached the disk after the last chunk is not used: the chunk is compressed again, in a
            // new stream, when the workbook is finished.
            s.restart = true;
            return fail(QStringLiteral("cannot write %1: %2").arg(s.outName(m_fileName), reason), reason, error);
        }
        produced += n;
    } while (s.zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    s.crc = quint32(crc32(s.crc, reinterpret_cast<const Bytef *>(s.pending.constData()), uInt(s.pending.size())));
    s.size += quint64(s.pending.size());
    s.packed += produced;
    s.pending.clear();
    return true;
}

bool ZirXlsxStreamWriter::beginCell(int sheet, int row, QString *error)
{
    if (hasFailed()) {
        *error = m_failure;
        return false;
    }
    Sheet &s = *m_sheets.at(size_t(sheet));
    if (row < s.row) {
        *error = QStringLiteral("row %1 of sheet \"%2\" comes after row %3: rows go in ascending order")
                     .arg(row).arg(s.name).arg(s.row);
        return false;
    }
    if (row != s.row) {
        s.flushRow();
        s.row = row;
        if (s.pending.size() >= ChunkSize && !compress(s, Z_SYNC_FLUSH, error))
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

bool ZirXlsxStreamWriter::writeSheetEntry(Sheet &s, QString *error)
{
    if (!compress(s, Z_FINISH, error))
        return false;
    if (&s == m_direct) {
        // Its data is in place: its header is written again with the sizes.
        Entry &e = m_entries[size_t(s.entry)];
        e.crc = s.crc;
        e.packed = quint64(s.packed);
        e.size = s.size;
        if (!m_package->seek(qint64(e.offset)) || !writePackage(localHeader(e), error))
            return false;
        if (!m_package->seek(s.start + s.packed))
            return fail(QStringLiteral("cannot seek in %1: %2").arg(m_fileName, m_package->errorString()), QString(), error);
        return true;
    }
    // Finished apart: copied in behind its header.
    Entry e;
    e.name = s.partName();
    e.method = 8;
    e.crc = s.crc;
    e.packed = quint64(s.packed);
    e.size = s.size;
    if (!writeLocalHeader(e, error) || !s.out->seek(s.start))
        return false;
    QByteArray chunk;
    for (qint64 left = s.packed; left > 0; left -= chunk.size()) {
        chunk = s.out->read(qMin<qint64>(left, 1 << 20));
        if (chunk.isEmpty())
            return fail(QStringLiteral("cannot read %1: %2").arg(s.outName(m_fileName), s.out->errorString()), QString(), error);
        if (!writePackage(chunk, error))
            return false;
    }
    s.temp.reset();  // its space is free again
    s.memory.close();
    s.memory.setData(QByteArray());
    s.out = nullptr;
    return true;
}

bool ZirXlsxStreamWriter::finish(int activeSheet, QString *error)
{
    if (m_finished || !m_package) {
        *error = m_finished          ? QStringLiteral("the workbook has already been written")
                 : hasFailed()       ? m_failure
                                     : QStringLiteral("%1 has not been created").arg(m_fileName);
        return false;
    }
    if (m_sheets.empty() && !addSheet(QStringLiteral("Sheet1"), error))
        return false;
    m_finishing = true;

    const bool ok = finishPackage(activeSheet, error);
    m_sheets.clear();
    m_direct = nullptr;
    if (!ok) {
        m_package->close();
        m_package->remove();
        m_package.reset();
        return false;
    }
    m_package->close();
    m_finished = true;
    return true;
}

bool ZirXlsxStreamWriter::finishPackage(int activeSheet, QString *error)
{
    for (auto &s : m_sheets) {
        s->flushRow();
        s->pending.append("</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                          "header=\"0.3\" footer=\"0.3\"/></worksheet>");
    }
    // The sheet already in the package ends its entry; without one, the largest goes straight in.
    Sheet *first = m_direct;
    if (!first) {
        first = std::max_element(m_sheets.begin(), m_sheets.end(), [](const auto &a, const auto &b) {
                    return a->pending.size() < b->pending.size();
                })->get();
    }
    if (!writeSheetEntry(*first, error))
        return false;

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

    auto stored = [&](const QByteArray &name, const QByteArray &data) {
        Entry e;
        e.name = name;
        e.crc = quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        e.packed = quint64(data.size());
        e.size = e.packed;
        return writeLocalHeader(e, error) && writePackage(data, error);
    };
    if (!stored("[Content_Types].xml", types) || !stored("_rels/.rels", rootRels) || !stored("xl/workbook.xml", workbook)
        || !stored("xl/_rels/workbook.xml.rels", workbookRels) || !stored("xl/styles.xml", styles))
        return false;
    for (auto &s : m_sheets) {
        if (s.get() != first && !writeSheetEntry(*s, error))
            return false;
    }

    const quint64 centralOffset = quint64(m_package->pos());
    QByteArray central;
    for (const Entry &e : m_entries) {
        if (e.offset > 0xFFFFFFFFu || e.packed > 0xFFFFFFFFu || e.size > 0xFFFFFFFFu)
            return fail(QStringLiteral("%1 would exceed 4 GiB").arg(m_fileName), QString(), error);
        le32(central, 0x02014b50u);
        le16(central, 20);  // made by
        appendEntryFields(central, e);
        le32(central, 0);  // extra and comment lengths
        le32(central, 0);  // disk number and internal attributes
        le32(central, 0);  // external attributes
        le32(central, quint32(e.offset));
        central += e.name;
    }
    if (centralOffset > 0xFFFFFFFFu)
        return fail(QStringLiteral("%1 would exceed 4 GiB").arg(m_fileName), QString(), error);
    QByteArray end;
    le32(end, 0x06054b50u);
    le16(end, 0);
    le16(end, 0);
    le16(end, quint16(m_entries.size()));
    le16(end, quint16(m_entries.size()));
    le32(end, quint32(central.size()));
    le32(end, quint32(centralOffset));
    le16(end, 0);
    if (!writePackage(central, error) || !writePackage(end, error))
        return false;
    // Bytes of a chunk that failed may lie beyond the end.
    if (!m_package->resize(m_package->pos()))
        return fail(QStringLiteral("cannot write %1: %2").arg(m_fileName, m_package->errorString()), m_package->errorString(), error);
    return true;
}
