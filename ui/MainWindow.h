#pragma once

#include "charts/Zir4417ChartDialog.h"
#include "device/ZirDeviceRecords.h"
#include "dialogs/ZirSysLogDialog.h"

#include <QMainWindow>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QLabel;
class ZirChart;
class ZirFramePacer;
class ZirHistogramChart;
class ZirHistHeatChartWidget;
class ZirPortWatcher;

namespace Ui {
class MainWindow;
}

// The one top-level window: product, chart type, port and baud rate, connect and disconnect, the chart of
// the current chart type, the distance display and the status bar. Everything that touches the device goes
// through ZirBll.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Where the connection controls stand.
    enum class LinkState {
        Idle,          // port closed
        WaitingVersion, // port open, version query pending
        CheckingVersion, // the answer has arrived and is being checked
        Connected,     // version accepted, stream running
        BootMode       // port open, the module runs its boot loader
    };

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    LinkState linkState() const { return m_linkState; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

public slots:
    void on_btn_serial_connect_clicked();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void on_cmb_chart_type_currentIndexChanged(const QString &chart);
    void on_actionRegisterConf_triggered();
    void on_actionSoftwareVersion_triggered();
    void on_actionFirmwareUpdate_triggered();
    void on_btn_dataSetting_clicked();
    void on_comboBox_product_currentIndexChanged(const QString &product);
    void on_actionTrim_triggered();
    void on_actionManualSpadVol_triggered(bool checked);
    void on_pushButton_volConfig_clicked();
    void on_actionSpadSetUnit_triggered();
    void on_actionSystemCfg_triggered();
    void on_btn_setExposure_clicked();
    void slot2265PerferencesTriggered();
    void slotSysLogTriggered();
    void slotGetVersion(QString version);
    void slotGetLineData(double value, qint64 timeMs);
    void slotGet1304AngleData(QVector<double> zones);
    void slotGetHisData(QVector<double> bins);
    void slotGetHeatData(QVector<double> values, int width, int height);
    void slotGet4417HeatData(QVector<QVector<double> > matrices, QStringList names, int width, int height);
    void slotGetBoardInfo(BoardInfo info);
    void slotGetSettingParam(float k, float b);
    void slotUpgradeSuccess();
    void slotUpgradeFailed();
    void slotUpgradeProgress(int done, int total);
    void slotQueryVersionCmdAckError();
    void on_actionBaudRate_Setting_triggered();
    void on_actionUsrSetting_triggered();

private:
    void initUi();
    void initConnections();
    void updateFpsLabel(float fps);
    void setSerialChartDeviceUiIsEnable(bool enable);
    void refreshSerialPorts();
    void refreshChartTypes();
    void fillBaudRates();
    void applyHeatChartSettings();
    void applyHistChartSettings();
    bool checkSerialConnected();
    // Fixes the distance display's size for the given number of decimals.
    void fixDistanceWidth(int precision);
    // Shows the latest distance value in the distance display.
    void showDistance();

    // The pattern of the device actions: check the connection (when asked; a refusal shows
    // "请先连接串口！" and returns false), stop the stream, run `body` (which runs its dialog modally),
    // and start the stream again when `body` returns true, the window was streaming before and is still
    // connected after it. A port that vanished meanwhile, or a module in boot mode, gets no stream start.
    bool runDeviceAction(const std::function<bool()> &body, bool checkConnection = true);

    // Ends an open session after a refused or missing version answer: port closed, controls idle.
    void abandonConnection();
    // Ends the session whose port has vanished, as a disconnect does but without a word to the device.
    void dropVanishedSession();
    void followFrameRate(bool follow);
    // A result workbook's problem stays in the status bar (shown again when a passing message ends) until
    // the next recording starts or the port closes.
    void showSaveProblem(const QString &text);
    void clearSaveProblem();
    void portArrived(const QString &name);
    void portRemoved(const QString &name);

    Ui::MainWindow *m_ui;
    ZirChart *m_chart = nullptr;
    ZirHistogramChart *m_histogramChart = nullptr;
    int m_exposureTime = 25;
    ZirSysLogDialog m_sysLogDialog;
    QLabel *m_fpsLabel = nullptr;
    ZirHistHeatChartWidget *m_histHeatWidget = nullptr;
    Zir4417ChartDialog m_chartDialog;

    ZirPortWatcher *m_portWatcher = nullptr;
    LinkState m_linkState = LinkState::Idle;
    QMetaObject::Connection m_fpsConnection;
    int m_distancePrecision = -1;
    // The distance display takes at most one text per display frame (the line timer can tick five times
    // as often) and always ends with the latest value.
    ZirFramePacer *m_distancePacer = nullptr;
    double m_distanceValue = 0;
    QString m_saveProblem;
};
