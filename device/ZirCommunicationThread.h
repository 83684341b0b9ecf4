#pragma once

// The communication thread: the one object between the business layer and the serial transport. It lives
// in its own thread, owns the transport (on a second, serial thread), reassembles received bytes into
// frames, checks their CRC, hands the reply of a waiting request back to it and decodes every other frame
// into a payload record that it signals. Frames are dispatched and decoded one at a time in arrival order
// on this thread; only the CRC check of a large chunk's frames runs on several OpenMP threads.

#include "device/Zir4417Data.h"
#include "device/ZirCommands.h"
#include "device/ZirDeviceRecords.h"
#include "device/ZirPayloadData.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QVector>

class QTimer;
class ZirSerialPortComm;

// Receive-side view of one complete frame.
class Frame
{
public:
    // Reads header, payload and received CRC and checks the CRC; a mismatch is logged.
    void init(const QByteArray &frame);
    // The same for a frame whose CRC has already been checked and found good.
    void initVerified(const QByteArray &frame);
    // CRC-16/MODBUS over all bytes but the last two equals those two bytes (high byte first).
    static bool crcMatches(const char *frame, int size);

    quint8 head = 0;
    quint8 address = 0;
    quint8 fixed1 = 0;
    quint8 cmd = 0;
    quint8 fixed2 = 0;
    quint16 length = 0;
    QByteArray payload;
    QByteArray crc;
    bool crcOk = false;

private:
    void readFields(const QByteArray &frame);
};

class ZirCommunicationThread : public QThread
{
    Q_OBJECT
public:
    explicit ZirCommunicationThread(QObject *parent = nullptr);
    ~ZirCommunicationThread() override;

    // The one process-wide object, created before main and never deleted.
    static ZirCommunicationThread *instance();

    // Chunks holding at least this many frames and bytes have their CRCs checked in parallel.
    static constexpr int kParallelMinFrames = 8;
    static constexpr int kParallelMinBytes = 64 * 1024;
    // Reply wait of a synchronous request.
    static constexpr int kSyncWaitMs = 1000;

signals:
    void sigGetVersion(QString version);
    void sigGetLineData(ZirLineData data);
    void sigGet1304LineData(QVector<double> values);
    void sigGetHistogramData(ZirHistogramData data);
    void sigGetHeatData(ZirHeatChartData data);
    void sigGet8843LineData(ZirLqr8843LineData data);
    void sigGet8843HistData(ZirLqr8843HistData data);
    void sigGet4417LineData(ZirKxs1332LineData data);
    void sigGet4417HistData(Zir4417HistData data);
    void sigGet4417HeatData(Zir4417HeatData data);
    void sigGet4417HistHeatData(Zir4417HistHeatData data);
    void sigReadyUpdateSuccess();
    void sigReadyUpdateFailed();
    void sigUpdateDataSuccess();
    void sigUpdateDataFailed();
    void sigCmdError(QString error);
    void sigGet4417Param(QByteArray param);
    void sigGetCmdReturnData(uchar cmd, QByteArray cmdData);
    void sigUpdateFPS(int rate);
    void sigGet587HistData(QVector<double> data);
    void sigGet587SumHistData(QVector<double> data);

public slots:
    bool slotOpenSerial(QString name, QString deviceName, int baudRate);
    bool slotCloseSerial();
    void slotSendCommand(QByteArray byte);
    void slotSendCommand(ZirAbsCommand *cmd);
    QByteArray slotSendCommandSync(QByteArray byte);
    QByteArray slotSendCommandSync(ZirAbsCommand *cmd);

private slots:
    void slotRecvSerialData(QByteArray byteArray);

protected:
    void run() override;

private:
    void initData();
    void initConnections();
    void resetParser();
    void sendCommandFrame(ZirAbsCommand *cmd);
    QByteArray waitForReply();
    // Frame check: decodes a good frame; logs and signals a CRC error. The receive path decodes the frames
    // it found good itself and hands only the others here.
    void handleFrameData(const QByteArray &frame);
    // Bytes of a chunk that complete the frame begun in m_rxBuffer; -1 when the chunk cannot complete it.
    int bytesToComplete(const char *chunk, int chunkSize) const;
    // Checks and dispatches every complete frame of data (which starts where m_damagedEnd counts from);
    // returns the number of bytes taken, the rest being the start of an incomplete frame.
    int takeFrames(const char *data, int size);
    void decodeCmdData(quint8 address, quint8 cmd, const QByteArray &payload);

    void decode2265CmdData(quint8 cmd, const QByteArray &payload);
    void decode8843CmdData(quint8 cmd, const QByteArray &payload);
    void decode4417CmdData(quint8 cmd, const QByteArray &payload);
    void decodeFirmwareUpdateData(const QByteArray &payload);
    void decodeLineChartData(const QByteArray &payload);
    void decodeHistogramData(const QByteArray &payload);
    void decodeHeatChartData(const QByteArray &payload);
    void decode2265SetTrimData(const QByteArray &payload);
    void decode8843LineData(const QByteArray &payload);
    void decode8843HistData(const QByteArray &payload);
    void decode4417LineData(const QByteArray &payload);
    void decode4417HistData(const QByteArray &payload);
    void decode4417HistHeatChartData(const QByteArray &payload);
    void decode4417HeatChartData(const QByteArray &payload);

    QThread *m_serialThread = nullptr;
    ZirSerialPortComm *m_serialComm = nullptr;
    QByteArray m_rxBuffer;          // received bytes not yet taken as frames; starts at a candidate head
    int m_damagedEnd = 0;           // buffer offset where the last damaged frame ended, while searching
    double m_1304LineValues[4] = {}; // KXS1304M sub-frame values by index since the last emission
    quint8 m_1304Present = 0;        // bit i: sub-frame i collected
    int m_frameCount = 0;
    QString m_deviceName;
    bool m_kxs1304 = false;          // m_deviceName is "KXS1304M": line frames are sub-frames
    QTimer *m_fpsTimer = nullptr;
    quint8 m_syncCmd = 0;
    bool m_syncWaiting = false;
    QByteArray m_syncData;
};

// Moves the communication-thread object to itself and starts it (called once by main).
void startCommunicationThread();
