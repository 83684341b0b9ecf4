#pragma once

#include <functional>

// Shared set-up of the main-window tests: a temporary working folder, the communication thread started as
// main starts it, ZirBll, and a simulated KXS1307M module on a pseudo-terminal offered through
// ZIR_EXTRA_PORTS. Widgets of the window are reached by their object names.

#include "app/ZirConfig.h"
#include "bll/ZirBll.h"
#include "bll/ZirDataSaveWorker.h"
#include "device/ZirCommunicationThread.h"
#include "tests/support/ZirSimModule.h"
#include "ui/MainWindow.h"

#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

namespace zirui {

constexpr quint8 kAddress = 3; // the KXS2265-based modules
constexpr quint8 kCmdLine = 0x01;
constexpr quint8 kCmdStop = 0x02;
constexpr quint8 kCmdBoardInfo = 0x06;
constexpr quint8 kCmdHistogram = 0x07;
constexpr quint8 kCmdVersion = 0x0A;

// 100-byte board information with K and B as little-endian floats.
inline QByteArray boardInfoPayload(float k, float b)
{
    QByteArray p;
    QDataStream out(&p, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << k << b;
    p.append("SN0000001", 9);
    p.append(QByteArray(100 - p.size(), '\0'));
    return p;
}

// Scripts the module: stop and board information answered, line and histogram streams, the version.
inline void scriptModule(ZirSimModule &sim, const QByteArray &version, double framesPerSecond = 50)
{
    sim.setReply(kAddress, kCmdStop, QByteArray(1, '\0'));
    sim.setReply(kAddress, kCmdBoardInfo, boardInfoPayload(1.0f, 0.0f));
    sim.setReply(kAddress, kCmdVersion, version);
    sim.scriptStream(kAddress, kCmdLine, {zirsim::frame(kAddress, kCmdLine, zirsim::linePayload(1234))},
                     framesPerSecond);
    sim.scriptStream(kAddress, kCmdHistogram,
                     {zirsim::frame(kAddress, kCmdHistogram, zirsim::histogramPayload(5))}, framesPerSecond);
}

// The start of every window test case: work in `dir` (the previous working folder goes to oldDir),
// every configuration default (no file yet: the window's destructor writes it), the simulated module
// started and offered as an extra port, the communication thread running, result files under `dir`.
inline bool startWindowTestCase(const QTemporaryDir &dir, QString *oldDir, ZirSimModule &sim,
                                const std::function<bool()> &beforeStart = {})
{
    if (!dir.isValid())
        return false;
    *oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    loadConfig("./config.ini");
    if (beforeStart && !beforeStart())
        return false;
    if (!sim.start())
        return false;
    qputenv("ZIR_EXTRA_PORTS", sim.portName().toLocal8Bit());
    startCommunicationThread();
    ZirBll::instance()->saveWorker()->setResultFolder(dir.filePath("result"));
    return true;
}

inline int countRequests(const ZirSimModule &sim, quint8 cmd, int from = 0)
{
    int n = 0;
    const QVector<zirsim::Request> requests = sim.requests();
    for (int i = from; i < requests.size(); ++i)
        n += requests[i].cmd == cmd ? 1 : 0;
    return n;
}

template <typename T> T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

inline QPushButton *connectButton(QWidget *w) { return child<QPushButton>(w, "btn_serial_connect"); }

inline bool selectorsEnabled(QWidget *w)
{
    return child<QComboBox>(w, "comboBox_product")->isEnabled() && child<QComboBox>(w, "cmb_chart_type")->isEnabled()
           && child<QComboBox>(w, "cmb_serial_port")->isEnabled() && child<QComboBox>(w, "cmb_baudRate")->isEnabled();
}

inline bool selectorsDisabled(QWidget *w)
{
    return !child<QComboBox>(w, "comboBox_product")->isEnabled() && !child<QComboBox>(w, "cmb_chart_type")->isEnabled()
           && !child<QComboBox>(w, "cmb_serial_port")->isEnabled()
           && !child<QComboBox>(w, "cmb_baudRate")->isEnabled();
}

// "text|enabled|selectors" of the connect controls: selectors "on", "off" or "mixed".
inline QString controls(QWidget *w)
{
    const QString sel = selectorsEnabled(w) ? "on" : selectorsDisabled(w) ? "off" : "mixed";
    return connectButton(w)->text() + "|" + (connectButton(w)->isEnabled() ? "enabled" : "disabled") + "|" + sel;
}

inline QLabel *fpsLabel(QWidget *w) { return child<QLabel>(w, "m_fpsLabel"); }

// Ends a test's window as the user would close it, leaves the port closed and deletes the window.
inline void dropWindow(MainWindow *&window)
{
    window->close();
    if (ZirBll::instance()->isPortOpen())
        ZirBll::instance()->closeSerial();
    delete window;
    window = nullptr;
}

} // namespace zirui
