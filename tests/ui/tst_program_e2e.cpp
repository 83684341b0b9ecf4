// End to end: the program itself (its own main, start-up order and threads) on the X display, driven from
// inside like a user. A start-up hook, run when main creates the application, moves into a fresh working
// folder, starts a simulated KXS1307M module on a pseudo-terminal and offers it through ZIR_EXTRA_PORTS;
// once the event loop runs, the driver connects, watches the line chart, the distance and the frame rate,
// saves a screenshot while streaming, disconnects, reconnects and lets the module vanish. The module's port
// is remembered in User.ini before the start, so the program must restore it. Last, with the system log and
// summed-histogram windows open, closing the main window must end the program, which then writes config.ini.
// The process exit code is the number of failed checks (0: passed).
#include "ZirMessageBoxAnswerer.h"
#include "ZirProgramDriver.h"
#include "ZirWindowFixture.h"

#include "charts/Zir4417ChartDialog.h"
#include "charts/ZirAngleChart.h"
#include "charts/ZirLineChart.h"
#include "ui/platform/linux/ZirPortWatcherLinux.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSettings>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <qcustomplot.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

using namespace zirui;
using namespace zirprogram;

namespace {

constexpr double kFramesPerSecond = 40;
constexpr quint16 kDistance = 1234;

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<ZirSimModule> g_sim;
std::string g_configPath; // config.ini of the run, checked once main has returned
QString fps(MainWindow *w) { return fpsLabel(w)->text(); }

int shownFps(MainWindow *w)
{
    const QString text = fps(w);
    return text.startsWith(QStringLiteral("数据输出FPS:")) ? text.mid(8).toInt() : -1;
}

void connectAndStream(MainWindow *w, const QString &round)
{
    child<QComboBox>(w, "cmb_serial_port")->setCurrentText(g_sim->portName());
    check(child<QComboBox>(w, "cmb_serial_port")->currentText() == g_sim->portName(),
          round + ": the simulated module is offered as " + g_sim->portName());
    QTest::mouseClick(connectButton(w), Qt::LeftButton);
    check(controls(w) == QStringLiteral("断开设备|enabled|off"), round + ": connected, " + controls(w));

    auto *chart = w->findChild<ZirLineChart *>();
    check(chart != nullptr, round + ": line chart present");
    QLabel *distance = child<QLabel>(w, "lbl_LOCS_OUT");
    const bool shown = waitFor([&] { return distance->text().trimmed() == QString::number(kDistance); });
    check(shown, round + ": distance display shows " + distance->text());
    if (chart) {
        QCPGraph *graph = chart->findChild<QCustomPlot *>()->graph(0);
        const int points = graph->dataCount();
        check(waitFor([&] { return graph->dataCount() > points; }), round + ": the line chart grows");
    }
    // The first tick may cover a part of a second only; a full one counts the module's rate.
    const bool rate = waitFor([&] { return qAbs(shownFps(w) - kFramesPerSecond) <= 4; }, 6000);
    check(rate, round + ": frame-rate label shows the module's rate, " + fps(w));
}

void drive()
{
    MainWindow *w = startDriving();
    if (!w)
        return;
    check(child<QComboBox>(w, "comboBox_product")->currentText() == QStringLiteral("KXS1307M"),
          "product KXS1307M");
    check(child<QComboBox>(w, "cmb_chart_type")->currentText() == QStringLiteral("折线图"), "line chart chosen");
    check(ZirBll::instance()->getCurrentSerial() == g_sim->portName()
              && child<QComboBox>(w, "cmb_serial_port")->currentText() == g_sim->portName(),
          "the remembered port (an extra one) is restored: " + ZirBll::instance()->getCurrentSerial());

    scriptModule(*g_sim, "KXS1307M_V1.0.0_20230310", kFramesPerSecond);
    ZirMessageBoxAnswerer boxes;

    // 1. Connect and stream; a screenshot while streaming.
    connectAndStream(w, "first connection");
    const QString shot = QDir(outputFolder()).filePath("mainwindow_streaming.png");
    check(w->grab().save(shot), "screenshot saved: " + shot);

    // 2. Disconnect.
    const int before = g_sim->requestCount();
    QTest::mouseClick(connectButton(w), Qt::LeftButton);
    check(controls(w) == QStringLiteral("连接设备|enabled|on"), "disconnected, " + controls(w));
    check(fps(w) == QStringLiteral("数据输出FPS:0"), "frame rate 0 after disconnect");
    check(countRequests(*g_sim, kCmdStop, before) == 1, "the stream was stopped");
    check(!ZirBll::instance()->isPortOpen(), "port closed");

    // 3. The angle projection of the KXS1304M, while idle.
    child<QComboBox>(w, "comboBox_product")->setCurrentText("KXS1304M");
    child<QComboBox>(w, "cmb_chart_type")->setCurrentText("投影图");
    check(w->findChild<ZirAngleChart *>() != nullptr, "projection chart for KXS1304M");
    emit ZirBll::instance()->sigGet1304AngleData({100, 100, 100, 100});
    check(child<QStatusBar>(w, "statusBar")->currentMessage() == QStringLiteral("pitch: 0f, yaw: 0f"),
          "flat target: " + child<QStatusBar>(w, "statusBar")->currentMessage());
    child<QComboBox>(w, "comboBox_product")->setCurrentText("KXS1307M");
    child<QComboBox>(w, "cmb_chart_type")->setCurrentText("折线图");

    // 4. Connect again; the module vanishes (the far end closes, its device path disappears).
    connectAndStream(w, "second connection");
    const QString path = g_sim->portName();
    g_sim->closeFarEnd();
    // Other processes may take the freed pseudo-terminal number at once, and the path would exist again
    // before the watcher looks: look as soon as it has gone.
    QElapsedTimer gone;
    gone.start();
    while (QFile::exists(path) && gone.elapsed() < 2000)
        QThread::usleep(200);
    if (auto *watcher = w->findChild<ZirPortWatcherLinux *>())
        watcher->rescan();
    const bool dropped = waitFor([&] { return w->linkState() == MainWindow::LinkState::Idle; }, 5000);
    check(dropped, "the vanished port ends the session");
    check(controls(w) == QStringLiteral("连接设备|enabled|on"), "controls idle, " + controls(w));
    check(fps(w) == QStringLiteral("数据输出FPS:0"), "frame rate 0 after the module vanished, " + fps(w));
    check(!ZirBll::instance()->isPortOpen() && !ZirBll::instance()->isLineTimerActive(),
          "port closed and pacing stopped");
    // (unless another process has opened a pseudo-terminal of the same number meanwhile)
    check(QFile::exists(path) || child<QComboBox>(w, "cmb_serial_port")->findText(path) < 0,
          "the vanished port left the list");
    check(boxes.texts().isEmpty(), "no message box: " + boxes.texts().join(" / "));

    if (failures() > 0) {
        finish(w, g_sim);
        return;
    }

    // 5. The program ends when its main window closes, other windows open or not; main then returns and
    // the window's destructor writes config.ini (checked at exit).
    g_sim.reset();
    w->findChild<QAction *>("m_sysLogAction")->trigger();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<Zir4417ChartDialog *>(top))
            top->show();
    }
    qApp->setQuitOnLastWindowClosed(true);
    QTimer::singleShot(10000, [] {
        std::fprintf(stderr, "FAIL: the program still runs after its main window closed\n");
        std::fflush(stderr);
        std::_Exit(1);
    });
    std::fprintf(stderr, "closing the main window with the system log and summed-histogram windows open\n");
    w->close();
}

void checkConfigWritten()
{
    if (g_configPath.empty())
        return;
    const bool written = access(g_configPath.c_str(), F_OK) == 0;
    std::fprintf(stderr, "%s: config.ini written when the program ended\n", written ? "PASS" : "FAIL");
    if (!written)
        std::_Exit(1);
}

void prepare()
{
    zirprogram::prepare(g_dir, g_sim, drive);
    // The port of an earlier session, one of the extra ports.
    QSettings user(QStringLiteral("User.ini"), QSettings::IniFormat);
    user.setValue(QStringLiteral("User/CurrentSerial"), g_sim->portName());
    user.sync();
    g_configPath = QFile::encodeName(g_dir->filePath(QStringLiteral("config.ini"))).toStdString();
    std::atexit(checkConfigWritten);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(prepare)
