#pragma once

// The communication thread: the one object between the business layer and the serial transport. It lives
// in its own thread, owns the transport (on a second, serial thread), hands received bytes to its frame
// reader (reassembly and CRC check, device/ZirFrameReader.h), gives the reply of a waiting request back to
// it and decodes every other frame into a payload record that it signals. Frames are dispatched and decoded
// one at a time in arrival order on this thread.
//
// Lifetime: the process-wide object (instance()) is created before main and lives for the whole process;
// it is never deleted, so calls queued to it from any thread always find it. Objects constructed directly
// (tests, benchmarks) are ordinary objects that are never started.

#include "device/Zir4417Data.h"
#include "device/ZirCommands.h"
#include "device/ZirDeviceRecords.h"
#include "device/ZirFrameReader.h"
#include "device/ZirPayloadData.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <QVector>

class QTimer;
class ZirSerialPortComm;

// Receive-side view of one complete frame.
class Frame
{
public:
    // Reads header, payload and received CRC and checks the CRC; a mismatch is logged (with a bounded
    // prefix of the frame and its length).
    void init(const QByteArray &frame);
    // The same for a frame whose CRC has already been checked and found good.
    void initVerified(const QByteArray &frame);
    // Bytes of a damaged frame shown in its CRC-error line; the line also gives the frame's length.
    static constexpr int kLoggedBytes = 32;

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

    // The one process-wide object (see Lifetime above).
    static ZirCommunicationThread *instance();

    static constexpr int kParallelMinFrames = ZirFrameReader::kParallelMinFrames;
    static constexpr int kParallelMinBytes = ZirFrameReader::kParallelMinBytes;
    // Reply wait of a synchronous request.
    static constexpr int kSyncWaitMs = 1000;
    // Line records, which come thousands a second, are handed over at most once per kLineBatchMs (about
    // one display frame; the line chart draws no faster), each stamped with when its chunk was received.
    // Records held when no chunk follows go by a timer, at most kLineBatchMs / 2 after they were due.
    static constexpr int kLineBatchMs = 16;

    // The receive path for one chunk of received bytes: frames are read, checked and dispatched, the
    // records of the frequent streams are signalled in batches. The transport's chunks reach it through
    // slotRecvSerialData; tests and benchmarks call it directly on an object they own.
    void receive(const QByteArray &chunk);
    // Hands over the line records held for the next batch at once, so a stream that stops shows and saves
    // what it received. Called on this thread (blocking queued from the business layer).
    void handOverHeldRecords();
    // The KXM4417-family configuration the decoders use. It is taken from the process-wide settings when
    // the object is created, when a port opens and when a stream-start command is sent; a test may set it.
    void setStreamConfig(const Zir4417StreamConfig &config);
    const ZirFrameReader::Counters &readerCounters() const { return m_reader.counters(); }
    // Tests: while set, the transport leaves its port open when asked to close it, so the close reports a
    // failure (ZirSerialPortComm::setKeepOpenOnClose). Blocks until the serial thread has taken it.
    void setKeepPortOpenOnClose(bool keep);
    // The once-a-second report: the frame rate, the bytes that were no frame and the CRC errors counted
    // since the last report (the first CRC error after a second without any is reported when it comes,
    // the others only as this count). Run by the frame-rate timer while a port is open; tests call it.
    void secondElapsed();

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
    // The records of one received chunk in arrival order, per kind of the streams that come many frames a
    // second (the per-frame signals above carry the same records one by one); receivers on another thread
    // take these, one queued call per chunk. Line records are batched over chunks (kLineBatchMs).
    void sigGetLineDataBatch(QVector<ZirLineData> data);
    void sigGet8843LineDataBatch(QVector<ZirLqr8843LineData> data);
    void sigGet4417LineDataBatch(QVector<ZirKxs1332LineData> data);
    void sigGetHeatDataBatch(QVector<ZirHeatChartData> data);
    void sigGet4417HeatDataBatch(QVector<Zir4417HeatData> data);
    void sigGet8843HistDataBatch(QVector<ZirLqr8843HistData> data);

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
    // the reader found good itself and hands only the others here.
    void handleFrameData(const QByteArray &frame);
    // Reports the CRC errors counted since the last report; false when there are none.
    bool reportHeldCrcErrors();
    void emitBatches();
    // Hands over the held line records, whatever their age.
    void emitLineBatches();
    template <typename T>
    void emitBatch(QVector<T> &batch, void (ZirCommunicationThread::*signal)(QVector<T>));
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
    ZirFrameReader m_reader;
    ZirFrameReader::Sink m_frameSink;
    QByteArray m_payloadView;
    Zir4417StreamConfig m_streamConfig;
    // Records of the chunk being received, signalled together when it is done; line records since the
    // last hand-over.
    QVector<ZirLineData> m_lineBatch;
    QVector<ZirLqr8843LineData> m_8843LineBatch;
    QVector<ZirKxs1332LineData> m_4417LineBatch;
    QVector<ZirHeatChartData> m_heatBatch;
    QVector<Zir4417HeatData> m_4417HeatBatch;
    QVector<ZirLqr8843HistData> m_8843HistBatch;
    double m_1304LineValues[4] = {}; // KXS1304M sub-frame values by index since the last emission
    quint8 m_1304Present = 0;        // bit i: sub-frame i collected
    int m_frameCount = 0;
    qint64 m_reportedSkipped = 0; // bytes the reader skipped, as far as reported
    bool m_crcErrorReported = false; // a CRC error was reported on its own since the last quiet second
    qint64 m_crcErrorsHeld = 0;      // CRC errors since then, for the next once-a-second report
    QString m_deviceName;
    bool m_kxs1304 = false;          // m_deviceName is "KXS1304M": line frames are sub-frames
    QTimer *m_fpsTimer = nullptr;
    qint64 m_chunkReceivedMs = -1;      // receive time of the chunk being read
    QElapsedTimer m_sinceLineBatch;     // since line records were last handed over
    QTimer *m_lineBatchTimer = nullptr; // hands over held line records when no chunk follows
    quint8 m_syncCmd = 0;
    bool m_syncWaiting = false;
    QByteArray m_syncData;
};

// Moves the communication-thread object to itself and starts it (called once by main).
void startCommunicationThread();
