#include "app/ZirXlsxStreamWriter.h"

#include "app/ZirWorkbookFiles.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <limits>

#include <zlib.h>

namespace {

constexpr int ChunkSize = 256 * 1024;
constexpr quint32 Max32 = 0xFFFFFFFFu;
constexpr int Zip64SizesRecord = 20;  // a ZIP64 extra record holding both sizes
constexpr int CopyBlock = 1 << 20;
// The most a header padded to a block takes: LibreOffice reads a local header's extra-field length as a signed
// 16-bit number, and an entry whose field is 32 KiB or more shows it no data.
constexpr qint64 MaxPaddedHeader = 32 * 1024;

std::atomic<quint64> g_zip64Threshold{Max32};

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

void le64(QByteArray &out, quint64 v)
{
    le32(out, quint32(v & Max32));
    le32(out, quint32(v >> 32));
}

const char XmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char MainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char RelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char SheetTail[] = "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                         "header=\"0.3\" footer=\"0.3\"/></worksheet>";

QByteArray sheetHead()
{
    return QByteArray(XmlHead) + "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"><sheetData>";
}

// The XML that ends a sheet whose checkpoints hold `written` bytes of it: the tail, or the whole of a sheet
// with none.
QByteArray endingText(quint64 written)
{
    return written == 0 ? sheetHead() + SheetTail : QByteArray(SheetTail);
}

// Compresses data into *out (replacing its content): with Z_SYNC_FLUSH up to a flush point, with Z_FINISH
// to the end of the stream.
bool deflateAll(z_stream &zs, const QByteArray &data, int flush, QByteArray *out)
{
    out->resize(int(qMin<uLong>(deflateBound(&zs, uLong(data.size())) + 64, uLong(std::numeric_limits<int>::max() / 2))));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    qint64 used = 0;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(out->data()) + used;
        zs.avail_out = uInt(out->size() - used);
        const int rc = deflate(&zs, flush);
        used = out->size() - qint64(zs.avail_out);
        if (rc == Z_STREAM_ERROR)
            return false;
        if (flush == Z_FINISH ? rc == Z_STREAM_END : zs.avail_out != 0)
            break;
        out->resize(out->size() + out->size() / 2 + 4096);
    }
    out->resize(int(used));
    return true;
}

// The package parts around the sheets: name and content.
QVector<QPair<QByteArray, QByteArray>> packageParts(const QStringList &sheetNames, int activeSheet)
{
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
    for (int i = 1; i <= sheetNames.size(); ++i) {
        const QByteArray n = QByteArray::number(i);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n
                 + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        QByteArray name;
        appendEscaped(name, sheetNames.at(i - 1).toUtf8());
        workbook += "<sheet name=\"" + name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        workbookRels += "<Relationship Id=\"rId" + n + "\" Type=\"" + RelNs + "/worksheet\" Target=\"worksheets/sheet" + n
                        + ".xml\"/>";
    }
    types += "</Types>";
    workbook += "</sheets></workbook>";
    workbookRels += "<Relationship Id=\"rId" + QByteArray::number(sheetNames.size() + 1) + "\" Type=\"" + RelNs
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
    return {{"[Content_Types].xml", types}, {"_rels/.rels", rootRels}, {"xl/workbook.xml", workbook},
            {"xl/_rels/workbook.xml.rels", workbookRels}, {"xl/styles.xml", styles}};
}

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
    bool roomy = false;  // its header fills a block (at most 32 KiB): its data was written before its sizes were known
};

// What closing adds to each sheet: its compressed bytes held in the package's first block, then, after its
// compressed bytes already on the disk, the rest of its data (the checkpoints' bytes held back and the
// compressed end; in a reckoning only their most), and the CRC and size of the whole sheet.
struct ZirXlsxStreamWriter::Closing
{
    struct End
    {
        QByteArray head;
        qint64 written = 0;  // compressed bytes on the disk that it keeps (in a reckoning, all before its end)
        QByteArray bytes;
        qint64 length = 0;
        quint32 crc = 0;
        quint64 size = 0;
    };
    std::vector<End> ends;  // by sheet
};

// Where the package goes while it is closed: each block is written whole by one write, never twice (on a
// copy-on-write file system a rewrite takes a new block, which a full disk refuses). The last block goes at
// the end, and the first block, which holds the header of the sheet streamed into the package, after it: a
// closing that fails part way has not touched it. A dry run only counts.
struct ZirXlsxStreamWriter::Output
{
    Output(ZirXlsxStreamWriter *writer, bool dryRun) : writer(writer), dryRun(dryRun) {}

    ZirXlsxStreamWriter *writer;
    bool dryRun;
    quint64 pos = 0;    // of the next byte
    QByteArray first;   // the bytes of the first block
    QByteArray held;    // the bytes from the last block boundary past the first block on, not yet written

    bool put(const char *data, qint64 size, QString *error)
    {
        if (!dryRun) {
            const qint64 inFirst = qBound<qint64>(0, writer->m_block - qint64(pos), size);
            first.append(data, int(inFirst));
            held.append(data + inFirst, int(size - inFirst));
        }
        pos += quint64(size);
        return dryRun || held.size() < writer->m_block || write(held.size() / writer->m_block * writer->m_block, error);
    }
    bool put(const QByteArray &data, QString *error) { return put(data.constData(), data.size(), error); }
    // Bytes already on the disk, from a block boundary on (nothing is held then).
    void skip(qint64 size) { pos += quint64(size); }

    bool finish(QString *error)
    {
        return dryRun
               || ((held.isEmpty() || write(held.size(), error))
                   && (first.isEmpty()
                       || writer->writeAt(*writer->m_package, writer->m_fileName, 0, first.constData(), first.size(), error)));
    }

private:
    bool write(qint64 size, QString *error)
    {
        const qint64 at = qint64(pos) - held.size();
        if (!writer->writeAt(*writer->m_package, writer->m_fileName, at, held.constData(), size, error))
            return false;
        held.remove(0, int(size));
        return true;
    }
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
    QByteArray pending;     // XML of complete rows not yet compressed (at first the head of the sheet)
    QByteArray chunk;       // pending compressed, while a checkpoint writes it
    bool restart = false;   // its stream has gone past the last checkpoint: what follows starts a new one

    // Where its compressed XML goes: the package or a temporary file; null before its first chunk.
    QIODevice *out = nullptr;
    std::unique_ptr<QFile> temp;
    qint64 start = 0;       // its first byte in out
    // Up to the last checkpoint: compressed bytes, CRC and size of the XML in them. They go to out in whole
    // blocks of the file. The bytes before the first block boundary (in the package's first block, after the
    // header) wait in head, written last with the header; the bytes after the last whole block wait in tail
    // for what follows them.
    qint64 packed = 0;
    QByteArray head;
    QByteArray tail;
    quint32 crc = 0;
    quint64 size = 0;

    qint64 onDisk() const { return packed - head.size() - tail.size(); }

    // Where the chunk goes in blocks of `block` bytes: its first toHead bytes complete the head; from `at`, a
    // block boundary, follow the tail and the rest of the chunk (held), whose first `whole` bytes fill whole
    // blocks, written now; the rest is the new tail.
    struct Placing
    {
        int toHead = 0;
        qint64 at = 0;
        QByteArray held;
        qint64 whole = 0;
    };
    Placing place(qint64 block) const
    {
        Placing p;
        const qint64 headRoom = (block - start % block) % block;
        p.toHead = int(qBound<qint64>(0, headRoom - head.size(), chunk.size()));
        p.at = start + packed - tail.size() + p.toHead;
        p.held = tail + chunk.mid(p.toHead);
        p.whole = p.held.size() / block * block;
        return p;
    }

    int row = 0;            // current row, 0 before the first
    bool rowDone = false;   // the current row has gone into pending: no more cells for it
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
        pending.reserve(ChunkSize + 4096);
        pending.append(sheetHead());
        return true;
    }

    QByteArray partName() const { return "xl/worksheets/sheet" + QByteArray::number(index) + ".xml"; }

    // What its output is, for a message (a temporary file's name is not asked: that would give it one).
    QString outName(const QString &package) const
    {
        return temp ? QStringLiteral("a temporary file next to %1").arg(package) : package;
    }

    // Compresses text as what follows its last checkpoint, to the end of its stream.
    bool end(const QByteArray &text, Closing::End *e)
    {
        if (restart)
            deflateReset(&zs);
        restart = true;  // whatever is compressed next starts anew
        QByteArray ending;
        if (!deflateAll(zs, text, Z_FINISH, &ending))
            return false;
        e->head = head;
        e->written = onDisk();
        e->bytes = tail + ending;
        e->length = e->bytes.size();
        e->crc = quint32(crc32(crc, reinterpret_cast<const Bytef *>(text.constData()), uInt(text.size())));
        e->size = size + quint64(text.size());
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
        rowDone = true;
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

void ZirXlsxStreamWriter::setZip64Threshold(quint64 bytes)
{
    g_zip64Threshold = bytes;
}

ZirXlsxStreamWriter::ZirXlsxStreamWriter(const QString &fileName)
    : m_fileName(fileName), m_zip64Threshold(g_zip64Threshold.load())
{
}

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
    if (m_failure.isEmpty()) {
        m_failure = text;
        m_failureReason = reason;
    }
    if (!reason.isEmpty())
        m_reason = reason;  // a failure the system gave no reason for keeps the last one it gave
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
    m_block = ZirWorkbookFiles::current()->blockSize(*m_package);
    return keepRoom(false, error);
}

bool ZirXlsxStreamWriter::addSheet(const QString &name, QString *error)
{
    if (hasFailed() || !m_package) {
        *error = hasFailed() ? m_failure : QStringLiteral("%1 has not been created").arg(m_fileName);
        return false;
    }
    auto sheet = std::make_unique<Sheet>();
    sheet->name = name;
    sheet->index = int(m_sheets.size()) + 1;
    if (!sheet->init(error))
        return false;
    m_sheets.push_back(std::move(sheet));
    if (!keepRoom(false, error)) {
        m_sheets.pop_back();
        return false;
    }
    return true;
}

bool ZirXlsxStreamWriter::keepRoom(bool withChunks, QString *error)
{
    Closing most;
    for (const auto &s : m_sheets) {
        const bool chunk = withChunks && !s->chunk.isEmpty();
        const quint64 size = chunk ? s->size + quint64(s->pending.size()) : s->size;
        const QByteArray text = endingText(size);
        Closing::End e;
        e.written = s->packed + (chunk ? s->chunk.size() : 0);
        e.length = qint64(compressBound(uLong(text.size())));
        e.size = size + quint64(text.size());
        most.ends.push_back(e);
    }
    quint64 size = 0;
    if (!writePackage(most, int(m_sheets.size()) - 1, true, &size, error))
        return false;
    QString reason;
    if (!ZirWorkbookFiles::current()->allocate(*m_package, qint64(size), &reason))
        return fail(QStringLiteral("cannot make room for %1: %2").arg(m_fileName, reason), reason, error);
    return true;
}

bool ZirXlsxStreamWriter::checkpoint(QString *error)
{
    for (auto &s : m_sheets) {
        if (!s->pending.isEmpty() && !deflateAll(s->zs, s->pending, Z_SYNC_FLUSH, &s->chunk))
            return fail(QStringLiteral("cannot compress sheet \"%1\"").arg(s->name), QString(), error);
    }
    const bool written = commitCheckpoint(error);
    for (auto &s : m_sheets) {
        if (s->chunk.isEmpty())
            continue;
        if (written) {
            s->crc = quint32(crc32(s->crc, reinterpret_cast<const Bytef *>(s->pending.constData()), uInt(s->pending.size())));
            s->size += quint64(s->pending.size());
            const Sheet::Placing placing = s->place(m_block);
            s->head += s->chunk.left(placing.toHead);
            s->tail = placing.held.mid(int(placing.whole));
            s->packed += s->chunk.size();
            s->pending.truncate(0);
        } else {
            // What this checkpoint compressed is kept, to be compressed again, in a new stream, at the end.
            s->restart = true;
        }
        s->chunk.truncate(0);
    }
    return written;
}

bool ZirXlsxStreamWriter::commitCheckpoint(QString *error)
{
    Sheet *chosen = nullptr;
    if (!m_direct) {
        // The sheet with the most to write goes straight into the package, behind a header written at the end.
        for (auto &s : m_sheets) {
            if (!s->chunk.isEmpty() && (!chosen || s->chunk.size() > chosen->chunk.size()))
                chosen = s.get();
        }
        if (!chosen)
            return true;
        Entry e;
        e.name = chosen->partName();
        e.roomy = true;
        m_direct = chosen;
        chosen->out = m_package.get();
        chosen->start = localHeader(e).size();
    }
    if (!keepRoom(true, error)) {
        // The package stays as its room was reckoned: every sheet after a plain header.
        if (chosen) {
            m_direct = nullptr;
            chosen->out = nullptr;
            chosen->start = 0;
        }
        return false;
    }
    // The sheets apart first: a checkpoint that fails there has written nothing into the package, whose
    // blocks past the last checkpoint stay unwritten for closing it.
    for (const bool inPackage : {false, true}) {
        for (auto &s : m_sheets) {
            if (s->chunk.isEmpty() || (s.get() == m_direct) != inPackage)
                continue;
            if (!s->out) {
                QString reason;
                s->temp = ZirWorkbookFiles::current()->createTemporary(m_fileName + QStringLiteral(".sheet-XXXXXX"), &reason);
                if (!s->temp)
                    return fail(QStringLiteral("cannot create a temporary file next to %1: %2").arg(m_fileName, reason),
                                reason, error);
                s->out = s->temp.get();
            }
            // Whole blocks only, each written once: the rest waits for the next checkpoint or for closing.
            const Sheet::Placing placing = s->place(m_block);
            if (placing.whole > 0
                && !writeAt(*s->out, s->outName(m_fileName), placing.at, placing.held.constData(), placing.whole, error))
                return false;
        }
    }
    return true;
}

bool ZirXlsxStreamWriter::writeAt(QIODevice &out, const QString &what, qint64 at, const char *data, qint64 size,
                                  QString *error)
{
    if (!out.seek(at))
        return fail(QStringLiteral("cannot seek in %1: %2").arg(what, out.errorString()), out.errorString(), error);
    QString reason;
    if (!zirWriteAll(out, data, size, &reason))
        return fail(QStringLiteral("cannot write %1: %2").arg(what, reason), reason, error);
    return true;
}

bool ZirXlsxStreamWriter::beginCell(int sheet, int row, QString *error)
{
    if (hasFailed()) {
        *error = m_failure;
        return false;
    }
    Sheet &s = *m_sheets.at(size_t(sheet));
    if (row < s.row || (row == s.row && s.rowDone)) {
        *error = row < s.row ? QStringLiteral("row %1 of sheet \"%2\" comes after row %3: rows go in ascending order")
                                   .arg(row).arg(s.name).arg(s.row)
                             : QStringLiteral("row %1 of sheet \"%2\" is complete").arg(row).arg(s.name);
        return false;
    }
    if (row != s.row) {
        s.flushRow();
        s.row = row;
        s.rowDone = false;
        // A writer that does not mark its complete rows is checkpointed as rows begin.
        if (!m_marked && s.pending.size() >= ChunkSize && !checkpoint(error))
            return false;
    }
    return true;
}

bool ZirXlsxStreamWriter::rowsComplete(QString *error)
{
    if (hasFailed()) {
        *error = m_failure;
        return false;
    }
    m_marked = true;
    bool due = false;
    for (auto &s : m_sheets) {
        s->flushRow();
        due = due || s->pending.size() >= ChunkSize;
    }
    return !due || checkpoint(error);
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

bool ZirXlsxStreamWriter::needsZip64(quint64 value) const
{
    return value >= m_zip64Threshold;
}

quint16 ZirXlsxStreamWriter::versionNeeded(const Entry &e) const
{
    return needsZip64(e.packed) || needsZip64(e.size) || needsZip64(e.offset) ? 45 : 20;
}

// The fields a local header and a central-directory entry share: version needed, flags, method, time,
// date, CRC, sizes (as given: a size in a ZIP64 record is 0xFFFFFFFF here), name length.
void ZirXlsxStreamWriter::appendEntryFields(QByteArray &out, const Entry &e, quint32 packed, quint32 size) const
{
    le16(out, versionNeeded(e));
    le16(out, 0);
    le16(out, e.method);
    le16(out, m_dosTime);
    le16(out, m_dosDate);
    le32(out, e.crc);
    le32(out, packed);
    le32(out, size);
    le16(out, quint16(e.name.size()));
}

QByteArray ZirXlsxStreamWriter::localHeader(const Entry &e) const
{
    const bool zip64 = needsZip64(e.packed) || needsZip64(e.size);
    const int fixed = 30 + e.name.size();
    // A roomy header fills its block, up to the most a reader takes: its extra field pads it, after the ZIP64
    // sizes where they are needed.
    const int extra = e.roomy ? int(qMin(m_block, MaxPaddedHeader)) - fixed : zip64 ? Zip64SizesRecord : 0;
    QByteArray header;
    header.reserve(fixed + extra);
    le32(header, 0x04034b50u);
    appendEntryFields(header, e, zip64 ? Max32 : quint32(e.packed), zip64 ? Max32 : quint32(e.size));
    le16(header, quint16(extra));
    header += e.name;
    if (zip64) {
        le16(header, 0x0001);  // ZIP64 extended information: both sizes
        le16(header, 16);
        le64(header, e.size);
        le64(header, e.packed);
    }
    if (e.roomy) {
        const int padding = fixed + extra - header.size();
        le16(header, 0xA220);  // padding (the Open Packaging growth hint)
        le16(header, quint16(padding - 4));
        le16(header, 0xA028);
        le16(header, 0);
        header.append(padding - 8, '\0');
    }
    return header;
}

QByteArray ZirXlsxStreamWriter::directoryEntry(const Entry &e) const
{
    // A field that does not fit holds 0xFFFFFFFF; its value goes to the ZIP64 extra field, in this order.
    QByteArray extra;
    if (needsZip64(e.size))
        le64(extra, e.size);
    if (needsZip64(e.packed))
        le64(extra, e.packed);
    if (needsZip64(e.offset))
        le64(extra, e.offset);
    QByteArray entry;
    le32(entry, 0x02014b50u);
    le16(entry, versionNeeded(e));  // made by
    appendEntryFields(entry, e, needsZip64(e.packed) ? Max32 : quint32(e.packed), needsZip64(e.size) ? Max32 : quint32(e.size));
    le16(entry, quint16(extra.isEmpty() ? 0 : extra.size() + 4));
    le16(entry, 0);  // comment length
    le16(entry, 0);  // disk number
    le16(entry, 0);  // internal attributes
    le32(entry, 0);  // external attributes
    le32(entry, needsZip64(e.offset) ? Max32 : quint32(e.offset));
    entry += e.name;
    if (!extra.isEmpty()) {
        le16(entry, 0x0001);
        le16(entry, quint16(extra.size()));
        entry += extra;
    }
    return entry;
}

bool ZirXlsxStreamWriter::writePackage(const Closing &closing, int activeSheet, bool dryRun, quint64 *size, QString *error)
{
    std::vector<Entry> entries;
    // The sheet in the package comes first, its header and head in the first block: from the end of its data
    // on disk, the rest of the package goes out in whole blocks; the first block goes last.
    Sheet *first = m_direct ? m_direct : m_sheets.empty() ? nullptr : m_sheets.front().get();
    Output out(this, dryRun);
    QByteArray block;
    // A sheet's entry: its header, the data of its checkpoints (in place for the sheet in the package, else
    // copied from its temporary file) and the rest.
    const auto putSheet = [&](Sheet &s, const Closing::End &end) {
        Entry e;
        e.name = s.partName();
        e.method = 8;
        e.crc = end.crc;
        e.packed = quint64(end.head.size() + end.written + end.length);
        e.size = end.size;
        e.offset = out.pos;
        e.roomy = &s == m_direct;
        entries.push_back(e);
        if (!out.put(localHeader(e), error) || !out.put(end.head, error))
            return false;
        if (e.roomy || dryRun) {
            out.skip(end.written);
        } else {
            for (qint64 done = 0; done < end.written; done += block.size()) {
                block.resize(int(qMin<qint64>(end.written - done, CopyBlock)));
                if (!s.out->seek(s.start + end.head.size() + done))
                    return fail(QStringLiteral("cannot seek in %1: %2").arg(s.outName(m_fileName), s.out->errorString()),
                                s.out->errorString(), error);
                if (s.out->read(block.data(), block.size()) != block.size())
                    return fail(QStringLiteral("cannot read %1: %2").arg(s.outName(m_fileName), s.out->errorString()),
                                s.out->errorString(), error);
                if (!out.put(block, error))
                    return false;
            }
        }
        if (dryRun) {
            out.pos += quint64(end.length);
            return true;
        }
        return out.put(end.bytes, error);
    };

    if (first && !putSheet(*first, closing.ends.at(size_t(first->index - 1))))
        return false;
    QStringList names;
    for (const auto &s : m_sheets)
        names << s->name;
    for (const auto &part : packageParts(names, activeSheet)) {
        Entry e;
        e.name = part.first;
        e.crc = quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(part.second.constData()), uInt(part.second.size())));
        e.packed = quint64(part.second.size());
        e.size = e.packed;
        e.offset = out.pos;
        entries.push_back(e);
        if (!out.put(localHeader(e), error) || !out.put(part.second, error))
            return false;
    }
    for (auto &s : m_sheets) {
        if (s.get() != first && !putSheet(*s, closing.ends.at(size_t(s->index - 1))))
            return false;
    }

    const quint64 centralOffset = out.pos;
    QByteArray central;
    for (const Entry &e : entries)
        central += directoryEntry(e);
    const quint64 centralSize = quint64(central.size());
    const bool zip64 = needsZip64(centralOffset) || needsZip64(centralSize) || entries.size() >= 0xFFFF;
    if (!out.put(central, error) || !out.put(endRecords(centralOffset, central, entries.size(), zip64), error)
        || !out.finish(error))
        return false;
    if (!dryRun) {
        m_directory = central;
        m_entryCount = entries.size();
        m_zip64End = zip64;
    }
    *size = out.pos;
    return true;
}

QByteArray ZirXlsxStreamWriter::endRecords(quint64 centralOffset, const QByteArray &central, quint64 count, bool zip64) const
{
    const quint64 centralSize = quint64(central.size());
    QByteArray end;
    if (zip64) {
        const quint64 recordOffset = centralOffset + centralSize;
        le32(end, 0x06064b50u);  // ZIP64 end of central directory record
        le64(end, 44);
        le16(end, 45);
        le16(end, 45);
        le32(end, 0);
        le32(end, 0);
        le64(end, count);
        le64(end, count);
        le64(end, centralSize);
        le64(end, centralOffset);
        le32(end, 0x07064b50u);  // its locator
        le32(end, 0);
        le64(end, recordOffset);
        le32(end, 1);
    }
    le32(end, 0x06054b50u);
    le16(end, 0);
    le16(end, 0);
    le16(end, quint16(qMin<quint64>(count, 0xFFFF)));
    le16(end, quint16(qMin<quint64>(count, 0xFFFF)));
    le32(end, needsZip64(centralSize) ? Max32 : quint32(centralSize));
    le32(end, needsZip64(centralOffset) ? Max32 : quint32(centralOffset));
    le16(end, 0);
    return end;
}

bool ZirXlsxStreamWriter::finish(int activeSheet, QString *error)
{
    if (m_finished || !m_package) {
        *error = m_finished          ? QStringLiteral("the workbook has already been written")
                 : hasFailed()       ? m_failure
                                     : QStringLiteral("%1 has not been created").arg(m_fileName);
        return false;
    }
    const bool ok = (!m_sheets.empty() || addSheet(QStringLiteral("Sheet1"), error))
                    && finishPackage(qBound(0, activeSheet, int(m_sheets.size()) - 1), error);
    m_sheets.clear();  // their temporary files go with them
    m_direct = nullptr;
    if (!ok) {
        if (!m_kept) {
            m_package->close();
            m_package->remove();
        }
        m_package.reset();
        return false;
    }
    m_finished = true;
    return true;
}

bool ZirXlsxStreamWriter::finishPackage(int activeSheet, QString *error)
{
    // Every cell written, when the disk takes it.
    Closing all;
    for (auto &s : m_sheets) {
        s->flushRow();
        Closing::End e;
        if (!s->end(s->pending + SheetTail, &e))
            return fail(QStringLiteral("cannot compress sheet \"%1\"").arg(s->name), QString(), error);
        all.ends.push_back(std::move(e));
    }
    quint64 size = 0;
    QString reason;
    if (!writePackage(all, activeSheet, true, &size, error))
        return false;
    if (!ZirWorkbookFiles::current()->allocate(*m_package, qint64(size), &reason))
        fail(QStringLiteral("cannot write %1: %2").arg(m_fileName, reason), reason, error);
    else if (writePackage(all, activeSheet, false, &size, error))
        return closePackage(size, error);

    // Else every checkpoint, in the room kept for it.
    Closing cut;
    for (auto &s : m_sheets) {
        Closing::End e;
        if (!s->end(endingText(s->size), &e))
            return fail(QStringLiteral("cannot compress sheet \"%1\"").arg(s->name), QString(), error);
        cut.ends.push_back(std::move(e));
    }
    return writePackage(cut, activeSheet, false, &size, error) && closePackage(size, error);
}

bool ZirXlsxStreamWriter::closePackage(quint64 size, QString *error)
{
    // The package is whole in its file from here on: a file that cannot be cut to its size, put on the device
    // or closed is all there is of the workbook, and is kept.
    ZirWorkbookFiles *files = ZirWorkbookFiles::current();
    QString reason;
    if (!m_package->resize(qint64(size))) {
        m_kept = true;
        m_reason = m_package->errorString();
        *error = QStringLiteral("cannot cut %1 to its %2 bytes: %3").arg(m_fileName).arg(size).arg(m_reason);
        // The room kept, and the bytes of a chunk that failed, lie beyond the package.
        const qint64 length = m_package->size();
        if (length > qint64(size)) {
            m_packageSize = qint64(size);
            m_bytesPastPackage = length - qint64(size);
            m_bytesPastEnd = m_bytesPastPackage;
            if (endAtFileEnd(length, &reason))
                m_bytesPastEnd = 0;
            else
                *error += QStringLiteral("; its end stays %1 bytes before the file's: %2").arg(m_bytesPastEnd).arg(reason);
        }
        if (!files->flushAndClose(*m_package, &reason))
            *error += QStringLiteral("; cannot put it on the device: %1").arg(reason);
        return false;
    }
    if (!files->flushAndClose(*m_package, &reason)) {
        m_kept = true;
        m_reason = reason;
        *error = QStringLiteral("cannot put %1 on the device: %2").arg(m_fileName, reason);
        return false;
    }
    return true;
}

bool ZirXlsxStreamWriter::endAtFileEnd(qint64 length, QString *reason)
{
    // The copy's end records give its own place: a reader that takes a gap between the directory and its end
    // for bytes before the archive would shift every entry.
    bool zip64 = m_zip64End;
    const auto copyAt = [&] { return length - m_directory.size() - endRecords(0, m_directory, m_entryCount, zip64).size(); };
    qint64 at = copyAt();
    if (!zip64 && needsZip64(quint64(qMax<qint64>(at, 0)))) {
        zip64 = true;
        at = copyAt();
    }
    if (at < m_packageSize) {
        *reason = QStringLiteral("no room for its directory after it");
        return false;
    }
    const QByteArray copy = m_directory + endRecords(quint64(at), m_directory, m_entryCount, zip64);
    if (!m_package->seek(at)) {
        *reason = m_package->errorString();
        return false;
    }
    return zirWriteAll(*m_package, copy.constData(), copy.size(), reason);
}
