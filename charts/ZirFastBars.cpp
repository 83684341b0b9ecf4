#include "charts/ZirFastBars.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ZIR_FAST_BARS_SSE2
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

// Items grouped by key: each item has a range of keys (first > last: none); a group holds its items in their
// order, members[firsts[key]] up to members[firsts[key + 1]].
struct Groups
{
    std::vector<int> firsts;
    std::vector<int> members;

    template<typename KeyRange>
    Groups(int items, int keys, KeyRange keyRange)
        : firsts(size_t(keys) + 1, 0)
    {
        for (int i = 0; i < items; ++i) {
            const std::pair<int, int> range = keyRange(i);
            for (int key = range.first; key <= range.second; ++key)
                ++firsts[size_t(key) + 1];
        }
        for (int key = 0; key < keys; ++key)
            firsts[size_t(key) + 1] += firsts[size_t(key)];
        members.resize(size_t(firsts.back()));
        std::vector<int> next(firsts.begin(), firsts.end() - 1);
        for (int i = 0; i < items; ++i) {
            const std::pair<int, int> range = keyRange(i);
            for (int key = range.first; key <= range.second; ++key)
                members[size_t(next[size_t(key)]++)] = i;
        }
    }

    const int *begin(int key) const { return members.data() + firsts[size_t(key)]; }
    const int *end(int key) const { return members.data() + firsts[size_t(key) + 1]; }
};

// Fills n pixels with one colour.
void fillPixels(QRgb *pixels, int n, QRgb rgb)
{
    int k = 0;
#ifdef ZIR_FAST_BARS_SSE2
    const __m128i four = _mm_set1_epi32(int(rgb));
    for (; k + 4 <= n; k += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + k), four);
#endif
    for (; k < n; ++k)
        pixels[k] = rgb;
}

// The colours over n pixels, where they are not 0.
void overlay(QRgb *pixels, const QRgb *colours, int n)
{
    int k = 0;
#ifdef ZIR_FAST_BARS_SSE2
    for (; k + 4 <= n; k += 4) {
        const __m128i over = _mm_loadu_si128(reinterpret_cast<const __m128i *>(colours + k));
        const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + k));
        const __m128i none = _mm_cmpeq_epi32(over, _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + k), _mm_or_si128(over, _mm_and_si128(none, under)));
    }
#endif
    for (; k < n; ++k) {
        if (colours[k] != 0)
            pixels[k] = colours[k];
    }
}

// Writes bars into a 32-bit image as if each were painted in turn, its fill and then its outline, so that every
// pixel gets the colour of the last bar that covers it; every pixel is written once, row by row, in runs of one
// colour (or, where the runs are short, as the row's colours over the image). First each pixel column is worked
// out from the bars over it, last first (what a later bar covers, an earlier one does not show): the rows where
// the column's colour changes. Then the rows are swept from the top with the colour of each column in the current
// row, and its runs of one colour, which change only where some column's colour changes.
class BarRaster
{
public:
    BarRaster(uchar *bits, qsizetype stride, const QRect &clip, QRgb pen, QRgb brush)
        : m_bits(bits), m_stride(stride), m_clip(clip), m_pen(pen), m_brush(brush)
    {
    }

    // Bars in painting order; each one's outline meets the clip.
    void paint(const std::vector<BarPixels> &bars)
    {
        if (bars.empty())
            return;
        m_left = m_clip.right();
        int right = m_clip.left();
        for (const BarPixels &bar : bars) {
            m_left = qMin(m_left, qMax(bar.left, m_clip.left()));
            right = qMax(right, qMin(bar.right, m_clip.right()));
        }
        const int columns = right - m_left + 1;

        // The bars over each column, in painting order.
        const Groups columnBars(int(bars.size()), columns, [&](int i) {
            return std::make_pair(qMax(bars[size_t(i)].left, m_left) - m_left,
                                  qMin(bars[size_t(i)].right, right) - m_left);
        });

        // Where each column's colour changes (0: no bar from that row on).
        std::vector<Change> changes;
        changes.reserve(size_t(columns) * 2 + 16);
        int top = m_clip.bottom();
        int bottom = m_clip.top();
        for (int c = 0; c < columns; ++c) {
            if (columnBars.begin(c) == columnBars.end(c))
                continue;
            columnSegments(bars, columnBars.begin(c), columnBars.end(c), m_left + c);
            for (size_t k = 0; k < m_segments.size(); ++k) {
                const Segment &segment = m_segments[k];
                changes.push_back({segment.top, c, segment.rgb});
                if (k + 1 == m_segments.size() || m_segments[k + 1].top != segment.bottom + 1)
                    changes.push_back({segment.bottom + 1, c, 0});
                top = qMin(top, segment.top);
                bottom = qMax(bottom, segment.bottom);
            }
        }
        if (changes.empty())
            return;
        // (A part that ends on the last row needs no change after it.)
        const Groups rowChanges(int(changes.size()), bottom - top + 1, [&](int i) {
            const int row = changes[size_t(i)].row - top;
            return std::make_pair(row, changes[size_t(i)].row <= bottom ? row : row - 1);
        });

        m_line.assign(size_t(columns), 0);
        m_runs.clear();
        for (int y = top; y <= bottom; ++y) {
            if (rowChanges.begin(y - top) != rowChanges.end(y - top)) {
                int from = columns;
                int to = -1;
                for (const int *k = rowChanges.begin(y - top); k != rowChanges.end(y - top); ++k) {
                    const Change &change = changes[size_t(*k)];
                    m_line[size_t(change.column)] = change.rgb;
                    from = qMin(from, change.column);
                    to = qMax(to, change.column);
                }
                updateRuns(from, to);
            }
            if (m_runs.empty())
                continue;
            QRgb *line = reinterpret_cast<QRgb *>(m_bits + y * m_stride) + m_left;
            // Many short runs (thin bars with gaps between them) go faster as the row's colours over the image.
            const int left = m_runs.front().left;
            const int span = m_runs.back().right - left + 1;
            if (m_runs.size() * 8 > size_t(span)) {
                overlay(line + left, m_line.data() + left, span);
            } else {
                for (const Run &run : m_runs)
                    fillPixels(line + run.left, run.right - run.left + 1, run.rgb);
            }
        }
    }

private:
    struct Segment
    {
        int top;
        int bottom;
        QRgb rgb;
    };
    struct Change
    {
        int row;
        int column;
        QRgb rgb;
    };
    struct Run
    {
        int left;
        int right;
        QRgb rgb;
    };

    // The parts of a column that show, top down, from the bars over it (in painting order).
    void columnSegments(const std::vector<BarPixels> &bars, const int *first, const int *last, int x)
    {
        m_segments.clear();
        m_covered.clear();
        for (const int *i = last; i-- != first;) {
            const BarPixels &bar = bars[size_t(*i)];
            const int from = qMax(bar.top, m_clip.top());
            const int to = qMin(bar.bottom, m_clip.bottom());
            // What the bar painted first covers matters to none.
            const bool record = i != first;
            if (x == bar.left || x == bar.right) {
                uncovered(from, to, m_pen, record);
                continue;
            }
            if (bar.top == from)
                uncovered(from, from, m_pen, record);
            uncovered(qMax(bar.top + 1, from), qMin(bar.bottom - 1, to), m_brush, record);
            if (bar.bottom == to)
                uncovered(to, to, m_pen, record);
        }
        const auto higher = [](const Segment &a, const Segment &b) { return a.top < b.top; };
        if (!std::is_sorted(m_segments.begin(), m_segments.end(), higher))
            std::sort(m_segments.begin(), m_segments.end(), higher);
        // Neighbouring parts of one colour are one.
        size_t kept = 0;
        for (size_t k = 1; k < m_segments.size(); ++k) {
            if (m_segments[k].top == m_segments[kept].bottom + 1 && m_segments[k].rgb == m_segments[kept].rgb)
                m_segments[kept].bottom = m_segments[k].bottom;
            else
                m_segments[++kept] = m_segments[k];
        }
        m_segments.resize(m_segments.empty() ? 0 : kept + 1);
    }

    // Rows from..to of a bar in one colour, where no later bar covers them, become parts of the column; with
    // record, they are covered from then on.
    void uncovered(int from, int to, QRgb rgb, bool record)
    {
        if (from > to)
            return;
        size_t k = 0;
        while (k < m_covered.size() && m_covered[k].bottom < from)
            ++k;
        const size_t overlapping = k;
        int at = from;
        for (; k < m_covered.size() && m_covered[k].top <= to; ++k) {
            if (m_covered[k].top > at)
                m_segments.push_back({at, m_covered[k].top - 1, rgb});
            at = qMax(at, m_covered[k].bottom + 1);
        }
        if (at <= to)
            m_segments.push_back({at, to, rgb});
        if (!record)
            return;
        Segment covered{from, to, 0};
        if (overlapping < k) {
            covered.top = qMin(from, m_covered[overlapping].top);
            covered.bottom = qMax(to, m_covered[k - 1].bottom);
        }
        m_covered.erase(m_covered.begin() + qsizetype(overlapping), m_covered.begin() + qsizetype(k));
        m_covered.insert(m_covered.begin() + qsizetype(overlapping), covered);
    }

    // The runs of one colour anew where columns from..to changed. Only those columns are looked at again: the
    // runs that meet or touch them keep their parts outside, and join the new runs where the colours meet.
    void updateRuns(int from, int to)
    {
        const auto first = std::lower_bound(m_runs.begin(), m_runs.end(), from - 1,
                                            [](const Run &run, int x) { return run.right < x; });
        auto last = first;
        while (last != m_runs.end() && last->left <= to + 1)
            ++last;
        m_fresh.clear();
        if (first != last && first->left < from)
            m_fresh.push_back({first->left, qMin(first->right, from - 1), first->rgb});
        for (int x = from; x <= to;) {
            const QRgb rgb = m_line[size_t(x)];
            int end = x;
            while (end < to && m_line[size_t(end) + 1] == rgb)
                ++end;
            if (rgb != 0)
                addFresh({x, end, rgb});
            x = end + 1;
        }
        if (first != last && (last - 1)->right > to)
            addFresh({qMax((last - 1)->left, to + 1), (last - 1)->right, (last - 1)->rgb});
        const auto at = m_runs.erase(first, last);
        m_runs.insert(at, m_fresh.cbegin(), m_fresh.cend());
    }

    void addFresh(const Run &run)
    {
        if (!m_fresh.empty() && m_fresh.back().right + 1 == run.left && m_fresh.back().rgb == run.rgb)
            m_fresh.back().right = run.right;
        else
            m_fresh.push_back(run);
    }

    uchar *m_bits;
    qsizetype m_stride;
    QRect m_clip;
    QRgb m_pen;
    QRgb m_brush;
    int m_left = 0; // of the first column
    std::vector<Segment> m_segments;
    std::vector<Segment> m_covered;
    std::vector<QRgb> m_line; // the colour of each column in the current row, 0 where no bar is
    std::vector<Run> m_runs;  // in the columns of the current row
    std::vector<Run> m_fresh;
};

// A linear axis' coordinate to pixel, as QCPAxis::coordToPixel computes it.
struct LinearAxis
{
    explicit LinearAxis(const QCPAxis *axis)
        : range(axis->range()),
          reversed(axis->rangeReversed()),
          vertical(axis->orientation() == Qt::Vertical),
          origin(vertical ? axis->axisRect()->bottom() : axis->axisRect()->left()),
          length(vertical ? axis->axisRect()->height() : axis->axisRect()->width())
    {
    }

    double pixel(double value) const
    {
        const double along = (reversed ? range.upper - value : value - range.lower) / range.size() * length;
        return vertical ? origin - along : along + origin;
    }

    QCPRange range;
    bool reversed;
    bool vertical;
    double origin;
    double length;
};

} // namespace

// The rectangles of bars that stand alone (no group, nothing stacked) on linear axes, with widths in key
// coordinates and keys along a horizontal axis, as QCPBars::getBarRect gives them, with fewer calls per bar.
struct ZirFastBars::BarGeometry
{
    explicit BarGeometry(const ZirFastBars &bars)
        : direct(!bars.mBarsGroup && !bars.mBarBelow && bars.mWidthType == wtPlotCoords
                 && bars.mKeyAxis->scaleType() == QCPAxis::stLinear
                 && bars.mValueAxis->scaleType() == QCPAxis::stLinear
                 && bars.mKeyAxis->orientation() == Qt::Horizontal
                 && bars.mValueAxis->orientation() == Qt::Vertical),
          key(bars.mKeyAxis.data()),
          value(bars.mValueAxis.data()),
          halfWidth(bars.mWidth * 0.5),
          base(bars.mBaseValue),
          basePixel(value.pixel(base))
    {
    }

    QRectF rect(double at, double height) const
    {
        const double keyPixel = key.pixel(at);
        const double lower = key.pixel(at - halfWidth) - keyPixel;
        const double upper = key.pixel(at + halfWidth) - keyPixel;
        return QRectF(QPointF(keyPixel + lower, value.pixel(base + height)), QPointF(keyPixel + upper, basePixel))
            .normalized();
    }

    bool direct;
    LinearAxis key;
    LinearAxis value;
    double halfWidth;
    double base;
    double basePixel;
};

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
    const BarGeometry geometry(*this);
    for (auto it = begin; it != end; ++it) {
        // (The rectangle comes normalised.)
        const QRectF bar = (geometry.direct ? geometry.rect(it->key, it->value) : getBarRect(it->key, it->value))
                               .translated(dx, dy);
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
    BarRaster(image->bits(), image->bytesPerLine(), clip, mPen.color().rgba(), mBrush.color().rgba()).paint(bars);
    return true;
}
