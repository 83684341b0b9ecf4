#include "charts/ZirFramePacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <QtMath>

// The frames of one thread's pacers: one timer, one frame boundary, the pending actions run together.
class ZirFrameClock : public QObject
{
public:
    static ZirFrameClock *forThisThread()
    {
        if (!clock())
            clock() = new ZirFrameClock(QCoreApplication::instance());
        return clock();
    }
    // The thread's clock if it has one.
    static ZirFrameClock *existing() { return clock(); }

    void schedule(ZirFramePacer *pacer)
    {
        if (!m_pending.contains(pacer))
            m_pending.append(pacer);
        if (!m_timer.isActive())
            m_timer.start(untilDue(pacer->frameMs()));
    }

    void cancel(ZirFramePacer *pacer)
    {
        m_pending.removeAll(pacer);
        if (m_pending.isEmpty())
            m_timer.stop();
    }

    // A pacer ran outside the shared frame: the next frame is a whole frame away.
    void ran() { m_lastFrame.start(); }

private:
    explicit ZirFrameClock(QObject *parent) : QObject(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ZirFrameClock::runFrame);
    }

    // Milliseconds until the frame after the last one is due; 0 when it is.
    int untilDue(int frameMs) const
    {
        if (!m_lastFrame.isValid())
            return 0;
        return int(qMax<qint64>(0, frameMs - m_lastFrame.elapsed()));
    }

    void runFrame()
    {
        m_lastFrame.start();
        // An action may ask again (for the next frame), delete another pacer or open a nested event loop that
        // runs the next frame: each pacer runs from the list as it is taken. A pacer waiting in it is still
        // pending, so it is not asked for twice.
        m_running += std::exchange(m_pending, {});
        while (!m_running.isEmpty()) {
            ZirFramePacer *pacer = m_running.takeFirst();
            pacer->m_pending = false;
            pacer->m_action();
        }
    }

    static QPointer<ZirFrameClock> &clock()
    {
        static thread_local QPointer<ZirFrameClock> theClock;
        return theClock;
    }

    friend class ZirFramePacer;
    QTimer m_timer;
    QElapsedTimer m_lastFrame;
    QVector<ZirFramePacer *> m_pending;
    QVector<ZirFramePacer *> m_running; // of the frame being run, not run yet
};

ZirFramePacer::ZirFramePacer(QWidget *widget, std::function<void()> action, QObject *parent)
    : QObject(parent), m_widget(widget), m_action(std::move(action))
{
}

ZirFramePacer::~ZirFramePacer()
{
    if (ZirFrameClock *clock = ZirFrameClock::existing()) {
        clock->cancel(this);
        clock->m_running.removeAll(this);
    }
}

int ZirFramePacer::frameMs() const
{
    const QScreen *screen = m_widget->screen();
    const qreal rate = screen ? screen->refreshRate() : 0;
    return rate >= 1 ? qMax(1, qFloor(1000.0 / rate)) : 16;
}

void ZirFramePacer::request()
{
    if (m_pending)
        return;
    m_pending = true;
    ZirFrameClock::forThisThread()->schedule(this);
}

void ZirFramePacer::runNow()
{
    ZirFrameClock *clock = ZirFrameClock::forThisThread();
    if (m_pending) {
        m_pending = false;
        clock->cancel(this);
        clock->m_running.removeAll(this);
    }
    clock->ran();
    m_action();
}
