#pragma once

#include <QDir>
#include <QString>

#include <unistd.h>

// A folder of this process for targets that write files on every run: memory-backed where the system
// has /dev/shm; removed when the fuzzer exits.
class ZirFuzzScratch
{
public:
    explicit ZirFuzzScratch(const char *name)
        : m_path((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
                 + QStringLiteral("/zir-fuzz-%1-%2").arg(QLatin1String(name)).arg(getpid()))
    {
    }
    ~ZirFuzzScratch() { QDir(m_path).removeRecursively(); }

    const QString &path() const { return m_path; }

private:
    QString m_path;
};
