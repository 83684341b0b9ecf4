#pragma once

// The business layer: the one object on the GUI thread through which every window and dialog reaches
// the device. It holds the product table, the current product, port and chart type (kept in "User.ini"),
// opens and closes the port through the communication thread, sends requests, paces the decoded data to
// the charts, runs the device operations and the firmware update, and owns the save thread.

#include "bll/ZirChartPacer.h"
#include "bll/ZirDataSaveWorker.h"
#include "bll/ZirFirmwareUpdateAction.h"
#include "bll/ZirLineChartCalibration.h"
#include "device/Zir4417Data.h"
#include "device/ZirDeviceRecords.h"
#include "device/ZirPayloadData.h"
#include "device/ZirProductTable.h"
#include "register/ZirRegisterType.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

class QSettings;
class QThread;
class ZirAbsCommand;
class ZirCommunicationThread;
class ZirDataSaveWorker;

// Board information of the KXM4417-587 module: K and B, big-endian floats on the wire.
struct BoardInfo587
{
    float k = 0.0f;
    float b = 0.0f;
};

class ZirBll : public QObject
{
    Q_OBJECT
public:
    static ZirBll *instance();
    ~ZirBll() override;

    // Chart-type texts, compared exactly.
    static const QString ChartLine;      // "折线图"
    static const QString ChartHistogram; // "直方图"
    static const QString ChartHeat;      // "热力图"
    static const QString ChartAngle;     // "投影图"
    static const QString ChartHistHeat;  // "直方热力图"

    static constexpr quint16 NoValidSample = 65535;
    static constexpr int VersionWaitMs = 2000;
    // Rows to save are handed to the save thread at most once per this many milliseconds (a display
    // frame) while ticks come, and at the latest this long after the last one.
    static constexpr int SaveBatchMs = 16;
    static constexpr int SaveBatchIdleMs = 50;

    // Timer interval for a chart FPS, (1 / fps) x 1000 in extended precision, truncated; -1 for an FPS
    // outside 1 to 300.
    static int chartIntervalMs(int fps);

    // ---- core ----
    static QString getSoftwareVersion();
    bool isConnected() const;
    bool isPortOpen() const { return m_portOpen; }
    QString getCurrentDevice() const { return m_currentDevice; }
    QString getCurrentChart() const { return m_currentChart; }
    QString getCurrentSerial() const { return m_currentSerial; }
    QString getFirmwareVersion() const { return m_firmwareVersion; }
    RegisterType getRegisterType() const { return m_registerType; }
    quint8 getDeviceAddress() const { return m_address; }
    // The product-table row of the current product; null when no product is chosen.
    const ZirProduct *currentProduct() const { return m_product; }
    // Why the line calibration table was not loaded at start-up though it is switched on; empty
    // otherwise.
    QString lineCalibrationError() const { return m_lineCalibration.errorString(); }

    QStringList getDeviceList() const;
    static QStringList getBaudRateList();
    static QStringList getSerialPortList();
    QStringList getChartTypeList() const;

    bool setCurrentDevice(QString product);
    bool setCurrentChart(QString chart);

    bool openSerial(QString port, int baud);
    bool closeSerial();
    void queryVersion();

    void sendCommand(ZirAbsCommand *command);
    QByteArray sendDataSync(QString hexText);

    // Stops the stream and starts the update; the outcome arrives as signals. False, and nothing stopped
    // or sent, for an empty image.
    bool firmwareUpdate(QString binPath);

    // ---- streams and pacing ----
    bool startStream();
    bool stopStream(bool blocking = false);
    // The part of stopStream after the stop request: the records on their way taken, the ticks of the
    // intervals that have ended run (shown and saved), pacing stopped, buffers emptied, the open result
    // workbook saved. Alone, it ends pacing when the device can no longer be told (its port has vanished).
    void stopChartTimers(bool blocking = false);
    void initHisSettings();
    void initLineSettings();
    void initHeatSettings();
    void resetLineDataCfg();
    void initHeatDataCfg();
    // Zones a frame of a KXM4417 SPAD mode carries (the values of a line frame); 1 for an unknown mode.
    static int zoneCount(int spadMode);
    // Largest KXM4417-587 sum count: what the accumulator can hold.
    static constexpr int Max587HistSumCount = Zir587HistData::kMaxSumCount;

    // The stream-configuration setters return whether the value was accepted; only an accepted value is
    // applied and stored in the configuration.
    // Refused: a zone not below the SPAD mode's zone count.
    bool set4417LineDataCfg(quint8 spadMode, quint16 mask, quint8 zone);
    // Refused: values wider than their fields (8-bit mode, 16-bit mask and main value), no result type
    // selected, or a main type that is not selected.
    bool set4417HeatDataCfg(int spadMode, int mask, int mainValue);
    // Refused: a mode that is not a KXM4417 SPAD mode.
    bool set587HistSpadMode(int mode);
    // Refused: a zone not in 0 .. zone count of the current KXM4417-587 SPAD mode - 1.
    bool set587HistZone(int zone);
    // Refused: a count outside 1 .. Max587HistSumCount.
    bool set587HistSumCount(int count);
    // The three together: checked as one, applied all or none.
    bool set587HistCfg(int spadMode, int zone, int sumCount);
    int get587HistSpadMode() const;
    int get587HistZone() const;
    int get587HistSumCount() const;

    int getHisChartInterval() const { return m_hisPacer.interval(); }
    int getLineChartInterval() const { return m_linePacer.interval(); }
    int getHeatChartInterval() const { return m_heatPacer.interval(); }
    bool isHisTimerActive() const { return m_hisPacer.isActive(); }
    bool isLineTimerActive() const { return m_linePacer.isActive(); }
    bool isHeatTimerActive() const { return m_heatPacer.isActive(); }

    // ---- device operations ----
    void getBoardInfo();
    // K and B of the KXM4417-587 module; *ok is false (and the values 0) when no full reply came.
    BoardInfo587 get587BoardInfo(bool *ok = nullptr);
    Kxm4417BoardInfo getKxm4417BoardInfo();
    bool setBoardInfo(float k, float b);
    bool setExposureTime(int us);
    int getExposureTime();
    void set2265Trim(int value);
    void setSerialBaudRate(int index);
    // The module's baud rate, 0 when the query failed; *ok tells a failed query (no reply, or one too
    // short to hold the rate) from a rate.
    int getSerialBaudRate(bool *ok = nullptr);
    void setI2CAddr(int address);
    // The module's I2C address, 0 when the query failed; *ok false for no reply.
    quint8 getI2CAddr(bool *ok = nullptr);
    bool resetSystemSetting();
    QByteArray set4417SystemSetting(kxs1332_par_config record);
    QByteArray get4417SystemSetting();
    int syncWriteRegister(QString hexText);
    // The register value, or -1 when the read failed; *ok tells the two apart (a register may hold -1).
    int syncReadRegister(QString hexText, bool *ok = nullptr);
    QByteArray syncSendReadRegisterReturnByteArray(QString hexText);
    // Whether the last syncReadRegister or syncWriteRegister got any reply (a refusal is a reply), so a
    // caller can tell a module that refused one register from one that no longer answers.
    bool lastRegisterReplied() const { return m_lastRegisterReplied; }
    int getRegisterFieldValue(QString reg, QString field, bool &ok);
    bool setRegisterFieldValue(QString reg, QString field, int value);

    // Calibration K and B of the line values, as the board information holds them.
    BoardInfo boardInfo() const { return m_boardInfo; }
    Kxm4417BoardInfo kxm4417BoardInfo() const { return m_kxm4417BoardInfo; }
    ZirDataSaveWorker *saveWorker() const { return m_saveWorker; }
    ZirFirmwareUpdateAction *firmwareUpdateAction() { return &m_firmwareUpdateAction; }

signals:
    void sigGetVersion(QString version);
    // A line tick: the distance and the tick's wall-clock time (milliseconds since the epoch).
    void sigGetLineData(double value, qint64 timeMs);
    void sigGet1304AngleData(QVector<double> values);
    void sigGet4417HistHeatData(QVector<Zir4417HistHeatData> frames);
    void sigGetHistogramData(QVector<double> bins);
    void sigGetHeatData(QVector<double> values, int width, int height);
    void sigGet4417HeatData(QVector<QVector<double>> matrix, QStringList typeNames, int width, int height);
    void sigGetBoardInfo(BoardInfo info);
    void sigGetSettingParam(float k, float b);
    void sigUpgradeSuccess();
    void sigUpgradeFailed();
    void sigUpgradeProgress(int done, int total);
    void sigUpdateFps(int fps);
    void sigCmdError(QString error);
    void sigQueryVersionCmdAckError();
    void sigGet587SumHistData(QVector<double> bins);
    // From the save thread: a result workbook was created for a recording that starts; something the user
    // must be told of a result workbook (one line naming the file and the reason).
    void sigSaveStarted(QString fileName);
    void sigSaveProblem(QString text);

public slots:
    QByteArray sendCommandSync(ZirAbsCommand *command);
    void slotGetVersion(QString version);

    void slotHisChartTimeout();
    void slotLineChartTimeout();
    void slotHeatChartTimeout();
    void slotGetHistogramData(ZirHistogramData data);
    void slotGetLineData(ZirLineData data);
    void slotGet1304LineData(QVector<double> values);
    void slotGetHeatData(ZirHeatChartData data);
    void slotGet8843LineData(ZirLqr8843LineData data);
    void slotGet8843HistData(ZirLqr8843HistData data);
    void slotGet4417LineData(ZirKxs1332LineData data);
    void slotGet4417HistData(Zir4417HistData data);
    void slotGet4417HeatData(Zir4417HeatData data);
    void slotGet4417HistHeatData(Zir4417HistHeatData data);
    void slotGet587HistData(QVector<double> bins);

private:
    ZirBll();
    Q_DISABLE_COPY(ZirBll)

    void initData();
    void initConnect();
    // Connects a batch signal of the communication thread to a slot taking its records one by one; then
    // the pacer of their chart runs a tick that has come.
    template <typename Record>
    void connectBatch(ZirCommunicationThread *comm, void (ZirCommunicationThread::*signal)(QVector<Record>),
                      void (ZirBll::*slot)(Record), ZirChartPacer *pacer);
    // Connects a record signal of the communication thread to a slot, through m_recordInbox.
    template <typename Record>
    void connectRecords(ZirCommunicationThread *comm, void (ZirCommunicationThread::*signal)(Record),
                        void (ZirBll::*slot)(Record));
    // Takes the records on their way from the communication thread: those it holds for its next batch and
    // those already queued here, in the order they were received.
    void takeRecordsOnTheirWay();
    QString loadCurrentSerial();
    QString readUserSetting(const QString &key, const QString &def);
    void writeUserSetting(const QString &key, const QString &value);

    // Streams
    bool usesKxm4417Streams() const;
    void startLineStream();
    void startHistStream();
    void startHeatStream();
    void startHistHeatStream();
    void emitLineChartValue(bool calibrate);
    // Queued like a line tick (below).
    void addHistogramRowToXlsx(const QVector<double> &bins);
    void appendHistogram(const QVector<double> &bins);
    void appendSumHistogram(const QVector<double> &bins);
    bool lineWanted() const { return m_linePacer.isActive(); }
    bool lineRowWanted() const { return m_lineSaveStrategy != 0 && m_lineRows.wantsMore(); }
    template <typename Record>
    void appendLineRecord(double value, const Record &record);
    // Runs `call` on the save worker's thread, in order with the other calls queued there and after the
    // rows still waiting to be handed over.
    void invokeSaveWorker(const std::function<void(ZirDataSaveWorker *)> &call,
                          Qt::ConnectionType type = Qt::QueuedConnection);
    void postToSaveWorker(const std::function<void(ZirDataSaveWorker *)> &call, Qt::ConnectionType type);
    void saveOpenWorkbookBlocking();
    // Rows to save reach the save worker in batches, at most one call per display frame while ticks come
    // (the tick hands the batch over), and soon after the last tick when they stop (a single-shot timer).
    void queueLineTick(ZirLineSaveTick tick);
    void saveRowQueued();
    void flushSaveRows();

    // Device operations
    quint8 firstReplyByte(const QByteArray &reply) const;
    void applyConfiguredKB();

    // The receiver of the communication thread's record signals on this thread: the calls queued to it
    // are records on their way, which a stopping stream takes at once (and nothing else).
    QObject m_recordInbox;
    bool m_portOpen = false;
    QMap<QString, int> m_productTable;
    QString m_currentDevice;
    const ZirProduct *m_product = nullptr;      // the row of m_currentDevice
    QString m_currentSerial;
    quint8 m_address = 0;
    QString m_currentChart;

    ZirChartPacer m_heatPacer;
    ZirPacedBuffer<QVector<double>> m_heatFrames;     // the first frame of the interval
    ZirPacedBuffer<Zir4417HeatData> m_4417HeatFrames; // the first record of the interval
    int m_heatWidth = 0;
    int m_heatHeight = 0;

    ZirChartPacer m_hisPacer;
    ZirPacedBuffer<QVector<double>> m_hisFrames;      // the first frame of the interval
    ZirPacedBuffer<QVector<double>> m_587SumFrames;   // the first KXM4417-587 summed histogram of the interval

    ZirChartPacer m_linePacer;
    ZirPacedBuffer<double> m_lineValues{ZirPacedBuffer<double>::KeepAll}; // every line value of the interval
    ZirPacedBuffer<QVector<double>> m_lineRows;       // the first rows of the interval, as many as a tick saves

    ZirLineChartCalibration m_lineCalibration;
    BoardInfo m_boardInfo;
    Kxm4417BoardInfo m_kxm4417BoardInfo;
    ZirFirmwareUpdateAction m_firmwareUpdateAction;
    QString m_firmwareVersion;
    bool m_versionPending = false;

    QThread *m_saveThread = nullptr;
    ZirDataSaveWorker *m_saveWorker = nullptr;
    // Rows of one kind at a time wait here (a row of the other kind hands them over first).
    QVector<ZirLineSaveTick> m_pendingLineTicks;
    QVector<QVector<double>> m_pendingHistogramRows;
    QElapsedTimer m_sinceSaveFlush;
    QTimer m_saveFlushTimer;

    bool m_hisDataSave = false;
    int m_lineSaveStrategy = 0;
    int m_lineValueIndex = 3;
    RegisterType m_registerType = RegisterTypeNone;

    QVector<Kxm4417HeatRecord> m_histHeatCells;
    QVector<Zir4417HistHeatData> m_histHeatFrames;
    bool m_histHeatRunning = false;

    QSettings *m_userSettings = nullptr;
    bool m_lastRegisterReplied = false;
};
