// SIGINT, SIGTERM and SIGHUP through a self-pipe: the handler only writes the signal's number to a socket,
// a QSocketNotifier on the other end turns it into a Qt signal on the listening thread.

#include "app/ZirQuitRequests.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int QuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
int g_pipe[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier

extern "C" void onQuitSignal(int signal)
{
    const int savedErrno = errno;
    // A second request finds the default disposition: it ends the process at once.
    struct sigaction deflt{};
    deflt.sa_handler = SIG_DFL;
    sigemptyset(&deflt.sa_mask);
    for (int s : QuitSignals)
        sigaction(s, &deflt, nullptr);
    const unsigned char byte = static_cast<unsigned char>(signal);
    const ssize_t written = ::write(g_pipe[0], &byte, 1);
    (void)written; // the pipe is non-blocking: a full one already holds a request
    errno = savedErrno;
}

class ZirQuitRequestsLinux : public ZirQuitRequests
{
public:
    explicit ZirQuitRequestsLinux(QObject *parent) : ZirQuitRequests(parent)
    {
        m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this]() {
            unsigned char bytes[16];
            const ssize_t n = ::read(g_pipe[1], bytes, sizeof bytes);
            if (n > 0) {
                qDebug() << Q_FUNC_INFO << "quit requested by signal" << int(bytes[0]);
                emit sigQuitRequested(int(bytes[0]));
            }
        });
    }

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace

ZirQuitRequests *ZirQuitRequests::install(QObject *parent)
{
    if (g_pipe[0] >= 0)
        return nullptr;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        qCritical() << Q_FUNC_INFO << "cannot create the signal pipe, errno" << errno;
        g_pipe[0] = g_pipe[1] = -1;
        return nullptr;
    }
    auto *requests = new ZirQuitRequestsLinux(parent);
    struct sigaction action{};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : QuitSignals)
        sigaction(s, &action, nullptr);
    return requests;
}
