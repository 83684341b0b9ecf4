#pragma once

// Shared pieces of the tests that run the program's own main and drive it from a start-up hook: a fresh
// working folder with the simulated module offered through ZIR_EXTRA_PORTS, checks that print PASS or
// FAIL and count failures (the process exit code), waits that keep the event loop running, and the folder
// for screenshots.

#include "tests/support/ZirSimModule.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace zirprogram {

inline int &failures()
{
    static int count = 0;
    return count;
}

inline void check(bool ok, const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", ok ? "PASS" : "FAIL", qPrintable(what));
    if (!ok)
        ++failures();
}

// Keeps the event loop running until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

inline MainWindow *findWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(w))
            return window;
    }
    return nullptr;
}

// The first step of a driver: the main window, shown and exposed, with the program kept running while
// its dialogs come and go. Null (and the program ended) when there is no window.
inline MainWindow *startDriving()
{
    MainWindow *w = findWindow();
    check(w != nullptr, "the program shows its main window");
    if (!w) {
        QCoreApplication::exit(1);
        return nullptr;
    }
    qApp->setQuitOnLastWindowClosed(false);
    check(QTest::qWaitForWindowExposed(w), "window exposed");
    return w;
}

// Where screenshots go: the build's test output folder, else next to the test.
inline QString outputFolder()
{
    return qEnvironmentVariableIsSet("ZIR_TEST_OUTPUT") ? qEnvironmentVariable("ZIR_TEST_OUTPUT")
                                                        : QCoreApplication::applicationDirPath();
}

// Run from the start-up hook: a fresh working folder, the module started and offered, `drive` queued.
inline void prepare(std::unique_ptr<QTemporaryDir> &dir, std::unique_ptr<ZirSimModule> &sim, void (*drive)())
{
    dir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(dir->path());
    sim = std::make_unique<ZirSimModule>();
    if (!sim->start())
        check(false, "simulated module started");
    qputenv("ZIR_EXTRA_PORTS", sim->portName().toLocal8Bit());
    QTimer::singleShot(0, drive);
}

// Closes the window, stops the module and ends the program with the number of failed checks.
inline void finish(MainWindow *window, std::unique_ptr<ZirSimModule> &sim)
{
    if (window)
        window->close();
    sim.reset();
    std::fprintf(stderr, "%d check(s) failed\n", failures());
    QCoreApplication::exit(failures());
}

} // namespace zirprogram
