/*
 * Base watcher whose default native-event hook claims no event.
 */
#include "ui/ZirPortWatcher.h"

ZirPortWatcher::ZirPortWatcher(QObject *parent) : QObject(parent) {}

ZirPortWatcher::~ZirPortWatcher() = default;

bool ZirPortWatcher::handleNativeEvent(const QByteArray &, void *, long *)
{
    return false;
}
