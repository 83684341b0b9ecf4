#include "app/ZirZipReader.h"

#include <QFile>

#include <zlib.h>

#include <limits>

namespace {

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

bool fail(QString *error, const QString &text)
{
    *error = text;
    return false;
}

// Inflates raw deflate data into at most size bytes, growing the buffer as output arrives.
// One byte of room beyond size tells an entry that holds more than it declares.
bool inflateBounded(const Bytef *in, quint32 inSize, quint32 size, const QString &name, QByteArray *out,
                    QString *error)
{
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return fail(error, QStringLiteral("cannot start decompression"));
    const qint64 limit = qint64(size) + 1;
    QByteArray data;
    data.resize(int(qMin<qint64>(limit, 64 * 1024)));
    zs.next_in = const_cast<Bytef *>(in);
    zs.avail_in = inSize;
    int rc = Z_OK;
    while (true) {
        zs.next_out = reinterpret_cast<Bytef *>(data.data()) + zs.total_out;
        zs.avail_out = uInt(data.size() - qint64(zs.total_out));
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK || zs.avail_out != 0)
            break;
        if (data.size() >= limit)
            break;  // full: more output than declared
        data.resize(int(qMin<qint64>(limit, qint64(data.size()) * 2)));
    }
    const qint64 produced = qint64(zs.total_out);
    inflateEnd(&zs);
    if (produced > size)
        return fail(error, QStringLiteral("%1 holds more data than it declares").arg(name));
    if (rc != Z_STREAM_END)
        return fail(error, QStringLiteral("damaged compressed data in %1").arg(name));
    if (produced != size)
        return fail(error, QStringLiteral("damaged zip file (size of %1)").arg(name));
    data.resize(int(size));
    *out = data;
    return true;
}

// Names looked up by path compare without case and without a leading "/".
QString lookupKey(const QString &name)
{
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

ZirZipReader::ZirZipReader(const QByteArray &data, const ZirZipLimits &limits) : m_data(data), m_limits(limits) {}

bool ZirZipReader::open(QString *error)
{
    m_entries.clear();
    m_byName.clear();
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
    if (int(count) > m_limits.maxEntries)
        return fail(error, QStringLiteral("too many zip entries (%1)").arg(count));

    qint64 p = cdOffset;
    const qint64 end = qint64(cdOffset) + cdSize;
    for (quint32 i = 0; i < count; ++i) {
        if (p + 46 > end || le32(m_data, p) != 0x02014b50u)
            return fail(error, QStringLiteral("damaged zip file (central directory entry %1)").arg(i));
        Entry e;
        const int madeOn = le16(m_data, p + 4) >> 8;
        e.flags = le16(m_data, p + 8);
        e.method = le16(m_data, p + 10);
        e.crc = le32(m_data, p + 16);
        e.compressedSize = le32(m_data, p + 20);
        e.size = le32(m_data, p + 24);
        const int nameLength = le16(m_data, p + 28);
        const int extraLength = le16(m_data, p + 30);
        const int commentLength = le16(m_data, p + 32);
        const quint32 external = le32(m_data, p + 38);
        e.localOffset = le32(m_data, p + 42);
        const qint64 next = p + 46 + nameLength + extraLength + commentLength;
        if (next > end)
            return fail(error, QStringLiteral("damaged zip file (central directory entry %1)").arg(i));
        e.name = QString::fromUtf8(m_data.constData() + p + 46, nameLength);
        e.symLink = madeOn == 3 && ((external >> 16) & 0170000) == 0120000;
        m_byName.insert(lookupKey(e.name), m_entries.size());
        m_entries.append(e);
        p = next;
    }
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
    const QString &name = e.name;
    if (e.flags & 1)
        return fail(error, QStringLiteral("%1 is encrypted").arg(name));
    // A QByteArray holds less than 2 GiB whatever the limit says.
    const qint64 maxSize = qMin<qint64>(m_limits.maxEntrySize, std::numeric_limits<int>::max() - 1);
    if (e.size > maxSize)
        return fail(error, QStringLiteral("%1 declares %2 bytes, more than the limit of %3")
                               .arg(name).arg(e.size).arg(maxSize));
    if (m_total + e.size > m_limits.maxTotalSize)
        return fail(error, QStringLiteral("the entries exceed the limit of %1 bytes").arg(m_limits.maxTotalSize));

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
        if (!inflateBounded(in, e.compressedSize, e.size, name, &data, error))
            return false;
    } else {
        return fail(error, QStringLiteral("%1 uses unsupported compression method %2").arg(name).arg(e.method));
    }
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
    if (crc != e.crc)
        return fail(error, QStringLiteral("checksum mismatch in %1").arg(name));
    m_total += e.size;
    *out = data;
    return true;
}
