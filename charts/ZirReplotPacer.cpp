#include "charts/ZirReplotPacer.h"

#include <QScreen>
#include <QtMath>
#include <qcustomplot.h>

ZirReplotPacer::ZirReplotPacer(QCustomPlot *plot)
    : QObject(plot), m_plot(plot)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ZirReplotPacer::replot);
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

void ZirReplotPacer::replot()
{
    m_lastReplot.start();
    m_plot->replot();
}
