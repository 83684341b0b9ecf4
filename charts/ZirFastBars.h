#pragma once

#include <qcustomplot.h>

// Bars of a histogram drawn without a painter call per bar. Aliased bars with a solid opaque pen of at most one
// pixel and a solid opaque brush, painted unscaled into a 32-bit image (a window's backing store, a grab, a paint
// buffer), are written straight into the image: each bar is its fill inside a one-pixel outline, placed as the
// raster engine places them (the outline on the pixels the bar's edges cross, the fill on the pixel centres
// inside), so the picture matches QCPBars' to within a pixel at the ends of an edge. Every pixel is written once,
// in runs along the image rows, with the colour of the last bar over it. Anything else (selected bars,
// antialiasing, translucent or patterned pens and brushes, scaled or vector output) is drawn by QCPBars itself.
class ZirFastBars : public QCPBars
{
    Q_OBJECT
public:
    ZirFastBars(QCPAxis *keyAxis, QCPAxis *valueAxis);

protected:
    void draw(QCPPainter *painter) override;

private:
    struct BarGeometry;

    bool drawDirect(QCPPainter *painter);
};
