/*
 * Implements the Windows port watcher: the main window passes its native events to
 * handleNativeEvent, which turns port arrival and removal broadcasts into the base class's
 * signals. Extra ports are not supported on this platform.
 */
#include "ui/ZirPortWatcher.h"

#include <QDebug>

#include <windows.h>
#include <dbt.h>

namespace {

// Windows back end: communication-port arrivals and removals come as device-change broadcasts to every
// top-level window; the main window hands its native events to handleNativeEvent.
class ZirPortWatcherWin : public ZirPortWatcher
{
public:
    using ZirPortWatcher::ZirPortWatcher;

    bool handleNativeEvent(const QByteArray &eventType, void *message, long *) override
    {
        // Both Windows event type names carry a MSG pointer; any other event type is left alone.
        if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message != WM_DEVICECHANGE)
            return false;
        const auto *header = reinterpret_cast<const DEV_BROADCAST_HDR *>(msg->lParam);
        // Only port-type headers with a completed arrival or removal raise a signal. lParam can
        // carry no header, which the null check covers.
        if (header && header->dbch_devicetype == DBT_DEVTYP_PORT
            && (msg->wParam == DBT_DEVICEARRIVAL || msg->wParam == DBT_DEVICEREMOVECOMPLETE)) {
            const auto *port = reinterpret_cast<const DEV_BROADCAST_PORT_W *>(header);
            const QString name = QString::fromWCharArray(port->dbcp_name);
            if (msg->wParam == DBT_DEVICEARRIVAL)
                emit sigPortArrived(name);
            else
                emit sigPortRemoved(name);
        }
        // Every WM_DEVICECHANGE is claimed, including those that raised no signal.
        return true;
    }
};

} // namespace

ZirPortWatcher *ZirPortWatcher::create(QObject *parent)
{
    return new ZirPortWatcherWin(parent);
}

QStringList ZirPortWatcher::extraPorts()
{
    // No extra ports are offered on Windows.
    return {};
}
