#pragma once

// Pacing of one chart stream: a timer whose interval follows the chart's FPS setting, and buffers that keep
// what a tick needs of the records arriving between two ticks (the first record, or every record).

#include <QElapsedTimer>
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
    int setFps(int fps);
    int interval() const { return m_interval; }

    // Ticks for a running stream, from now on at the interval.
    void start();
    void stop();
    // Whether the stream's ticks run (the timer itself rests while nothing waits for a tick).
    bool isActive() const { return m_running; }

    // A tick found nothing to show: the timer rests until data arrive, so a quiet stream wakes nobody.
    void rest() { m_timer.stop(); }
    // Data arrived for the next tick: a resting timer resumes on its schedule, the next tick falling where
    // it would have fallen had the timer never rested.
    void wake()
    {
        if (m_running && !m_timer.isActive())
            resume();
    }
    // Whether the timer runs (false while it rests).
    bool isTicking() const { return m_timer.isActive(); }

signals:
    void sigTick();

private:
    void resume();
    void tick();

    QTimer m_timer;
    // Started with the schedule: the ticks fall on its multiples of the interval.
    QElapsedTimer m_schedule;
    int m_interval = 0;
    bool m_running = false;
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
