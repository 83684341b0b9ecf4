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
    // The computer's wall clock in nanoseconds since the epoch; it may be set or slewed.
    static qint64 wallNs()
    {
        using namespace std::chrono;
        return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    }
    // A wall clock (`wall()`, nanoseconds since the epoch) minus clockNs(), from readings as close together
    // as the thread gets: of three tries, the one whose wall reading lies between the nearest two clock
    // readings. A thread preempted between two readings would otherwise be off by the time it waited.
    template <typename WallClock>
    static qint64 wallMinusClockNs(WallClock wall)
    {
        qint64 offset = 0;
        qint64 closest = -1;
        for (int i = 0; i < 3; ++i) {
            const qint64 before = clockNs();
            const qint64 wallNow = wall();
            const qint64 gap = clockNs() - before;
            if (closest < 0 || gap < closest) {
                closest = gap;
                offset = wallNow - (before + gap / 2);
            }
        }
        return offset;
    }

private:
    qint64 m_receivedMs = -1;
};
