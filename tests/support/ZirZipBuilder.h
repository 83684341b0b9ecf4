#pragma once

// Zip archives written byte by byte, in layouts Qt's writer does not make: ZIP64 records, data
// descriptors, padding in local headers, entries sharing data, stored runs of zeros left as holes of
// a sparse file. The offsets of the last build are kept, so a test can damage one field.

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <zlib.h>

class ZirZipBuilder
{
public:
    struct Entry
    {
        QString name;
        QByteArray data;
        bool deflate = true;
        int sameDataAs = -1;  // no local header of its own: points at that earlier entry's
        qint64 zeros = 0;     // instead of data: that many zero bytes, stored, skipped over when written
    };

    // ZIP64 extra fields in local headers (both sizes) and central-directory entries (sizes and
    // offset), 0xFFFFFFFF in their classic fields, and a ZIP64 end record with its locator.
    bool zip64 = false;
    // How many of the three 64-bit fields the central extra field holds (fewer makes it damaged).
    int zip64CentralFields = 3;
    // Flag bit 3: the local header holds no CRC and sizes, a descriptor after the data does.
    bool dataDescriptor = false;
    bool descriptorSignature = true;
    // Bytes of an extra field with header id 0xA220 in every local header (0: none).
    int localPadding = 0;

    // Where the parts of the last build start.
    QVector<qint64> localOffsets;
    QVector<qint64> centralOffsets;
    QVector<qint64> centralZip64Fields;  // the first 64-bit value of each entry's central extra field
    qint64 centralDirectory = 0;
    qint64 zip64End = -1;
    qint64 zip64Locator = -1;
    qint64 endRecord = 0;

    QByteArray build(const QList<Entry> &entries)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        write(&buffer, entries);
        return buffer.data();
    }

    // Writes the archive from the device's start; false when a write fails.
    bool write(QIODevice *device, const QList<Entry> &entries)
    {
        localOffsets.clear();
        centralOffsets.clear();
        centralZip64Fields.clear();
        qint64 position = 0;
        QByteArray out;  // not yet written, from position on
        const auto flush = [&] {
            const bool ok = device->seek(position) && device->write(out) == out.size();
            position += out.size();
            out.clear();
            return ok;
        };
        QByteArray central;
        for (const Entry &e : entries) {
            const QByteArray name = e.name.toUtf8();
            const bool deflated = e.deflate && e.zeros == 0;
            const QByteArray data = deflated ? rawDeflate(e.data) : e.data;
            const quint64 size = e.zeros > 0 ? quint64(e.zeros) : quint64(e.data.size());
            const quint64 packed = e.zeros > 0 ? quint64(e.zeros) : quint64(data.size());
            const quint32 crc = e.zeros > 0 ? zerosCrc(e.zeros)
                                            : quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(e.data.constData()),
                                                            uInt(e.data.size())));
            const quint16 method = deflated ? 8 : 0;
            const quint16 flags = dataDescriptor ? 8 : 0;
            const quint16 version = zip64 ? 45 : 20;
            const qint64 offset = e.sameDataAs >= 0 ? localOffsets.at(e.sameDataAs) : position + out.size();
            if (e.sameDataAs < 0) {
                QByteArray extra;
                if (zip64) {
                    put16(extra, 0x0001);
                    put16(extra, 16);
                    put64(extra, dataDescriptor ? 0 : size);
                    put64(extra, dataDescriptor ? 0 : packed);
                }
                if (localPadding > 0) {
                    put16(extra, 0xA220);
                    put16(extra, quint16(localPadding));
                    extra += QByteArray(localPadding, '\0');
                }
                put32(out, 0x04034b50u);
                put16(out, version);
                put16(out, flags);
                put16(out, method);
                put32(out, 0x00210000u);  // 1980-01-01 00:00
                put32(out, dataDescriptor ? 0 : crc);
                put32(out, zip64 ? 0xFFFFFFFFu : dataDescriptor ? 0 : quint32(packed));
                put32(out, zip64 ? 0xFFFFFFFFu : dataDescriptor ? 0 : quint32(size));
                put16(out, quint16(name.size()));
                put16(out, quint16(extra.size()));
                out += name + extra + data;
                if (e.zeros > 0) {
                    if (!flush())
                        return false;
                    position += e.zeros;
                }
                if (dataDescriptor) {
                    if (descriptorSignature)
                        put32(out, 0x08074b50u);
                    put32(out, crc);
                    if (zip64) {
                        put64(out, packed);
                        put64(out, size);
                    } else {
                        put32(out, quint32(packed));
                        put32(out, quint32(size));
                    }
                }
            }
            localOffsets.append(offset);

            QByteArray extra;
            if (zip64) {
                const quint64 fields[3] = {size, packed, quint64(offset)};
                put16(extra, 0x0001);
                put16(extra, quint16(8 * zip64CentralFields));
                for (int f = 0; f < zip64CentralFields; ++f)
                    put64(extra, fields[f]);
            }
            centralOffsets.append(central.size());
            centralZip64Fields.append(zip64 ? central.size() + 46 + name.size() + 4 : -1);
            put32(central, 0x02014b50u);
            put16(central, quint16((3 << 8) | version));  // made on Unix
            put16(central, version);
            put16(central, flags);
            put16(central, method);
            put32(central, 0x00210000u);
            put32(central, crc);
            put32(central, zip64 ? 0xFFFFFFFFu : quint32(packed));
            put32(central, zip64 ? 0xFFFFFFFFu : quint32(size));
            put16(central, quint16(name.size()));
            put16(central, quint16(extra.size()));
            put16(central, 0);  // comment
            put16(central, 0);  // disk
            put16(central, 0);  // internal attributes
            put32(central, 0x81A40000u);
            put32(central, zip64 ? 0xFFFFFFFFu : quint32(offset));
            central += name + extra;
        }
        centralDirectory = position + out.size();
        for (qint64 &p : centralOffsets)
            p += centralDirectory;
        for (qint64 &p : centralZip64Fields)
            p = p < 0 ? p : p + centralDirectory;
        out += central;
        const qint64 base = position;  // out holds the rest of the archive from here
        const quint64 count = quint64(entries.size());
        zip64End = zip64Locator = -1;
        if (zip64) {
            zip64End = base + out.size();
            put32(out, 0x06064b50u);
            put64(out, 44);
            put16(out, (3 << 8) | 45);
            put16(out, 45);
            put32(out, 0);  // this disk
            put32(out, 0);  // disk of the central directory
            put64(out, count);
            put64(out, count);
            put64(out, quint64(central.size()));
            put64(out, quint64(centralDirectory));
            zip64Locator = base + out.size();
            put32(out, 0x07064b50u);
            put32(out, 0);
            put64(out, quint64(zip64End));
            put32(out, 1);
        }
        endRecord = base + out.size();
        put32(out, 0x06054b50u);
        put32(out, 0);  // disks
        put16(out, zip64 ? 0xFFFF : quint16(count));
        put16(out, zip64 ? 0xFFFF : quint16(count));
        put32(out, zip64 ? 0xFFFFFFFFu : quint32(central.size()));
        put32(out, zip64 ? 0xFFFFFFFFu : quint32(centralDirectory));
        put16(out, 0);  // comment
        return flush();
    }

    // The CRC-32 of n zero bytes, without going through them.
    static quint32 zerosCrc(qint64 n)
    {
        const uLong one = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>("\0"), 1);
        uLong crc = crc32(0L, Z_NULL, 0);
        qint64 length = 0;
        for (int bit = 62; bit >= 0; --bit) {
            if (length > 0) {
                crc = crc32_combine(crc, crc, z_off_t(length));
                length *= 2;
            }
            if ((n >> bit) & 1) {
                crc = length > 0 ? crc32_combine(crc, one, 1) : one;
                length += 1;
            }
        }
        return quint32(crc);
    }

    static QByteArray rawDeflate(const QByteArray &data)
    {
        z_stream zs{};
        deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(int(deflateBound(&zs, uLong(data.size()))), '\0');
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        zs.avail_in = uInt(data.size());
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        deflate(&zs, Z_FINISH);
        out.resize(int(zs.total_out));
        deflateEnd(&zs);
        return out;
    }

    static void put16(QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
    static void put32(QByteArray &b, quint32 v)
    {
        put16(b, quint16(v & 0xFFFF));
        put16(b, quint16(v >> 16));
    }
    static void put64(QByteArray &b, quint64 v)
    {
        put32(b, quint32(v & 0xFFFFFFFFu));
        put32(b, quint32(v >> 32));
    }
    // Overwrites a little-endian value of `bytes` bytes at `at`.
    static void set(QByteArray *b, qint64 at, quint64 v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            (*b)[int(at + i)] = char((v >> (8 * i)) & 0xFF);
    }
};
