// End to end: a quit request from outside (SIGTERM, as a service stop or a logout sends it) while a
// histogram recording runs ends the program itself (its own main) the way closing its main window does:
// the window is closed, the stream stopped on the module, the port closed, the recording saved, and
// config.ini written once main has returned. A start-up hook moves into a fresh working folder and
// offers a simulated KXS1307M module; the driver connects, waits for the recording to open and sends the
// signal to its own process. The process exit code is the number of failed checks (0: passed).
#include "ZirProgramDriver.h"
#include "ZirWindowFixture.h"

#include "app/ZirConfig.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <sys/types.h>
#include <unistd.h>

using namespace zirui;
using namespace zirprogram;

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<ZirSimModule> g_sim;
std::string g_configPath; // checked once main has returned
QString g_resultFolder;

void drive()
{
    MainWindow *w = startDriving();
    if (!w)
        return;
    setHistChartDataSave(true);
    ZirBll::instance()->saveWorker()->setResultFolder(g_resultFolder);
    scriptModule(*g_sim, "KXS1307M_V1.0.0", 50);
    child<QComboBox>(w, "comboBox_product")->setCurrentText("KXS1307M");
    child<QComboBox>(w, "cmb_chart_type")->setCurrentText("直方图");
    child<QComboBox>(w, "cmb_serial_port")->setCurrentText(g_sim->portName());
    connectButton(w)->click();
    check(w->linkState() == MainWindow::LinkState::Connected, "connected");
    ZirDataSaveWorker *worker = ZirBll::instance()->saveWorker();
    check(waitFor([&] { return !worker->openFileName().isEmpty(); }), "a histogram recording is open");
    check(waitFor([&] { return g_sim->streamedFrames() > 10; }), "the module streams");
    if (failures() > 0) {
        finish(w, g_sim);
        return;
    }

    // By the time the event loop ends, the request has been handled as a close of the main window.
    const int before = g_sim->requestCount();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [w, before] {
        check(!w->isVisible(), "the main window was closed");
        check(countRequests(*g_sim, kCmdStop, before) == 1, "the stream was stopped on the module");
        check(!ZirBll::instance()->isPortOpen(), "the port was closed");
        check(!ZirBll::instance()->isHisTimerActive(), "pacing stopped");
        g_sim.reset();
        std::fprintf(stderr, "%d check(s) failed before the exit\n", failures());
        std::fflush(stderr);
    });
    QTimer::singleShot(20000, [] {
        std::fprintf(stderr, "FAIL: the program still runs 20 s after SIGTERM\n");
        std::fflush(stderr);
        std::_Exit(1);
    });
    std::fprintf(stderr, "sending SIGTERM to the program\n");
    check(::kill(::getpid(), SIGTERM) == 0, "SIGTERM sent");
}

void checkAtExit()
{
    if (g_configPath.empty())
        return;
    const bool written = access(g_configPath.c_str(), F_OK) == 0;
    std::fprintf(stderr, "%s: config.ini written when the program ended\n", written ? "PASS" : "FAIL");
    const QStringList saved = QDir(g_resultFolder).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
    std::fprintf(stderr, "%s: the recording was saved: %s\n", saved.size() == 1 ? "PASS" : "FAIL",
                 qPrintable(saved.join(QLatin1Char(' '))));
    if (!written || saved.size() != 1 || failures() > 0)
        std::_Exit(1);
}

void prepare()
{
    zirprogram::prepare(g_dir, g_sim, drive);
    g_configPath = QFile::encodeName(g_dir->filePath(QStringLiteral("config.ini"))).toStdString();
    g_resultFolder = g_dir->filePath(QStringLiteral("result"));
    std::atexit(checkAtExit);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(prepare)
