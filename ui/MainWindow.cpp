/*
 * Connects the business-layer singleton's signals to the current chart, the distance display, the
 * status bar, the system log and the summed-histogram window, and runs the connection state held
 * in m_linkState. The connect button opens the port and queries the version; slotGetVersion or
 * slotQueryVersionCmdAckError then moves the state from WaitingVersion to Connected, to BootMode
 * or back to Idle. Choosing a product refills the chart types, and that rebuilds the chart widget.
 * Each data slot checks the current chart's type and ignores data meant for another chart. Port
 * arrival and removal come in through native events to the port watcher, and a vanished port ends
 * the session.
 */
#include "ui/MainWindow.h"
#include "ui_MainWindow.h"

#include "app/ZirConfig.h"
#include "app/ZirEdition.h"
#include "app/ZirUtils.h"
#include "bll/ZirBll.h"
#include "charts/ZirAngleChart.h"
#include "charts/ZirColorMapChart.h"
#include "charts/ZirFramePacer.h"
#include "charts/ZirHistHeatChartWidget.h"
#include "charts/ZirHistogramChart.h"
#include "charts/ZirLineChart.h"
#include "device/ZirProductTable.h"
#include "dialogs/ZirMessageBox.h"
#include "ui/ZirMainWinTestSuit.h"
#include "ui/ZirPortWatcher.h"

#include <QCloseEvent>
#include <QDebug>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>

#include <cmath>
#include <utility>

namespace {

// The button's text is what on_btn_serial_connect_clicked compares against to choose between
// connecting and disconnecting.
const QString kConnectText = QStringLiteral("连接设备");
const QString kDisconnectText = QStringLiteral("断开设备");
// Upper limit for the baud rate typed into the combo box.
constexpr quint32 kMaxBaudRate = 4000000;
// Decimals of the distance display: the range the display settings offer. A hand-edited configuration
// beyond it would have the number formatter allocate without bound.
constexpr int kMaxLinePrecision = 10;

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui::MainWindow), m_sysLogDialog(nullptr), m_chartDialog(nullptr)
{
    // Registered by name so these vector types can be carried by queued (cross-thread) signal
    // connections.
    qRegisterMetaType<QVector<double>>("QVector<double>");
    qRegisterMetaType<QVector<QVector<double>>>("QVector<QVector<double> >");

    m_ui->setupUi(this);
    initUi();
    initConnections();

    m_portWatcher = ZirPortWatcher::create(this);
    connect(m_portWatcher, &ZirPortWatcher::sigPortArrived, this, &MainWindow::portArrived);
    connect(m_portWatcher, &ZirPortWatcher::sigPortRemoved, this, &MainWindow::portRemoved);

    ZirUnitTestInstance::instance()->addTestSuit(new ZirMainWinTestSuit(m_ui));
}

MainWindow::~MainWindow()
{
    // Runs while m_ui is still alive.
    saveConfig();
    delete m_ui;
}

void MainWindow::initUi()
{
    ZirBll *bll = ZirBll::instance();
    setWindowTitle(bll->getSoftwareVersion());
    m_ui->menuBar->setVisible(zirIsInnerEdition() || getGeneralShowMenuBar());

    // Signals are blocked so clear() and addItems() don't call the auto-connected slot for each
    // passing index; the slot is then called once by hand with the final text.
    m_ui->comboBox_product->blockSignals(true);
    m_ui->comboBox_product->clear();
    m_ui->comboBox_product->addItems(bll->getDeviceList());
    m_ui->comboBox_product->setCurrentText(bll->getCurrentDevice());
    on_comboBox_product_currentIndexChanged(m_ui->comboBox_product->currentText());
    m_ui->comboBox_product->blockSignals(false);

    m_ui->cmb_chart_type->blockSignals(true);
    m_ui->cmb_chart_type->clear();
    m_ui->cmb_chart_type->addItems(bll->getChartTypeList());
    m_ui->cmb_chart_type->setCurrentText(bll->getCurrentChart());
    on_cmb_chart_type_currentIndexChanged(m_ui->cmb_chart_type->currentText());
    m_ui->cmb_chart_type->blockSignals(false);

    m_ui->groupBox_volconf->hide();
    m_ui->m_distanceGroupBox->setStyleSheet(QStringLiteral("border:none"));
    const QFont distanceFont(QStringLiteral("宋体"), 24);
    m_ui->lbl_LOCS_OUT->setFont(distanceFont);
    m_ui->lbl_dist->setFont(distanceFont);
    m_ui->label->setFont(distanceFont);

    // Clamped to 0..10 and given a fixed size before the pacer exists, so the first showDistance
    // already finds the label at its final width.
    fixDistanceWidth(qBound(0, getLineChartPrecision(), kMaxLinePrecision));
    // The layout would put the fixed-size label at the left: it stays centred under its title.
    m_ui->verticalLayout_2->setAlignment(m_ui->lbl_LOCS_OUT, Qt::AlignHCenter);
    m_distancePacer = new ZirFramePacer(m_ui->lbl_LOCS_OUT, [this] { showDistance(); }, this);
    refreshSerialPorts();
    // The filter refreshes the port list when the combo box is pressed.
    m_ui->cmb_serial_port->installEventFilter(this);
    if (getLineChartCalibration())
        m_ui->actionLineChartCalibration->setChecked(true);

    m_fpsLabel = new QLabel(this);
    m_fpsLabel->setObjectName(QStringLiteral("m_fpsLabel"));
    m_ui->statusBar->addPermanentWidget(m_fpsLabel, 0);
    auto *link = new QLabel(this);
    link->setFrameStyle(QFrame::Box | QFrame::Sunken);
    link->setTextFormat(Qt::RichText);
    link->setStyleSheet(QStringLiteral("color:red"));
    link->setOpenExternalLinks(true);
    link->setText(QStringLiteral("<a href=\"https://www.zirvane-ic.com\">ZirvaneIC</a>"));
    m_ui->statusBar->addPermanentWidget(link, 0);

    // The actions are only taken off their menus, which makes these entries unreachable from the
    // menu bar.
    m_ui->menu_setting->removeAction(m_ui->actionLineChartCalibration);
    m_ui->menuSDK->removeAction(m_ui->actionManualSpadVol);
    m_ui->menuSDK->removeAction(m_ui->actionTrim);

    fillBaudRates();

    // A calibration table that was switched on but refused: the user sees why.
    const QString calibrationError = bll->lineCalibrationError();
    // The same text goes to the system log and to the status bar.
    if (!calibrationError.isEmpty()) {
        const QString text = QStringLiteral("线性校准表未加载：") + calibrationError;
        m_sysLogDialog.slotGetCmdError(text);
        m_ui->statusBar->showMessage(text);
    }
}

void MainWindow::initConnections()
{
    ZirBll *bll = ZirBll::instance();
    connect(bll, &ZirBll::sigGetVersion, this, &MainWindow::slotGetVersion);
    connect(bll, &ZirBll::sigGetLineData, this, &MainWindow::slotGetLineData);
    connect(bll, &ZirBll::sigGetHistogramData, this, &MainWindow::slotGetHisData);
    connect(bll, &ZirBll::sigGetHeatData, this, &MainWindow::slotGetHeatData);
    connect(bll, &ZirBll::sigGet4417HeatData, this, &MainWindow::slotGet4417HeatData);
    connect(bll, &ZirBll::sigGet1304AngleData, this, &MainWindow::slotGet1304AngleData);
    connect(bll, &ZirBll::sigGetBoardInfo, this, &MainWindow::slotGetBoardInfo);
    connect(bll, &ZirBll::sigGetSettingParam, this, &MainWindow::slotGetSettingParam);
    connect(bll, &ZirBll::sigUpgradeSuccess, this, &MainWindow::slotUpgradeSuccess);
    connect(bll, &ZirBll::sigUpgradeFailed, this, &MainWindow::slotUpgradeFailed);
    connect(bll, &ZirBll::sigUpgradeProgress, this, &MainWindow::slotUpgradeProgress);
    connect(bll, &ZirBll::sigQueryVersionCmdAckError, this, &MainWindow::slotQueryVersionCmdAckError);
    // The main window feeds every chart: its own through its slots, the summed-histogram window and the
    // histogram-with-heat-map widget (below) by connections it makes.
    connect(bll, &ZirBll::sigGet587SumHistData, &m_chartDialog, &Zir4417ChartDialog::slotGetSumHistData);
    connect(m_ui->PerferencesActrion, &QAction::triggered, this, &MainWindow::slot2265PerferencesTriggered);
    connect(m_ui->m_sysLogAction, &QAction::triggered, this, &MainWindow::slotSysLogTriggered);
    connect(bll, &ZirBll::sigSaveProblem, this, &MainWindow::showSaveProblem);
    connect(bll, &ZirBll::sigSaveStarted, this, &MainWindow::clearSaveProblem);
    // A timed message ends with messageChanged("") after its timeout; the pending save problem is
    // then shown again, so a two-second message does not wipe it for good.
    connect(m_ui->statusBar, &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (text.isEmpty() && !m_saveProblem.isEmpty())
            m_ui->statusBar->showMessage(m_saveProblem);
    });
}

void MainWindow::showSaveProblem(const QString &text)
{
    m_saveProblem = text;
    m_ui->statusBar->showMessage(text);
}

void MainWindow::clearSaveProblem()
{
    // m_saveProblem is emptied before clearMessage(), so the messageChanged("") that follows finds
    // nothing to show again. The bar is cleared only if it still shows that exact text, which
    // leaves any other message in place.
    const QString shown = std::exchange(m_saveProblem, QString());
    if (!shown.isEmpty() && m_ui->statusBar->currentMessage() == shown)
        m_ui->statusBar->clearMessage();
}

void MainWindow::updateFpsLabel(float fps)
{
    m_fpsLabel->setText(QStringLiteral("数据输出FPS:%1").arg(double(fps)));
}

void MainWindow::followFrameRate(bool follow)
{
    // At most one connection is kept: another follow=true does nothing while one exists, and
    // follow=false resets the handle so the next true connects again.
    if (follow && !m_fpsConnection) {
        m_fpsConnection = connect(ZirBll::instance(), &ZirBll::sigUpdateFps, this,
                                  [this](int fps) { updateFpsLabel(float(fps)); });
    } else if (!follow) {
        disconnect(m_fpsConnection);
        m_fpsConnection = {};
    }
}

void MainWindow::setSerialChartDeviceUiIsEnable(bool enable)
{
    m_ui->cmb_serial_port->setEnabled(enable);
    m_ui->cmb_chart_type->setEnabled(enable);
    m_ui->comboBox_product->setEnabled(enable);
    m_ui->cmb_baudRate->setEnabled(enable);
    qDebug() << Q_FUNC_INFO << "set device enable:" << enable;
}

void MainWindow::refreshSerialPorts()
{
    m_ui->cmb_serial_port->clear();
    m_ui->cmb_serial_port->addItems(ZirBll::getSerialPortList());
    m_ui->cmb_serial_port->setCurrentText(ZirBll::instance()->getCurrentSerial());
}

void MainWindow::refreshChartTypes()
{
    ZirBll *bll = ZirBll::instance();
    // Here the slot is called after unblocking, so the chart is rebuilt even when the chosen text
    // did not change.
    m_ui->cmb_chart_type->blockSignals(true);
    m_ui->cmb_chart_type->clear();
    m_ui->cmb_chart_type->addItems(bll->getChartTypeList());
    m_ui->cmb_chart_type->setCurrentText(bll->getCurrentChart());
    m_ui->cmb_chart_type->blockSignals(false);
    on_cmb_chart_type_currentIndexChanged(m_ui->cmb_chart_type->currentText());
}

void MainWindow::fillBaudRates()
{
    m_ui->cmb_baudRate->clear();
    m_ui->cmb_baudRate->addItems(ZirBll::instance()->getBaudRateList());
    m_ui->cmb_baudRate->setCurrentIndex(0);
}

void MainWindow::applyHeatChartSettings()
{
    // Only a colour-map chart takes these settings; any other chart is left alone.
    if (auto *heat = qobject_cast<ZirColorMapChart *>(m_chart)) {
        heat->setColorRange(getHeatChartMinValue(), getHeatChartMaxValue());
        heat->setGradientColors(getHeatChartMaxColor(), getHeatChartMinColor(), getHeatChartMediumColor());
    }
    if (m_histHeatWidget)
        m_histHeatWidget->setHeatRange(getHeatChartMinValue(), getHeatChartMaxValue());
}

void MainWindow::applyHistChartSettings()
{
    if (m_histogramChart)
        m_histogramChart->setYRange(getHistChartMinValue(), getHistChartMaxValue());
    if (m_histHeatWidget)
        m_histHeatWidget->setHistRange(getHistChartMinValue(), getHistChartMaxValue());
}

bool MainWindow::checkSerialConnected()
{
    if (ZirBll::instance()->isConnected())
        return true;
    zirMessageBox(this, QStringLiteral("请先连接串口！"));
    return false;
}

bool MainWindow::runDeviceAction(const std::function<bool()> &body, bool checkConnection)
{
    if (checkConnection && !checkSerialConnected())
        return false;
    ZirBll *bll = ZirBll::instance();
    // Read before stopStream, which would otherwise make the later restart decision lose track of
    // whether the window was streaming.
    const bool wasStreaming = m_linkState == LinkState::Connected;
    bll->stopStream(false);
    const bool restart = body();
    // m_linkState is checked again because the session may have ended while body ran, for example
    // through portRemoved setting Idle.
    if (restart && wasStreaming && m_linkState == LinkState::Connected && bll->isConnected())
        bll->startStream();
    // True means only that body ran; it is also true when body returned false.
    return true;
}

void MainWindow::on_comboBox_product_currentIndexChanged(const QString &product)
{
    const ZirProduct *row = zirFindProduct(product);
    // Products missing from the table get the default title and "mm", and no exposure button.
    m_ui->lbl_dist->setText(QString::fromUtf8(row ? row->distanceTitle : "置信距离"));
    m_ui->label->setText(QString::fromUtf8(row ? row->distanceUnit : "mm"));
    m_ui->btn_setExposure->setVisible(row && row->exposureButton);
    // Set before refreshChartTypes, which reads the chart list and the current chart back from the
    // business layer.
    ZirBll::instance()->setCurrentDevice(product);
    refreshChartTypes();
}

void MainWindow::on_cmb_chart_type_currentIndexChanged(const QString &chart)
{
    ZirBll::instance()->setCurrentChart(chart);

    // m_histogramChart always points at the same object as m_chart or is null, so it is only
    // nulled here and not deleted a second time.
    delete m_chart;
    m_chart = nullptr;
    m_histogramChart = nullptr;
    delete m_histHeatWidget;
    m_histHeatWidget = nullptr;

    QWidget *widget = nullptr;
    if (chart == ZirBll::ChartLine) {
        m_chart = new ZirLineChart(m_ui->centralwidget);
        m_ui->m_distanceGroupBox->show();
        widget = m_chart;
    } else if (chart == ZirBll::ChartHistogram) {
        m_histogramChart = new ZirHistogramChart(m_ui->centralwidget);
        m_chart = m_histogramChart;
        m_ui->m_distanceGroupBox->hide();
        widget = m_chart;
        applyHistChartSettings();
    } else if (chart == ZirBll::ChartHeat) {
        m_chart = new ZirColorMapChart(m_ui->centralwidget);
        m_ui->m_distanceGroupBox->hide();
        widget = m_chart;
        applyHeatChartSettings();
    } else if (chart == ZirBll::ChartAngle) {
        m_chart = new ZirAngleChart(m_ui->centralwidget);
        m_ui->m_distanceGroupBox->hide();
        widget = m_chart;
    } else if (chart == ZirBll::ChartHistHeat) {
        m_histHeatWidget = new ZirHistHeatChartWidget(m_ui->centralwidget);
        ZirBll *bll = ZirBll::instance();
        // These connections go away with the widget when the next chart change deletes it.
        connect(bll, &ZirBll::sigGetHeatData, m_histHeatWidget, &ZirHistHeatChartWidget::slotGetHeatData);
        connect(bll, &ZirBll::sigGet4417HistHeatData, m_histHeatWidget,
                &ZirHistHeatChartWidget::slotGet4417HistHeatData);
        m_ui->m_distanceGroupBox->hide();
        widget = m_histHeatWidget;
        applyHeatChartSettings();
        applyHistChartSettings();
    }
    // Inserted at the left with stretch 1. A chart name matched by no branch leaves no chart, and
    // the data slots then drop everything.
    if (widget)
        m_ui->horizontalLayout->insertWidget(0, widget, 1);
}

void MainWindow::on_btn_serial_connect_clicked()
{
    const QString product = m_ui->comboBox_product->currentText();
    const QString port = m_ui->cmb_serial_port->currentText();
    bool ok = false;
    // Parsed as decimal: "115200" passes; "abc" (ok false), "0" and "4000001" are refused.
    const uint baud = m_ui->cmb_baudRate->currentText().toUInt(&ok, 10);
    if (!ok || baud < 1 || baud > kMaxBaudRate) {
        zirMessageBox(nullptr, QStringLiteral("请输入正确的波特率"));
        return;
    }
    ZirBll *bll = ZirBll::instance();
    if (m_ui->btn_serial_connect->text() == kConnectText) {
        bll->setCurrentDevice(product);
        // The controls and the button stay disabled until slotGetVersion,
        // slotQueryVersionCmdAckError or abandonConnection re-enables them.
        if (bll->openSerial(port, int(baud))) {
            qDebug() << Q_FUNC_INFO << " open serial success, port: " << port << "rate:" << baud;
            setSerialChartDeviceUiIsEnable(false);
            m_ui->btn_serial_connect->setEnabled(false);
            m_linkState = LinkState::WaitingVersion;
            bll->queryVersion();
        } else {
            qDebug() << Q_FUNC_INFO << " open serial failed, port: " << port << "rate:" << baud;
            zirMessageBox(nullptr, QStringLiteral("串口打开失败， 请检查该串口是否被占用！！"));
            // The emptied list is filled again by the event filter at the next press on it.
            m_ui->cmb_serial_port->clear();
            // A port held open (boot mode) was closed before the new open was tried.
            m_linkState = LinkState::Idle;
            setSerialChartDeviceUiIsEnable(true);
        }
        // Shown for products that ask for it, whether or not the port opened.
        const ZirProduct *row = zirFindProduct(product);
        if (row && row->sumHistogramWindow)
            m_chartDialog.show();
        return;
    }

    // Disconnect path: the FPS display stops following, the stream stops, then the port is closed.
    m_ui->btn_serial_connect->setEnabled(false);
    followFrameRate(false);
    updateFpsLabel(0);
    bll->stopStream(false);
    const bool closed = bll->closeSerial();
    clearSaveProblem();
    if (closed) {
        m_ui->btn_serial_connect->setText(kConnectText);
        m_linkState = LinkState::Idle;
        qDebug() << Q_FUNC_INFO << "close serial success. ";
    } else {
        qDebug() << Q_FUNC_INFO << "close serial failed. ";
        zirMessageBox(nullptr, QStringLiteral("串口关闭失败， 请检查该串口是否被占用！！"));
        // The session is over all the same (stream stopped, version forgotten): the button, still reading
        // "断开设备", tries the close again; the port list is refilled at the next press on it.
        m_ui->cmb_serial_port->clear();
    }
    setSerialChartDeviceUiIsEnable(true);
    m_ui->btn_serial_connect->setEnabled(true);
}

void MainWindow::abandonConnection()
{
    ZirBll::instance()->closeSerial();
    clearSaveProblem();
    m_linkState = LinkState::Idle;
    setSerialChartDeviceUiIsEnable(true);
    m_ui->btn_serial_connect->setEnabled(true);
}

void MainWindow::slotGetVersion(QString version)
{
    // Only the answer to our own query counts, and only once: a later expiry of the query changes nothing.
    if (m_linkState != LinkState::WaitingVersion)
        return;
    // The state moves on before any message box, so this slot and slotQueryVersionCmdAckError
    // ignore a second answer. After each box it is checked again, so a session already ended
    // elsewhere meanwhile (as portRemoved does) is not closed or changed a second time.
    m_linkState = LinkState::CheckingVersion;
    ZirBll *bll = ZirBll::instance();

    if (version.isEmpty()) {
        zirMessageBox(nullptr, QStringLiteral("没有获取到当前固件版本."));
        if (m_linkState == LinkState::CheckingVersion)
            abandonConnection();
        return;
    }
    // A version containing "boot" in any letter case puts the window in BootMode: the port stays
    // open, the button keeps its connect text, and no stream starts.
    if (version.toLower().contains(QLatin1String("boot"))) {
        zirMessageBox(nullptr, QStringLiteral("当前产品处于boot模式中，请升级固件."));
        if (m_linkState != LinkState::CheckingVersion)
            return;
        m_linkState = LinkState::BootMode;
    } else if (!version.contains(bll->getCurrentDevice().left(6))) {
        const int underscore = version.indexOf(QLatin1Char('_'));
        const QString model = underscore < 0 ? version : version.left(underscore);
        zirMessageBox(nullptr, QStringLiteral("产品型号选择错误，请选择模组型号：%1.").arg(model));
        if (m_linkState == LinkState::CheckingVersion)
            abandonConnection();
        return;
    } else {
        m_ui->btn_serial_connect->setText(kDisconnectText);
        m_linkState = LinkState::Connected;
        bll->startStream();
        followFrameRate(true);
    }
    // Reached both for Connected and for BootMode.
    if (m_chart)
        m_chart->clearChart();
    m_ui->btn_serial_connect->setEnabled(true);
}

void MainWindow::slotQueryVersionCmdAckError()
{
    // An ack error counts only while the version answer is still awaited.
    if (m_linkState != LinkState::WaitingVersion)
        return;
    m_linkState = LinkState::CheckingVersion;
    zirMessageBox(nullptr, QStringLiteral("获取固件版本命令出错."));
    if (m_linkState == LinkState::CheckingVersion)
        abandonConnection();
}

void MainWindow::fixDistanceWidth(int precision)
{
    // A label of fixed size takes new text without a layout pass of the window (at the fastest line
    // timer that pass cost more than the text). Wide enough for a sign, five digits, the point and the
    // decimals, and never narrower than the eight characters the display pads to.
    QLabel *label = m_ui->lbl_LOCS_OUT;
    // Precision 0 gives max(8, 6) = 8 characters, precision 1 gives 6 + 2 = 8, and precision 3
    // gives 6 + 4 = 10.
    const int chars = qMax(8, 6 + (precision > 0 ? precision + 1 : 0));
    const QFontMetrics metrics(label->font());
    const QMargins margins = label->contentsMargins();
    label->setFixedSize(metrics.horizontalAdvance(QString(chars, QLatin1Char('0'))) + margins.left()
                            + margins.right() + 2 * label->margin(),
                        label->sizeHint().height());
    // Stored so showDistance refits the label only when the configured precision changes.
    m_distancePrecision = precision;
}

void MainWindow::slotGetLineData(double value, qint64 timeMs)
{
    // NaN and values of 65535 or more stay off the chart but are still stored, so the display
    // shows "NAN".
    if (m_chart && !std::isnan(value) && value < 65535.0) {
        if (auto *line = qobject_cast<ZirLineChart *>(m_chart))
            line->addValue(value, timeMs);
        else
            m_chart->setChartData(QVector<double>{value});
    }
    m_distanceValue = value;
    // Shown with the chart's frame: the last value of the ticks of one pass, painted with the plot.
    m_distancePacer->request();
}

void MainWindow::showDistance()
{
    // Read at every paint, so a precision changed in the settings applies at the next value shown.
    const int precision = qBound(0, getLineChartPrecision(), kMaxLinePrecision);
    if (precision != m_distancePrecision)
        fixDistanceWidth(precision);
    const double value = m_distanceValue;
    if (!std::isnan(value) && value < 65535.0)
        m_ui->lbl_LOCS_OUT->setText(QStringLiteral("%1").arg(QString::number(value, 'f', precision), 8));
    else
        m_ui->lbl_LOCS_OUT->setText(QStringLiteral("NAN"));
}

void MainWindow::slotGetHisData(QVector<double> bins)
{
    // Only a histogram chart takes bins; products flagged reversedHistogram get them in reverse
    // order.
    if (!qobject_cast<ZirHistogramChart *>(m_chart))
        return;
    const ZirProduct *row = ZirBll::instance()->currentProduct();
    if (row && row->reversedHistogram)
        std::reverse(bins.begin(), bins.end());
    m_chart->setChartData(bins);
}

void MainWindow::slotGetHeatData(QVector<double> values, int width, int height)
{
    auto *heat = qobject_cast<ZirColorMapChart *>(m_chart);
    if (!heat)
        return;
    // The map size is set before the values, which are laid out by it.
    heat->setMapSize(width, height);
    heat->setChartData(values);
}

void MainWindow::slotGet4417HeatData(QVector<QVector<double> > matrices, QStringList names, int width, int height)
{
    auto *heat = qobject_cast<ZirColorMapChart *>(m_chart);
    if (!heat)
        return;
    heat->setMapSize(width, height);
    heat->set4417HeatData(matrices, names);
}

void MainWindow::slotGet1304AngleData(QVector<double> zones)
{
    const ZirProduct *row = ZirBll::instance()->currentProduct();
    // Needs an angle chart, at least four zones and a current product with lineSubFrames; only the
    // first four zones are used.
    if (!qobject_cast<ZirAngleChart *>(m_chart) || zones.size() < 4 || !row || !row->lineSubFrames)
        return;
    float pitch = 0;
    float yaw = 0;
    float distance = 0;
    calcPitchYawDistance(11, 11, float(zones[0]), float(zones[1]), float(zones[2]), float(zones[3]), &pitch,
                         &yaw, &distance);
    m_chart->setChartData(QVector<double>{pitch, yaw});
    // Shown for one second, after which a pending save problem comes back.
    m_ui->statusBar->showMessage(QStringLiteral("pitch: ") + QString("%1").arg(double(pitch))
                                     + QStringLiteral("f, yaw: ") + QString("%1").arg(double(yaw))
                                     + QStringLiteral("f"),
                                 1000);
}

void MainWindow::slotGetBoardInfo(BoardInfo info)
{
    // Shown for two seconds, after which a pending save problem comes back.
    m_ui->statusBar->showMessage(
        QStringLiteral("标定参数k=%1, b=%2").arg(double(info.k)).arg(double(info.b)), 2000);
}

void MainWindow::slotGetSettingParam(float k, float b)
{
    m_ui->statusBar->showMessage(
        QStringLiteral("当前模组未标定，使用配置标定参数k=%1, b=%2").arg(double(k)).arg(double(b)), 2000);
}

void MainWindow::slotUpgradeProgress(int done, int total)
{
    // No timeout: each progress message stays until the next one replaces it.
    m_ui->statusBar->showMessage(QStringLiteral("固件升级中，进度：%1 / %2").arg(done).arg(total));
}

void MainWindow::slotUpgradeSuccess()
{
    if (m_chart)
        m_chart->clearChart();
    // Runs the connect button's handler, which connects or disconnects according to the button's
    // current text.
    on_btn_serial_connect_clicked();
    zirMessageBox(nullptr, QStringLiteral("固件升级成功."), QStringLiteral("提示"), QMessageBox::Information);
}

void MainWindow::slotUpgradeFailed()
{
    zirMessageBox(nullptr, QStringLiteral("固件升级超时, 请重新操作！"), QStringLiteral("警告"),
                  QMessageBox::Warning);
}

bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    // When the watcher handles the event, the base class never sees it.
    if (m_portWatcher && m_portWatcher->handleNativeEvent(eventType, message, result))
        return true;
    return QMainWindow::nativeEvent(eventType, message, result);
}

void MainWindow::portArrived(const QString &name)
{
    qDebug() << Q_FUNC_INFO << "device arrival: " << name;
    // Added only when no item matches the name exactly, case included, so a repeated arrival adds
    // no duplicate.
    if (m_ui->cmb_serial_port->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        m_ui->cmb_serial_port->addItem(name);
}

void MainWindow::portRemoved(const QString &name)
{
    qDebug() << Q_FUNC_INFO << "device remove complete: " << name;
    // Removal of any other port leaves the list as it is until the next refresh.
    if (name != m_ui->cmb_serial_port->currentText())
        return;
    if (m_linkState != LinkState::Idle)
        dropVanishedSession();
    refreshSerialPorts();
}

void MainWindow::dropVanishedSession()
{
    ZirBll *bll = ZirBll::instance();
    followFrameRate(false);
    updateFpsLabel(0);
    // Timers are stopped instead of calling stopStream, since the device can no longer be reached.
    bll->stopChartTimers(false);
    bll->closeSerial();
    clearSaveProblem();
    m_linkState = LinkState::Idle;
    m_ui->btn_serial_connect->setText(kConnectText);
    m_ui->btn_serial_connect->setEnabled(true);
    setSerialChartDeviceUiIsEnable(true);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Refreshed only while the combo box is enabled, so the list does not change during a session,
    // when the controls are disabled.
    if (watched == m_ui->cmb_serial_port && event->type() == QEvent::MouseButtonPress
        && m_ui->cmb_serial_port->isEnabled())
        refreshSerialPorts();
    // The press is passed on, so the popup still opens, now with the refreshed list.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    ZirBll *bll = ZirBll::instance();
    // The stream is stopped and the port closed only when a connection is open.
    if (bll->isConnected()) {
        bll->stopStream(true);
        bll->closeSerial();
    }
    followFrameRate(false);
    m_linkState = LinkState::Idle;
    qDebug() << Q_FUNC_INFO << "ZirvaneIc Viewer is about to quit. ";
    // The system log and summed-histogram windows have no parent: left open, they would keep the program
    // running (and config.ini unwritten) after its main window has gone.
    m_sysLogDialog.close();
    m_chartDialog.close();
    event->accept();
}
