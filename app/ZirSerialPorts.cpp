/*
 * Lists extra serial ports on Unix from a colon-separated environment variable, keeping only paths
 * that stat, following links, shows to be character devices. On other systems both functions
 * report nothing.
 */
#include "app/ZirSerialPorts.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

bool zirIsTerminalDevice(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st{};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
#else
    Q_UNUSED(path)
    return false;
#endif
}

QStringList zirExtraPorts()
{
    QStringList ports;
#ifdef Q_OS_UNIX
    const QString paths = qEnvironmentVariable("ZIR_EXTRA_PORTS");
    // Pieces left empty by "::" or a colon at either end are skipped, and a repeated path keeps
    // only its first place.
    for (const QString &path : paths.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!ports.contains(path) && zirIsTerminalDevice(path))
            ports << path;
    }
#endif
    return ports;
}
