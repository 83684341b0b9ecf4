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
    connect(&m_timer, &QTimer::timeout, this, &ZirChartPacer::sigTick);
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
    m_timer.setInterval(m_interval);
    return m_interval;
}
