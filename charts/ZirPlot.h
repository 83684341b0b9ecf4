#pragma once

#include <qcustomplot.h>

class ZirOpaquePaintBuffer;

// The plot widget of the line, histogram and heat-map charts: a QCustomPlot that draws its layers straight onto
// the widget when it is painted, instead of into paint buffers that each paint then copies to the screen. A replot
// (this class's replot, the one the charts and the interactions call) asks for one paint and announces the frame
// as QCustomPlot does (beforeReplot, afterReplot); the paint lays the plot out, fills the background and draws
// every layer. A paint of a part of the plot (an expose, a widget on top going away) draws the whole plot into an
// image and shows that part of it. QCustomPlot::replot called through a QCustomPlot pointer still draws into the
// (opaque) paint buffer, which is then shown until the next replot of this class; toPixmap and the other exports
// draw as in QCustomPlot. The background brush should be opaque (what shows through a translucent one is the
// window colour of the palette, not the parent's own painting).
class ZirPlot : public QCustomPlot
{
    Q_OBJECT
public:
    explicit ZirPlot(QWidget *parent = nullptr);

    // Starts a frame: beforeReplot, one paint of the widget (queued, or at once for rpImmediateRefresh and the
    // immediate-refresh hint), afterReplot. rpQueuedReplot starts it in the next event loop pass.
    Q_SLOT void replot(QCustomPlot::RefreshPriority refreshPriority = QCustomPlot::rpRefreshHint);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class ZirOpaquePaintBuffer;
    // What QCustomPlot paints beneath its layers: the window colour where the viewport leaves the widget
    // uncovered or the brush is not opaque, the brush over the viewport (the background pixmap is drawn by draw).
    void paintBackdrop(QPainter *painter, const QRect &area);
    // Takes the resolution images have, which the plot's text is drawn at.
    void takeImageDpi();
    // The backdrop and the layers, laid out anew.
    void drawFrame(QCPPainter *painter);
    // Whether the paint buffers are this plot's own (not QCustomPlot's OpenGL ones).
    bool ownsBuffers() const;

    ZirOpaquePaintBuffer *m_base = nullptr;
    // The paint buffer holds the newest frame (drawn by QCustomPlot::replot): paints show it.
    bool m_buffered = false;
    // The resolution of images, taken at each paint.
    int m_imageDpiX = 0;
    int m_imageDpiY = 0;
};
