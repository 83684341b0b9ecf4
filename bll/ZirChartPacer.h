#pragma once

// Pacing of one chart stream: ticks at an interval that follows the chart's FPS setting, each showing the
// records received in its interval, and buffers that keep what a tick needs of those records (the first
// record, or every record).

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <utility>

class ZirChartPacer : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultFps = 10;
    static constexpr int MaxFps = 300;

    // Timer interval for a chart FPS, (1 / fps) x 1000 in extended precision, truncated (125 FPS gives
    // 7 ms, 250 FPS 3 ms); -1 for an FPS outside 1 to MaxFps.
    static int intervalForFps(int fps);

    // zeroFpsText: the critical line logged when the configuration asks for 0 FPS.
    explicit ZirChartPacer(const char *zeroFpsText, QObject *parent = nullptr);

    // Sets the interval from a configured FPS. An FPS of 0 or one outside 1 to MaxFps keeps the previous
    // interval, or takes DefaultFps when there is none yet: the timer never runs at 0 ms. Returns it.
    // A running stream's ticks start again from now.
    int setFps(int fps);
    int interval() const { return m_interval; }

    // How long after their receive time records can reach the pacer (0, the default: at once). A tick
    // whose records could still be on their way waits that long past its time for them, unless a later
    // record shows that they are all in.
    void setLatenessMs(int ms) { m_latenessMs = qMax(0, ms); }

    // Ticks for a running stream: the intervals fall on multiples of the interval from now on.
    void start();
    // The stream ends: the tick of the kept records runs when its interval has ended (its records have
    // all been taken by now), and records of the interval still open are dropped.
    void stop();
    // Whether the stream's ticks run.
    bool isActive() const { return m_running; }

    // A record received at `receivedMs` (ZirReceivedAt::clockMs; -1: now) is about to be kept for a tick.
    // The tick of the records kept so far runs first when the record falls in a later interval, so each
    // tick shows the records of its own interval, however they are batched on the way. Records that
    // come after a later interval's tick already ran count for the next tick.
    void arrive(qint64 receivedMs = -1);
    // Runs the tick of the kept records when its time has come (a batch of records has been taken).
    void settle();
    // Whether records wait for their tick (its timer runs).
    bool isPending() const { return m_pending; }
    // During sigTick: the wall-clock time of the tick, in milliseconds since the epoch (the end of its
    // interval, whenever it runs, as the wall clock reads when it runs). Outside a tick: now.
    qint64 tickTimeMs() const;

    // Tests: the wall clock that tick times are read from, in nanoseconds since the epoch (by default the
    // computer's clock).
    using WallClock = qint64 (*)();
    void setWallClock(WallClock clock)
    {
        m_wallClock = clock;
        m_wallOffsetKnown = false;
    }

signals:
    // The interval of the records kept since the last tick has ended. Only intervals that brought
    // records tick.
    void sigTick();

private:
    qint64 tickDueMs(qint64 tick) const { return m_startMs + tick * qMax(1, m_interval); }
    // The tick whose interval holds the time `ms`.
    qint64 tickAt(qint64 ms) const;
    void runDue(qint64 nowMs);
    void arm();
    // The wall-clock time of a moment of ZirReceivedAt::clockMs, with the wall clock read now.
    qint64 wallMsAt(qint64 clockMs);

    QTimer m_timer;
    qint64 m_startMs = 0;  // the schedule's start, in ZirReceivedAt::clockMs
    qint64 m_nextTick = 1; // the tick the kept records belong to (due at m_startMs + tick x interval)
    qint64 m_lastTick = 0; // the last tick that ran
    qint64 m_tickTimeMs = -1;
    WallClock m_wallClock;
    qint64 m_wallOffsetMs = 0; // wall-clock time minus the clock's, as the last tick read it
    bool m_wallOffsetKnown = false;
    int m_interval = 0;
    int m_latenessMs = 0;
    bool m_running = false;
    bool m_pending = false;
    const char *m_zeroFpsText;
};

// What a pacer keeps of the records of one interval: the first `capacity` records (1: the first one; the
// tick drops the rest), or every record (KeepAll).
template <typename T>
class ZirPacedBuffer
{
public:
    static constexpr int KeepAll = -1;
    static constexpr int KeepFirst = 1;

    explicit ZirPacedBuffer(int capacity = KeepFirst) : m_capacity(capacity) {}

    // Whether the next record of the interval is kept: a caller can skip building what would be dropped.
    bool wantsMore() const { return m_capacity < 0 || m_items.size() < m_capacity; }
    void offer(const T &item)
    {
        if (wantsMore())
            m_items.append(item);
    }
    void setCapacity(int capacity) { m_capacity = capacity; }

    bool isEmpty() const { return m_items.isEmpty(); }
    int size() const { return m_items.size(); }
    const T &first() const { return m_items.first(); }
    // Everything kept so far; the buffer starts the next interval empty.
    QVector<T> takeAll() { return std::exchange(m_items, QVector<T>()); }
    T takeFirst()
    {
        T item = m_items.first();
        m_items.clear();
        return item;
    }
    void clear() { m_items.clear(); }

private:
    QVector<T> m_items;
    int m_capacity;
};
