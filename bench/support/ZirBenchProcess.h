#pragma once

// CPU time and memory of this process and of its threads, as Linux reports them in /proc.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace zirbench {

inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 + usage.ru_stime.tv_sec * 1000.0
        + usage.ru_stime.tv_usec / 1000.0;
}

inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Resident memory in KiB, -1 when unknown.
inline long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

struct ThreadTimes
{
    QString name;
    double cpuMs = 0;    // user and system time
    qint64 wakeups = 0;  // voluntary context switches: the times the thread slept and was woken
};

// Every thread of the process by id: its name, the CPU time it has used (clock-tick resolution) and how
// often it has slept and been woken.
inline QMap<qint64, ThreadTimes> threadTimes()
{
    QMap<qint64, ThreadTimes> threads;
    const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    const QStringList tids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tids) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The fields after the name in parentheses: state is the first, utime the 12th, stime the 13th.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        ThreadTimes t;
        t.name = QString::fromLocal8Bit(comm.readAll().trimmed());
        t.cpuMs = (fields.at(11).toDouble() + fields.at(12).toDouble()) * msPerTick;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:"))
                    t.wakeups = line.mid(24).trimmed().toLongLong();
            }
        }
        threads.insert(tid.toLongLong(), t);
    }
    return threads;
}

} // namespace zirbench
