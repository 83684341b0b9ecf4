/*
 * Sets QT_NO_GLIB on Linux unless it already holds a non-empty value.
 */
#include "app/ZirEventDispatcher.h"

#include <QByteArray>
#include <QtGlobal>

void zirSelectEventDispatcher()
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
#endif
}
