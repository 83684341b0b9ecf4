#include "device/ZirSerialPortComm.h"

#include <QDebug>
#include <QMetaEnum>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

namespace {

const char *errorName(QSerialPort::SerialPortError error)
{
    const char *key = QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(error);
    return key ? key : "UnknownError";
}

} // namespace

ZirSerialPortComm::ZirSerialPortComm(QString portName, quint32 baudRate, QObject *parent)
    : ZirAbsComm(parent)
    , m_serialPort(new QSerialPort(this))
    , m_coalesceTimer(new QTimer(this))
    , m_portName(std::move(portName))
    , m_baudRate(baudRate)
{
    connect(m_serialPort, &QSerialPort::errorOccurred, this, &ZirSerialPortComm::handleSerialError,
            Qt::UniqueConnection);
    m_coalesceTimer->setSingleShot(true);
    m_coalesceTimer->setTimerType(Qt::PreciseTimer);
    connect(m_coalesceTimer, &QTimer::timeout, this, [this]() {
        resumeReading();
        emitReceived(); // bytes the port took meanwhile go on now, even when nothing more arrives
    });
}

ZirSerialPortComm::~ZirSerialPortComm()
{
    disconnect(m_serialPort, &QSerialPort::readyRead, this, &ZirSerialPortComm::slotReadyRead);
    discardAndClose();
    delete m_serialPort;
    m_serialPort = nullptr;
}

void ZirSerialPortComm::discardAndClose()
{
    resumeReading();
    m_sinceRead.invalidate();
    if (!m_serialPort->isOpen())
        return;
    m_serialPort->clear(QSerialPort::AllDirections);
    m_serialPort->close();
}

bool ZirSerialPortComm::openSerial(QString portName, quint32 baudRate)
{
    m_portName = portName;
    m_baudRate = baudRate;
    m_closingAfterError = false;
    discardAndClose();

    m_serialPort->setPortName(m_portName);
    m_serialPort->setBaudRate(qint32(m_baudRate), QSerialPort::AllDirections);
    m_serialPort->setDataBits(QSerialPort::Data8);
    m_serialPort->setParity(QSerialPort::NoParity);
    m_serialPort->setStopBits(QSerialPort::OneStop);
    m_serialPort->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_serialPort->open(QIODevice::ReadWrite)) {
        qDebug() << Q_FUNC_INFO << "open serialport failed, port: " << m_portName << ", BaudRate: " << m_baudRate
                 << ", error code: " << errorName(m_serialPort->error());
        return false;
    }
    qDebug() << Q_FUNC_INFO << "open serialport success, port: " << m_portName << ", BaudRate: " << m_baudRate;
    connect(m_serialPort, &QSerialPort::readyRead, this, &ZirSerialPortComm::slotReadyRead, Qt::UniqueConnection);
    return true;
}

bool ZirSerialPortComm::closeSerial()
{
    m_closingAfterError = false;
    emitReceived(); // bytes already read are passed on, as they were when they arrived
    if (!m_keepOpenOnClose)
        discardAndClose();
    return !m_serialPort->isOpen();
}

int ZirSerialPortComm::sendData(const QByteArray &data)
{
    if (!m_serialPort->isOpen())
        return 0;
    qDebug() << Q_FUNC_INFO << "----------------------> ZirSerialPort sendData: " << data.toHex();
    const qint64 n = m_serialPort->write(data);
    if (n < 1) {
        qDebug() << Q_FUNC_INFO << "write msg failed: " << data.toHex().toUpper() << "error code: "
                 << errorName(m_serialPort->error());
        return int(n);
    }
    if (!m_serialPort->flush()) {
        qDebug() << Q_FUNC_INFO << "flush msg failed: " << data.toHex().toUpper() << "error code: "
                 << errorName(m_serialPort->error());
    }
    return int(n);
}

void ZirSerialPortComm::slotReadyRead()
{
    if (m_coalesceTimer->isActive())
        return; // reading pauses; the bytes are passed on when it resumes
    // Arrivals less than half an interval after the last read mean a stream; slower ones (a reply, a slow
    // stream, an adapter that delivers every few milliseconds anyway) leave reading on.
    const bool streaming = m_sinceRead.isValid() && m_sinceRead.elapsed() < kCoalesceMs / 2;
    emitReceived();
    if (streaming) {
        pauseReading();
        m_coalesceTimer->start(kCoalesceMs);
    }
}

void ZirSerialPortComm::pauseReading()
{
    // The port's own read notifier (a child of the port while it is open) is switched off, so the thread
    // sleeps until the timer. Where the port keeps no such child, a read buffer that the next arrival fills
    // stops reading after one byte instead.
    m_pausedNotifier.clear();
    const qintptr fd = qintptr(m_serialPort->handle());
    for (QSocketNotifier *n : m_serialPort->findChildren<QSocketNotifier *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (n->type() == QSocketNotifier::Read && n->isEnabled() && n->socket() == fd) {
            m_pausedNotifier = n;
            break;
        }
    }
    if (m_pausedNotifier)
        m_pausedNotifier->setEnabled(false);
    else
        m_serialPort->setReadBufferSize(m_serialPort->bytesAvailable() + 1);
}

void ZirSerialPortComm::resumeReading()
{
    m_coalesceTimer->stop();
    if (m_pausedNotifier) {
        m_pausedNotifier->setEnabled(true);
        m_pausedNotifier.clear();
    }
    if (m_serialPort->readBufferSize() != 0)
        m_serialPort->setReadBufferSize(0);
    // What the device kept meanwhile is read at once; it belongs to the same stream.
    m_sinceRead.start();
}

void ZirSerialPortComm::emitReceived()
{
    const QByteArray data = m_serialPort->readAll();
    if (data.isEmpty())
        return;
    m_sinceRead.start();
    emit sigRecv(data);
}

void ZirSerialPortComm::handleSerialError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    // A device that went away keeps failing every read for as long as the port stays open (a resource
    // error on an adapter, a read error on a hung-up pseudo-terminal): report it once and close the port.
    const bool gone = error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
    if (gone && m_closingAfterError)
        return;
    qCritical() << Q_FUNC_INFO << "串口发生错误: " << errorName(error) << ", errMsg: " << m_serialPort->errorString();
    // A pseudo-terminal reports UnsupportedOperationError for its missing modem lines; that is not fatal.
    if (!gone || !m_serialPort->isOpen())
        return;
    m_closingAfterError = true;
    // Closed from the event loop, not inside the port's own read path that raised the error.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            emitReceived(); // what was read before the device went away is still passed on
            if (m_closingAfterError && m_serialPort->isOpen())
                m_serialPort->close();
            m_closingAfterError = false;
        },
        Qt::QueuedConnection);
}
