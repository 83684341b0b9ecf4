#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

// Bounds for an archive from outside: a damaged or hostile archive fails with an error instead of
// exhausting memory or disk.
struct ZirZipLimits
{
    qint64 maxArchiveSize = 64 * 1024 * 1024;  // the archive file itself
    qint64 maxEntrySize = 64 * 1024 * 1024;    // one decompressed entry
    qint64 maxTotalSize = 256 * 1024 * 1024;   // all entries read from one archive together
    int maxEntries = 4096;
};

// Reads the file at path whole when it is not larger than maxSize.
bool zirReadFileBounded(const QString &path, qint64 maxSize, QByteArray *data, QString *error);

// Reads a zip archive held in memory or mapped, ZIP64 included. Walks the central directory itself;
// every entry is checked against its declared size and the limits before it is inflated, the output
// grows only as data arrives and never past the declared size (an entry that holds more than it
// declares fails), and the CRC is checked. Encrypted entries and archives split over disks are refused.
class ZirZipReader
{
public:
    struct Entry
    {
        QString name;  // as stored
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 compressedSize = 0;
        quint64 size = 0;
        quint64 localOffset = 0;
        bool symLink = false;  // made on Unix with the link file type

        bool isDir() const { return name.endsWith(QLatin1Char('/')); }
    };

    // Receives an entry's bytes in order; returning false stops the read.
    using Sink = std::function<bool(const char *data, qint64 size)>;

    // The bytes must outlive the reader and stay unchanged.
    ZirZipReader(const QByteArray &data, const ZirZipLimits &limits);
    ZirZipReader(const char *data, qint64 size, const ZirZipLimits &limits);

    bool open(QString *error);
    // Entries in central-directory order; none when open() failed.
    const QVector<Entry> &entries() const { return m_entries; }
    // Names compare without regard to case or a leading "/" (the last of equal names counts).
    bool contains(const QString &name) const;
    bool read(const QString &name, QByteArray *out, QString *error);
    // The whole entry; it must stay below 2 GiB.
    bool read(const Entry &entry, QByteArray *out, QString *error);
    // The entry piece by piece, bounded only by the limits. The sink may have taken part of the data
    // when the read fails (a damaged entry is found at its end, by its size or CRC).
    bool read(const Entry &entry, const Sink &sink, QString *error);
    // Bytes delivered so far by all reads, failed ones included, counted against maxTotalSize.
    qint64 totalRead() const { return m_total; }

private:
    const char *m_data;
    qint64 m_size;
    ZirZipLimits m_limits;
    QVector<Entry> m_entries;
    QHash<QString, int> m_byName;  // lower-case name -> index
    qint64 m_total = 0;
};
