#pragma once

// Replaces the module's firmware from a .bin image: a ready command, a pause, then the image in numbered
// packets, each sent only after the device has acknowledged the one before.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

class ZirAbsCommand;

class ZirFirmwareUpdateAction : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultPacketSize = 2048;
    // A packet travels with two index bytes in a payload of at most 65535 bytes.
    static constexpr int MaxPacketSize = 65533;
    // The one-byte packet index numbers at most 256 packets.
    static constexpr int MaxPackets = 256;
    static constexpr int StartDelayMs = 500;
    static constexpr int AckTimeoutMs = 3000;

    explicit ZirFirmwareUpdateAction(QObject *parent = nullptr);

    // Bytes per packet; a size outside 1 to 65533 is logged and the default 2048 taken instead.
    void setPacketSize(int bytes);
    int packetSize() const { return m_packetSize; }

    // Cuts the image into packets and starts the sequence. An unreadable or empty image, or one of more
    // than 256 packets, is refused with sigUpgradeFailed before anything is sent. A start while an
    // earlier sequence runs ends that one first.
    void startBinFile(int address, QString binPath);
    // A file that is there and holds no bytes: there is nothing to send.
    static bool isEmptyImage(const QString &binPath);
    void startSendCmd();
    void sendCommand(ZirAbsCommand *cmd);

    int totalCount() const { return m_totalCnt; }
    int currentIndex() const { return m_currentIndex; }
    bool isRunning() const { return m_startTimer.isActive() || m_waiting; }

signals:
    void sigUpgradeSuccess();
    void sigUpgradeFailed();
    void sigUpgradeProgress(int currentPos, int totalCnt);

private slots:
    void slotFirmwareUpdateSuccess();
    void slotFirmwareUpdateFailed();

private:
    void stop();
    void armAcknowledgement(quint64 sequence);

    QVector<QByteArray> m_packets;
    QString m_binPath;
    int m_address = 0;
    int m_totalCnt = 0;
    int m_currentIndex = 0;
    int m_packetSize = DefaultPacketSize;
    QTimer m_timeoutTimer;
    QTimer m_startTimer;
    // A packet waits for its acknowledgement; only then does an acknowledgement count.
    bool m_waiting = false;
    // Set once the communication thread has taken the waiting packet: acknowledgements it signalled
    // before that (late or duplicate ones of an earlier packet) are not this packet's.
    bool m_armed = false;
    quint64 m_sendSequence = 0;
    bool m_connected = false;
};
