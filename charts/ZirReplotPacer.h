#pragma once

#include "charts/ZirFramePacer.h"

#include <QObject>

class ZirPlot;

// Draws a plot at most once per display frame, however often its data change: a request starts one replot
// at the next frame boundary (shared with the thread's other frame pacers), and requests until then are
// covered by it. The data
// themselves change at once; only the drawing waits, for at most one frame. A plot that is not visible is
// not drawn: the replot it missed is made when it is shown.
class ZirReplotPacer : public QObject
{
    Q_OBJECT
public:
    explicit ZirReplotPacer(ZirPlot *plot);

    // Asks for a replot within one display frame.
    void request() { m_frames.request(); }
    // Replots at once (when visible), covering a pending request.
    void replotNow() { m_frames.runNow(); }
    // Whether a replot is waiting for its frame.
    bool isPending() const { return m_frames.isPending(); }
    // The display frame of the plot's screen in milliseconds (60 Hz where the screen reports no rate).
    int frameMs() const { return m_frames.frameMs(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void replot();

    ZirPlot *m_plot;
    ZirFramePacer m_frames;
    // A replot was skipped while the plot was hidden.
    bool m_missed = false;
};
