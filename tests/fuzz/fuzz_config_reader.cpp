// The configuration reader on arbitrary file contents: every line parsed, every value read as each
// type, the store written back and read again.
#include "app/ZirConfig.h"

#include "ZirFuzzScratch.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

// One scratch folder per fuzzer process, named with its pid so parallel jobs never share files;
// its destructor deletes the folder when the process exits.
const ZirFuzzScratch scratch("config");

QByteArray scratchPath(const char *name)
{
    // The scratch constructor only names the folder, so it is created here; mkpath also succeeds
    // when the folder already exists.
    QDir().mkpath(scratch.path());
    return (scratch.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8();
}

bool writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    QFile f(QString::fromUtf8(path));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    iniToInt(bytes);
    iniToDouble(bytes);

    const QByteArray path = scratchPath("config.ini");
    // A failed write skips the input rather than reporting it; only load and save failures count
    // as findings.
    if (!writeBytes(path, bytes))
        return 0;
    IniFile store;
    // The file was just written, so load must succeed whatever its contents; a false return
    // becomes a crash the fuzzer records.
    if (!store.load(path))
        std::abort();
    QByteArray section, key, value;
    IniFile lines;
    // section, key and value sit outside the loop, so whatever parseLine leaves in them carries
    // over into the next line's lookups.
    for (const QByteArray &line : bytes.split('\n')) {
        if (lines.parseLine(line, section, key, value)) {
            store.getInt(section, key, 0);
            store.getDouble(section, key, 0);
            store.getBool(section, key, false);
            store.getString(section, key, QByteArray());
        }
    }
    // The round trip: what save writes must load again.
    if (!store.save())
        std::abort();
    IniFile again;
    if (!again.load(path))
        std::abort();
    return 0;
}
