/*
 * Sends a firmware image to a device in fixed-size packets, one at a time, through the
 * communication thread. startBinFile reads and cuts the image and sends the ready command; after
 * the start delay, startSendCmd sends the first packet. Each accepted acknowledgement sends the
 * next packet, emitting progress, until the last one brings sigUpgradeSuccess. A negative
 * acknowledgement or the time-out calls stop() and emits sigUpgradeFailed. m_waiting, m_armed and
 * m_sendSequence together decide whether an acknowledgement belongs to the packet in flight.
 */
#include "bll/ZirFirmwareUpdateAction.h"

#include "bll/ZirBllLog.h"
#include "device/ZirCommands.h"
#include "device/ZirCommunicationThread.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cmath>

ZirFirmwareUpdateAction::ZirFirmwareUpdateAction(QObject *parent)
    : QObject(parent)
{
    // The timer repeats, but its first firing while a packet waits runs slotFirmwareUpdateFailed,
    // which stops it.
    m_timeoutTimer.setInterval(AckTimeoutMs);
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(StartDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, &ZirFirmwareUpdateAction::startSendCmd);
    connect(&m_timeoutTimer, &QTimer::timeout, this, &ZirFirmwareUpdateAction::slotFirmwareUpdateFailed);
}

void ZirFirmwareUpdateAction::setPacketSize(int bytes)
{
    // Zero, a negative size or one above MaxPacketSize falls back to DefaultPacketSize rather than
    // being clamped.
    if (bytes < 1 || bytes > MaxPacketSize) {
        qCDebug(zirBll) << Q_FUNC_INFO << "packet size out of range:" << bytes << "use" << DefaultPacketSize;
        bytes = DefaultPacketSize;
    }
    m_packetSize = bytes;
}

void ZirFirmwareUpdateAction::stop()
{
    m_startTimer.stop();
    m_timeoutTimer.stop();
    // With both flags cleared, any acknowledgement that arrives afterwards is ignored by both
    // slots.
    m_waiting = false;
    m_armed = false;
}

void ZirFirmwareUpdateAction::startBinFile(int address, QString binPath)
{
    // A running update is abandoned first. m_sendSequence is not reset, so an arming still queued
    // for its last packet fails the sequence check.
    stop();
    m_address = address;
    m_binPath = binPath;
    m_packets.clear();
    m_currentIndex = 0;
    m_totalCnt = 0;

    const qint64 size = QFileInfo(binPath).size();
    qCDebug(zirBll) << Q_FUNC_INFO << "bin file size:" << size << "send cnt:"
             << int(std::ceil(double(size) / double(m_packetSize)));

    QFile file(binPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(zirBll) << Q_FUNC_INFO << "Can not open bin file: " << binPath;
        emit sigUpgradeFailed();
        return;
    }
    // Refused before reading it whole: an image of more packets than the index can number.
    if (file.size() > qint64(MaxPackets) * m_packetSize) {
        qCDebug(zirBll) << Q_FUNC_INFO << "bin file too large:" << file.size() << "bytes, at most" << MaxPackets
                 << "packets of" << m_packetSize;
        emit sigUpgradeFailed();
        return;
    }
    // The packets are cut from the bytes actually read, whatever the size reported before.
    const QByteArray image = file.read(qint64(MaxPackets) * m_packetSize + 1);
    if (image.isEmpty()) {
        qCDebug(zirBll) << Q_FUNC_INFO << "bin file empty or unreadable: " << binPath << file.errorString();
        emit sigUpgradeFailed();
        return;
    }
    if (image.size() > MaxPackets * m_packetSize) {
        qCDebug(zirBll) << Q_FUNC_INFO << "bin file too large:" << image.size() << "bytes";
        emit sigUpgradeFailed();
        return;
    }
    // The last packet holds the remainder: 1000 bytes with 256-byte packets give 256, 256, 256 and
    // 232.
    for (int pos = 0; pos < image.size(); pos += m_packetSize) {
        m_packets.append(image.mid(pos, m_packetSize));
        qCDebug(zirBll) << Q_FUNC_INFO << "size:" << m_packets.last().size();
        qCDebug(zirBll) << Q_FUNC_INFO << "pos:" << pos + m_packets.last().size();
    }
    m_totalCnt = m_packets.size();

    // Packets follow only after m_startTimer's StartDelayMs, not on any reply to this command.
    sendCommand(new ZirReadyFirmwareUpdateCommand(quint8(address)));
    // Connected once per object; later updates reuse the same connections.
    if (!m_connected) {
        ZirCommunicationThread *comm = ZirCommunicationThread::instance();
        connect(comm, &ZirCommunicationThread::sigUpdateDataSuccess, this,
                &ZirFirmwareUpdateAction::slotFirmwareUpdateSuccess, Qt::UniqueConnection);
        connect(comm, &ZirCommunicationThread::sigUpdateDataFailed, this,
                &ZirFirmwareUpdateAction::slotFirmwareUpdateFailed, Qt::UniqueConnection);
        m_connected = true;
    }
    m_startTimer.start();
}

bool ZirFirmwareUpdateAction::isEmptyImage(const QString &binPath)
{
    const QFileInfo info(binPath);
    return info.isFile() && info.size() == 0;
}

void ZirFirmwareUpdateAction::startSendCmd()
{
    // Nothing is sent when there are no packets or every packet has gone.
    if (m_currentIndex < 0 || m_currentIndex >= m_packets.size())
        return;
    qCDebug(zirBll) << Q_FUNC_INFO << "send packet " << m_currentIndex + 1 << "total cnt " << m_totalCnt;
    m_waiting = true;
    m_armed = false;
    auto *cmd = new ZirFirmwareUpdateCommand(quint8(m_address), quint8(m_currentIndex), quint8(m_totalCnt - 1),
                                             m_packets.at(m_currentIndex));
    // The packet is written and the arming posted back in one step on the communication thread, so every
    // acknowledgement it signalled before (a late or duplicate one of an earlier packet) is queued ahead
    // of the arming, and this packet's own one behind it.
    const quint64 sequence = ++m_sendSequence;
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    QMetaObject::invokeMethod(
        comm,
        [this, comm, cmd, sequence]() {
            comm->slotSendCommand(cmd);
            QMetaObject::invokeMethod(this, [this, sequence]() { armAcknowledgement(sequence); },
                                      Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    // The time-out counts from when the send is queued, not from when the packet is written.
    m_timeoutTimer.start();
}

void ZirFirmwareUpdateAction::armAcknowledgement(quint64 sequence)
{
    // An arming for an earlier packet, or one that arrives after stop(), leaves m_armed false.
    // Only the latest send can accept an acknowledgement.
    if (m_waiting && sequence == m_sendSequence)
        m_armed = true;
}

void ZirFirmwareUpdateAction::sendCommand(ZirAbsCommand *cmd)
{
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    QMetaObject::invokeMethod(comm, [comm, cmd]() { comm->slotSendCommand(cmd); }, Qt::QueuedConnection);
}

void ZirFirmwareUpdateAction::slotFirmwareUpdateSuccess()
{
    // An acknowledgement queued before the arming belongs to an earlier packet and is dropped.
    if (!m_waiting || !m_armed) {
        qCDebug(zirBll) << Q_FUNC_INFO << "acknowledgement while no packet waits, ignored";
        return;
    }
    m_timeoutTimer.stop();
    m_waiting = false;
    m_armed = false;
    qCDebug(zirBll) << Q_FUNC_INFO << "update data success:" << m_currentIndex << "cnt:" << m_totalCnt;
    // After the first of 4 packets the progress is (1, 4). When the index reaches m_totalCnt,
    // success is emitted instead of another send.
    m_currentIndex += 1;
    emit sigUpgradeProgress(m_currentIndex, m_totalCnt);
    if (m_currentIndex != m_totalCnt) {
        startSendCmd();
    } else {
        qCDebug(zirBll) << Q_FUNC_INFO << "update finished";
        emit sigUpgradeSuccess();
    }
}

void ZirFirmwareUpdateAction::slotFirmwareUpdateFailed()
{
    // A time-out counts once the packet waits; a negative acknowledgement only once it is this packet's.
    const bool timedOut = sender() == &m_timeoutTimer;
    // A negative acknowledgement that arrives before the arming is dropped, but the time-out still
    // fails the packet.
    if (!m_waiting || (!timedOut && !m_armed)) {
        qCDebug(zirBll) << Q_FUNC_INFO << "negative acknowledgement while no packet waits, ignored";
        return;
    }
    // The index is kept, so the log line below names the packet that failed.
    stop();
    qCDebug(zirBll) << Q_FUNC_INFO << "update data failed:" << m_currentIndex << "cnt:" << m_totalCnt;
    emit sigUpgradeFailed();
}
