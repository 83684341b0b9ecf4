/*
 * Parses a zip archive held in memory. open() scans back from the end for the
 * end-of-central-directory record and switches to the ZIP64 record when a locator sits right
 * before it. It then walks the central directory into entries plus a lower-cased name index, and
 * replaces the previous ones only when every entry parses. The read overloads find an entry, check
 * it against the limits and its local header, and hand stored or raw-deflate data to a sink in
 * pieces of at most 256 KiB while tracking size and CRC-32. m_total accumulates over every read of
 * one reader. zirReadFileBounded loads a whole file under a size cap.
 */
#include "app/ZirZipReader.h"

#include <QFile>

#include <zlib.h>

#include <limits>

namespace {

// Sizes of the fixed parts of each record, before any variable-length name, extra or comment
// bytes.
const qint64 localHeaderSize = 30;
const qint64 centralEntrySize = 46;
const qint64 endRecordSize = 22;
const qint64 zip64LocatorSize = 20;
const qint64 zip64EndRecordSize = 56;
const qint64 chunkSize = 256 * 1024;  // of the pieces handed to a sink

// These helpers do no bounds checks, so callers must first make sure the bytes at p lie inside the
// buffer.
quint16 le16(const char *b, qint64 p)
{
    const auto *u = reinterpret_cast<const uchar *>(b) + p;
    return quint16(u[0] | (u[1] << 8));
}

quint32 le32(const char *b, qint64 p)
{
    const auto *u = reinterpret_cast<const uchar *>(b) + p;
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

quint64 le64(const char *b, qint64 p)
{
    return quint64(le32(b, p)) | (quint64(le32(b, p + 4)) << 32);
}

// error is written unconditionally, so it must not be null; returning false lets callers write
// return fail(...).
bool fail(QString *error, const QString &text)
{
    *error = text;
    return false;
}

// Whether size bytes from offset, both as found in the archive, end at or before limit.
bool fits(quint64 offset, quint64 size, qint64 limit)
{
    // Compares size against limit - offset instead of computing offset + size, which could wrap.
    // For example, offset 10, size 2^64-5 and limit 100 is rejected, while the sum would wrap to 5
    // and pass.
    return limit >= 0 && offset <= quint64(limit) && size <= quint64(limit) - offset;
}

// A negative limit becomes 0, so it allows nothing instead of turning into a huge unsigned bound.
quint64 nonNegative(qint64 v)
{
    return v < 0 ? 0 : quint64(v);
}

// Takes the 64-bit values of a central-directory entry whose classic fields hold 0xFFFFFFFF (0xFFFF
// for the disk) from its ZIP64 extra field, where they follow in a fixed order and only for those fields.
bool readZip64Extra(const char *data, qint64 extra, qint64 extraLength, quint16 disk, ZirZipReader::Entry *e)
{
    const qint64 extraEnd = extra + extraLength;
    qint64 p = extra;
    // Each block has a 2-byte id, a 2-byte size and then data; a block running past the field
    // fails the search.
    while (true) {
        if (p + 4 > extraEnd)
            return false;
        const qint64 blockSize = le16(data, p + 2);
        if (p + 4 + blockSize > extraEnd)
            return false;
        if (le16(data, p) == 0x0001)
            break;
        p += 4 + blockSize;
    }
    const qint64 blockEnd = p + 4 + le16(data, p + 2);
    p += 4;
    // Slots exist only for saturated fields, so p advances only for those. If only localOffset is
    // saturated, it comes from the block's first 8 bytes.
    for (quint64 *field : {&e->size, &e->compressedSize, &e->localOffset}) {
        if (*field != 0xFFFFFFFFu)
            continue;
        if (p + 8 > blockEnd)
            return false;
        *field = le64(data, p);
        p += 8;
    }
    // The disk number is not kept; when saturated, its 4 bytes must still fit in the block.
    return disk != 0xFFFF || p + 4 <= blockEnd;
}

// Names looked up by path compare without case and without a leading "/".
QString lookupKey(const QString &name)
{
    // Only one leading slash is dropped, so "/Word/A.xml" becomes "word/a.xml".
    return (name.startsWith(QLatin1Char('/')) ? name.mid(1) : name).toLower();
}

}  // namespace

bool zirReadFileBounded(const QString &path, qint64 maxSize, QByteArray *data, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    const QString tooLarge = QStringLiteral("%1 is larger than the limit of %2 bytes").arg(path).arg(maxSize);
    if (file.size() > maxSize)
        return fail(error, tooLarge);
    *data = file.read(qMin(maxSize, file.size()) + 1);  // the size may change while it is read
    if (data->size() > maxSize) {
        data->clear();
        return fail(error, tooLarge);
    }
    return true;
}

ZirZipReader::ZirZipReader(const QByteArray &data, const ZirZipLimits &limits)
    : ZirZipReader(data.constData(), data.size(), limits)
{
}

// A null pointer or a negative size gives m_size 0, and open() then fails as too short.
ZirZipReader::ZirZipReader(const char *data, qint64 size, const ZirZipLimits &limits)
    : m_data(data), m_size(data ? qMax<qint64>(0, size) : 0), m_limits(limits)
{
}

bool ZirZipReader::open(QString *error)
{
    // Cleared first, so a failed open leaves no stale entries from an earlier call.
    m_entries.clear();
    m_byName.clear();
    if (m_size < endRecordSize)
        return fail(error, QStringLiteral("not a zip file (too short)"));
    qint64 eocd = -1;
    // The record is 22 bytes plus a comment of up to 0xFFFF bytes. So at most 65536 start
    // positions are tried, nearest the end first.
    for (qint64 p = m_size - endRecordSize; p >= 0 && p >= m_size - endRecordSize - 0xFFFF; --p) {
        if (le32(m_data, p) == 0x06054b50u) {
            eocd = p;
            break;
        }
    }
    if (eocd < 0)
        return fail(error, QStringLiteral("not a zip file or truncated (no end of central directory)"));
    // From the classic record: total entry count at +10, directory size at +12, directory offset
    // at +16.
    quint64 count = le16(m_data, eocd + 10);
    quint64 cdSize = le32(m_data, eocd + 12);
    quint64 cdOffset = le32(m_data, eocd + 16);
    qint64 directoryLimit = eocd;  // where the central directory must end

    // A ZIP64 locator right before the end record counts whenever it is there, as with other readers.
    const qint64 locator = eocd - zip64LocatorSize;
    if (locator >= 0 && le32(m_data, locator) == 0x07064b50u) {
        // The disk holding the ZIP64 record (+4) must be 0, and the total disk count (+16) at most
        // 1.
        if (le32(m_data, locator + 4) != 0 || le32(m_data, locator + 16) > 1)
            return fail(error, QStringLiteral("zip archives split over several disks are not supported"));
        const quint64 at = le64(m_data, locator + 8);
        if (!fits(at, zip64EndRecordSize, locator) || le32(m_data, qint64(at)) != 0x06064b50u)
            return fail(error, QStringLiteral("damaged zip file (ZIP64 end of central directory)"));
        const qint64 record = qint64(at);
        const quint64 recordSize = le64(m_data, record + 4);  // after its first 12 bytes
        // The size field excludes the 12 bytes of signature and size; it must cover the 44
        // remaining fixed bytes and end by the locator. With the record at 1000 and the locator at
        // 1056, 44 passes and 45 fails.
        if (recordSize < zip64EndRecordSize - 12 || recordSize > quint64(locator - record - 12))
            return fail(error, QStringLiteral("damaged zip file (ZIP64 end of central directory)"));
        count = le64(m_data, record + 32);
        cdSize = le64(m_data, record + 40);
        cdOffset = le64(m_data, record + 48);
        // Here the central directory must end before the ZIP64 record rather than before the
        // classic one.
        directoryLimit = record;
    } else if (count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu) {
        return fail(error, QStringLiteral("damaged zip file (no ZIP64 end of central directory)"));
    }
    if (!fits(cdOffset, cdSize, directoryLimit))
        return fail(error, QStringLiteral("damaged zip file (central directory out of bounds)"));
    // Checked before reserve(), so a forged count cannot force a large allocation.
    if (count > nonNegative(m_limits.maxEntries))
        return fail(error, QStringLiteral("too many zip entries (%1)").arg(count));
    // Each entry needs at least 46 bytes, so a cdSize of 460 admits at most 10 entries.
    if (count > cdSize / centralEntrySize)
        return fail(error, QStringLiteral("damaged zip file (%1 entries do not fit in the central directory)").arg(count));

    QVector<Entry> entries;
    QHash<QString, int> byName;
    entries.reserve(int(count));
    // Both values fit in qint64 because fits() bounded them by directoryLimit.
    qint64 p = qint64(cdOffset);
    const qint64 end = p + qint64(cdSize);
    for (quint64 i = 0; i < count; ++i) {
        if (p + centralEntrySize > end || le32(m_data, p) != 0x02014b50u)
            return fail(error, QStringLiteral("damaged zip file (central directory entry %1)").arg(i));
        Entry e;
        // The high byte of "version made by" is the host system; 3 is Unix, whose external
        // attributes hold st_mode in the upper 16 bits.
        const int madeOn = le16(m_data, p + 4) >> 8;
        e.flags = le16(m_data, p + 8);
        e.method = le16(m_data, p + 10);
        e.crc = le32(m_data, p + 16);
        e.compressedSize = le32(m_data, p + 20);
        e.size = le32(m_data, p + 24);
        const int nameLength = le16(m_data, p + 28);
        const int extraLength = le16(m_data, p + 30);
        const int commentLength = le16(m_data, p + 32);
        const quint16 disk = le16(m_data, p + 34);
        const quint32 external = le32(m_data, p + 38);
        e.localOffset = le32(m_data, p + 42);
        // The three lengths are 16-bit, so the sum cannot overflow; the variable part must end
        // inside the directory.
        const qint64 next = p + centralEntrySize + nameLength + extraLength + commentLength;
        if (next > end)
            return fail(error, QStringLiteral("damaged zip file (central directory entry %1)").arg(i));
        e.name = QString::fromUtf8(m_data + p + centralEntrySize, nameLength);
        // The ZIP64 extra field is consulted only when a classic field is saturated.
        if ((e.size == 0xFFFFFFFFu || e.compressedSize == 0xFFFFFFFFu || e.localOffset == 0xFFFFFFFFu || disk == 0xFFFF)
            && !readZip64Extra(m_data, p + centralEntrySize + nameLength, extraLength, disk, &e))
            return fail(error, QStringLiteral("damaged zip file (ZIP64 extra field of %1)").arg(e.name));
        e.symLink = madeOn == 3 && ((external >> 16) & 0170000) == 0120000;
        // A later entry with the same key overwrites the index, while the vector keeps every
        // entry.
        byName.insert(lookupKey(e.name), entries.size());
        entries.append(e);
        p = next;
    }
    // Committed only after the whole directory parsed.
    m_entries = entries;
    m_byName = byName;
    return true;
}

bool ZirZipReader::contains(const QString &name) const
{
    return m_byName.contains(lookupKey(name));
}

bool ZirZipReader::read(const QString &name, QByteArray *out, QString *error)
{
    const auto it = m_byName.constFind(lookupKey(name));
    if (it == m_byName.constEnd())
        return fail(error, QStringLiteral("missing part %1").arg(name));
    return read(m_entries.at(*it), out, error);
}

bool ZirZipReader::read(const Entry &e, QByteArray *out, QString *error)
{
    // A QByteArray holds less than 2 GiB whatever the limit says.
    const qint64 maxSize = qMin<qint64>(m_limits.maxEntrySize, std::numeric_limits<int>::max() - 1);
    // Capped at the QByteArray range before the general check, because append() takes an int size.
    if (e.size > nonNegative(maxSize))
        return fail(error, QStringLiteral("%1 declares %2 bytes, more than the limit of %3")
                               .arg(e.name).arg(e.size).arg(maxSize));
    QByteArray data;
    // The streaming read stops at e.size, so the buffer never grows beyond maxSize.
    const auto append = [&data](const char *piece, qint64 size) {
        data.append(piece, int(size));
        return true;
    };
    if (!read(e, append, error))
        return false;
    *out = data;
    return true;
}

bool ZirZipReader::read(const Entry &e, const Sink &sink, QString *error)
{
    const QString &name = e.name;
    // Bit 0 of the general-purpose flags marks encryption.
    if (e.flags & 1)
        return fail(error, QStringLiteral("%1 is encrypted").arg(name));
    if (e.size > nonNegative(m_limits.maxEntrySize))
        return fail(error, QStringLiteral("%1 declares %2 bytes, more than the limit of %3")
                               .arg(name).arg(e.size).arg(m_limits.maxEntrySize));
    // The remaining budget is maxTotalSize - m_total. With a 256 MiB limit and 250 MiB already
    // read, an entry declaring 10 MiB fails before any byte is read.
    if (e.size > nonNegative(m_limits.maxTotalSize - m_total))
        return fail(error, QStringLiteral("the entries exceed the limit of %1 bytes").arg(m_limits.maxTotalSize));

    if (!fits(e.localOffset, localHeaderSize, m_size) || le32(m_data, qint64(e.localOffset)) != 0x04034b50u)
        return fail(error, QStringLiteral("damaged zip file (local header of %1)").arg(name));
    const qint64 local = qint64(e.localOffset);
    // The data start uses the local header's own name and extra lengths (+26, +28), which can
    // differ from the central directory's.
    const qint64 start = local + localHeaderSize + le16(m_data, local + 26) + le16(m_data, local + 28);
    if (!fits(quint64(start), e.compressedSize, m_size))
        return fail(error, QStringLiteral("damaged or truncated zip file (data of %1)").arg(name));
    const char *in = m_data + start;

    // Pieces go on only while the output stays within the declared size.
    quint64 produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto deliver = [&](const char *piece, qint64 size) {
        // This check keeps produced <= e.size, so the subtraction never underflows.
        if (quint64(size) > e.size - produced)
            return fail(error, QStringLiteral("%1 holds more data than it declares").arg(name));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(piece), uInt(size));
        produced += quint64(size);
        // Counted before the sink runs, so bytes from reads that fail later still count toward the
        // total.
        m_total += size;
        if (!sink(piece, size))
            return fail(error, QStringLiteral("reading %1 was stopped").arg(name));
        return true;
    };

    if (e.method == 0) {
        // Stored data is copied as is, so both sizes must agree.
        if (e.compressedSize != e.size)
            return fail(error, QStringLiteral("damaged zip file (sizes of %1)").arg(name));
        while (produced < e.size) {
            if (!deliver(in + produced, qint64(qMin<quint64>(chunkSize, e.size - produced))))
                return false;
        }
    } else if (e.method == 8) {
        z_stream zs{};
        // Negative window bits select raw deflate without a zlib header, as zip stores it.
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
            return fail(error, QStringLiteral("cannot start decompression"));
        QByteArray buffer(int(chunkSize), Qt::Uninitialized);
        quint64 inLeft = e.compressedSize;
        int rc = Z_OK;
        bool delivered = true;
        while (delivered) {
            if (zs.avail_in == 0 && inLeft > 0) {
                // avail_in is a uInt, so input is fed in slices of at most 1 GiB.
                const quint64 take = qMin<quint64>(inLeft, 1u << 30);
                zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
                zs.avail_in = uInt(take);
                in += take;
                inLeft -= take;
            }
            zs.next_out = reinterpret_cast<Bytef *>(buffer.data());
            zs.avail_out = uInt(buffer.size());
            rc = inflate(&zs, Z_NO_FLUSH);
            // The bytes inflate wrote into the buffer during this call.
            const qint64 size = buffer.size() - qint64(zs.avail_out);
            if (size > 0)
                delivered = deliver(buffer.constData(), size);
            // Z_STREAM_END, errors and Z_BUF_ERROR (no progress possible) all leave the loop; only
            // Z_STREAM_END passes the check below.
            if (rc != Z_OK)
                break;  // the end, damage, or no input left
        }
        // Runs on every path after a successful init, including a stop by the sink.
        inflateEnd(&zs);
        if (!delivered)
            return false;
        if (rc != Z_STREAM_END)
            return fail(error, QStringLiteral("damaged compressed data in %1").arg(name));
    } else {
        return fail(error, QStringLiteral("%1 uses unsupported compression method %2").arg(name).arg(e.method));
    }
    // A deflate stream can end before the declared size; stored data always reaches it here.
    if (produced != e.size)
        return fail(error, QStringLiteral("damaged zip file (size of %1)").arg(name));
    if (crc != e.crc)
        return fail(error, QStringLiteral("checksum mismatch in %1").arg(name));
    return true;
}
