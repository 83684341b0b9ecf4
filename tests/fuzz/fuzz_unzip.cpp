// Zip extraction on arbitrary archives: the bounded reader in memory, then unzipToDir into a folder
// whose parent must hold nothing else afterwards (no entry leaves the target).
#include "app/ZirUtils.h"
#include "app/ZirZipReader.h"

#include "ZirFuzzScratch.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

const ZirFuzzScratch scratch("unzip");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ZirZipLimits limits;
    limits.maxArchiveSize = 1 << 20;
    limits.maxEntrySize = 1 << 20;
    limits.maxTotalSize = 4 << 20;
    limits.maxEntries = 256;

    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    ZirZipReader reader(bytes, limits);
    QString error;
    if (reader.open(&error)) {
        for (const ZirZipReader::Entry &e : reader.entries()) {
            QByteArray out;
            if (reader.read(e, &out, &error) && out.size() != int(e.size))
                std::abort();
        }
        if (reader.totalRead() > limits.maxTotalSize)
            std::abort();
    }

    const QString &base = scratch.path();
    QDir(base).removeRecursively();
    QDir().mkpath(base);
    QFile archive(base + QStringLiteral("/in.zip"));
    if (!archive.open(QIODevice::WriteOnly) || archive.write(bytes) != bytes.size())
        return 0;
    archive.close();
    unzipToDir(archive.fileName(), base + QStringLiteral("/t"), limits);
    const QStringList left = QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : left) {
        if (name != QLatin1String("in.zip") && name != QLatin1String("t"))
            std::abort();  // written outside the target folder
    }
    return 0;
}
