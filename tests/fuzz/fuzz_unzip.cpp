// Zip extraction on arbitrary archives: the bounded reader in memory, read whole and in pieces, then
// unzipToDir into a folder whose parent must hold nothing else afterwards (no entry leaves the target).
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
    // The whole-entry read and the streaming read of a second reader agree on every entry.
    ZirZipReader reader(bytes, limits);
    ZirZipReader streamed(bytes.constData(), bytes.size(), limits);
    QString error;
    const bool opened = reader.open(&error);
    if (opened != streamed.open(&error) || (!opened && !reader.entries().isEmpty()))
        std::abort();
    if (opened) {
        for (int i = 0; i < reader.entries().size(); ++i) {
            const ZirZipReader::Entry &e = reader.entries().at(i);
            QByteArray out;
            const bool whole = reader.read(e, &out, &error);
            if (whole && quint64(out.size()) != e.size)
                std::abort();
            QByteArray pieces;
            const auto append = [&pieces, &e](const char *data, qint64 size) {
                if (size <= 0 || quint64(pieces.size() + size) > e.size)
                    std::abort();
                pieces.append(data, int(size));
                return true;
            };
            const bool piecewise = streamed.read(streamed.entries().at(i), append, &error);
            if (whole != piecewise || (whole && pieces != out))
                std::abort();
        }
        if (reader.totalRead() > limits.maxTotalSize || streamed.totalRead() > limits.maxTotalSize)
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
