#pragma once

#include <QtGlobal>

#include <chrono>

// When the bytes of a record were received, in milliseconds of clockMs(), so a receiver can place records
// that reach it later, in batches, by when they came. -1 for a record that was not made from received
// bytes.
class ZirReceivedAt
{
public:
    qint64 receivedMs() const { return m_receivedMs; }
    void setReceivedMs(qint64 ms) { m_receivedMs = ms; }

    // A monotonic clock: milliseconds since an arbitrary point, never going back.
    static qint64 clockMs() { return clockNs() / 1000000; }
    // The same clock in nanoseconds.
    static qint64 clockNs()
    {
        using namespace std::chrono;
        return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    }

private:
    qint64 m_receivedMs = -1;
};
