/*
 * Replots the plot through a frame pacer, skips the drawing while the plot is hidden, and makes
 * the skipped replot when the plot is shown.
 */
#include "charts/ZirReplotPacer.h"

#include "charts/ZirPlot.h"

#include <QEvent>

ZirReplotPacer::ZirReplotPacer(ZirPlot *plot)
    : QObject(plot), m_plot(plot), m_frames(plot, [this] { replot(); })
{
    plot->installEventFilter(this);
}

void ZirReplotPacer::replot()
{
    if (!m_plot->isVisible()) {
        m_missed = true;
        return;
    }
    m_missed = false;
    m_plot->replot();
}

bool ZirReplotPacer::eventFilter(QObject *watched, QEvent *event)
{
    // A request still pending at Show will replot anyway, so runNow here would draw the plot
    // twice.
    if (watched == m_plot && event->type() == QEvent::Show && m_missed && !m_frames.isPending())
        m_frames.runNow();
    return QObject::eventFilter(watched, event);
}
