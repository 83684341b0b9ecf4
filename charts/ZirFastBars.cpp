#include "charts/ZirFastBars.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

ZirFastBars::ZirFastBars(QCPAxis *keyAxis, QCPAxis *valueAxis)
    : QCPBars(keyAxis, valueAxis)
{
}

void ZirFastBars::draw(QCPPainter *painter)
{
    if (!mKeyAxis || !mValueAxis || mDataContainer->isEmpty())
        return;
    if (!drawDirect(painter))
        QCPBars::draw(painter);
}

namespace {

bool opaqueSolid(const QBrush &brush)
{
    return brush.style() == Qt::SolidPattern && brush.color().alpha() == 255;
}

// Pixels of a 32-bit image, taken once per replot (each scanLine call checks whether the image is shared).
struct Pixels
{
    uchar *bits;
    qsizetype stride;

    void fill(const QRect &rect, QRgb rgb) const
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(bits + y * stride);
            std::fill(line + rect.left(), line + rect.right() + 1, rgb);
        }
    }
};

} // namespace

bool ZirFastBars::drawDirect(QCPPainter *painter)
{
    // The image the raster engine paints on: the painter's own device, or the one a widget's or pixmap's
    // painting is redirected to (the window's backing store, a grab's pixmap).
    QPaintEngine *engine = painter->paintEngine();
    QPaintDevice *device = engine && engine->type() == QPaintEngine::Raster ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *image = static_cast<QImage *>(device);
    // Logical to image pixels, with the offset of a redirected widget.
    const QTransform &transform = painter->deviceTransform();
    if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        || !qFuzzyCompare(image->devicePixelRatioF(), 1.0) || transform.type() > QTransform::TxTranslate
        || painter->modes().testFlag(QCPPainter::pmVectorized) || !selection().isEmpty() || mAntialiased
        || painter->opacity() < 1 || painter->compositionMode() != QPainter::CompositionMode_SourceOver
        || mPen.style() != Qt::SolidLine || mPen.widthF() > 1 || !opaqueSolid(mPen.brush()) || !opaqueSolid(mBrush))
        return false;

    // Where the painter may paint, in image pixels: the image, the system clip (the part of a widget being
    // repainted) and the painter's own clip; a clip of several rectangles is left to QCPBars.
    QRegion allowed(image->rect());
    const QRegion system = engine->systemClip();
    if (!system.isEmpty())
        allowed &= system;
    if (painter->hasClipping())
        allowed &= transform.map(painter->clipRegion());
    if (allowed.rectCount() > 1)
        return false;
    const QRect clip = allowed.boundingRect();
    if (clip.isEmpty())
        return true;

    const Pixels pixels{image->bits(), image->bytesPerLine()};
    const QRgb penRgb = mPen.color().rgba();
    const QRgb brushRgb = mBrush.color().rgba();
    const double dx = transform.dx();
    const double dy = transform.dy();
    QCPBarsDataContainer::const_iterator begin;
    QCPBarsDataContainer::const_iterator end;
    getVisibleDataBounds(begin, end);
    for (auto it = begin; it != end; ++it) {
        const QRectF bar = getBarRect(it->key, it->value).normalized().translated(dx, dy);
        if (!qIsFinite(bar.left()) || !qIsFinite(bar.right()) || !qIsFinite(bar.top()) || !qIsFinite(bar.bottom()))
            continue;
        // Coordinates far outside the image are cut before they are turned into pixels.
        const QRectF limit(clip.left() - 2, clip.top() - 2, clip.width() + 4, clip.height() + 4);
        if (bar.right() < limit.left() || bar.left() > limit.right() || bar.bottom() < limit.top()
            || bar.top() > limit.bottom())
            continue;
        const double l = qMax(limit.left(), bar.left());
        const double r = qMin(limit.right(), bar.right());
        const double t = qMax(limit.top(), bar.top());
        const double b = qMin(limit.bottom(), bar.bottom());
        // The outline lies on the pixels its edges cross; the fill covers the pixel centres inside it.
        const QRect outline(QPoint(int(std::floor(l)), int(std::floor(t))),
                            QPoint(int(std::floor(r)), int(std::floor(b))));
        const QRect inner = QRect(QPoint(qRound(l), qRound(t)), QPoint(qRound(r) - 1, qRound(b) - 1))
                                .intersected(outline.adjusted(1, 1, -1, -1));
        if (!inner.isEmpty())
            pixels.fill(inner & clip, brushRgb);
        for (const QRect &edge : {QRect(outline.left(), outline.top(), 1, outline.height()),
                                  QRect(outline.right(), outline.top(), 1, outline.height()),
                                  QRect(outline.left(), outline.top(), outline.width(), 1),
                                  QRect(outline.left(), outline.bottom(), outline.width(), 1)}) {
            const QRect visible = edge & clip;
            if (!visible.isEmpty())
                pixels.fill(visible, penRgb);
        }
    }
    return true;
}
