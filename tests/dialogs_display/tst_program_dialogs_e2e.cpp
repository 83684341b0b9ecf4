// End to end: the program itself (its own main, start-up order and threads) on the X display opens every
// dialog of its menus and option buttons in one run, against a simulated module: idle, connected and in
// boot mode. Each modal window that opens is saved as a screenshot into the build folder and closed as a
// user would cancel it. Connected, the stream runs again after each action; in boot mode no stream is
// started. The process exit code is the number of failed checks (0: passed).
//
// Every action is one row of kSteps: its name, the product, the connection state and the object name of
// the menu action or button that opens it.
#include "tests/ui/ZirProgramDriver.h"
#include "tests/ui/ZirWindowFixture.h"

#include "app/ZirConfig.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <memory>

using namespace zirui;
using namespace zirprogram;

namespace {

enum class Mode { Idle, Connected, Boot };

struct Step
{
    const char *name;    // screenshot name
    const char *product;
    Mode mode;
    const char *trigger; // object name of the QAction or QPushButton
};

// Idle rows first, boot rows last: in boot mode the product can not be changed.
const Step kSteps[] = {
    {"display_settings_idle", "KXS1307M", Mode::Idle, "btn_dataSetting"},
    {"system_log", "KXS1307M", Mode::Idle, "m_sysLogAction"},
    {"baud_rate_refused", "KXS1307M", Mode::Connected, "actionBaudRate_Setting"},
    {"user_settings_refused", "KXS1307M", Mode::Connected, "actionUsrSetting"},
    {"system_settings_kxs1307m", "KXS1307M", Mode::Connected, "actionSystemCfg"},
    {"register_configuration", "KXS1307M", Mode::Connected, "actionRegisterConf"},
    {"spad_units", "KXS1307M", Mode::Connected, "actionSpadSetUnit"},
    {"kxs2265_preferences", "KXS1307M", Mode::Connected, "PerferencesActrion"},
    {"exposure", "LQR8843", Mode::Connected, "btn_setExposure"},
    {"display_settings_two_pages", "LQR8843", Mode::Connected, "btn_dataSetting"},
    {"baud_rate_and_i2c", "KXS1312M", Mode::Connected, "actionBaudRate_Setting"},
    {"firmware_version", "KXS1312M", Mode::Connected, "actionSoftwareVersion"},
    {"firmware_update", "KXS1312M", Mode::Connected, "actionFirmwareUpdate"},
    {"display_settings", "KXS1312M", Mode::Connected, "btn_dataSetting"},
    {"system_settings_kxs1312m", "KXS1312M", Mode::Connected, "actionSystemCfg"},
    {"system_settings_kxs1332m", "KXS1332M", Mode::Connected, "actionSystemCfg"},
    {"system_settings_kxm4417_587", "KXM4417-587", Mode::Connected, "actionSystemCfg"},
    {"baud_rate_and_i2c_kxs1332m", "KXS1332M", Mode::Connected, "actionBaudRate_Setting"},
    {"register_configuration_refused", "KXM4417-587", Mode::Connected, "actionRegisterConf"},
    {"baud_rate_boot", "KXS1312M", Mode::Boot, "actionBaudRate_Setting"},
    {"firmware_version_boot", "KXS1312M", Mode::Boot, "actionSoftwareVersion"},
    {"firmware_update_boot", "KXS1312M", Mode::Boot, "actionFirmwareUpdate"},
    {"display_settings_boot", "KXS1312M", Mode::Boot, "btn_dataSetting"},
    {"user_settings_boot", "KXS1312M", Mode::Boot, "actionUsrSetting"},
    {"system_settings_boot", "KXS1312M", Mode::Boot, "actionSystemCfg"},
    {"register_configuration_boot", "KXS1312M", Mode::Boot, "actionRegisterConf"},
    {"spad_units_boot", "KXS1312M", Mode::Boot, "actionSpadSetUnit"},
};

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<ZirSimModule> g_sim;
// Closes every modal window that opens, after a screenshot named after the current step.
class ModalCloser : public QObject
{
public:
    ModalCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalCloser::poll);
        m_timer.start(30);
    }
    void setStep(const QString &step)
    {
        m_step = step;
        m_seen.clear();
    }
    const QStringList &seen() const { return m_seen; }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog || !dialog->isVisible() || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return;
        const QString name = QStringLiteral("%1_%2.png").arg(m_step).arg(m_seen.size() + 1);
        const bool saved = dialog->grab().save(QDir(outputFolder()).filePath(name));
        check(saved, "screenshot " + name);
        const auto *box = qobject_cast<QMessageBox *>(dialog);
        m_seen << QString::fromLatin1(dialog->metaObject()->className()) + ":"
                      + (box ? box->text() : dialog->windowTitle());
        dialog->reject();
    }

    QTimer m_timer;
    QString m_step;
    QStringList m_seen;
};

void scriptModules()
{
    scriptModule(*g_sim, "KXS1312M_V1.0.0");
    g_sim->setReply(kAddress, 0x11, QByteArray::fromHex("000e1000"));
    g_sim->setReply(kAddress, 0x13, QByteArray::fromHex("a2"));
    // The system-settings record, long enough for the KXS1312M's 216 bytes and the KXS1307M's 57.
    g_sim->setReply(kAddress, 0x0D, QByteArray(216, '\0'));
    const quint8 lqr = 2;
    g_sim->setReply(lqr, kCmdStop, QByteArray(1, '\0'));
    g_sim->scriptStream(lqr, kCmdLine, {zirsim::frame(lqr, kCmdLine, zirsim::lqr8843LinePayload(100))}, 40);
    g_sim->setReply(lqr, 0x0B, QByteArray::fromHex("000003e8"));
    const quint8 kxm = 4; // KXS1332M and KXM4417-587
    g_sim->setReply(kxm, kCmdStop, QByteArray(1, '\0'));
    g_sim->setReply(kxm, 0x0D, QByteArray(74, '\0'));
    g_sim->setReply(kxm, 0x11, QByteArray::fromHex("000e1000"));
    g_sim->setReply(kxm, 0x13, QByteArray::fromHex("a2"));
}

// Brings the window to the step's product and connection state.
bool reach(MainWindow *w, const Step &step)
{
    const QString product = QString::fromLatin1(step.product);
    auto *productBox = child<QComboBox>(w, "comboBox_product");
    const MainWindow::LinkState wanted = step.mode == Mode::Connected ? MainWindow::LinkState::Connected
                                         : step.mode == Mode::Boot    ? MainWindow::LinkState::BootMode
                                                                      : MainWindow::LinkState::Idle;
    if (w->linkState() == wanted && productBox->currentText() == product)
        return true;
    if (w->linkState() == MainWindow::LinkState::Connected)
        connectButton(w)->click();
    if (w->linkState() == MainWindow::LinkState::BootMode)
        return false; // boot rows come last
    productBox->setCurrentText(product);
    child<QComboBox>(w, "cmb_chart_type")->setCurrentText(ZirBll::ChartLine);
    child<QComboBox>(w, "cmb_serial_port")->setCurrentText(g_sim->portName());
    if (step.mode == Mode::Idle)
        return productBox->currentText() == product;
    const QByteArray version = product.toLatin1() + (step.mode == Mode::Boot ? "_boot_1.0" : "_V1.0.0");
    g_sim->setReply(ZirBll::instance()->getDeviceAddress(), kCmdVersion, version);
    connectButton(w)->click();
    return waitFor([&] { return w->linkState() == wanted; }) && productBox->currentText() == product;
}

void trigger(MainWindow *w, const char *name)
{
    if (auto *action = w->findChild<QAction *>(QString::fromLatin1(name)))
        action->trigger();
    else if (auto *button = w->findChild<QPushButton *>(QString::fromLatin1(name)))
        button->click();
    else
        check(false, QStringLiteral("no action or button named ") + name);
}

void runStep(MainWindow *w, ModalCloser &closer, const Step &step)
{
    const QString name = QString::fromLatin1(step.name);
    closer.setStep(name + "_connecting"); // the boot-mode message of the connection
    check(reach(w, step), name + ": product and connection reached");
    closer.setStep(name);
    QTest::qWait(200);
    const int lineStarts = countRequests(*g_sim, kCmdLine);
    trigger(w, step.trigger);
    if (QString::fromLatin1(step.trigger) == QLatin1String("m_sysLogAction")) {
        ZirSysLogDialog *log = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *candidate = qobject_cast<ZirSysLogDialog *>(top))
                log = candidate;
        }
        check(log && QTest::qWaitForWindowExposed(log), name + ": the system log shows");
        if (log) {
            check(log->grab().save(QDir(outputFolder()).filePath(name + "_1.png")), "screenshot " + name);
            log->close();
        }
    } else {
        check(!closer.seen().isEmpty(), name + ": a window opened: " + closer.seen().join(" / "));
    }
    QTest::qWait(300);
    ZirBll *bll = ZirBll::instance();
    if (step.mode == Mode::Connected) {
        check(w->linkState() == MainWindow::LinkState::Connected && bll->isLineTimerActive(),
              name + ": the stream runs after the action");
    } else if (step.mode == Mode::Boot) {
        check(countRequests(*g_sim, kCmdLine) == lineStarts && !bll->isLineTimerActive(),
              name + ": no stream started in boot mode");
        check(w->linkState() == MainWindow::LinkState::BootMode, name + ": still in boot mode");
    }
}

void drive()
{
    MainWindow *w = startDriving();
    if (!w)
        return;
    scriptModules();
    ModalCloser closer;
    for (const Step &step : kSteps)
        runStep(w, closer, step);

    finish(w, g_sim);
}

void prepare()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    zirprogram::prepare(g_dir, g_sim, drive);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(prepare)
