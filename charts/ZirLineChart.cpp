#include "charts/ZirLineChart.h"

#include "app/ZirConfig.h"
#include "charts/ZirCachedTicker.h"
#include "charts/ZirPlot.h"
#include "charts/ZirReplotPacer.h"

#include <QDateTime>
#include <QtMath>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <limits>

namespace {

// A graph drawn for the screen at the cost of its picture, not of its points:
// - the line goes to the painter in one batch of segments; a segment that stays within one pixel column (the
//   dense, noisy line of a fast timer is made of them) is filled without antialiasing on the pixels the
//   antialiased stroke covers fully, which looks the same on a 3-pixel line and costs a third;
// - one pre-drawn scatter is stamped instead of stroking every circle again: the same picture, placed to the
//   nearest pixel.
// Vector output (PDF), scaled painters and pixmap scatters are drawn by QCPGraph itself.
class ZirLineGraph : public QCPGraph
{
public:
    ZirLineGraph(QCPAxis *keyAxis, QCPAxis *valueAxis)
        : QCPGraph(keyAxis, valueAxis)
    {
    }

protected:
    void drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const override
    {
        const QPen pen = painter->pen();
        if (!onScreen(painter) || !mParentPlot->plottingHints().testFlag(QCP::phFastPolylines)
            || pen.style() != Qt::SolidLine || pen.color().alpha() == 0) {
            QCPGraph::drawLinePlot(painter, lines);
            return;
        }
        applyDefaultAntialiasingHint(painter);
        // QCustomPlot's own paint buffers set the (deprecated) high-quality hint, which antialiases by itself.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QPainter::RenderHints smooth = QPainter::Antialiasing | QPainter::HighQualityAntialiasing;
        QT_WARNING_POP
        const bool antialiased = painter->renderHints() & smooth;
        m_sloped.clear();
        m_upright.clear();
        for (int i = 1; i < lines.size(); ++i) {
            const QPointF &a = lines.at(i - 1);
            const QPointF &b = lines.at(i);
            // A point that is not a number leaves a gap, as in QCPGraph.
            if (!qIsFinite(a.x()) || !qIsFinite(a.y()) || !qIsFinite(b.x()) || !qIsFinite(b.y()))
                continue;
            (antialiased && qAbs(a.x() - b.x()) < 1.0 ? m_upright : m_sloped).append(QLineF(a, b));
        }
        painter->drawLines(m_sloped);
        if (!m_upright.isEmpty()) {
            // The painter keeps the half-pixel shift of antialiased drawing: the pixels filled are the ones
            // whose centres the stroke covers.
            const QPainter::RenderHints hints = painter->renderHints();
            painter->setRenderHints(smooth, false);
            painter->drawLines(m_upright);
            painter->setRenderHints(hints);
        }
    }

    void drawScatterPlot(QCPPainter *painter, const QVector<QPointF> &scatters,
                         const QCPScatterStyle &style) const override
    {
        const bool stampable = style.shape() != QCPScatterStyle::ssPixmap
            && style.shape() != QCPScatterStyle::ssCustom && onScreen(painter);
        if (!stampable) {
            QCPGraph::drawScatterPlot(painter, scatters, style);
            return;
        }
        const QImage &stamp = stampFor(style);
        const QPointF half(stamp.width() / 2.0, stamp.height() / 2.0);
        for (const QPointF &scatter : scatters) {
            if (qIsFinite(scatter.x()) && qIsFinite(scatter.y()))
                painter->drawImage((scatter - half).toPoint(), stamp);
        }
    }

private:
    // A raster painter without scaling, as on the screen.
    static bool onScreen(const QCPPainter *painter)
    {
        return !painter->modes().testFlag(QCPPainter::pmVectorized)
            && painter->transform().type() <= QTransform::TxTranslate;
    }

    const QImage &stampFor(const QCPScatterStyle &style) const
    {
        const QPen pen = style.isPenDefined() ? style.pen() : mPen;
        if (m_stamp.isNull() || style.shape() != m_shape || style.size() != m_size || pen != m_stampPen
            || style.brush() != m_brush || mAntialiasedScatters != m_antialiased) {
            m_shape = style.shape();
            m_size = style.size();
            m_stampPen = pen;
            m_brush = style.brush();
            m_antialiased = mAntialiasedScatters;
            const int side = qCeil(style.size() + pen.widthF()) + 4;
            m_stamp = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
            m_stamp.fill(Qt::transparent);
            QCPPainter painter(&m_stamp);
            painter.setRenderHint(QPainter::Antialiasing, mAntialiasedScatters);
            style.applyTo(&painter, mPen);
            style.drawShape(&painter, side / 2.0, side / 2.0);
        }
        return m_stamp;
    }

    mutable QImage m_stamp;
    mutable QCPScatterStyle::ScatterShape m_shape = QCPScatterStyle::ssNone;
    mutable double m_size = 0;
    mutable QPen m_stampPen;
    mutable QBrush m_brush;
    mutable bool m_antialiased = false;
    // Segments of the last replot, kept to reuse their memory.
    mutable QVector<QLineF> m_sloped;
    mutable QVector<QLineF> m_upright;
};

// Local-time tick labels without a time-zone lookup per label: the offset from UTC is taken once per quarter
// hour of UTC, within which no zone changes it (offsets and their changes fall on quarter hours). A change of
// the machine's zone shows from the next quarter hour. Ticks and labels are made anew only when the range or a
// setting changed, and a label of a tick that stays while the range scrolls is written once.
class ZirLocalTimeTicker : public ZirCachingTicker<QCPAxisTickerDateTime>
{
protected:
    QVariant ownSettings() const override
    {
        return QVariantList{mDateTimeFormat, int(mDateTimeSpec), mTimeZone.id()};
    }

    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision) override
    {
        if (mDateTimeSpec != Qt::LocalTime || mDateTimeFormat.contains(QLatin1Char('t')))
            return QCPAxisTickerDateTime::getTickLabel(tick, locale, formatChar, precision);
        const qint64 ms = qint64(tick * 1000.0);
        constexpr qint64 kQuarterHourMs = 15 * 60 * 1000;
        const qint64 quarter = ms >= 0 ? ms / kQuarterHourMs : (ms + 1) / kQuarterHourMs - 1;
        if (quarter != m_quarter) {
            m_quarter = quarter;
            m_offsetSeconds = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
            m_labels.clear();
        }
        // A few ticks show at a time; the bound only matters for a range swept across many of them.
        if (locale != m_labelLocale || mDateTimeFormat != m_labelFormat || m_labels.size() > 64) {
            m_labels.clear();
            m_labelLocale = locale;
            m_labelFormat = mDateTimeFormat;
        }
        auto known = m_labels.constFind(ms);
        if (known != m_labels.constEnd())
            return known.value();
        const QString label = locale.toString(
            QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, m_offsetSeconds), mDateTimeFormat);
        m_labels.insert(ms, label);
        return label;
    }

private:
    qint64 m_quarter = std::numeric_limits<qint64>::min();
    int m_offsetSeconds = 0;
    // Labels written at the current offset, by millisecond.
    QHash<qint64, QString> m_labels;
    QLocale m_labelLocale;
    QString m_labelFormat;
};

} // namespace

ZirLineChart::ZirLineChart(QWidget *parent)
    : ZirChart(parent)
{
    initChart();
}

void ZirLineChart::initChart()
{
    auto *layout = new QVBoxLayout(this);
    m_plot = new ZirPlot();
    m_pacer = new ZirReplotPacer(m_plot);
    layout->addWidget(m_plot);
    m_plot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // Lines drawn segment by segment: the wide antialiased polyline of 1024 noisy points costs tens of
    // milliseconds per replot, far beyond the fastest chart timer.
    m_plot->setPlottingHint(QCP::phFastPolylines, true);
    new ZirLineGraph(m_plot->xAxis, m_plot->yAxis);

    const QCPLineEnding arrow(QCPLineEnding::esSpikeArrow, 8, 10);
    m_plot->yAxis->setRange(getLineChartMinValue(), getLineChartMaxValue());
    m_plot->yAxis->setUpperEnding(arrow);

    QSharedPointer<QCPAxisTickerDateTime> ticker(new ZirLocalTimeTicker);
    ticker->setDateTimeFormat(QStringLiteral("mm:ss.z"));
    ticker->setTickCount(5);
    m_plot->xAxis->setTicker(ticker);
    // The hidden second axis follows the first one's range: one ticker makes their ticks once.
    m_plot->xAxis2->setTicker(ticker);
    m_plot->xAxis->setUpperEnding(arrow);

    QCPGraph *graph = m_plot->graph(0);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 3));
    // A cosmetic pen draws the same 3-pixel line on an unscaled plot and strokes the noisy line of a
    // narrow range about 15 % faster than the equal geometric pen; its width follows the screen's pixel
    // ratio, as the geometric pen's would.
    QPen pen(QBrush(QColor(0, 166, 133)), 3.0 * m_plot->devicePixelRatioF(), Qt::SolidLine, Qt::SquareCap,
             Qt::BevelJoin);
    pen.setCosmetic(true);
    graph->setPen(pen);

    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    graph->rescaleValueAxis(true, false);

    connect(m_plot->xAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged),
            m_plot->xAxis2, QOverload<const QCPRange &>::of(&QCPAxis::setRange));
    connect(m_plot->yAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged),
            m_plot->yAxis2, QOverload<const QCPRange &>::of(&QCPAxis::setRange));
}

void ZirLineChart::setChartData(const QVector<double> &data)
{
    if (!data.isEmpty())
        addValue(data.at(0), QDateTime::currentMSecsSinceEpoch());
}

void ZirLineChart::addValue(double value, qint64 timeMs)
{
    const double maxValue = getLineChartMaxValue();
    const double minValue = getLineChartMinValue();
    if (!getDrawLineChartMax() && value == maxValue)
        return;
    if (!getDrawLineChartMin() && value == minValue)
        return;

    const double key = timeMs / 1000.0;
    m_plot->yAxis->setRange(minValue, maxValue);

    QCPGraph *graph = m_plot->graph(0);
    if (m_timeStamps.size() > kMaxPoints - 1) {
        graph->data()->remove(m_timeStamps.first());
        m_timeStamps.removeFirst();
    }
    graph->addData(key, value);
    m_timeStamps.append(key);

    m_plot->xAxis->setRange(key - 10, 11, Qt::AlignLeft);
    m_pacer->request();
}

void ZirLineChart::clearChart()
{
    m_plot->graph(0)->setData(QVector<double>(), QVector<double>());
    m_pacer->replotNow();
}
