#include "charts/ZirFastBars.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// A bar in image pixels: its outline, the pixels its edges cross, painted in the pen colour; the pixels inside
// the outline in the brush colour.
struct BarPixels
{
    int left;
    int top;
    int right;
    int bottom;
};

// Writes bars into a 32-bit image as if each were painted in turn, its fill and then its outline, so that every
// pixel gets the colour of the last bar that covers it. The bars are painted strip by strip of 16 pixel columns
// (one cache line of the image), into a small buffer of the strip's rows, column by column; the buffer then goes
// into the image row by row. Thin, tall bars so cost one write per pixel in a buffer that stays in the cache and
// one pass over the image per strip, not a scattered write per pixel and bar.
class BarStrips
{
public:
    BarStrips(uchar *bits, qsizetype stride, const QRect &clip, QRgb pen, QRgb brush)
        : m_bits(bits), m_stride(stride), m_clip(clip), m_pen(pen), m_brush(brush)
    {
    }

    // Bars in painting order; each one's outline meets the clip.
    void paint(const std::vector<BarPixels> &bars)
    {
        // The bars meeting each strip, in painting order.
        const int strips = (m_clip.width() + kColumns - 1) / kColumns;
        std::vector<int> firsts(size_t(strips) + 1, 0);
        for (const BarPixels &bar : bars) {
            for (int s = stripOf(qMax(bar.left, m_clip.left())); s <= stripOf(qMin(bar.right, m_clip.right())); ++s)
                ++firsts[size_t(s) + 1];
        }
        for (int s = 0; s < strips; ++s)
            firsts[size_t(s) + 1] += firsts[size_t(s)];
        std::vector<int> members(size_t(firsts.back()));
        {
            std::vector<int> next(firsts.begin(), firsts.end() - 1);
            for (int i = 0; i < int(bars.size()); ++i) {
                const BarPixels &bar = bars[size_t(i)];
                for (int s = stripOf(qMax(bar.left, m_clip.left())); s <= stripOf(qMin(bar.right, m_clip.right()));
                     ++s)
                    members[size_t(next[size_t(s)]++)] = i;
            }
        }
        for (int s = 0; s < strips; ++s) {
            if (firsts[size_t(s)] != firsts[size_t(s) + 1])
                paintStrip(s, bars, members.data() + firsts[size_t(s)], members.data() + firsts[size_t(s) + 1]);
        }
    }

private:
    static constexpr int kColumns = 16;

    int stripOf(int x) const { return (x - m_clip.left()) / kColumns; }

    void paintStrip(int strip, const std::vector<BarPixels> &bars, const int *first, const int *last)
    {
        const int left = m_clip.left() + strip * kColumns;
        const int right = qMin(left + kColumns - 1, m_clip.right());
        int top = m_clip.bottom();
        int bottom = m_clip.top();
        for (const int *i = first; i != last; ++i) {
            top = qMin(top, qMax(bars[size_t(*i)].top, m_clip.top()));
            bottom = qMax(bottom, qMin(bars[size_t(*i)].bottom, m_clip.bottom()));
        }
        // The strip's rows; 0 where no bar is (the colours are opaque).
        const size_t pixels = size_t(bottom - top + 1) * kColumns;
        if (m_buffer.size() < pixels)
            m_buffer.resize(pixels);
        std::memset(m_buffer.data(), 0, pixels * sizeof(QRgb));
        QRgb *const origin = m_buffer.data() - (qsizetype(top) * kColumns + left);
        const auto column = [origin](int x, int from, int to, QRgb rgb) {
            QRgb *const end = origin + qsizetype(to) * kColumns + x;
            for (QRgb *p = origin + qsizetype(from) * kColumns + x; p <= end; p += kColumns)
                *p = rgb;
        };
        for (const int *i = first; i != last; ++i) {
            const BarPixels &bar = bars[size_t(*i)];
            const int from = qMax(bar.top, top);
            const int to = qMin(bar.bottom, bottom);
            for (int x = qMax(bar.left, left); x <= qMin(bar.right, right); ++x) {
                if (x == bar.left || x == bar.right) {
                    column(x, from, to, m_pen);
                    continue;
                }
                column(x, qMax(bar.top + 1, from), qMin(bar.bottom - 1, to), m_brush);
                if (bar.top == from)
                    origin[qsizetype(from) * kColumns + x] = m_pen;
                if (bar.bottom == to)
                    origin[qsizetype(to) * kColumns + x] = m_pen;
            }
        }

        const int width = right - left + 1;
        const QRgb *row = m_buffer.data();
        for (int y = top; y <= bottom; ++y, row += kColumns) {
            QRgb *line = reinterpret_cast<QRgb *>(m_bits + y * m_stride) + left;
            if (width == kColumns)
                blend<kColumns>(line, row);
            else
                blend<0>(line, row, width);
        }
    }

    // The buffer's pixels over the image's, where there are any.
    template<int N>
    static void blend(QRgb *line, const QRgb *row, int width = N)
    {
        int x = 0;
#ifdef __SSE2__
        for (; x + 4 <= width; x += 4) {
            const __m128i over = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x));
            const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + x));
            const __m128i empty = _mm_cmpeq_epi32(over, _mm_setzero_si128());
            _mm_storeu_si128(reinterpret_cast<__m128i *>(line + x),
                             _mm_or_si128(over, _mm_and_si128(empty, under)));
        }
#endif
        for (; x < width; ++x) {
            if (row[x] != 0)
                line[x] = row[x];
        }
    }

    uchar *m_bits;
    qsizetype m_stride;
    QRect m_clip;
    QRgb m_pen;
    QRgb m_brush;
    std::vector<QRgb> m_buffer;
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

    const double dx = transform.dx();
    const double dy = transform.dy();
    // Coordinates far outside the image are cut before they are turned into pixels.
    const QRectF limit(clip.left() - 2, clip.top() - 2, clip.width() + 4, clip.height() + 4);
    QCPBarsDataContainer::const_iterator begin;
    QCPBarsDataContainer::const_iterator end;
    getVisibleDataBounds(begin, end);
    std::vector<BarPixels> bars;
    bars.reserve(size_t(end - begin));
    for (auto it = begin; it != end; ++it) {
        // (The rectangle comes normalised.)
        const QRectF bar = getBarRect(it->key, it->value).translated(dx, dy);
        if (!std::isfinite(bar.left()) || !std::isfinite(bar.right()) || !std::isfinite(bar.top())
            || !std::isfinite(bar.bottom()))
            continue;
        if (bar.right() < limit.left() || bar.left() > limit.right() || bar.bottom() < limit.top()
            || bar.top() > limit.bottom())
            continue;
        // The outline lies on the pixels its edges cross; the fill covers the pixel centres inside it, which
        // are all the pixels inside the outline.
        const BarPixels pixels{int(std::floor(qMax(limit.left(), bar.left()))),
                               int(std::floor(qMax(limit.top(), bar.top()))),
                               int(std::floor(qMin(limit.right(), bar.right()))),
                               int(std::floor(qMin(limit.bottom(), bar.bottom())))};
        if (pixels.right >= clip.left() && pixels.left <= clip.right() && pixels.bottom >= clip.top()
            && pixels.top <= clip.bottom())
            bars.push_back(pixels);
    }
    BarStrips(image->bits(), image->bytesPerLine(), clip, mPen.color().rgba(), mBrush.color().rgba()).paint(bars);
    return true;
}
