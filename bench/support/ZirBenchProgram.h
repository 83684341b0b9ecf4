#pragma once

// What the benchmarks of the whole program share: the offscreen platform, waiting in an event loop, the main
// window and its widgets, a working folder with its config.ini, and the simulated module on a pseudo-terminal
// offered as a port (with its thread, which the figures leave out).

#include "bench/support/ZirBenchProcess.h"
#include "bench/support/ZirBenchStreams.h"
#include "tests/support/ZirSimModule.h"
#include "tests/ui/ZirMessageBoxAnswerer.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zirbench {

// For a static initializer, before main: the offscreen platform unless QT_QPA_PLATFORM names another.
inline bool defaultToOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

inline void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's main window; without one the program is told to end with 1, and null is returned.
inline MainWindow *findMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(w))
            return window;
    }
    std::fprintf(stderr, "the program shows no main window\n");
    QCoreApplication::exit(1);
    return nullptr;
}

template <typename T> T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// Works in a new temporary folder whose config.ini has result saving on and the given line chart FPS.
inline std::unique_ptr<QTemporaryDir> enterBenchFolder(int lineFps)
{
    auto dir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(dir->path());
    QFile config(QStringLiteral("config.ini"));
    config.open(QIODevice::WriteOnly);
    config.write(QByteArray("[HistChart]\nDataSave=true\nFPS=30\n[LineChart]\nDataSaveStrategy=1\nFPS=")
                 + QByteArray::number(lineFps) + "\n[HeatChart]\nFPS=30\n");
    config.close();
    return dir;
}

// Starts the simulated module at the line's byte rate and offers its port to the program; *thread is the
// module's own thread.
inline std::unique_ptr<ZirSimModule> startSimModule(qint64 *thread)
{
    const QList<qint64> before = threadTimes().keys();
    auto sim = std::make_unique<ZirSimModule>();
    if (!sim->start()) {
        std::fprintf(stderr, "the simulated module did not start\n");
        std::exit(1);
    }
    sim->setBytesPerSecond(kBytesPerSecond);
    for (qint64 tid : threadTimes().keys()) {
        if (!before.contains(tid))
            *thread = tid;
    }
    qputenv("ZIR_EXTRA_PORTS", sim->portName().toLocal8Bit());
    return sim;
}

// Chooses the module's port at 3,000,000 baud and connects through the window's button, message boxes
// answered (their texts in *boxTexts, their polling not measured); whether the window got connected.
inline bool connectToSim(MainWindow *w, ZirSimModule &sim, QStringList *boxTexts)
{
    QComboBox *ports = child<QComboBox>(w, "cmb_serial_port");
    if (ports->findText(sim.portName()) < 0)
        ports->addItem(sim.portName());
    ports->setCurrentText(sim.portName());
    child<QComboBox>(w, "cmb_baudRate")->setCurrentText(QStringLiteral("3000000"));
    auto boxes = std::make_unique<ZirMessageBoxAnswerer>();
    w->on_btn_serial_connect_clicked();
    *boxTexts = boxes->texts();
    return w->linkState() == MainWindow::LinkState::Connected;
}

} // namespace zirbench
