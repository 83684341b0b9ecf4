#include "bll/ZirChartPacer.h"

#include "bll/ZirBllLog.h"
#include "device/ZirReceivedAt.h"

#include <limits>

namespace {

// a / b rounded down, for b > 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - (a % b < 0 ? 1 : 0);
}

} // namespace

int ZirChartPacer::intervalForFps(int fps)
{
    if (fps < 1 || fps > MaxFps)
        return -1;
    // Extended precision, truncated: 125 FPS gives 7 ms and 250 FPS 3 ms.
    const long double interval = (1.0L / static_cast<long double>(fps)) * 1000.0L;
    return static_cast<int>(interval);
}

ZirChartPacer::ZirChartPacer(const char *zeroFpsText, QObject *parent)
    : QObject(parent), m_wallClock(&ZirReceivedAt::wallNs), m_zeroFpsText(zeroFpsText)
{
    // Precise timers keep the ticks on their schedule; coarse ones drift by up to 5% an interval.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        runDue(ZirReceivedAt::clockMs());
        if (m_pending)
            arm();
    });
}

void ZirChartPacer::start()
{
    m_running = true;
    m_pending = false;
    m_timer.stop();
    m_startMs = ZirReceivedAt::clockMs();
    m_lastTick = 0;
    m_nextTick = 1;
}

void ZirChartPacer::stop()
{
    runDue(ZirReceivedAt::clockMs());
    m_running = false;
    m_pending = false;
    m_timer.stop();
}

qint64 ZirChartPacer::tickAt(qint64 ms) const
{
    const qint64 since = ms - m_startMs;
    return since < 0 ? 1 : since / qMax(1, m_interval) + 1;
}

void ZirChartPacer::arrive(qint64 receivedMs)
{
    if (!m_running)
        return;
    const qint64 at = receivedMs < 0 ? ZirReceivedAt::clockMs() : receivedMs;
    const qint64 tick = qMax(tickAt(at), m_lastTick + 1);
    if (m_pending && tick > m_nextTick)
        runDue(at);
    if (m_pending)
        return;
    m_nextTick = tick;
    m_pending = true;
    arm();
}

void ZirChartPacer::settle()
{
    if (m_pending)
        runDue(ZirReceivedAt::clockMs());
}

void ZirChartPacer::arm()
{
    m_timer.start(int(qBound<qint64>(0, tickDueMs(m_nextTick) + m_latenessMs - ZirReceivedAt::clockMs(),
                                     std::numeric_limits<int>::max())));
}

void ZirChartPacer::runDue(qint64 nowMs)
{
    if (!m_running || !m_pending || nowMs < tickDueMs(m_nextTick))
        return;
    m_pending = false;
    m_timer.stop();
    m_lastTick = m_nextTick;
    m_tickTimeMs = wallMsAt(tickDueMs(m_lastTick));
    emit sigTick();
    m_tickTimeMs = -1;
}

qint64 ZirChartPacer::tickTimeMs() const
{
    return m_tickTimeMs >= 0 ? m_tickTimeMs : floorDiv(m_wallClock(), 1000000);
}

qint64 ZirChartPacer::wallMsAt(qint64 clockMs)
{
    // The clocks' offset is read now, so the times follow a wall clock that is set or slewed. A reading
    // within half a millisecond of the offset in use keeps it: ticks one interval apart stay exactly so,
    // whatever the jitter of the readings.
    const qint64 offsetNs = ZirReceivedAt::wallMinusClockNs(m_wallClock);
    const qint64 keptNs = m_wallOffsetMs * 1000000;
    if (!m_wallOffsetKnown || offsetNs < keptNs - 500000 || offsetNs >= keptNs + 1500000) {
        m_wallOffsetMs = floorDiv(offsetNs, 1000000);
        m_wallOffsetKnown = true;
    }
    return m_wallOffsetMs + clockMs;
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
    if (m_running) {
        // Kept records belong to the first tick of the new schedule.
        const bool pending = m_pending;
        start();
        if (pending) {
            m_pending = true;
            arm();
        }
    }
    return m_interval;
}
