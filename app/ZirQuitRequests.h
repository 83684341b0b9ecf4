#pragma once

// Requests from outside the window to end the program the way closing the main window does: SIGINT (Ctrl+C
// in a terminal), SIGTERM (a service stop) and SIGHUP (a logout) on Linux; Ctrl+C, Ctrl+Break and the
// console's close on Windows. One back end per platform (app/platform/).

#include <QObject>

class ZirQuitRequests : public QObject
{
    Q_OBJECT
public:
    // Starts listening, once per process; null when the platform gives no way to listen (or it already
    // listens). The requests arrive as a signal on the thread of `parent`. After the first request a second
    // one ends the process at once, as if nobody listened, so a program that hangs can still be stopped.
    static ZirQuitRequests *install(QObject *parent);

signals:
    // signal: the request's number (SIGTERM and so on; the console event on Windows).
    void sigQuitRequested(int signal);

protected:
    explicit ZirQuitRequests(QObject *parent) : QObject(parent) {}
};
