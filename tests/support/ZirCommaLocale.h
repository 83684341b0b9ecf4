#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

// Switches this process's LC_NUMERIC to German (decimal comma). Where the system has no such locale
// installed, one is built with localedef into a temporary folder, once. False, with the reason,
// when none can be had or the C library still prints a decimal point. The caller restores
// LC_NUMERIC to "C".
inline bool zirUseCommaLocale(QString *why)
{
    static QTemporaryDir localeDir;
    static const bool built = [] {
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            return true;
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty() || !localeDir.isValid())
            return false;
        QProcess p;
        p.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                            localeDir.filePath(QStringLiteral("de_DE.UTF-8"))});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return false;
        qputenv("LOCPATH", QFile::encodeName(localeDir.path()));
        return true;
    }();
    if (!built) {
        *why = QStringLiteral("cannot build a de_DE locale here (localedef and the locale sources are needed)");
        return false;
    }
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        *why = QStringLiteral("the de_DE locale does not load");
        return false;
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    if (QByteArray(probe) != "0,5") {
        std::setlocale(LC_NUMERIC, "C");
        *why = QStringLiteral("the de_DE locale prints %1").arg(QString::fromLatin1(probe));
        return false;
    }
    return true;
}
