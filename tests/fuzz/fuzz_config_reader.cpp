// The configuration reader on arbitrary file contents: every line parsed, every value read as each
// type, the store written back and read again.
#include "app/ZirConfig.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// A memory-backed folder where there is one: the targets write files on every run.
QString fuzzScratchRoot()
{
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

QByteArray scratchPath(const char *name)
{
    static const QString dir = fuzzScratchRoot() + QStringLiteral("/zir-fuzz-config-%1").arg(getpid());
    QDir().mkpath(dir);
    return (dir + QLatin1Char('/') + QLatin1String(name)).toUtf8();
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
    if (!writeBytes(path, bytes))
        return 0;
    IniFile store;
    if (!store.load(path))
        std::abort();
    QByteArray section, key, value;
    IniFile lines;
    for (const QByteArray &line : bytes.split('\n')) {
        if (lines.parseLine(line, section, key, value)) {
            store.getInt(section, key, 0);
            store.getDouble(section, key, 0);
            store.getBool(section, key, false);
            store.getString(section, key, QByteArray());
        }
    }
    if (!store.save())
        std::abort();
    IniFile again;
    if (!again.load(path))
        std::abort();
    return 0;
}
