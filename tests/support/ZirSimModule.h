#pragma once

// A simulated sensor module on a pseudo-terminal pair. The product's QSerialPort opens portName(); the
// module runs on its own thread, answers requests from a script keyed by device address and command code,
// keeps a register file for register reads and writes, streams data frames at a set frame rate, records
// every request, and injects faults. Everything it writes is paced to a byte rate (a pseudo-terminal
// itself moves bytes far faster than any serial line). All methods are thread-safe.
//
//   ZirSimModule sim;
//   QVERIFY(sim.start());
//   sim.setReply(3, 0x0A, "V1.2");                        // version text of address 3
//   sim.scriptStream(3, 0x09, {zirsim::frame(3, 0x09, zirsim::heatPayload())}, 100); // heat stream
//   ... open sim.portName() with the product ...
//   QTRY_COMPARE(sim.requestCount(), 1);

#include "tests/support/ZirSimFrames.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVector>

#include <memory>

class QThread;
class ZirSimWorker;

class ZirSimModule
{
public:
    ZirSimModule();
    ~ZirSimModule(); // stops the thread and closes both ends

    // Opens the pseudo-terminal pair and starts the module's thread.
    bool start();
    // Path of the slave end, to be opened by QSerialPort.
    QString portName() const;

    // ---- script ----
    // Every request (address, cmd) is answered with a frame carrying `payload` (same address and code).
    void setReply(quint8 address, quint8 cmd, const QByteArray &payload);
    void clearReply(quint8 address, quint8 cmd);
    // Register file for the register read (0x04) and write (0x03) frames of `address`.
    void setRegister(quint8 address, quint16 reg, quint32 value);
    quint32 registerValue(quint8 address, quint16 reg) const;
    // Request (address, startCmd) starts streaming `frames` in a cycle at `framesPerSecond`; the stop-stream
    // request (0x02) of that address stops it (and is answered when a reply is scripted).
    void scriptStream(quint8 address, quint8 startCmd, const QVector<QByteArray> &frames, double framesPerSecond);

    // ---- direct control ----
    void startStream(const QVector<QByteArray> &frames, double framesPerSecond);
    void stopStream();
    bool isStreaming() const;
    int streamedFrames() const;     // frames generated since start()
    void sendRaw(const QByteArray &bytes); // queued behind what is pending, paced
    void setBytesPerSecond(int rate);      // default 300000 (3,000,000 baud)
    void setWriteInterval(int ms);         // pacing tick, default 1 ms (a USB adapter's frame time)
    bool waitUntilIdle(int timeoutMs);     // everything queued has been written

    // ---- recording ----
    QVector<zirsim::Request> requests() const;
    int requestCount() const;
    void clearRequests();

    // ---- faults ----
    void setGarbage(const QByteArray &garbage); // written before every frame (replies and stream)
    void corruptNextCrc(int frames);            // the next n frames carry a wrong CRC
    void setWriteChunk(int bytes);              // largest single write; 1 splits at every byte
    void setSilent(bool silent);                // no replies, no stream output
    void setReplyDelay(int ms);                 // replies leave this long after the request
    void setDuplicateReplies(bool duplicate);   // every reply is sent twice
    void closeFarEnd();                         // the module vanishes: both pty ends are closed
    // Register faults (reads 0x04 and writes 0x03). NoReply: the request is recorded and not answered;
    // Status: the reply carries status 1 (a read then carries no value bytes).
    enum RegisterFault { RegisterOk, RegisterNoReply, RegisterStatus };
    // Requests to register `reg` of `address` fail this way: every one, or only the next `count`
    // (RegisterOk ends it).
    void failRegister(quint8 address, quint16 reg, RegisterFault fault, int count = -1);
    // The next n register requests, of any address and register, fail this way.
    void failNextRegisterRequests(int n, RegisterFault fault = RegisterNoReply);

    // CPU time the module's own thread has used, in milliseconds (to separate it from the product's).
    double threadCpuMs() const;

private:
    friend class ZirSimWorker;
    struct Shared;
    std::unique_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
    ZirSimWorker *m_worker = nullptr;
};
