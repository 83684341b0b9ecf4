#include "charts/ZirReplotPacer.h"

#include "charts/ZirPlot.h"

#include <QEvent>
#include <QScreen>
#include <QtMath>

ZirReplotPacer::ZirReplotPacer(ZirPlot *plot)
    : QObject(plot), m_plot(plot)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ZirReplotPacer::replot);
    plot->installEventFilter(this);
}

int ZirReplotPacer::frameMs() const
{
    const QScreen *screen = m_plot->screen();
    const qreal rate = screen ? screen->refreshRate() : 0;
    return rate >= 1 ? qMax(1, qFloor(1000.0 / rate)) : 16;
}

void ZirReplotPacer::request()
{
    if (m_timer.isActive())
        return;
    const qint64 since = m_lastReplot.isValid() ? m_lastReplot.elapsed() : frameMs();
    m_timer.start(int(qMax<qint64>(0, frameMs() - since)));
}

void ZirReplotPacer::replotNow()
{
    m_timer.stop();
    replot();
}

void ZirReplotPacer::replot()
{
    if (!m_plot->isVisible()) {
        m_missed = true;
        return;
    }
    m_missed = false;
    m_lastReplot.start();
    m_plot->replot();
}

bool ZirReplotPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_plot && event->type() == QEvent::Show && m_missed && !m_timer.isActive())
        replot();
    return QObject::eventFilter(watched, event);
}
