#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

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

// Reads a zip archive held in memory. Walks the central directory itself; every entry is checked
// against its declared size and the limits before it is inflated, the output grows only as data
// arrives and never past the declared size (an entry that holds more than it declares fails), and
// the CRC is checked. Encrypted entries and ZIP64 archives are refused.
class ZirZipReader
{
public:
    struct Entry
    {
        QString name;  // as stored
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 localOffset = 0;
        bool symLink = false;  // made on Unix with the link file type

        bool isDir() const { return name.endsWith(QLatin1Char('/')); }
    };

    // data must outlive the reader.
    ZirZipReader(const QByteArray &data, const ZirZipLimits &limits);

    bool open(QString *error);
    // Entries in central-directory order.
    const QVector<Entry> &entries() const { return m_entries; }
    // Names compare without regard to case or a leading "/" (the last of equal names counts).
    bool contains(const QString &name) const;
    bool read(const QString &name, QByteArray *out, QString *error);
    bool read(const Entry &entry, QByteArray *out, QString *error);
    // Bytes read so far, counted against maxTotalSize.
    qint64 totalRead() const { return m_total; }

private:
    const QByteArray &m_data;
    ZirZipLimits m_limits;
    QVector<Entry> m_entries;
    QHash<QString, int> m_byName;  // lower-case name -> index
    qint64 m_total = 0;
};
