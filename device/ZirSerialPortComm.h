#pragma once

#include "device/ZirAbsComm.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSerialPort>
#include <QString>

class QSocketNotifier;
class QTimer;

// The serial-port transport; lives on the serial thread and is reached by queued calls of its slots.
class ZirSerialPortComm : public ZirAbsComm
{
    Q_OBJECT
public:
    ZirSerialPortComm(QString portName, quint32 baudRate, QObject *parent = nullptr);
    ~ZirSerialPortComm() override;

public slots:
    // 8 data bits, no parity, 1 stop bit, no flow control. Opening an open port closes it first.
    bool openSerial(QString portName, quint32 baudRate = 921600);
    // Number of bytes written; 0 when the port is closed.
    int sendData(const QByteArray &data) override;
    // True once the port is closed; false when it is still open.
    bool closeSerial();
    // Tests: while set, closeSerial leaves the port open (and so reports failure), as a port that the
    // system does not let go of would. Clearing it lets the next close go through.
    void setKeepOpenOnClose(bool keep) { m_keepOpenOnClose = keep; }
    void slotReadyRead();
    void handleSerialError(QSerialPort::SerialPortError error);

private:
    void discardAndClose();
    void emitReceived();

    // Every arrival is passed on at once. While bytes stream in (an arrival less than half an interval after
    // the last chunk), reading pauses for the rest of kCoalesceMs: what arrives meanwhile waits in the
    // device and comes with the next arrival, so the threads wake once per interval, not once per arrival.
    static constexpr int kCoalesceMs = 4;

    // The port's reading stopped for a pause, and on again when it ends.
    void pauseReading();
    void resumeReading();

    QSerialPort *m_serialPort = nullptr;
    QTimer *m_coalesceTimer = nullptr; // runs while reading pauses
    QPointer<QSocketNotifier> m_pausedNotifier;
    QElapsedTimer m_sinceRead; // since the last chunk was read or reading resumed
    QString m_portName;
    quint32 m_baudRate = 0;
    bool m_closingAfterError = false; // a lost device was reported; the port is being closed
    bool m_keepOpenOnClose = false;
};
