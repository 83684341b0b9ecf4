#include "bll/ZirChartPacer.h"

#include "bll/ZirBllLog.h"

int ZirChartPacer::intervalForFps(int fps)
{
    if (fps < 1 || fps > MaxFps)
        return -1;
    // Extended precision, truncated: 125 FPS gives 7 ms and 250 FPS 3 ms.
    const long double interval = (1.0L / static_cast<long double>(fps)) * 1000.0L;
    return static_cast<int>(interval);
}

ZirChartPacer::ZirChartPacer(const char *zeroFpsText, QObject *parent)
    : QObject(parent), m_zeroFpsText(zeroFpsText)
{
    // Precise timers keep the ticks on their schedule; coarse ones drift by up to 5% an interval.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ZirChartPacer::tick);
}

void ZirChartPacer::start()
{
    m_running = true;
    m_timer.start(m_interval);
    m_schedule.start();
}

void ZirChartPacer::stop()
{
    m_running = false;
    m_timer.stop();
}

void ZirChartPacer::resume()
{
    const int interval = qMax(1, m_interval);
    m_timer.start(interval - int(m_schedule.elapsed() % interval));
}

void ZirChartPacer::tick()
{
    // A timer resumed for the rest of an interval goes on at the whole interval; the schedule stays.
    if (m_timer.interval() != m_interval)
        m_timer.setInterval(m_interval);
    emit sigTick();
}

int ZirChartPacer::setFps(int fps)
{
    const int ms = intervalForFps(fps);
    if (ms > 0) {
        m_interval = ms;
    } else {
        if (fps == 0)
            qCCritical(zirBll) << Q_FUNC_INFO << m_zeroFpsText;
        else
            qCCritical(zirBll) << Q_FUNC_INFO << "fps out of range:" << fps << ", will use default fps set.";
        if (m_interval <= 0)
            m_interval = intervalForFps(DefaultFps);
    }
    if (m_timer.isActive())
        m_schedule.start();
    m_timer.setInterval(m_interval);
    return m_interval;
}
