// Widget tests of the main window on the offscreen platform, with the real business layer, communication
// thread and serial transport talking to a simulated KXS1307M module on a pseudo-terminal.
#include "ZirMessageBoxAnswerer.h"
#include "ZirWindowFixture.h"

#include "app/ZirConfig.h"
#include "app/ZirUnitTest.h"
#include "bll/ZirDataSaveWorker.h"
#include "charts/Zir4417ChartDialog.h"
#include "charts/ZirColorMapChart.h"
#include "charts/ZirFramePacer.h"
#include "charts/ZirHistHeatChartWidget.h"
#include "charts/ZirHistogramChart.h"
#include "charts/ZirLineChart.h"
#include "ui/ZirPortWatcher.h"

#include <QGroupBox>
#include <QStatusBar>
#include <QMenuBar>
#include <QtTest>

#include <qcustomplot.h>

#include <cmath>
#include <limits>

using namespace zirui;

Q_DECLARE_METATYPE(MainWindow::LinkState)

namespace {

// A line tick as the business layer signals it, timed now unless a time is given.
void emitLineTick(double value, qint64 timeMs = -1)
{
    emit ZirBll::instance()->sigGetLineData(value, timeMs < 0 ? QDateTime::currentMSecsSinceEpoch() : timeMs);
}

} // namespace

class TstMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void formAndStartUp();
    void refusedCalibrationIsShown();
    void connectStateMachine_data();
    void connectStateMachine();
    void silentVersionQueryCloses();
    void portThatDoesNotOpen();
    void messageBoxLeftOpenKeepsThePort();
    void badBaudRateDoesNothing_data();
    void badBaudRateDoesNothing();
    void disconnectStopsAndCloses();
    void failedCloseKeepsTheButton();
    void lineValueDisplay_data();
    void lineValueDisplay();
    void distanceDisplayPacedToFrames();
    void distanceCentredUnderItsTitle();
    void lqr8843LabelsAndExposureButton();
    void chartNotOfferedFallsBackToTheFirst();
    void chartSwap_data();
    void chartSwap();
    void dataGoesOnlyToAFittingChart();
    void windowFeedsTheOtherCharts();
    void lqr8843HistogramIsReversed();
    void statusBarTexts();
    void upgradeSuccessRunsTheButtonOnce();
    void portArrivalAddsNoDuplicate();
    void removalOfAnotherPortChangesNothing();
    void removalOfTheConnectedPortEndsTheSession();
    void closeWhileStreamingStopsAndSaves();
    void closeWhileIdleSendsNothing();
    void destructorWritesTheConfiguration();
    void closingLeavesNoWindowOpen();
    void distanceDisplayNeedsNoLayout();

private:
    void connectWith(const QByteArray &version);
    ZirPortWatcher *watcher() const { return m_window->findChild<ZirPortWatcher *>(); }

    QTemporaryDir m_dir;
    QString m_oldDir;
    ZirSimModule m_sim;
    MainWindow *m_window = nullptr;
    ZirMessageBoxAnswerer *m_boxes = nullptr;
};

void TstMainWindow::initTestCase()
{
    // The business layer starts with the calibration switched on and a table it refuses.
    QVERIFY(startWindowTestCase(m_dir, &m_oldDir, m_sim, [] {
        QFile table("./calibration.xlsx");
        if (!table.open(QIODevice::WriteOnly))
            return false;
        table.write("PK\x03\x04 not a workbook");
        table.close();
        setLineChartCalibration(true);
        const bool refused = !ZirBll::instance()->lineCalibrationError().isEmpty();
        setLineChartCalibration(false);
        return refused;
    }));
}

void TstMainWindow::cleanupTestCase()
{
    QDir::setCurrent(m_oldDir);
}

void TstMainWindow::init()
{
    setLineChartPrecision(2);
    setHistChartDataSave(false);
    scriptModule(m_sim, "KXS1307M_V1.0.0");
    m_sim.clearRequests();
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText("KXS1307M");
    child<QComboBox>(m_window, "cmb_chart_type")->setCurrentText("折线图");
    child<QComboBox>(m_window, "cmb_serial_port")->setCurrentText(m_sim.portName());
    QCOMPARE(child<QComboBox>(m_window, "cmb_serial_port")->currentText(), m_sim.portName());
    m_boxes = new ZirMessageBoxAnswerer;
}

void TstMainWindow::cleanup()
{
    delete m_boxes;
    m_boxes = nullptr;
    ZirCommunicationThread::instance()->setKeepPortOpenOnClose(false);
    dropWindow(m_window);
    m_sim.setReplyDelay(0);
}

// The reason a calibration table was refused at start-up reaches the user.
void TstMainWindow::refusedCalibrationIsShown()
{
    const QString expected = QStringLiteral("线性校准表未加载：./calibration.xlsx: not a zip file");
    QVERIFY2(child<QStatusBar>(m_window, "statusBar")->currentMessage().startsWith(expected),
             qPrintable(child<QStatusBar>(m_window, "statusBar")->currentMessage()));
    ZirSysLogDialog *log = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<ZirSysLogDialog *>(w))
            log = d;
    }
    QVERIFY(log);
    QVERIFY2(log->logText().startsWith(expected), qPrintable(log->logText()));
}

void TstMainWindow::connectWith(const QByteArray &version)
{
    m_sim.setReply(kAddress, kCmdVersion, version);
    connectButton(m_window)->click();
}

void TstMainWindow::formAndStartUp()
{
    QCOMPARE(m_window->size(), QSize(1171, 851));
    QCOMPARE(m_window->windowTitle(), ZirBll::getSoftwareVersion());
    QVERIFY(m_window->menuBar()->isVisible()); // inner edition, whatever "ShowMenuBar" says
    QCOMPARE(controls(m_window), QString("连接设备|enabled|on"));
    QVERIFY(!child<QGroupBox>(m_window, "groupBox_volconf")->isVisible());
    auto *baud = child<QComboBox>(m_window, "cmb_baudRate");
    QVERIFY(baud->isEditable());
    QCOMPARE(baud->count(), 19);
    QCOMPARE(baud->currentText(), QString("921600"));
    QCOMPARE(child<QComboBox>(m_window, "comboBox_product")->count(), ZirBll::instance()->getDeviceList().size());
    QVERIFY(fpsLabel(m_window));
    QCOMPARE(fpsLabel(m_window)->text(), QString());

    // The menus after start-up: the calibration, trim and voltage entries are gone.
    QStringList menus;
    for (QAction *menu : m_window->menuBar()->actions()) {
        QStringList entries;
        for (QAction *a : menu->menu()->actions())
            entries << (a->isSeparator() ? QString("-") : a->text());
        menus << menu->text() + ":" + entries.join(",");
    }
    QCOMPARE(menus, (QStringList{"设置:-,寄存器配置,寄存器使能配置,-,2265参数设置",
                                 "SDK下发:SpadSetUnit,波特率与I2C地址设置", "关于:固件升级,固件版本,系统配置,-,系统日志"}));

    // Every window registers one test suite.
    const int suites = ZirUnitTestInstance::instance()->testSuits().size();
    MainWindow second;
    QCOMPARE(ZirUnitTestInstance::instance()->testSuits().size(), suites + 1);
}

void TstMainWindow::connectStateMachine_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<MainWindow::LinkState>("state");
    QTest::addColumn<QString>("controls");
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("streamStarts");

    QTest::newRow("accepted") << QByteArray("KXS1307M_V1.0.0") << MainWindow::LinkState::Connected
                              << "断开设备|enabled|off" << true << QStringList{} << 1;
    QTest::newRow("boot") << QByteArray("KXS1307M_boot_1.0") << MainWindow::LinkState::BootMode
                          << "连接设备|enabled|off" << true << QStringList{"当前产品处于boot模式中，请升级固件."} << 0;
    QTest::newRow("BOOT in capitals") << QByteArray("BOOTLOADER") << MainWindow::LinkState::BootMode
                                      << "连接设备|enabled|off" << true
                                      << QStringList{"当前产品处于boot模式中，请升级固件."} << 0;
    QTest::newRow("other model") << QByteArray("KXS1332M_V2.1") << MainWindow::LinkState::Idle
                                 << "连接设备|enabled|on" << false
                                 << QStringList{"产品型号选择错误，请选择模组型号：KXS1332M."} << 0;
    QTest::newRow("other model, no underscore")
        << QByteArray("LQR8843 V3") << MainWindow::LinkState::Idle << "连接设备|enabled|on" << false
        << QStringList{"产品型号选择错误，请选择模组型号：LQR8843 V3."} << 0;
    QTest::newRow("markup from the device")
        << QByteArray("<b>KXM4417</b>_<i>x</i>") << MainWindow::LinkState::Idle << "连接设备|enabled|on" << false
        << QStringList{"产品型号选择错误，请选择模组型号：<b>KXM4417</b>."} << 0;
    QTest::newRow("empty") << QByteArray() << MainWindow::LinkState::Idle << "连接设备|enabled|on" << false
                           << QStringList{"没有获取到当前固件版本."} << 0;
}

void TstMainWindow::connectStateMachine()
{
    QFETCH(QByteArray, version);
    QFETCH(MainWindow::LinkState, state);
    QFETCH(QString, controls);
    QFETCH(bool, portOpen);
    QFETCH(QStringList, messages);
    QFETCH(int, streamStarts);

    // The module answers once the window has been looked at while it waits.
    m_sim.clearReply(kAddress, kCmdVersion);
    QString whileWaiting;
    QTimer::singleShot(0, m_window, [&] {
        whileWaiting = zirui::controls(m_window) + (m_window->linkState() == MainWindow::LinkState::WaitingVersion
                                                        ? "|waiting" : "|?");
        m_sim.sendRaw(zirsim::frame(kAddress, kCmdVersion, version));
    });
    m_boxes->setProbe([this] { return zirui::controls(m_window); });
    connectButton(m_window)->click();

    QCOMPARE(whileWaiting, QString("连接设备|disabled|off|waiting"));
    QCOMPARE(m_window->linkState(), state);
    QCOMPARE(zirui::controls(m_window), controls);
    QCOMPARE(ZirBll::instance()->isPortOpen(), portOpen);
    QCOMPARE(m_boxes->texts(), messages);
    for (const ZirMessageBoxAnswerer::Seen &box : m_boxes->seen()) {
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(box.probe, QString("连接设备|disabled|off")); // shown while the answer is being checked
    }
    QTRY_COMPARE(countRequests(m_sim, kCmdLine), streamStarts);
    QCOMPARE(ZirBll::instance()->isLineTimerActive(), streamStarts > 0);
}

void TstMainWindow::silentVersionQueryCloses()
{
    m_sim.clearReply(kAddress, kCmdVersion);
    connectButton(m_window)->click();
    QCOMPARE(m_boxes->texts(), QStringList{"获取固件版本命令出错."});
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Idle);
    QCOMPARE(controls(m_window), QString("连接设备|enabled|on"));
    QVERIFY(!ZirBll::instance()->isPortOpen());
}

void TstMainWindow::portThatDoesNotOpen()
{
    const QString missing = m_dir.filePath("no-such-port");
    emit watcher()->sigPortArrived(missing);
    auto *ports = child<QComboBox>(m_window, "cmb_serial_port");
    ports->setCurrentText(missing);
    QCOMPARE(ports->currentText(), missing);
    connectButton(m_window)->click();
    QCOMPARE(m_boxes->texts(), QStringList{"串口打开失败， 请检查该串口是否被占用！！"});
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Idle);
    QCOMPARE(controls(m_window), QString("连接设备|enabled|on"));
    QCOMPARE(ports->count(), 0); // refilled at the next press on it
    QVERIFY(!ZirBll::instance()->isPortOpen());

    QTest::mousePress(ports, Qt::LeftButton);
    QVERIFY(ports->findText(m_sim.portName()) >= 0);
    QTest::keyClick(ports->view(), Qt::Key_Escape);

    // From boot mode the button opens again; a port that does not open leaves the window idle.
    ports->setCurrentText(m_sim.portName());
    connectWith("KXS1307M_BOOT");
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::BootMode);
    m_boxes->clear();
    emit watcher()->sigPortArrived(missing);
    ports->setCurrentText(missing);
    connectButton(m_window)->click();
    QCOMPARE(m_boxes->texts(), QStringList{"串口打开失败， 请检查该串口是否被占用！！"});
    QVERIFY(!ZirBll::instance()->isPortOpen());
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Idle);
    QCOMPARE(controls(m_window), QString("连接设备|enabled|on"));
}

void TstMainWindow::messageBoxLeftOpenKeepsThePort()
{
    // The user reads the boot message for longer than the version wait: the port stays open.
    m_boxes->setHoldMs(ZirBll::VersionWaitMs + 500);
    connectWith("KXS1307M_BOOT");
    QCOMPARE(m_boxes->texts(), QStringList{"当前产品处于boot模式中，请升级固件."});
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::BootMode);
    QVERIFY(ZirBll::instance()->isPortOpen());
    QVERIFY(ZirBll::instance()->isConnected());
    QCOMPARE(controls(m_window), QString("连接设备|enabled|off"));
}

void TstMainWindow::badBaudRateDoesNothing_data()
{
    QTest::addColumn<QString>("baud");
    for (const char *text : {"abc", "", "0", "4000001", "-9600", "9600.5", "1e6", "0x100", "99999999999"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TstMainWindow::badBaudRateDoesNothing()
{
    QFETCH(QString, baud);
    child<QComboBox>(m_window, "cmb_baudRate")->setEditText(baud);
    connectButton(m_window)->click();
    QCOMPARE(m_boxes->texts(), QStringList{"请输入正确的波特率"});
    QVERIFY(!ZirBll::instance()->isPortOpen());
    QCOMPARE(controls(m_window), QString("连接设备|enabled|on"));
    QTest::qWait(50);
    QCOMPARE(m_sim.requestCount(), 0);

    // Connected, a bad rate does not disconnect either.
    child<QComboBox>(m_window, "cmb_baudRate")->setCurrentIndex(0);
    connectWith("KXS1307M_V1");
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    child<QComboBox>(m_window, "cmb_baudRate")->setEditText(baud);
    connectButton(m_window)->click();
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    QVERIFY(ZirBll::instance()->isConnected());
}

void TstMainWindow::disconnectStopsAndCloses()
{
    connectWith("KXS1307M_V1.0.0");
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    QTRY_VERIFY(fpsLabel(m_window)->text().startsWith("数据输出FPS:"));
    const int before = m_sim.requestCount();

    connectButton(m_window)->click();
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Idle);
    QCOMPARE(controls(m_window), QString("连接设备|enabled|on"));
    QCOMPARE(fpsLabel(m_window)->text(), QString("数据输出FPS:0"));
    QVERIFY(!ZirBll::instance()->isPortOpen());
    QVERIFY(!ZirBll::instance()->isLineTimerActive());
    QCOMPARE(countRequests(m_sim, kCmdStop, before), 1);
    QVERIFY(m_boxes->texts().isEmpty());

    // The frame rate is no longer followed.
    emit ZirBll::instance()->sigUpdateFps(42);
    QCOMPARE(fpsLabel(m_window)->text(), QString("数据输出FPS:0"));
}

// A port that the system does not let go of: the failure is shown, the port list is cleared and the
// selectors are enabled, while the button keeps "断开设备" and tries the close again.
void TstMainWindow::failedCloseKeepsTheButton()
{
    connectWith("KXS1307M_V1.0.0");
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    ZirCommunicationThread::instance()->setKeepPortOpenOnClose(true);
    m_boxes->setProbe([this] { return zirui::controls(m_window); });
    connectButton(m_window)->click();
    QCOMPARE(m_boxes->texts(), QStringList{"串口关闭失败， 请检查该串口是否被占用！！"});
    QCOMPARE(m_boxes->seen().first().format, Qt::PlainText);
    QCOMPARE(m_boxes->seen().first().probe, QString("断开设备|disabled|off"));
    auto *ports = child<QComboBox>(m_window, "cmb_serial_port");
    QCOMPARE(ports->count(), 0);
    QCOMPARE(controls(m_window), QString("断开设备|enabled|on"));
    QCOMPARE(fpsLabel(m_window)->text(), QString("数据输出FPS:0"));
    QVERIFY(ZirBll::instance()->isPortOpen());
    QVERIFY(!ZirBll::instance()->isConnected());
    QVERIFY(!ZirBll::instance()->isLineTimerActive());

    // The port lets go: the button closes it (the stop request reaching the module shows it was still
    // open), and the refilled list connects again.
    ZirCommunicationThread::instance()->setKeepPortOpenOnClose(false);
    m_boxes->clear();
    const int before = m_sim.requestCount();
    connectButton(m_window)->click();
    QVERIFY(m_boxes->texts().isEmpty());
    QCOMPARE(countRequests(m_sim, kCmdStop, before), 1);
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Idle);
    QCOMPARE(controls(m_window), QString("连接设备|enabled|on"));
    QVERIFY(!ZirBll::instance()->isPortOpen());

    QTest::mousePress(ports, Qt::LeftButton);
    QTest::keyClick(ports->view(), Qt::Key_Escape);
    ports->setCurrentText(m_sim.portName());
    QCOMPARE(ports->currentText(), m_sim.portName());
    connectWith("KXS1307M_V1.0.0");
    QVERIFY(m_boxes->texts().isEmpty());
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    QCOMPARE(controls(m_window), QString("断开设备|enabled|off"));
    QVERIFY(ZirBll::instance()->isConnected());
    QTRY_COMPARE(countRequests(m_sim, kCmdLine, before), 1);
}

void TstMainWindow::lineValueDisplay_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("12.5") << 12.5 << 2 << "   12.50" << true;
    QTest::newRow("rounded") << 1234.5678 << 1 << "  1234.6" << true;
    QTest::newRow("no decimals") << 7.0 << 0 << "       7" << true;
    QTest::newRow("just below 65535") << 65534.0 << 0 << "   65534" << true;
    QTest::newRow("65535") << 65535.0 << 2 << "NAN" << false;
    QTest::newRow("above") << 70000.0 << 2 << "NAN" << false;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 2 << "NAN" << false;
    // A hand-edited Precision outside what the display settings offer.
    QTest::newRow("precision too large") << 12.5 << std::numeric_limits<int>::max() << "12.5000000000" << true;
    QTest::newRow("negative precision") << 7.25 << -3 << "       7" << true;
}

void TstMainWindow::lineValueDisplay()
{
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(QString, shown);
    QFETCH(bool, drawn);

    setLineChartPrecision(precision);
    auto *chart = m_window->findChild<ZirLineChart *>();
    QVERIFY(chart);
    QCPGraph *graph = chart->findChild<QCustomPlot *>()->graph(0);
    const int points = graph->dataCount();
    // A tick that ran late: the point goes where its time is.
    const qint64 tickTime = QDateTime::currentMSecsSinceEpoch() - 20;
    emitLineTick(value, tickTime);
    QTRY_COMPARE(child<QLabel>(m_window, "lbl_LOCS_OUT")->text(), shown);
    QCOMPARE(graph->dataCount(), points + (drawn ? 1 : 0));
    if (drawn)
        QCOMPARE(graph->data()->at(graph->dataCount() - 1)->key, tickTime / 1000.0);
}

// Line ticks beyond the screen's rate: the distance display takes at most one new text per display frame (the
// first at the next pass of the event loop) and ends with the last value.
void TstMainWindow::distanceDisplayPacedToFrames()
{
    QLabel *distance = child<QLabel>(m_window, "lbl_LOCS_OUT");
    const int frameMs = ZirFramePacer(distance, [] {}).frameMs();
    int changes = 0;
    QString last = distance->text();
    // Looked at after every value and every pass of the event loop: each can set one text at most.
    const auto look = [&] {
        if (distance->text() != last) {
            ++changes;
            last = distance->text();
        }
    };
    constexpr int kValues = 1000;
    QElapsedTimer clock;
    clock.start();
    emitLineTick(1);
    QTRY_COMPARE(distance->text(), QString("    1.00"));
    look();
    for (int i = 2; i <= kValues; ++i) {
        emitLineTick(i);
        look();
        QCoreApplication::processEvents();
        look();
    }
    const qint64 frames = clock.elapsed() / frameMs;
    QVERIFY2(changes <= frames + 2, qPrintable(QString("%1 texts in %2 frames").arg(changes).arg(frames)));
    QTRY_COMPARE(distance->text(), QString(" 1000.00"));
}

void TstMainWindow::distanceCentredUnderItsTitle()
{
    QLabel *title = child<QLabel>(m_window, "lbl_dist");
    QLabel *distance = child<QLabel>(m_window, "lbl_LOCS_OUT");
    QVERIFY(distance->isVisible());
    const auto centreX = [](QWidget *w) { return w->mapTo(w->window(), w->rect().center()).x(); };
    // At the widths the precision gives the label (narrower than the column).
    for (int precision : {2, 4, 0}) {
        setLineChartPrecision(precision);
        emitLineTick(7);
        QTRY_COMPARE(distance->text().trimmed(), QString::number(7.0, 'f', precision));
        QVERIFY(distance->width() < title->width());
        QTRY_VERIFY2(qAbs(centreX(distance) - centreX(title)) <= 1,
                     qPrintable(QString("precision %1: distance at %2, title at %3")
                                    .arg(precision).arg(centreX(distance)).arg(centreX(title))));
        QVERIFY(distance->alignment() & Qt::AlignHCenter);
    }
}

void TstMainWindow::lqr8843LabelsAndExposureButton()
{
    auto *product = child<QComboBox>(m_window, "comboBox_product");
    auto *exposure = child<QPushButton>(m_window, "btn_setExposure");
    QVERIFY(!exposure->isVisible());
    product->setCurrentText("LQR8843");
    QCOMPARE(ZirBll::instance()->getCurrentDevice(), QString("LQR8843"));
    QCOMPARE(child<QLabel>(m_window, "lbl_dist")->text(), QString("质心位置"));
    QCOMPARE(child<QLabel>(m_window, "label")->text(), QString("pixel"));
    QVERIFY(exposure->isVisible());
    auto *charts = child<QComboBox>(m_window, "cmb_chart_type");
    QStringList offered;
    for (int i = 0; i < charts->count(); ++i)
        offered << charts->itemText(i);
    QCOMPARE(offered, ZirBll::instance()->getChartTypeList());

    product->setCurrentText("KXS1307M");
    QCOMPARE(child<QLabel>(m_window, "lbl_dist")->text(), QString("置信距离"));
    QCOMPARE(child<QLabel>(m_window, "label")->text(), QString("mm"));
    QVERIFY(!exposure->isVisible());
}

void TstMainWindow::chartNotOfferedFallsBackToTheFirst()
{
    child<QComboBox>(m_window, "cmb_chart_type")->setCurrentText("热力图");
    QVERIFY(m_window->findChild<ZirColorMapChart *>());
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText("LQR8843"); // line and histogram only
    QCOMPARE(child<QComboBox>(m_window, "cmb_chart_type")->currentText(), QString("折线图"));
    QCOMPARE(ZirBll::instance()->getCurrentChart(), QString("折线图"));
    QVERIFY(m_window->findChild<ZirLineChart *>());
    QVERIFY(!m_window->findChild<ZirColorMapChart *>());
    QVERIFY(child<QGroupBox>(m_window, "m_distanceGroupBox")->isVisible());
}

void TstMainWindow::chartSwap_data()
{
    QTest::addColumn<QString>("chart");
    QTest::addColumn<QString>("widgetClass");
    QTest::addColumn<bool>("distanceShown");

    QTest::newRow("line") << "折线图" << "ZirLineChart" << true;
    QTest::newRow("histogram") << "直方图" << "ZirHistogramChart" << false;
    QTest::newRow("heat map") << "热力图" << "ZirColorMapChart" << false;
    QTest::newRow("histogram with heat map") << "直方热力图" << "ZirHistHeatChartWidget" << false;
    QTest::newRow("unknown") << "饼图" << "" << false;
}

void TstMainWindow::chartSwap()
{
    QFETCH(QString, chart);
    QFETCH(QString, widgetClass);
    QFETCH(bool, distanceShown);

    setHistChartMinValue(-5);
    setHistChartMaxValue(777);
    setHeatChartMinValue(3);
    setHeatChartMaxValue(333);
    auto *central = child<QWidget>(m_window, "centralwidget");
    auto *distance = child<QGroupBox>(m_window, "m_distanceGroupBox");
    // From a histogram chart, so that every row swaps a widget out.
    m_window->on_cmb_chart_type_currentIndexChanged("直方图");
    QPointer<QWidget> previous = central->layout()->itemAt(0)->widget();
    QVERIFY(previous);

    m_window->on_cmb_chart_type_currentIndexChanged(chart);
    QCOMPARE(ZirBll::instance()->getCurrentChart(), chart);
    QTRY_VERIFY(!previous); // the old widget is gone
    const QList<QWidget *> widgets = central->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QStringList charts;
    for (QWidget *w : widgets) {
        if (qobject_cast<ZirChart *>(w) || qobject_cast<ZirHistHeatChartWidget *>(w))
            charts << w->metaObject()->className();
    }
    if (widgetClass.isEmpty()) {
        QVERIFY(charts.isEmpty());
        QCOMPARE(distance->isVisible(), false); // unchanged from the histogram
        return;
    }
    QCOMPARE(charts, QStringList{widgetClass});
    QWidget *first = central->layout()->itemAt(0)->widget();
    QCOMPARE(first->metaObject()->className(), widgetClass.toLatin1().constData());
    QCOMPARE(static_cast<QBoxLayout *>(central->layout())->stretch(0), 1);
    QCOMPARE(distance->isVisible(), distanceShown);

    // The display settings reach the new chart.
    if (auto *hist = qobject_cast<ZirHistogramChart *>(first)) {
        const QCPRange y = hist->findChild<QCustomPlot *>()->yAxis->range();
        QCOMPARE(y.lower, -5.0);
        QCOMPARE(y.upper, 777.0);
    }
    if (auto *heat = qobject_cast<ZirColorMapChart *>(first)) {
        const QCPRange r = qobject_cast<QCPColorMap *>(heat->findChild<QCustomPlot *>()->plottable(0))->dataRange();
        QCOMPARE(r.lower, 3.0);
        QCOMPARE(r.upper, 333.0);
    }
    if (auto *histHeat = qobject_cast<ZirHistHeatChartWidget *>(first)) {
        const QCPRange r = qobject_cast<QCPColorMap *>(histHeat->findChild<ZirColorMapChart *>()->findChild<QCustomPlot *>()->plottable(0))->dataRange();
        QCOMPARE(r.upper, 333.0);
        QCOMPARE(histHeat->findChild<ZirHistogramChart *>()->findChild<QCustomPlot *>()->yAxis->range().upper,
                 777.0);
    }
}

void TstMainWindow::dataGoesOnlyToAFittingChart()
{
    ZirBll *bll = ZirBll::instance();
    m_window->on_cmb_chart_type_currentIndexChanged("直方热力图");
    // Neither histogram nor heat data reach a widget that takes its data itself; line values reach the label.
    emit bll->sigGetHistogramData(QVector<double>(1024, 3));
    emit bll->sigGet4417HeatData({QVector<double>(4, 1)}, {"a:"}, 2, 2);
    emitLineTick(42.0);
    QTRY_COMPARE(child<QLabel>(m_window, "lbl_LOCS_OUT")->text(), QString("   42.00"));

    m_window->on_cmb_chart_type_currentIndexChanged("热力图");
    auto *heat = m_window->findChild<ZirColorMapChart *>();
    auto *map = qobject_cast<QCPColorMap *>(heat->findChild<QCustomPlot *>()->plottable(0));
    emit bll->sigGetHistogramData(QVector<double>(1024, 3));
    emitLineTick(5.0);
    QVector<double> values;
    for (int i = 0; i < 6; ++i)
        values << 10 * i;
    emit bll->sigGetHeatData(values, 3, 2);
    QCOMPARE(map->data()->keySize(), 3);
    QCOMPARE(map->data()->valueSize(), 2);
    QCOMPARE(map->data()->cell(0, 1), 0.0);  // row 1, column 1 at the top
    QCOMPARE(map->data()->cell(2, 0), 50.0); // row 2, column 3
}

void TstMainWindow::windowFeedsTheOtherCharts()
{
    // The summed-histogram window and the histogram-with-heat-map widget take no data of their own: the
    // main window connects them to the business layer.
    ZirBll *bll = ZirBll::instance();
    Zir4417ChartDialog *dialog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<Zir4417ChartDialog *>(w))
            dialog = d;
    }
    QVERIFY(dialog);
    QCustomPlot *sumPlot = dialog->findChild<ZirHistogramChart *>()->findChild<QCustomPlot *>();
    emit bll->sigGet587SumHistData(QVector<double>(16, 7));
    QCOMPARE(sumPlot->plottable(0)->interface1D()->dataCount(), 16);

    m_window->on_cmb_chart_type_currentIndexChanged("直方热力图");
    auto *histHeat = m_window->findChild<ZirHistHeatChartWidget *>();
    QVERIFY(histHeat);
    auto *map = qobject_cast<QCPColorMap *>(
        histHeat->findChild<ZirColorMapChart *>()->findChild<QCustomPlot *>()->plottable(0));
    emit bll->sigGetHeatData(QVector<double>(64, 9), 8, 8);
    QCOMPARE(map->data()->keySize(), 8);
    QCOMPARE(map->data()->cell(0, 0), 9.0);
}

void TstMainWindow::lqr8843HistogramIsReversed()
{
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText("LQR8843");
    child<QComboBox>(m_window, "cmb_chart_type")->setCurrentText("直方图");
    auto *hist = m_window->findChild<ZirHistogramChart *>();
    QVERIFY(hist);
    auto *bars = qobject_cast<QCPBars *>(hist->findChild<QCustomPlot *>()->plottable(0));
    emit ZirBll::instance()->sigGetHistogramData({1, 2, 3, 9});
    QCOMPARE(bars->data()->size(), 4);
    QCOMPARE(bars->data()->at(0)->value, 9.0);
    QCOMPARE(bars->data()->at(3)->value, 1.0);

    child<QComboBox>(m_window, "comboBox_product")->setCurrentText("KXS1307M");
    child<QComboBox>(m_window, "cmb_chart_type")->setCurrentText("直方图");
    hist = m_window->findChild<ZirHistogramChart *>();
    bars = qobject_cast<QCPBars *>(hist->findChild<QCustomPlot *>()->plottable(0));
    emit ZirBll::instance()->sigGetHistogramData({1, 2, 3, 9});
    QCOMPARE(bars->data()->at(0)->value, 1.0);
}

void TstMainWindow::statusBarTexts()
{
    ZirBll *bll = ZirBll::instance();
    auto *bar = child<QStatusBar>(m_window, "statusBar");
    BoardInfo info{};
    info.k = 1.02f;
    info.b = -3.5f;
    emit bll->sigGetBoardInfo(info);
    QCOMPARE(bar->currentMessage(), QString("标定参数k=1.02, b=-3.5"));
    emit bll->sigGetSettingParam(1.0f, 0.0f);
    QCOMPARE(bar->currentMessage(), QString("当前模组未标定，使用配置标定参数k=1, b=0"));
    emit bll->sigUpgradeProgress(2, 3);
    QCOMPARE(bar->currentMessage(), QString("固件升级中，进度：2 / 3"));
    emit bll->sigUpgradeFailed();
    QCOMPARE(m_boxes->texts(), QStringList{"固件升级超时, 请重新操作！"});
    QCOMPARE(m_boxes->seen().first().title, QString("警告"));
}

void TstMainWindow::upgradeSuccessRunsTheButtonOnce()
{
    // Connected: the finished update disconnects.
    connectWith("KXS1307M_V1.0.0");
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    emit ZirBll::instance()->sigUpgradeSuccess();
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Idle);
    QCOMPARE(controls(m_window), QString("连接设备|enabled|on"));
    QVERIFY(!ZirBll::instance()->isPortOpen());
    QCOMPARE(m_boxes->texts(), QStringList{"固件升级成功."});
    QCOMPARE(m_boxes->seen().last().title, QString("提示"));

    // Boot mode: the finished update connects again, now to the new firmware.
    m_boxes->clear();
    connectWith("KXS1307M_BOOT");
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::BootMode);
    m_sim.setReply(kAddress, kCmdVersion, "KXS1307M_V2.0.0");
    emit ZirBll::instance()->sigUpgradeSuccess();
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    QCOMPARE(controls(m_window), QString("断开设备|enabled|off"));
    QCOMPARE(m_boxes->texts(), (QStringList{"当前产品处于boot模式中，请升级固件.", "固件升级成功."}));
}

void TstMainWindow::portArrivalAddsNoDuplicate()
{
    auto *ports = child<QComboBox>(m_window, "cmb_serial_port");
    QVERIFY(watcher());
    const int count = ports->count();
    emit watcher()->sigPortArrived(m_sim.portName());
    QCOMPARE(ports->count(), count);
    emit watcher()->sigPortArrived("ttyUSB7");
    emit watcher()->sigPortArrived("ttyUSB7");
    emit watcher()->sigPortArrived("TTYUSB7"); // names compare case-sensitively
    QCOMPARE(ports->count(), count + 2);
    QCOMPARE(ports->itemText(count), QString("ttyUSB7"));
    QCOMPARE(ports->itemText(count + 1), QString("TTYUSB7"));
    QCOMPARE(ports->currentText(), m_sim.portName());
}

void TstMainWindow::removalOfAnotherPortChangesNothing()
{
    connectWith("KXS1307M_V1.0.0");
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    QTRY_COMPARE(countRequests(m_sim, kCmdLine), 1); // the queued stream start has arrived
    const int before = m_sim.requestCount();
    emit watcher()->sigPortRemoved("ttyUSB9");
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    QCOMPARE(controls(m_window), QString("断开设备|enabled|off"));
    QVERIFY(ZirBll::instance()->isConnected());
    QVERIFY(ZirBll::instance()->isLineTimerActive());
    QCOMPARE(m_sim.requestCount(), before);
}

void TstMainWindow::removalOfTheConnectedPortEndsTheSession()
{
    for (int round = 0; round < 2; ++round) {
        connectWith("KXS1307M_V1.0.0");
        QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
        QTRY_COMPARE(countRequests(m_sim, kCmdLine), round + 1); // the queued stream start has arrived
        emit ZirBll::instance()->sigUpdateFps(17);
        QCOMPARE(fpsLabel(m_window)->text(), QString("数据输出FPS:17"));
        const int before = m_sim.requestCount();

        emit watcher()->sigPortRemoved(m_sim.portName());
        QCOMPARE(m_window->linkState(), MainWindow::LinkState::Idle);
        QCOMPARE(controls(m_window), QString("连接设备|enabled|on"));
        QCOMPARE(fpsLabel(m_window)->text(), QString("数据输出FPS:0"));
        QVERIFY(!ZirBll::instance()->isPortOpen());
        QVERIFY(!ZirBll::instance()->isLineTimerActive());
        emit ZirBll::instance()->sigUpdateFps(42);
        QCOMPARE(fpsLabel(m_window)->text(), QString("数据输出FPS:0"));
        QTest::qWait(100);
        QCOMPARE(m_sim.requestCount(), before); // nothing was sent to the vanished device
        QVERIFY(m_boxes->texts().isEmpty());
        // The pseudo-terminal is still there, so the refreshed list offers it again.
        child<QComboBox>(m_window, "cmb_serial_port")->setCurrentText(m_sim.portName());
    }
}

void TstMainWindow::closeWhileStreamingStopsAndSaves()
{
    setHistChartDataSave(true);
    child<QComboBox>(m_window, "cmb_chart_type")->setCurrentText("直方图");
    connectWith("KXS1307M_V1.0.0");
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    QTRY_VERIFY(countRequests(m_sim, kCmdHistogram) == 1);
    // Some histograms reach the workbook.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QCPBars *>(m_window->findChild<ZirHistogramChart *>()->findChild<QCustomPlot *>()->plottable(0))->data()->size() > 0, 5000);
    const int before = m_sim.requestCount();

    ZirDataSaveWorker *worker = ZirBll::instance()->saveWorker();
    m_window->close();
    QVERIFY(!m_window->isVisible());
    QCOMPARE(countRequests(m_sim, kCmdStop, before), 1);
    QVERIFY(!ZirBll::instance()->isPortOpen());
    // The blocking save is over before close returns.
    const QString saved = worker->lastSavedFileName();
    QVERIFY2(!saved.isEmpty() && QFile::exists(saved), qPrintable(saved));
    QVERIFY(QFileInfo(saved).size() > 0);
}

void TstMainWindow::closeWhileIdleSendsNothing()
{
    m_window->close();
    QVERIFY(!m_window->isVisible());
    QTest::qWait(50);
    QCOMPARE(m_sim.requestCount(), 0);
    QVERIFY(m_boxes->texts().isEmpty());
}

void TstMainWindow::destructorWritesTheConfiguration()
{
    QFile::remove("config.ini");
    setLineChartPrecision(3);
    delete m_window;
    m_window = new MainWindow; // for cleanup
    QFile file("config.ini");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains("[LineChart]") && text.contains("Precision=3"), qPrintable(text));
}

void TstMainWindow::closingLeavesNoWindowOpen()
{
    // The system log and the summed-histogram windows open beside the main window.
    m_window->findChild<QAction *>("m_sysLogAction")->trigger();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<Zir4417ChartDialog *>(w))
            w->show(); // as a KXS1332M or KXM4417-587 connection shows it
    }
    QStringList open;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != m_window && w->isVisible() && !qobject_cast<QMessageBox *>(w))
            open << w->metaObject()->className();
    }
    open.sort();
    QCOMPARE(open, (QStringList{"Zir4417ChartDialog", "ZirSysLogDialog"}));

    // Closing the main window leaves no window that would keep the program running.
    m_window->close();
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible() || !w->testAttribute(Qt::WA_QuitOnClose), w->metaObject()->className());
}

void TstMainWindow::distanceDisplayNeedsNoLayout()
{
    // The distance display changes its text with every line tick, up to 300 times a second: no new text
    // may ask the window for a layout pass.
    class LayoutRequests : public QObject
    {
    public:
        int count = 0;
        QStringList where;
        bool eventFilter(QObject *o, QEvent *event) override
        {
            if (event->type() == QEvent::LayoutRequest) {
                ++count;
                where << o->objectName();
            }
            return false;
        }
    } requests;
    QLabel *distance = child<QLabel>(m_window, "lbl_LOCS_OUT");
    for (QWidget *w = distance->parentWidget(); w; w = w->parentWidget())
        w->installEventFilter(&requests);
    emitLineTick(1);
    QTest::qWait(100); // the window settles after its start
    requests.count = 0;
    requests.where.clear();
    const QString before = distance->text();
    for (double value : {12345.67, 3.0, std::numeric_limits<double>::quiet_NaN(), -1234.5, 65534.99}) {
        emitLineTick(value);
        QCoreApplication::processEvents();
    }
    QVERIFY(distance->text() != before);
    QVERIFY2(requests.count == 0, qPrintable(requests.where.join(',')));
    // Wide enough for the widest text at this precision.
    QVERIFY(distance->width() >= distance->fontMetrics().horizontalAdvance(QStringLiteral("-65534.99")));
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
