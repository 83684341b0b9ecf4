#include "charts/ZirFramePacer.h"

#include <QScreen>
#include <QWidget>
#include <QtMath>

ZirFramePacer::ZirFramePacer(QWidget *widget, std::function<void()> action, QObject *parent)
    : QObject(parent), m_widget(widget), m_action(std::move(action))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ZirFramePacer::run);
}

int ZirFramePacer::frameMs() const
{
    const QScreen *screen = m_widget->screen();
    const qreal rate = screen ? screen->refreshRate() : 0;
    return rate >= 1 ? qMax(1, qFloor(1000.0 / rate)) : 16;
}

int ZirFramePacer::untilDue() const
{
    if (!m_lastRun.isValid())
        return 0;
    return int(qMax<qint64>(0, frameMs() - m_lastRun.elapsed()));
}

void ZirFramePacer::request()
{
    if (!m_timer.isActive())
        m_timer.start(untilDue());
}

void ZirFramePacer::requestNowOrLater()
{
    if (m_timer.isActive())
        return;
    const int wait = untilDue();
    if (wait == 0)
        run();
    else
        m_timer.start(wait);
}

void ZirFramePacer::runNow()
{
    m_timer.stop();
    run();
}

void ZirFramePacer::run()
{
    m_lastRun.start();
    m_action();
}
