#include "device/ZirCommunicationThread.h"

#include "app/ZirUtils.h"
#include "device/ZirByteOrder.h"
#include "device/ZirSerialPortComm.h"

#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include <omp.h>

namespace {

constexpr quint8 kHead = 0xA5;
constexpr int kHeaderSize = 7;
constexpr int kFrameOverhead = 9; // header and CRC

// Created before main, as the start-up order wants; never deleted.
ZirCommunicationThread *const s_instance = new ZirCommunicationThread();

QString errorTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh:mm:ss:"));
}

quint16 frameCrc(const char *data, int size)
{
    if (size <= 0xFFFF)
        return crc16ModbusTable(reinterpret_cast<const quint8 *>(data), quint16(size));
    return crc16Modbus(QByteArray::fromRawData(data, size), 0xFFFF);
}

QByteArray crcBytes(quint16 crc)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(crc >> 8);
    bytes[1] = char(crc & 0xFF);
    return bytes;
}

// Threads for the CRC check of n frames of frameBytes bytes: one unless the chunk is large enough to pay
// for a parallel region, then one per kParallelBytesPerThread (at least two), at most the runtime's default.
int decodeThreads(int n, int frameBytes)
{
    if (n < ZirCommunicationThread::kParallelMinFrames || frameBytes < ZirCommunicationThread::kParallelMinBytes)
        return 1;
    constexpr int kParallelBytesPerThread = 512 * 1024;
    return std::min(omp_get_max_threads(), std::max(2, frameBytes / kParallelBytesPerThread));
}

// Lets the OpenMP threads go once a parallel check is done: left alone they would spin for a while waiting
// for the next region, burning CPU while the link is idle or between chunks. A later large chunk starts
// them anew, which costs little next to the work that such a chunk brings.
void releaseDecodeThreads()
{
#if defined(_OPENMP) && (_OPENMP >= 201811 || (defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 9))
    omp_pause_resource_all(omp_pause_soft);
#endif
}

// Start and size of one complete candidate frame inside the receive buffer.
struct Span
{
    int start;
    int size;
};

} // namespace

// ======================================================================================================
// Frame

bool Frame::crcMatches(const char *frame, int size)
{
    if (size < 2)
        return false;
    const quint16 calc = frameCrc(frame, size - 2);
    const quint16 recv = zirBe16(reinterpret_cast<const uchar *>(frame) + size - 2);
    return calc == recv;
}

void Frame::readFields(const QByteArray &frame)
{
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
    const QByteArray calc = crcBytes(frameCrc(frame.constData(), frame.size() - 2));
    crcOk = calc == crc;
    if (!crcOk) {
        qCritical() << Q_FUNC_INFO << "CRC ERROR." << "DST CRC: " << crc.toHex() << ", cacl crc: " << calc.toHex()
                    << ", frameData: " << frame.toHex();
    }
}

void Frame::initVerified(const QByteArray &frame)
{
    readFields(frame);
    crcOk = true;
}

// ======================================================================================================
// ZirCommunicationThread

ZirCommunicationThread::ZirCommunicationThread(QObject *parent)
    : QThread(parent)
{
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
}

ZirCommunicationThread::~ZirCommunicationThread()
{
    if (m_serialThread) {
        QMetaObject::invokeMethod(m_serialComm, "closeSerial", Qt::BlockingQueuedConnection);
        m_serialThread->quit();
        m_serialThread->wait();
    }
}

ZirCommunicationThread *ZirCommunicationThread::instance()
{
    return s_instance;
}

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
    m_serialComm = new ZirSerialPortComm(QStringLiteral("unknown"), 921600, nullptr);
    m_serialThread = new QThread(this);
    m_serialComm->moveToThread(m_serialThread);
    m_serialThread->start(QThread::InheritPriority);
    m_frameCount = 0;
    m_fpsTimer = new QTimer(this);
    m_fpsTimer->setInterval(1000);
    m_syncCmd = 0;
    m_syncWaiting = false;
}

void ZirCommunicationThread::initConnections()
{
    connect(m_serialThread, &QThread::finished, m_serialComm, &QObject::deleteLater);
    connect(m_serialComm, &ZirAbsComm::sigRecv, this, &ZirCommunicationThread::slotRecvSerialData);
    connect(m_fpsTimer, &QTimer::timeout, this, [this]() {
        emit sigUpdateFPS(m_frameCount);
        m_frameCount = 0;
    });
}

void ZirCommunicationThread::resetParser()
{
    m_rxBuffer.clear();
    m_damagedEnd = 0;
    m_1304Present = 0; // sub-frames of an earlier session are not mixed into the next emission
}

bool ZirCommunicationThread::slotOpenSerial(QString name, QString deviceName, int baudRate)
{
    qDebug() << Q_FUNC_INFO << "open serial: " << name << ", baud rate:" << baudRate;
    bool ok = false;
    if (!QMetaObject::invokeMethod(m_serialComm, "openSerial", Qt::BlockingQueuedConnection,
                                   Q_RETURN_ARG(bool, ok), Q_ARG(QString, name), Q_ARG(quint32, quint32(baudRate)))) {
        qCritical() << Q_FUNC_INFO << "invokeMethod failed, name: openSerial";
        ok = false;
    }
    if (ok) {
        m_deviceName = deviceName;
        m_kxs1304 = m_deviceName == QLatin1String("KXS1304M");
        m_fpsTimer->start();
        resetParser();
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
    bool ok = false;
    if (!QMetaObject::invokeMethod(m_serialComm, "closeSerial", Qt::BlockingQueuedConnection,
                                   Q_RETURN_ARG(bool, ok))) {
        qCritical() << Q_FUNC_INFO << "invokeMethod failed, name: closeSerial";
        ok = false;
    }
    return ok;
}

void ZirCommunicationThread::slotSendCommand(QByteArray byte)
{
    qDebug() << Q_FUNC_INFO << "send byte:" << byte.toHex();
    QMetaObject::invokeMethod(m_serialComm, "sendData", Qt::QueuedConnection, Q_ARG(QByteArray, byte));
}

void ZirCommunicationThread::slotSendCommand(ZirAbsCommand *cmd)
{
    if (!cmd)
        return;
    sendCommandFrame(cmd);
    delete cmd;
}

QByteArray ZirCommunicationThread::slotSendCommandSync(QByteArray byte)
{
    if (byte.size() < 4) {
        qDebug() << Q_FUNC_INFO << "frame too short:" << byte.toHex();
        return QByteArray();
    }
    if (m_syncWaiting) {
        qCritical() << Q_FUNC_INFO << "a request is already waiting, refused:" << byte.toHex();
        return QByteArray();
    }
    m_syncCmd = quint8(byte.at(3));
    m_syncData.clear();
    m_syncWaiting = true;
    slotSendCommand(byte);
    return waitForReply();
}

QByteArray ZirCommunicationThread::slotSendCommandSync(ZirAbsCommand *cmd)
{
    if (!cmd)
        return QByteArray();
    if (m_syncWaiting) {
        qCritical() << Q_FUNC_INFO << "a request is already waiting, refused:" << cmd->getRemark();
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
    int written = 0;
    QMetaObject::invokeMethod(m_serialComm, "sendData", Qt::BlockingQueuedConnection, Q_RETURN_ARG(int, written),
                              Q_ARG(QByteArray, frame));
    if (written < 1) {
        const QString error = errorTime() + cmd->getRemark() + QStringLiteral(":send error");
        qDebug() << "void ZirCommunicationThread::slotSendCommand(ZirAbsCommand*)" << "cmd error: " << error;
        emit sigCmdError(error);
    }
}

QByteArray ZirCommunicationThread::waitForReply()
{
    if (m_syncWaiting) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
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
    const char *in = byteArray.constData();
    int inSize = byteArray.size();
    if (!m_rxBuffer.isEmpty()) {
        // The buffer holds the start of one frame. Complete just that frame from the chunk, so the rest of
        // the chunk is parsed in place instead of being copied behind it.
        const int need = bytesToComplete(in, inSize);
        if (need < 0) {
            m_rxBuffer.append(in, inSize);
            return;
        }
        m_rxBuffer.append(in, need);
        const int used = takeFrames(m_rxBuffer.constData(), m_rxBuffer.size());
        if (used < m_rxBuffer.size()) {
            // A damaged frame whose search for the next head ran into a frame that the chunk continues:
            // search on over the whole chunk.
            m_rxBuffer.remove(0, used);
            m_rxBuffer.append(in + need, inSize - need);
            m_rxBuffer.remove(0, takeFrames(m_rxBuffer.constData(), m_rxBuffer.size()));
            return;
        }
        m_rxBuffer.clear();
        in += need;
        inSize -= need;
    }
    const int used = takeFrames(in, inSize);
    if (used < inSize)
        m_rxBuffer = QByteArray(in + used, inSize - used);
}

int ZirCommunicationThread::bytesToComplete(const char *chunk, int chunkSize) const
{
    const int have = m_rxBuffer.size();
    if (have + chunkSize < kHeaderSize)
        return -1;
    auto byteAt = [&](int i) { return quint8(i < have ? m_rxBuffer.at(i) : chunk[i - have]); };
    const int total = ((byteAt(5) << 8) | byteAt(6)) + kFrameOverhead;
    const int need = total - have;
    return need <= chunkSize ? need : -1;
}

int ZirCommunicationThread::takeFrames(const char *data, int size)
{
    int pos = 0;
    QVector<Span> spans;
    QVector<char> crcOk;
    QByteArray payload;
    for (;;) {
        // Split: every complete candidate frame from pos on; scan ends at the head of a partial frame.
        spans.clear();
        int scan = pos;
        int frameBytes = 0;
        for (;;) {
            if (scan < size && quint8(data[scan]) != kHead) {
                const void *head = std::memchr(data + scan, kHead, size_t(size - scan));
                if (!head) {
                    scan = size;
                    break;
                }
                scan = int(static_cast<const char *>(head) - data);
            }
            if (size - scan < kHeaderSize)
                break;
            const int length = zirBe16(reinterpret_cast<const uchar *>(data) + scan + 5);
            const int total = length + kFrameOverhead;
            if (size - scan < total)
                break;
            spans.append({scan, total});
            frameBytes += total;
            scan += total;
        }

        // Check: the CRCs of a large chunk in parallel; a small one is checked frame by frame below.
        const int n = spans.size();
        const int threads = decodeThreads(n, frameBytes);
        const bool parallel = threads > 1;
        if (parallel) {
            crcOk.resize(n);
            char *okFlags = crcOk.data();
            const Span *s = spans.constData();
#pragma omp parallel for schedule(static) num_threads(threads)
            for (int i = 0; i < n; ++i)
                okFlags[i] = Frame::crcMatches(data + s[i].start, s[i].size) ? 1 : 0;
            releaseDecodeThreads();
        }

        // Dispatch in arrival order. After a CRC failure search again from the byte after its head: its
        // length field may be corrupt, so the frames behind it are found anew.
        // Candidates that start inside a damaged frame are not reported: one damaged frame is one error.
        int restartAt = -1;
        for (int i = 0; i < n; ++i) {
            const Span &s = spans.at(i);
            const bool good = parallel ? crcOk.at(i) != 0 : Frame::crcMatches(data + s.start, s.size);
            if (good) {
                ++m_frameCount;
                // A view into the data, re-pointed per frame without allocating while nobody holds a copy;
                // nothing below keeps the payload past this call without a deep copy.
                const auto *b = reinterpret_cast<const uchar *>(data + s.start);
                payload.setRawData(data + s.start + kHeaderSize, uint(s.size - kFrameOverhead));
                decodeCmdData(b[1], b[3], payload);
            } else if (s.start >= m_damagedEnd) {
                ++m_frameCount;
                handleFrameData(QByteArray::fromRawData(data + s.start, s.size));
            }
            if (good) {
                m_damagedEnd = 0;
            } else {
                m_damagedEnd = std::max(m_damagedEnd, s.start + s.size);
                restartAt = s.start + 1;
                break;
            }
        }
        if (restartAt < 0) {
            pos = scan;
            break;
        }
        pos = restartAt;
    }
    m_damagedEnd = std::max(0, m_damagedEnd - pos);
    return pos;
}

void ZirCommunicationThread::handleFrameData(const QByteArray &frame)
{
    Frame f;
    f.init(frame);
    if (f.crcOk) {
        decodeCmdData(f.address, f.cmd, f.payload);
        return;
    }
    const QString error = errorTime() + QStringLiteral(":cmd:") + QString::number(f.cmd) + QStringLiteral(":crc error");
    qDebug() << Q_FUNC_INFO << "cmd error: " << error;
    emit sigCmdError(error);
}

void ZirCommunicationThread::decodeCmdData(quint8 address, quint8 cmd, const QByteArray &payload)
{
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
        const int zero = payload.indexOf('\0');
        emit sigGetVersion(QString::fromUtf8(zero < 0 ? payload : payload.left(zero)));
        return;
    }
    case 0xF0:
        decodeFirmwareUpdateData(payload);
        return;
    case 0x0C:
        qDebug() << Q_FUNC_INFO << "init param return " << payload.toHex();
        return;
    default:
        break;
    }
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
    if (!m_kxs1304) {
        ZirLineData data;
        if (data.initData(payload))
            emit sigGetLineData(data);
        else
            qDebug() << Q_FUNC_INFO << "decode line data error";
        return;
    }
    // KXS1304M: four sub-frames, byte 0 the index, collected by index and emitted at index 3.
    ZirLineData data;
    if (payload.isEmpty() || !data.initData(payload.mid(1))) {
        qDebug() << Q_FUNC_INFO << "decode line data error";
        return;
    }
    const int index = quint8(payload.at(0));
    if (index > 3) {
        qDebug() << Q_FUNC_INFO << "decode line data error, sub-frame index:" << index;
        return;
    }
    m_1304LineValues[index] = double(data.getValue(3));
    m_1304Present |= quint8(1u << index);
    if (index == 3) {
        QVector<double> values;
        for (int i = 0; i < 4; ++i) {
            if (m_1304Present & (1u << i))
                values.append(m_1304LineValues[i]);
        }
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
        qDebug() << Q_FUNC_INFO << "decode his data error";
}

void ZirCommunicationThread::decodeHeatChartData(const QByteArray &payload)
{
    ZirHeatChartData data;
    if (!data.initData(payload)) {
        qDebug() << Q_FUNC_INFO << "decode heat data error";
        return;
    }
    // The signature, "heat data:" and the record's text (ZirHeatChartData::toString), written as one text
    // in one pass: this runs for every heat-map frame.
    static const QString head = QLatin1String(Q_FUNC_INFO) + QLatin1String(" heat data: heat data:");
    qDebug().noquote() << zirValuesText(head, data.getData());
    emit sigGetHeatData(data);
}

void ZirCommunicationThread::decode2265SetTrimData(const QByteArray &payload)
{
    if (payload.isEmpty() || payload.at(0) == 0)
        qDebug() << Q_FUNC_INFO << "2265 set trim success";
    else
        qDebug() << Q_FUNC_INFO << "2265 set trim failed";
}

void ZirCommunicationThread::decode8843LineData(const QByteArray &payload)
{
    ZirLqr8843LineData data;
    if (data.init8843LineData(payload))
        emit sigGet8843LineData(data);
    else
        qDebug() << Q_FUNC_INFO << "decode 8843 line data error";
}

void ZirCommunicationThread::decode8843HistData(const QByteArray &payload)
{
    ZirLqr8843HistData data;
    data.initData(payload);
    emit sigGet8843HistData(data);
}

void ZirCommunicationThread::decode4417LineData(const QByteArray &payload)
{
    ZirKxs1332LineData data;
    if (data.initLineData(payload))
        emit sigGet4417LineData(data);
    else
        qDebug() << Q_FUNC_INFO << "decode 4417 line data error";
}

void ZirCommunicationThread::decode4417HistData(const QByteArray &payload)
{
    QVector<double> zone;
    QVector<double> sum;
    switch (Zir587HistData::init587Data(payload, &zone, &sum)) {
    case Zir587HistData::Refused:
        qDebug() << Q_FUNC_INFO << "decode 587 hist data error";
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
        qDebug() << Q_FUNC_INFO << "decode 4417 hist heat data error";
        return;
    }
    qDebug() << Q_FUNC_INFO << "4417 hist heat data:" << data.toString();
    emit sigGet4417HistHeatData(data);
}

void ZirCommunicationThread::decode4417HeatChartData(const QByteArray &payload)
{
    Zir4417HeatData data;
    if (data.init4417HeatData(payload))
        emit sigGet4417HeatData(data);
    else
        qDebug() << Q_FUNC_INFO << "decode 4417 heat data error, data: " << payload.toHex();
}

void startCommunicationThread()
{
    ZirCommunicationThread *thread = ZirCommunicationThread::instance();
    thread->moveToThread(thread);
    thread->start(QThread::InheritPriority);
}
