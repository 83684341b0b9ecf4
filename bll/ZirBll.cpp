/*
 * Acts as the process-wide business layer between the communication thread, the charts and the
 * result files. At construction it builds the edition's product table, reads User.ini and config,
 * and starts a save thread whose worker it then wires up. initConnect relies on both having been
 * made by initData. Records from the communication thread are routed through m_recordInbox to
 * per-kind slots, while the pacers drive chart ticks. Commands go to the communication thread as
 * queued or blocking calls. m_portOpen, m_firmwareVersion and m_versionPending together decide
 * isConnected. Every call to the save worker goes through invokeSaveWorker, so rows batched here
 * reach the worker before the call itself.
 */
#include "bll/ZirBll.h"

#include "app/ZirConfig.h"
#include "app/ZirEdition.h"
#include "app/ZirSerialPorts.h"
#include "bll/ZirBllLog.h"
#include "bll/ZirDataSaveWorker.h"
#include "device/ZirCommands.h"
#include "device/ZirCommunicationThread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QSerialPortInfo>
#include <QSettings>
#include <QThread>

namespace {

// Keys of the User group in User.ini. DefaultDevice is used when no device is stored.
const QString UserGroup = QStringLiteral("User");
const QString KeyCurrentDevice = QStringLiteral("CurrentDevice");
const QString KeyCurrentChart = QStringLiteral("CurrentChart");
const QString KeyCurrentSerial = QStringLiteral("CurrentSerial");
const QString DefaultDevice = QStringLiteral("KXS1307M");

} // namespace

// These names are stored as the current chart, offered by getChartTypeList and compared in
// closeSerial.
const QString ZirBll::ChartLine = QStringLiteral("折线图");
const QString ZirBll::ChartHistogram = QStringLiteral("直方图");
const QString ZirBll::ChartHeat = QStringLiteral("热力图");
const QString ZirBll::ChartAngle = QStringLiteral("投影图");
const QString ZirBll::ChartHistHeat = QStringLiteral("直方热力图");

ZirBll *ZirBll::instance()
{
    // Built on the first call; every later call returns the same object.
    static ZirBll *bll = new ZirBll();
    return bll;
}

ZirBll::ZirBll()
    : QObject(nullptr)
    , m_heatPacer("fps can not set to 0, will use default fps set.")
    , m_hisPacer("fps can set to 0, will use default fps set.")
    , m_linePacer("fps can not set to 0, will use default fps set.")
    , m_lineRows(ZirDataSaveWorker::FullRowsPerTick)
{
    // Registered so that these types can travel in queued signals between threads.
    qRegisterMetaType<QVector<Zir4417HistHeatData>>("QVector<Zir4417HistHeatData>");
    qRegisterMetaType<QVector<QVector<double>>>("QVector<QVector<double>>");
    // Line records come in batches held up to one and a half batch intervals after their receive time.
    m_linePacer.setLatenessMs(2 * ZirCommunicationThread::kLineBatchMs);
    // initData must run first: it creates m_saveThread and m_saveWorker, which initConnect
    // connects.
    initData();
    initConnect();
}

ZirBll::~ZirBll()
{
    // The open workbook and any batched rows are saved before the thread is told to quit. wait()
    // then blocks until its event loop has ended.
    if (m_saveThread && m_saveThread->isRunning()) {
        saveOpenWorkbookBlocking();
        m_saveThread->quit();
        m_saveThread->wait();
    }
}

QString ZirBll::getSoftwareVersion()
{
    return zirIsInnerEdition() ? QStringLiteral("ZirvaneIC Viewer InnerVersion")
                               : QStringLiteral("ZirvaneIC Viewer V2.2.5");
}

bool ZirBll::isConnected() const
{
    // Both are needed: an open port and a version answer. The version is cleared on close and at
    // each query.
    return !m_firmwareVersion.isEmpty() && m_portOpen;
}

void ZirBll::initData()
{
    m_portOpen = false;
    const bool inner = zirIsInnerEdition();
    // Only public-edition products are kept unless this is the inner edition. Each product name
    // maps to its module address.
    for (const ZirProduct &row : zirProducts()) {
        if (inner || row.publicEdition)
            m_productTable.insert(row.productName(), row.address);
    }

    m_userSettings = new QSettings(QStringLiteral("User.ini"), QSettings::IniFormat, this);
    // UTF-8, so the Chinese chart names stored under User read back intact.
    m_userSettings->setIniCodec("utf-8");

    // A stored device outside the table is ignored by setCurrentDevice.
    setCurrentDevice(readUserSetting(KeyCurrentDevice, DefaultDevice));
    setCurrentChart(readUserSetting(KeyCurrentChart, ChartLine));

    resetLineDataCfg();
    initHeatDataCfg();

    m_currentSerial = loadCurrentSerial();

    // The calibration file is looked up relative to the current folder; a failed Init only skips
    // the log line.
    if (m_lineCalibration.Init(QStringLiteral("./calibration.xlsx")))
        qCDebug(zirBll) << Q_FUNC_INFO << "line calibration init successed.";

    applyConfiguredKB();

    // Both save settings are read once here. closeSerial uses them to pick the file to save.
    m_hisDataSave = getHistChartDataSave();
    m_lineSaveStrategy = getLineChartDataSaveStrategy();

    m_saveThread = new QThread(this);
    m_saveThread->setObjectName(QStringLiteral("ZirSaveThread")); // the thread's name in the system's tools
    // The worker is made without a parent so that it can be moved to the save thread. Its signals
    // are connected before the move.
    m_saveWorker = new ZirDataSaveWorker();
    connect(m_saveWorker, &ZirDataSaveWorker::sigStarted, this, &ZirBll::sigSaveStarted);
    connect(m_saveWorker, &ZirDataSaveWorker::sigProblem, this, &ZirBll::sigSaveProblem);
    m_saveWorker->moveToThread(m_saveThread);
    m_saveThread->start(QThread::InheritPriority);

    qCDebug(zirBll) << Q_FUNC_INFO << "zir bll init version:" << getSoftwareVersion();

    m_firmwareUpdateAction.setPacketSize(getFirmwareUpdatePacketSize());
}

template <typename Record>
void ZirBll::connectBatch(ZirCommunicationThread *comm, void (ZirCommunicationThread::*signal)(QVector<Record>),
                          void (ZirBll::*slot)(Record), ZirChartPacer *pacer)
{
    // m_recordInbox is the receiving context, so each batch from the communication thread is
    // handled in that object's thread. Its records go through the slot in arrival order, and the
    // pacer is settled once per batch, not once per record.
    connect(comm, signal, &m_recordInbox, [this, slot, pacer](const QVector<Record> &batch) {
        for (const Record &record : batch)
            (this->*slot)(record);
        pacer->settle();
    });
}

template <typename Record>
void ZirBll::connectRecords(ZirCommunicationThread *comm, void (ZirCommunicationThread::*signal)(Record),
                            void (ZirBll::*slot)(Record))
{
    // Per-record streams: one queued call per record, with no pacer to settle.
    connect(comm, signal, &m_recordInbox, [this, slot](const Record &record) { (this->*slot)(record); });
}

void ZirBll::initConnect()
{
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    // The worker is deleted only after the save thread has finished.
    connect(m_saveThread, &QThread::finished, m_saveWorker, &QObject::deleteLater);
    connect(comm, &ZirCommunicationThread::sigGetVersion, this, &ZirBll::slotGetVersion);
    // The streams of many frames a second arrive in batches (one queued call per received chunk, for line
    // records per kLineBatchMs, instead of one per frame), each taken record by record in arrival order.
    connectBatch(comm, &ZirCommunicationThread::sigGetLineDataBatch, &ZirBll::slotGetLineData, &m_linePacer);
    connectRecords(comm, &ZirCommunicationThread::sigGet1304LineData, &ZirBll::slotGet1304LineData);
    connectBatch(comm, &ZirCommunicationThread::sigGet8843HistDataBatch, &ZirBll::slotGet8843HistData, &m_hisPacer);
    connectBatch(comm, &ZirCommunicationThread::sigGet8843LineDataBatch, &ZirBll::slotGet8843LineData,
                 &m_linePacer);
    connectRecords(comm, &ZirCommunicationThread::sigGet4417HistData, &ZirBll::slotGet4417HistData);
    connectBatch(comm, &ZirCommunicationThread::sigGet4417LineDataBatch, &ZirBll::slotGet4417LineData,
                 &m_linePacer);
    connectBatch(comm, &ZirCommunicationThread::sigGet4417HeatDataBatch, &ZirBll::slotGet4417HeatData,
                 &m_heatPacer);
    connectRecords(comm, &ZirCommunicationThread::sigGet4417HistHeatData, &ZirBll::slotGet4417HistHeatData);
    connectRecords(comm, &ZirCommunicationThread::sigGetHistogramData, &ZirBll::slotGetHistogramData);
    connectBatch(comm, &ZirCommunicationThread::sigGetHeatDataBatch, &ZirBll::slotGetHeatData, &m_heatPacer);
    connect(comm, &ZirCommunicationThread::sigCmdError, this, &ZirBll::sigCmdError);
    connectRecords(comm, &ZirCommunicationThread::sigGet587HistData, &ZirBll::slotGet587HistData);
    // The summed histogram is drawn on the histogram tick like every other chart, not on every sequence.
    connect(comm, &ZirCommunicationThread::sigGet587SumHistData, &m_recordInbox,
            [this](QVector<double> bins) { appendSumHistogram(bins); });
    connect(&m_firmwareUpdateAction, &ZirFirmwareUpdateAction::sigUpgradeSuccess, this, &ZirBll::sigUpgradeSuccess);
    connect(&m_firmwareUpdateAction, &ZirFirmwareUpdateAction::sigUpgradeFailed, this, &ZirBll::sigUpgradeFailed);
    connect(&m_firmwareUpdateAction, &ZirFirmwareUpdateAction::sigUpgradeProgress, this,
            &ZirBll::sigUpgradeProgress);
    connect(comm, &ZirCommunicationThread::sigUpdateFPS, this, &ZirBll::sigUpdateFps);
    connect(&m_hisPacer, &ZirChartPacer::sigTick, this, &ZirBll::slotHisChartTimeout);
    connect(&m_linePacer, &ZirChartPacer::sigTick, this, &ZirBll::slotLineChartTimeout);
    connect(&m_heatPacer, &ZirChartPacer::sigTick, this, &ZirBll::slotHeatChartTimeout);
    // Single-shot: it fires once SaveBatchIdleMs after being started and writes the batched save
    // rows.
    m_saveFlushTimer.setSingleShot(true);
    m_saveFlushTimer.setInterval(SaveBatchIdleMs);
    connect(&m_saveFlushTimer, &QTimer::timeout, this, &ZirBll::flushSaveRows);
    // However the program ends, the open result workbook reaches the disk before the save thread stops.
    if (QCoreApplication::instance()) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &ZirBll::saveOpenWorkbookBlocking);
    }
}

void ZirBll::saveOpenWorkbookBlocking()
{
    // Nothing to save before initData has made the worker.
    if (!m_saveWorker)
        return;
    // Batched rows first, so they are in the workbook that gets saved.
    flushSaveRows();
    m_saveWorker->saveOpenWorkbookBlocking();
}

QString ZirBll::readUserSetting(const QString &key, const QString &def)
{
    // sync() first picks up changes made to User.ini outside this object, then reads from the User
    // group.
    m_userSettings->sync();
    m_userSettings->beginGroup(UserGroup);
    const QString value = m_userSettings->value(key, def).toString();
    m_userSettings->endGroup();
    return value;
}

void ZirBll::writeUserSetting(const QString &key, const QString &value)
{
    m_userSettings->sync();
    m_userSettings->beginGroup(UserGroup);
    m_userSettings->setValue(key, value);
    m_userSettings->endGroup();
}

QString ZirBll::loadCurrentSerial()
{
    // A remembered port is used only while it still exists; otherwise the first listed port is.
    // With ports {A, B} and B stored the result is B. With a stored port C that is gone it is A,
    // and with no ports it is an empty string.
    const QStringList ports = getSerialPortList();
    const QString fallback = ports.isEmpty() ? QString() : ports.first();
    const QString stored = readUserSetting(KeyCurrentSerial, fallback);
    return ports.contains(stored) ? stored : fallback;
}

QStringList ZirBll::getDeviceList() const
{
    return m_productTable.keys();
}

QStringList ZirBll::getBaudRateList()
{
    QStringList list;
    // 921600 heads the list and appears again among the ascending rates.
    list << QString::number(921600);
    for (int rate : {2400, 4800, 9600, 14400, 19200, 38400, 43000, 57600, 76800, 115200, 128000, 230400, 256000,
                     460800, 921600, 1000000, 2000000, 3000000})
        list << QString::number(rate);
    return list;
}

QStringList ZirBll::getSerialPortList()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    // Extra ports come after the system's own, each once.
    for (const QString &extra : zirExtraPorts()) { // so a remembered extra port is restored as well
        if (!names.contains(extra))
            names << extra;
    }
    return names;
}

QStringList ZirBll::getChartTypeList() const
{
    if (!m_product)
        return {};
    // Flags map to charts in the fixed order line, histogram, heat, angle. The histogram-with-heat
    // chart is not offered through this list.
    const unsigned charts = m_product->charts(zirIsInnerEdition());
    QStringList list;
    if (charts & ZirChartLineFlag)
        list << ChartLine;
    if (charts & ZirChartHistogramFlag)
        list << ChartHistogram;
    if (charts & ZirChartHeatFlag)
        list << ChartHeat;
    if (charts & ZirChartAngleFlag)
        list << ChartAngle;
    return list;
}

bool ZirBll::setCurrentDevice(QString product)
{
    bool changed = false;
    // Unknown names and the current device change nothing and return false. The register type is
    // still recomputed from m_product on every call.
    if (m_productTable.contains(product) && product != m_currentDevice) {
        m_currentDevice = product;
        m_product = zirFindProduct(product);
        m_address = quint8(m_productTable.value(product));
        writeUserSetting(KeyCurrentDevice, product);
        qCDebug(zirBll) << Q_FUNC_INFO << "set current device:" << product;
        changed = true;
    }
    m_registerType = m_product ? m_product->registerType : RegisterTypeNone;
    return changed;
}

bool ZirBll::setCurrentChart(QString chart)
{
    // Setting the same chart again returns false and writes nothing.
    if (chart == m_currentChart)
        return false;
    m_currentChart = chart;
    writeUserSetting(KeyCurrentChart, chart);
    qCDebug(zirBll) << Q_FUNC_INFO << "set current chart: " << chart;
    return true;
}

bool ZirBll::openSerial(QString port, int baud)
{
    qCDebug(zirBll) << Q_FUNC_INFO << "open serial name:" << port << "rate:" << baud;
    // If the blocking call cannot be made, m_portOpen keeps its earlier value.
    bool ok = m_portOpen;
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    const QString device = m_currentDevice;
    if (QMetaObject::invokeMethod(
            comm, [comm, port, device, baud]() { return comm->slotOpenSerial(port, device, baud); },
            Qt::BlockingQueuedConnection, &ok)) {
        m_portOpen = ok;
    } else {
        qCCritical(zirBll) << Q_FUNC_INFO << "invokeMethod failed, name: slotOpenSerial";
    }
    if (!m_portOpen)
        return false;
    // A stop-stream command is sent right after opening and waited for. The port name becomes the
    // save worker's module name, while the port is written to User.ini only when a version answer
    // arrives.
    sendCommandSync(new ZirStopStreamCommand(m_address));
    invokeSaveWorker([port](ZirDataSaveWorker *w) { w->slotSetModuleName(port); });
    m_currentSerial = port;
    return true;
}

bool ZirBll::closeSerial()
{
    bool closed = false;
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    if (!QMetaObject::invokeMethod(comm, [comm]() { return comm->slotCloseSerial(); }, Qt::BlockingQueuedConnection,
                                   &closed)) {
        qCCritical(zirBll) << Q_FUNC_INFO << "invokeMethod failed, name: slotCloseSerial";
        closed = false;
    }
    if (closed)
        m_portOpen = false;
    // Closing saves the open file of the current chart's kind when its saving is on: a workbook
    // for the histogram and a CSV file for the line. This happens whether or not the port reported
    // closed.
    if (m_currentChart == ChartHistogram && m_hisDataSave)
        invokeSaveWorker(&ZirDataSaveWorker::slotSaveXlsxFile);
    else if (m_currentChart == ChartLine && m_lineSaveStrategy != 0)
        invokeSaveWorker(&ZirDataSaveWorker::slotSaveCsvFile);
    // Clearing the version makes isConnected false and drops any query still waiting.
    m_firmwareVersion.clear();
    m_versionPending = false;
    return closed;
}

void ZirBll::queryVersion()
{
    // Blocks in a nested event loop until sigGetVersion, which slotGetVersion emits, or until
    // VersionWaitMs pass.
    m_firmwareVersion.clear();
    m_versionPending = true;
    sendCommand(new ZirQueryVersionCommand(m_address));

    QTimer timer;
    QEventLoop loop;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, this, [this]() {
        // The answer's handling (a message box, a stream start) may still run inside this loop
        // when the time is up: an answered query has no time-out.
        if (!m_versionPending)
            return;
        // No answer in time: an answer that still comes is not taken.
        m_versionPending = false;
        emit sigQueryVersionCmdAckError();
    });
    connect(this, &ZirBll::sigGetVersion, &loop, &QEventLoop::quit);
    timer.start(VersionWaitMs);
    loop.exec();
}

void ZirBll::slotGetVersion(QString version)
{
    // Answers are taken only while a query waits and the port is open.
    if (!m_versionPending || !m_portOpen) {
        qCDebug(zirBll) << Q_FUNC_INFO << "version answer while no query waits, ignored:" << version;
        return;
    }
    m_versionPending = false;
    qCDebug(zirBll) << Q_FUNC_INFO << "get firmware version: " << version;
    m_firmwareVersion = version;
    // The port is remembered only once a module on it has answered.
    writeUserSetting(KeyCurrentSerial, m_currentSerial);
    qCDebug(zirBll) << Q_FUNC_INFO << "set current serial to ini:" << m_currentSerial;
    emit sigGetVersion(version);
}

void ZirBll::sendCommand(ZirAbsCommand *command)
{
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    // Queued and not waited for; the command pointer is handed to the communication thread.
    QMetaObject::invokeMethod(comm, [comm, command]() { comm->slotSendCommand(command); }, Qt::QueuedConnection);
}

QByteArray ZirBll::sendCommandSync(ZirAbsCommand *command)
{
    QByteArray reply;
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    if (!QMetaObject::invokeMethod(comm, [comm, command]() { return comm->slotSendCommandSync(command); },
                                   Qt::BlockingQueuedConnection, &reply)) {
        qCCritical(zirBll) << Q_FUNC_INFO << "invokeMethod failed, name: slotSendCommandSync";
        // The command is deleted here only when the call could not be made.
        delete command;
    }
    return reply;
}

QByteArray ZirBll::sendDataSync(QString hexText)
{
    QByteArray frame;
    // The frame is 0xA5, the module address, 0x20, then the bytes hexText spells. For example,
    // "0102" gives A5, address, 20, 01, 02, and fromHex skips characters that are not hex digits.
    frame.append(char(0xA5));
    frame.append(char(m_address));
    frame.append(char(0x20));
    frame.append(QByteArray::fromHex(hexText.toLatin1()));
    QByteArray reply;
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    if (!QMetaObject::invokeMethod(comm, [comm, frame]() { return comm->slotSendCommandSync(frame); },
                                   Qt::BlockingQueuedConnection, &reply)) {
        qCCritical(zirBll) << Q_FUNC_INFO << "invokeMethod failed, name: slotSendCommandSync";
    }
    qCDebug(zirBll) << Q_FUNC_INFO << "send data sync end";
    return reply;
}

bool ZirBll::firmwareUpdate(QString binPath)
{
    // An empty image is refused before the stream is stopped.
    if (ZirFirmwareUpdateAction::isEmptyImage(binPath)) {
        qCDebug(zirBll) << Q_FUNC_INFO << "bin file empty: " << binPath;
        return false;
    }
    stopStream(false);
    m_firmwareUpdateAction.startBinFile(m_address, binPath);
    return true;
}

void ZirBll::invokeSaveWorker(const std::function<void(ZirDataSaveWorker *)> &call, Qt::ConnectionType type)
{
    // Flushing first queues the batched rows ahead of call, so the worker handles them before it.
    flushSaveRows();
    postToSaveWorker(call, type);
}

void ZirBll::postToSaveWorker(const std::function<void(ZirDataSaveWorker *)> &call, Qt::ConnectionType type)
{
    // A blocking queued call from the worker's own thread would wait on itself, so the call runs
    // directly instead.
    if (type == Qt::BlockingQueuedConnection && QThread::currentThread() == m_saveWorker->thread())
        type = Qt::DirectConnection;
    ZirDataSaveWorker *worker = m_saveWorker;
    QMetaObject::invokeMethod(worker, [worker, call] { call(worker); }, type);
}

// Compiled here rather than with the folder's other meta-object code, so that users of the save worker
// alone do not pull in the business layer and its edition.
#include "moc_ZirBll.cpp"
