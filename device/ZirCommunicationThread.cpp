/*
 * Runs the device communication. The process-wide ZirCommunicationThread moves into its own thread
 * and creates the serial transport on a second thread. Each received chunk goes through receive(),
 * the frame reader and the frame sink into decodeCmdData. There the reply a synchronous request
 * waits for is handed back to waitForReply's nested event loop. Every other frame goes by command
 * code, then by device address, to a decoder that signals one record and may hold it for the batch
 * signals. Requests reach the transport by blocking or queued calls onto the serial thread, and
 * Frame re-reads frames that failed the reader's CRC check so they can be logged.
 */
#include "device/ZirCommunicationThread.h"

#include "device/ZirByteOrder.h"
#include "device/ZirCrc.h"
#include "device/ZirDeviceLog.h"
#include "device/ZirProductTable.h"
#include "device/ZirSerialPortComm.h"

#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>

namespace {

// The payload offset is taken from the reader, so the payload Frame extracts starts where the
// reader's own frames put it.
constexpr int kHeaderSize = ZirFrameReader::kHeaderSize;

// Created before main, as the start-up order wants; lives for the whole process (see the header).
ZirCommunicationThread *const s_instance = new ZirCommunicationThread();

// Timestamp prefix of every error string. It ends in a colon, so a following ":crc error..." part
// reads with a double colon after the seconds.
QString errorTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh:mm:ss:"));
}

// CRC-16/MODBUS over size bytes; callers pass the frame size minus 2 so the received CRC bytes are
// left out.
quint16 frameCrc(const char *data, int size)
{
    return crc16ModbusTable(reinterpret_cast<const quint8 *>(data), size);
}

// Puts the CRC high byte first, as frames carry it. For example, 0x1234 gives 0x12 then 0x34, so
// the result compares directly with a frame's last two bytes.
QByteArray crcBytes(quint16 crc)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(crc >> 8);
    bytes[1] = char(crc & 0xFF);
    return bytes;
}

} // namespace

// ======================================================================================================
// Frame

void Frame::readFields(const QByteArray &frame)
{
    // Fields are read by fixed position. For example, bytes 5 and 6 of 00 03 give length 3 and a
    // payload of the 3 bytes from kHeaderSize on. crc is the frame's last two bytes whatever
    // length says, and mid gives fewer bytes when the frame ends sooner.
    const auto *b = reinterpret_cast<const uchar *>(frame.constData());
    head = b[0];
    address = b[1];
    fixed1 = b[2];
    cmd = b[3];
    fixed2 = b[4];
    length = zirBe16(b + 5);
    payload = frame.mid(kHeaderSize, length);
    crc = frame.right(2);
}

void Frame::init(const QByteArray &frame)
{
    readFields(frame);
    // The CRC covers everything before the last two bytes, header included.
    const QByteArray calc = crcBytes(frameCrc(frame.constData(), frame.size() - 2));
    crcOk = calc == crc;
    if (!crcOk) {
        // The frame's length comes from the device (up to 64 KiB): the line shows only its first bytes.
        const QByteArray shown = frame.left(kLoggedBytes).toHex();
        qCritical().noquote() << Q_FUNC_INFO << "CRC ERROR." << "DST CRC: " << crc.toHex() << ", cacl crc: "
                              << calc.toHex() << ", frameData: "
                              << (frame.size() > kLoggedBytes ? shown + "..." : shown) << "(" << frame.size()
                              << "bytes)";
    }
}

void Frame::initVerified(const QByteArray &frame)
{
    // The reader has checked the CRC already, so it is not computed a second time.
    readFields(frame);
    crcOk = true;
}

// ======================================================================================================
// ZirCommunicationThread

ZirCommunicationThread::ZirCommunicationThread(QObject *parent)
    : QThread(parent)
{
    // Thread names as the system's tools show them (at most 15 characters there).
    setObjectName(QStringLiteral("ZirCommThread"));
    // Registers the types by name so they can be queued across threads as signal arguments and in
    // QMetaObject calls; the QVector types are the batch signals' arguments.
    qRegisterMetaType<ZirAbsCommand *>("ZirAbsCommand*");
    qRegisterMetaType<ZirLineData>("ZirLineData");
    qRegisterMetaType<ZirHistogramData>("ZirHistogramData");
    qRegisterMetaType<ZirHeatChartData>("ZirHeatChartData");
    qRegisterMetaType<ZirLqr8843HistData>("ZirLqr8843HistData");
    qRegisterMetaType<ZirLqr8843LineData>("ZirLqr8843LineData");
    qRegisterMetaType<Zir4417HistData>("Zir4417HistData");
    qRegisterMetaType<ZirKxs1332LineData>("ZirKxs1332LineData");
    qRegisterMetaType<Zir4417HeatData>("Zir4417HeatData");
    qRegisterMetaType<Zir4417HistHeatData>("Zir4417HistHeatData");
    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<QVector<double>>("QVector<double>");
    qRegisterMetaType<BoardInfo>("BoardInfo");
    qRegisterMetaType<Zir587HistData>("Zir587HistData");
    qRegisterMetaType<QVector<ZirLineData>>("QVector<ZirLineData>");
    qRegisterMetaType<QVector<ZirLqr8843LineData>>("QVector<ZirLqr8843LineData>");
    qRegisterMetaType<QVector<ZirKxs1332LineData>>("QVector<ZirKxs1332LineData>");
    qRegisterMetaType<QVector<ZirHeatChartData>>("QVector<ZirHeatChartData>");
    qRegisterMetaType<QVector<Zir4417HeatData>>("QVector<Zir4417HeatData>");
    qRegisterMetaType<QVector<ZirLqr8843HistData>>("QVector<ZirLqr8843HistData>");

    // Snapshot the decoders use until a port opens or a stream start is sent.
    m_streamConfig = Zir4417StreamConfig::current();
    // Called by the reader for each complete frame, good or damaged, and both kinds count towards
    // the frame rate. A damaged frame goes to handleFrameData (which checks it again, logs it and
    // signals it) only if no CRC error was reported on its own since the last quiet second;
    // otherwise it is only counted. fromRawData wraps the reader's bytes without copying for that
    // call.
    m_frameSink = [this](const ZirFrameReader::Frame &f) {
        ++m_frameCount;
        if (!f.crcOk) {
            if (m_crcErrorReported)
                ++m_crcErrorsHeld; // reported with the others once a second
            else
                handleFrameData(QByteArray::fromRawData(f.data, f.size));
            return;
        }
        // A view into the received bytes, re-pointed per frame without allocating while nobody holds a
        // copy; nothing below keeps the payload past this call without a deep copy.
        m_payloadView.setRawData(f.payload(), uint(f.payloadSize()));
        decodeCmdData(f.address(), f.cmd(), m_payloadView);
    };
}

ZirCommunicationThread::~ZirCommunicationThread()
{
    // m_serialThread exists only after run() has called initData, so an object that was never
    // started skips this. The port is closed on the serial thread before that thread is told to
    // quit and waited for; its finished signal then schedules the transport's deletion.
    if (m_serialThread) {
        ZirSerialPortComm *serial = m_serialComm;
        QMetaObject::invokeMethod(serial, [serial]() { serial->closeSerial(); }, Qt::BlockingQueuedConnection);
        m_serialThread->quit();
        m_serialThread->wait();
    }
}

ZirCommunicationThread *ZirCommunicationThread::instance()
{
    return s_instance;
}

// initData and initConnections run here, on the new thread, so the timers and the serial thread
// are created in it; exec() then serves queued slot calls and timer events.
void ZirCommunicationThread::run()
{
    qDebug() << Q_FUNC_INFO << "zir communication is running";
    initData();
    initConnections();
    exec();
}

void ZirCommunicationThread::initData()
{
    qDebug() << Q_FUNC_INFO << "zir comm thread init data";
    // Created without a parent because an object with a parent cannot be moved to another thread;
    // slotOpenSerial later passes the real port name and baud rate.
    m_serialComm = new ZirSerialPortComm(QStringLiteral("unknown"), 921600, nullptr);
    m_serialThread = new QThread(this);
    m_serialThread->setObjectName(QStringLiteral("ZirSerialThread"));
    m_serialComm->moveToThread(m_serialThread);
    m_serialThread->start(QThread::InheritPriority);
    m_frameCount = 0;
    // Not started here: slotOpenSerial starts it after a successful open and stops it after a
    // failed one, and slotCloseSerial stops it.
    m_fpsTimer = new QTimer(this);
    m_fpsTimer->setInterval(1000);
    m_syncCmd = 0;
    m_syncWaiting = false;
}

void ZirCommunicationThread::initConnections()
{
    // Deletes the transport through deleteLater once the serial thread finishes, which the
    // destructor brings about by quitting and waiting for that thread.
    connect(m_serialThread, &QThread::finished, m_serialComm, &QObject::deleteLater);
    connect(m_serialComm, &ZirAbsComm::sigRecv, this, &ZirCommunicationThread::slotRecvSerialData);
    connect(m_fpsTimer, &QTimer::timeout, this, &ZirCommunicationThread::secondElapsed);
}

void ZirCommunicationThread::secondElapsed()
{
    emit sigUpdateFPS(m_frameCount);
    m_frameCount = 0;
    // Bytes that were no frame are passed over silently, one by one; they are reported here, once a
    // second at most.
    const qint64 skipped = m_reader.counters().bytesSkipped;
    // bytesSkipped is a running total, so only the growth since the last report is logged; for
    // example, totals of 120 then 150 log 30.
    if (skipped != m_reportedSkipped) {
        qCDebug(zirDevice) << "received bytes that were no frame, dropped in the last second:"
                           << skipped - m_reportedSkipped;
        m_reportedSkipped = skipped;
    }
    // CRC errors after the first one are counted and reported here, once a second at most; after a second
    // without any, the next one is reported on its own again.
    if (!reportHeldCrcErrors())
        m_crcErrorReported = false;
}

bool ZirCommunicationThread::reportHeldCrcErrors()
{
    // Example: three damaged frames held in one second give one error line and one sigCmdError
    // with the count 3, and the count restarts at 0.
    if (m_crcErrorsHeld == 0)
        return false;
    const QString error = errorTime() + QStringLiteral(":crc error:%1 frames in the last second").arg(m_crcErrorsHeld);
    qCritical() << Q_FUNC_INFO << "cmd error: " << error;
    emit sigCmdError(error);
    m_crcErrorsHeld = 0;
    return true;
}

void ZirCommunicationThread::resetParser()
{
    m_reader.reset();
    m_1304Present = 0; // sub-frames of an earlier session are not mixed into the next emission
}

void ZirCommunicationThread::setStreamConfig(const Zir4417StreamConfig &config)
{
    m_streamConfig = config;
}

bool ZirCommunicationThread::slotOpenSerial(QString name, QString deviceName, int baudRate)
{
    qDebug() << Q_FUNC_INFO << "open serial: " << name << ", baud rate:" << baudRate;
    bool ok = false;
    // openSerial runs on the serial thread and this call waits for its bool; a failed invokeMethod
    // also counts as a failed open.
    ZirSerialPortComm *serial = m_serialComm;
    if (!QMetaObject::invokeMethod(
            serial, [serial, name, baudRate]() { return serial->openSerial(name, quint32(baudRate)); },
            Qt::BlockingQueuedConnection, &ok)) {
        qCritical() << Q_FUNC_INFO << "invokeMethod failed, name: openSerial";
        ok = false;
    }
    if (ok) {
        m_deviceName = deviceName;
        const ZirProduct *product = zirFindProduct(m_deviceName);
        // A device name missing from the product table yields no product, so line frames are then
        // decoded as ordinary records.
        m_kxs1304 = product && product->lineSubFrames;
        m_fpsTimer->start();
        // A new port starts with an empty reader, no KXS1304M sub-frames held and the current
        // stream settings.
        resetParser();
        m_streamConfig = Zir4417StreamConfig::current();
    } else {
        m_fpsTimer->stop();
    }
    return ok;
}

bool ZirCommunicationThread::slotCloseSerial()
{
    qDebug() << Q_FUNC_INFO << "close serial.";
    m_deviceName.clear();
    m_kxs1304 = false;
    m_fpsTimer->stop();
    // The errors of this connection are told now; the next connection's first is reported as it comes.
    reportHeldCrcErrors();
    m_crcErrorReported = false;
    bool ok = false;
    ZirSerialPortComm *serial = m_serialComm;
    if (!QMetaObject::invokeMethod(serial, [serial]() { return serial->closeSerial(); },
                                   Qt::BlockingQueuedConnection, &ok)) {
        qCritical() << Q_FUNC_INFO << "invokeMethod failed, name: closeSerial";
        ok = false;
    }
    return ok;
}

void ZirCommunicationThread::setKeepPortOpenOnClose(bool keep)
{
    ZirSerialPortComm *serial = m_serialComm;
    // Before run() has created the transport there is nothing to set.
    if (serial)
        QMetaObject::invokeMethod(serial, [serial, keep]() { serial->setKeepOpenOnClose(keep); },
                                  Qt::BlockingQueuedConnection);
}

void ZirCommunicationThread::slotSendCommand(QByteArray byte)
{
    qDebug() << Q_FUNC_INFO << "send byte:" << byte.toHex();
    ZirSerialPortComm *serial = m_serialComm;
    // Queued, so it returns at once; a failed write is neither waited for nor signalled, unlike in
    // sendCommandFrame.
    QMetaObject::invokeMethod(serial, [serial, byte]() { serial->sendData(byte); }, Qt::QueuedConnection);
}

void ZirCommunicationThread::slotSendCommand(ZirAbsCommand *cmd)
{
    // Takes ownership of cmd: it is deleted right after its frame is sent, whatever the result of
    // the send.
    if (!cmd)
        return;
    sendCommandFrame(cmd);
    delete cmd;
}

QByteArray ZirCommunicationThread::slotSendCommandSync(QByteArray byte)
{
    // Byte 3 is the command code the reply is matched by, so input shorter than 4 bytes cannot be
    // matched and is refused.
    if (byte.size() < 4) {
        qCDebug(zirDevice) << Q_FUNC_INFO << "frame too short:" << byte.toHex();
        return QByteArray();
    }
    // One synchronous request at a time. A second one that reaches this slot while waitForReply's
    // loop runs is refused rather than taking over the match state.
    if (m_syncWaiting) {
        qCCritical(zirDevice) << Q_FUNC_INFO << "a request is already waiting, refused:" << byte.toHex();
        return QByteArray();
    }
    // The match state is set before sending, so a reply decoded while waitForReply's loop runs
    // finds the code to compare with.
    m_syncCmd = quint8(byte.at(3));
    m_syncData.clear();
    m_syncWaiting = true;
    slotSendCommand(byte);
    return waitForReply();
}

QByteArray ZirCommunicationThread::slotSendCommandSync(ZirAbsCommand *cmd)
{
    // A null command is ignored; any other command is deleted on every path, including refusal.
    if (!cmd)
        return QByteArray();
    if (m_syncWaiting) {
        qCCritical(zirDevice) << Q_FUNC_INFO << "a request is already waiting, refused:" << cmd->getRemark();
        delete cmd;
        return QByteArray();
    }
    m_syncCmd = cmd->getCmd();
    m_syncData.clear();
    m_syncWaiting = true;
    sendCommandFrame(cmd);
    const QByteArray reply = waitForReply();
    delete cmd;
    return reply;
}

void ZirCommunicationThread::sendCommandFrame(ZirAbsCommand *cmd)
{
    const QByteArray frame = cmd->getFrame();
    switch (cmd->getCmd()) {
    case 0x01: case 0x07: case 0x08: case 0x09:
        // A stream start (or, at address 2, the exposure): the stream is decoded with the configuration
        // set before it.
        m_streamConfig = Zir4417StreamConfig::current();
        break;
    default:
        break;
    }
    int written = 0;
    ZirSerialPortComm *serial = m_serialComm;
    // Blocks until the serial thread has written the frame, so written is the transport's result.
    // Fewer than one byte written counts as a send failure and is signalled with the command's
    // remark.
    QMetaObject::invokeMethod(serial, [serial, frame]() { return serial->sendData(frame); },
                              Qt::BlockingQueuedConnection, &written);
    if (written < 1) {
        const QString error = errorTime() + cmd->getRemark() + QStringLiteral(":send error");
        qDebug() << "void ZirCommunicationThread::slotSendCommand(ZirAbsCommand*)" << "cmd error: " << error;
        emit sigCmdError(error);
    }
}

QByteArray ZirCommunicationThread::waitForReply()
{
    // The nested loop keeps this thread's events running, so received chunks are decoded during
    // the wait. It ends on the reply signal or after kSyncWaitMs, and after a time-out the
    // returned reply is empty.
    if (m_syncWaiting) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // decodeCmdData emits this signal only for the matching reply, so no other frame ends the
        // wait early.
        connect(this, &ZirCommunicationThread::sigGetCmdReturnData, &loop, &QEventLoop::quit);
        timer.start(kSyncWaitMs);
        loop.exec();
    }
    // The wait ends with the state cleared: a reply that comes later is not taken for the next request.
    const QByteArray reply = m_syncData;
    m_syncWaiting = false;
    m_syncCmd = 0;
    m_syncData.clear();
    return reply;
}

void ZirCommunicationThread::slotRecvSerialData(QByteArray byteArray)
{
    receive(byteArray);
}

void ZirCommunicationThread::receive(const QByteArray &chunk)
{
    // One receive time is stamped on all line records decoded from this chunk.
    m_chunkReceivedMs = ZirReceivedAt::clockMs();
    m_reader.feed(chunk, m_frameSink);
    // Batches are signalled after the whole chunk has been read, so one chunk's records go in one
    // queued call per kind.
    emitBatches();
}

template <typename T>
void ZirCommunicationThread::emitBatch(QVector<T> &batch, void (ZirCommunicationThread::*signal)(QVector<T>))
{
    // Nothing is signalled for an empty batch. The signal takes the vector by value, so clearing
    // it afterwards does not touch what receivers got.
    if (batch.isEmpty())
        return;
    emit(this->*signal)(batch);
    batch.clear();
}

void ZirCommunicationThread::emitLineBatches()
{
    if (m_lineBatchTimer)
        m_lineBatchTimer->stop();
    // The interval restarts with every hand-over, whether it comes from the timer or from a chunk.
    m_sinceLineBatch.start();
    emitBatch(m_lineBatch, &ZirCommunicationThread::sigGetLineDataBatch);
    emitBatch(m_8843LineBatch, &ZirCommunicationThread::sigGet8843LineDataBatch);
    emitBatch(m_4417LineBatch, &ZirCommunicationThread::sigGet4417LineDataBatch);
}

void ZirCommunicationThread::handOverHeldRecords()
{
    if (!m_lineBatch.isEmpty() || !m_8843LineBatch.isEmpty() || !m_4417LineBatch.isEmpty())
        emitLineBatches();
}

void ZirCommunicationThread::emitBatches()
{
    if (!m_lineBatch.isEmpty() || !m_8843LineBatch.isEmpty() || !m_4417LineBatch.isEmpty()) {
        // With no hand-over yet, held records count as due. Example: after a hand-over 10 ms ago,
        // the timer starts for (16 - 10) + 8 = 14 ms, firing 8 ms after the records were due if no
        // chunk comes first.
        const qint64 since = m_sinceLineBatch.isValid() ? m_sinceLineBatch.elapsed() : kLineBatchMs;
        if (since >= kLineBatchMs) {
            emitLineBatches();
        } else {
            // Created on first use on this thread, where receive() runs, and reused afterwards.
            if (!m_lineBatchTimer) {
                m_lineBatchTimer = new QTimer(this);
                m_lineBatchTimer->setSingleShot(true);
                m_lineBatchTimer->setTimerType(Qt::PreciseTimer);
                connect(m_lineBatchTimer, &QTimer::timeout, this, &ZirCommunicationThread::emitLineBatches);
            }
            // While chunks stream in, the one after the interval hands the records over before the timer.
            if (!m_lineBatchTimer->isActive())
                m_lineBatchTimer->start(int(kLineBatchMs - since) + kLineBatchMs / 2);
        }
    }
    // Heat and 8843 histogram records go out with every chunk, without waiting for the line
    // interval.
    emitBatch(m_heatBatch, &ZirCommunicationThread::sigGetHeatDataBatch);
    emitBatch(m_4417HeatBatch, &ZirCommunicationThread::sigGet4417HeatDataBatch);
    emitBatch(m_8843HistBatch, &ZirCommunicationThread::sigGet8843HistDataBatch);
}

void ZirCommunicationThread::handleFrameData(const QByteArray &frame)
{
    Frame f;
    f.init(frame);
    // A frame that passes here after failing the reader's check is decoded like any other.
    if (f.crcOk) {
        decodeCmdData(f.address, f.cmd, f.payload);
        return;
    }
    const QString error = errorTime() + QStringLiteral(":cmd:") + QString::number(f.cmd) + QStringLiteral(":crc error");
    qDebug() << Q_FUNC_INFO << "cmd error: " << error;
    // Marks the error as reported on its own, so later ones are held for secondElapsed's count
    // until a quiet second.
    m_crcErrorReported = true;
    emit sigCmdError(error);
}

void ZirCommunicationThread::decodeCmdData(quint8 address, quint8 cmd, const QByteArray &payload)
{
    // Only the command code is compared, not the address. The first frame with that code after the
    // send is taken as the reply and is not passed on to the device decoders.
    if (m_syncWaiting && cmd == m_syncCmd) {
        qDebug() << Q_FUNC_INFO << "emit sig get cmd return data";
        m_syncData = QByteArray(payload.constData(), payload.size()); // own copy: payload views the buffer
        m_syncCmd = 0;
        m_syncWaiting = false;
        emit sigGetCmdReturnData(cmd, m_syncData);
        return;
    }
    switch (cmd) {
    case 0x0A: {
        // The version text ends at the first NUL; for example, the bytes 'V', '1', 0, 0 give "V1".
        // Without a NUL the whole payload is taken.
        const int zero = payload.indexOf('\0');
        emit sigGetVersion(QString::fromUtf8(zero < 0 ? payload : payload.left(zero)));
        return;
    }
    // These codes are decoded whatever the address; all other codes go by address below.
    case 0xF0:
        decodeFirmwareUpdateData(payload);
        return;
    case 0x0C:
        qDebug() << Q_FUNC_INFO << "init param return " << payload.toHex();
        return;
    default:
        break;
    }
    // The address picks the device family's decoder; a code that decoder does not know is logged
    // there.
    switch (address) {
    case 3:
        decode2265CmdData(cmd, payload);
        break;
    case 2:
        decode8843CmdData(cmd, payload);
        break;
    case 4:
    case 6:
    case 7:
        decode4417CmdData(cmd, payload);
        break;
    default:
        qCritical() << Q_FUNC_INFO << "cmd not handled.";
        break;
    }
}

void ZirCommunicationThread::decode2265CmdData(quint8 cmd, const QByteArray &payload)
{
    switch (cmd) {
    case 1: decodeLineChartData(payload); break;
    case 7: decodeHistogramData(payload); break;
    case 9: decodeHeatChartData(payload); break;
    case 11: decode2265SetTrimData(payload); break;
    default:
        qCritical() << Q_FUNC_INFO << "cmd not handled: " << int(cmd) << ", dataByte: " << payload.toHex();
        break;
    }
}

void ZirCommunicationThread::decode8843CmdData(quint8 cmd, const QByteArray &payload)
{
    switch (cmd) {
    case 1: decode8843LineData(payload); break;
    case 7: decode8843HistData(payload); break;
    default:
        qCritical() << Q_FUNC_INFO << "cmd not handled, cmd: " << int(cmd) << ", bytes: " << payload.toHex();
        break;
    }
}

void ZirCommunicationThread::decode4417CmdData(quint8 cmd, const QByteArray &payload)
{
    switch (cmd) {
    case 1: decode4417LineData(payload); break;
    case 7: decode4417HistData(payload); break;
    case 8: decode4417HistHeatChartData(payload); break;
    case 9: decode4417HeatChartData(payload); break;
    case 13:
        qDebug() << Q_FUNC_INFO << "get 4417 param" << payload.toHex();
        emit sigGet4417Param(QByteArray(payload.constData(), payload.size()));
        // Bytes 4 and 5 are logged only when the payload has them.
        if (payload.size() > 5) {
            qDebug() << Q_FUNC_INFO << "get 4417 param cal num:" << int(quint8(payload.at(5))) << "c_scal:"
                     << int(quint8(payload.at(4)));
        }
        break;
    default:
        qCritical() << Q_FUNC_INFO << "cmd not handled.";
        break;
    }
}

void ZirCommunicationThread::decodeFirmwareUpdateData(const QByteArray &payload)
{
    // An empty reply carries no status and is no success.
    if (!payload.isEmpty() && payload.at(0) == 0) {
        qDebug() << Q_FUNC_INFO << "firmware update data success";
        emit sigUpdateDataSuccess();
    } else {
        qDebug() << Q_FUNC_INFO << "firmware update data failed";
        emit sigUpdateDataFailed();
    }
}

void ZirCommunicationThread::decodeLineChartData(const QByteArray &payload)
{
    // Each ordinary line frame becomes one record, signalled at once and held for the line batch.
    if (!m_kxs1304) {
        ZirLineData data;
        if (data.initData(payload)) {
            data.setReceivedMs(m_chunkReceivedMs);
            emit sigGetLineData(data);
            m_lineBatch.append(data);
        } else {
            qCDebug(zirDevice) << Q_FUNC_INFO << "decode line data error";
        }
        return;
    }
    // KXS1304M: four sub-frames, byte 0 the index, collected by index and emitted at index 3.
    ZirLineData data;
    if (payload.isEmpty() || !data.initData(payload.mid(1))) {
        qCDebug(zirDevice) << Q_FUNC_INFO << "decode line data error";
        return;
    }
    const int index = quint8(payload.at(0));
    // Indexes above 3 would fall outside the four held values and are dropped.
    if (index > 3) {
        qCDebug(zirDevice) << Q_FUNC_INFO << "decode line data error, sub-frame index:" << index;
        return;
    }
    // Example: sub-frames 0, 1 and 3 arrive but 2 is lost. At index 3 the present bits are 0b1011,
    // so three values are emitted in index order. A repeated index overwrites its earlier value.
    m_1304LineValues[index] = double(data.getValue(3));
    m_1304Present |= quint8(1u << index);
    if (index == 3) {
        QVector<double> values;
        for (int i = 0; i < 4; ++i) {
            if (m_1304Present & (1u << i))
                values.append(m_1304LineValues[i]);
        }
        // Cleared after each emission so the next set starts empty; resetParser clears it too when
        // a port opens.
        m_1304Present = 0;
        emit sigGet1304LineData(values);
    }
}

void ZirCommunicationThread::decodeHistogramData(const QByteArray &payload)
{
    ZirHistogramData data;
    if (data.initData(payload))
        emit sigGetHistogramData(data);
    else
        qCDebug(zirDevice) << Q_FUNC_INFO << "decode his data error";
}

void ZirCommunicationThread::decodeHeatChartData(const QByteArray &payload)
{
    ZirHeatChartData data;
    if (!data.initData(payload)) {
        qCDebug(zirDevice) << Q_FUNC_INFO << "decode heat data error";
        return;
    }
    // The preview string is built only while the frames category has debug output enabled.
    if (zirDeviceFrames().isDebugEnabled()) {
        static const QString head = QLatin1String(Q_FUNC_INFO) + QLatin1String(" heat data: heat data:");
        qCDebug(zirDeviceFrames).noquote() << zirValuesPreview(head, data.getData());
    }
    emit sigGetHeatData(data);
    m_heatBatch.append(data);
}

void ZirCommunicationThread::decode2265SetTrimData(const QByteArray &payload)
{
    // An empty payload or a first byte of 0 is logged as success; in neither case is anything
    // signalled.
    if (payload.isEmpty() || payload.at(0) == 0)
        qDebug() << Q_FUNC_INFO << "2265 set trim success";
    else
        qDebug() << Q_FUNC_INFO << "2265 set trim failed";
}

void ZirCommunicationThread::decode8843LineData(const QByteArray &payload)
{
    ZirLqr8843LineData data;
    if (data.init8843LineData(payload)) {
        data.setReceivedMs(m_chunkReceivedMs);
        emit sigGet8843LineData(data);
        m_8843LineBatch.append(data);
    } else {
        qCDebug(zirDevice) << Q_FUNC_INFO << "decode 8843 line data error";
    }
}

void ZirCommunicationThread::decode8843HistData(const QByteArray &payload)
{
    ZirLqr8843HistData data;
    data.initData(payload);
    emit sigGet8843HistData(data);
    m_8843HistBatch.append(data);
}

void ZirCommunicationThread::decode4417LineData(const QByteArray &payload)
{
    ZirKxs1332LineData data;
    // Decoded with the line part of the configuration taken at the last port open or stream start.
    if (data.initLineData(payload, m_streamConfig.line)) {
        data.setReceivedMs(m_chunkReceivedMs);
        emit sigGet4417LineData(data);
        m_4417LineBatch.append(data);
    } else {
        qCDebug(zirDevice) << Q_FUNC_INFO << "decode 4417 line data error";
    }
}

void ZirCommunicationThread::decode4417HistData(const QByteArray &payload)
{
    QVector<double> zone;
    QVector<double> sum;
    // Zone and sum vectors are emitted only when init587Data reports Completed; an Accumulated
    // frame emits nothing.
    switch (Zir587HistData::init587Data(payload, &zone, &sum)) {
    case Zir587HistData::Refused:
        qCDebug(zirDevice) << Q_FUNC_INFO << "decode 587 hist data error";
        break;
    case Zir587HistData::Accumulated:
        break;
    case Zir587HistData::Completed:
        emit sigGet587HistData(zone);
        emit sigGet587SumHistData(sum);
        break;
    }
}

void ZirCommunicationThread::decode4417HistHeatChartData(const QByteArray &payload)
{
    Zir4417HistHeatData data;
    if (!data.initData(payload)) {
        qCDebug(zirDevice) << Q_FUNC_INFO << "decode 4417 hist heat data error";
        return;
    }
    qCDebug(zirDeviceFrames) << Q_FUNC_INFO << "4417 hist heat data:" << data.toString();
    emit sigGet4417HistHeatData(data);
}

void ZirCommunicationThread::decode4417HeatChartData(const QByteArray &payload)
{
    Zir4417HeatData data;
    // Uses the heat part of the stream configuration; a frame that does not fit it is refused and
    // logged.
    if (data.init4417HeatData(payload, m_streamConfig.heat)) {
        emit sigGet4417HeatData(data);
        m_4417HeatBatch.append(data);
    } else {
        // Frames of another mode than configured are refused one by one: the line shows a bounded prefix.
        qCDebug(zirDevice).noquote() << Q_FUNC_INFO << "decode 4417 heat data error, data: "
                                     << payload.left(Frame::kLoggedBytes).toHex()
                                     << QStringLiteral("(%1 bytes)").arg(payload.size());
    }
}

void startCommunicationThread()
{
    ZirCommunicationThread *thread = ZirCommunicationThread::instance();
    // The object moves into its own thread, so queued calls to its slots, and its timers, run
    // there in the event loop that run() enters with exec().
    thread->moveToThread(thread);
    thread->start(QThread::InheritPriority);
}
