// Ctrl+C, Ctrl+Break and the console's close through SetConsoleCtrlHandler. The handler runs on a thread of
// the system's own; it queues the request to the listening object's thread.

#include "app/ZirQuitRequests.h"

#include <QMetaObject>
#include <QPointer>

#include <windows.h>

namespace {

QPointer<ZirQuitRequests> g_requests;
volatile LONG g_requested = 0;

class ZirQuitRequestsWin : public ZirQuitRequests
{
public:
    explicit ZirQuitRequestsWin(QObject *parent) : ZirQuitRequests(parent) {}
    void request(int event) { emit sigQuitRequested(event); }
};

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // A second request: the system's default handling ends the process.
    if (InterlockedExchange(&g_requested, 1) != 0)
        return FALSE;
    if (ZirQuitRequests *requests = g_requests.data()) {
        auto *win = static_cast<ZirQuitRequestsWin *>(requests);
        QMetaObject::invokeMethod(win, [win, event]() { win->request(int(event)); }, Qt::QueuedConnection);
    }
    return TRUE;
}

} // namespace

ZirQuitRequests *ZirQuitRequests::install(QObject *parent)
{
    if (g_requests)
        return nullptr;
    auto *requests = new ZirQuitRequestsWin(parent);
    g_requests = requests;
    if (!SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
        delete requests;
        return nullptr;
    }
    return requests;
}
