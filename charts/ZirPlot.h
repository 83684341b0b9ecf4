#pragma once

#include <qcustomplot.h>

class ZirOpaquePaintBuffer;

// The plot widget of the line, histogram and heat-map charts: a QCustomPlot that draws its background into its bottom
// paint buffer instead of filling the widget before every paint. That buffer has no alpha channel, so showing a
// replot copies it to the screen instead of blending it, and the overlay layer (only used for selection rectangles,
// which these charts do not offer) shares it instead of adding a second full-size buffer to clear and blend.
// The picture is the same; the background brush should be opaque (what shows through a translucent one is the
// window colour of the palette, not the parent's own painting).
class ZirPlot : public QCustomPlot
{
    Q_OBJECT
public:
    explicit ZirPlot(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class ZirOpaquePaintBuffer;
    // What QCustomPlot paints beneath its buffers: the brush over the viewport, then the background pixmap.
    void paintBackdrop(QImage *image);

    ZirOpaquePaintBuffer *m_base = nullptr;
};
