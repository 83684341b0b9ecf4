/*
 * Shows a histogram as ZirFastBars in a ZirPlot, with the peak bin and the bin sum written as text
 * in the upper right of the plot. setChartData recomputes the keys, peak and sum and asks the
 * pacer for a replot. clearChart and setYRange replot at once. Every change of the y range reaches
 * slotRangeChanged, which sets the range back to the stored ends.
 */
#include "charts/ZirHistogramChart.h"

#include "charts/ZirCachedText.h"
#include "charts/ZirFastBars.h"
#include "charts/ZirPlot.h"
#include "charts/ZirReplotPacer.h"

#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kNoPeakText = QStringLiteral("PeakPos:(Nan, Nan)");
const QString kNoSumText = QStringLiteral("SumBins: Nan");

void styleAxis(QCPAxis *axis)
{
    axis->setBasePen(QPen(Qt::black));
    axis->setTickPen(QPen(Qt::black));
    axis->setSubTickPen(QPen(Qt::black));
    axis->grid()->setVisible(false);
    axis->grid()->setSubGridVisible(false);
    axis->setTickLabelColor(Qt::black);
    axis->setLabelColor(Qt::black);
    axis->grid()->setPen(QPen(QColor(130, 130, 130), 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
}

QCPItemText *addCornerText(QCustomPlot *plot, double y, const QString &text)
{
    auto *item = new ZirCachedText(plot);
    item->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    item->position->setType(QCPItemPosition::ptAxisRectRatio);
    // The coordinates are fractions of the axis rect: 0.72 across, and y measured down from the
    // top (0 for the peak text, 0.05 for the sum).
    item->position->setCoords(0.72, y);
    item->setColor(Qt::green);
    item->setPadding(QMargins(2, 2, 2, 2));
    item->setText(text);
    return item;
}

} // namespace

ZirHistogramChart::ZirHistogramChart(QWidget *parent)
    : ZirChart(parent)
{
    initChart();
}

void ZirHistogramChart::initChart()
{
    auto *layout = new QVBoxLayout(this);
    m_plot = new ZirPlot();
    m_pacer = new ZirReplotPacer(m_plot);
    layout->addWidget(m_plot);
    m_plot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_bars = new ZirFastBars(m_plot->xAxis, m_plot->yAxis);
    m_bars->setAntialiased(false);
    const QColor barColor(0, 168, 140);
    // The bars are aliased and have a solid opaque pen and brush, which is the case ZirFastBars
    // writes straight into the image.
    m_bars->setPen(QPen(barColor.lighter(130)));
    m_bars->setBrush(QBrush(barColor));

    m_plot->setInteraction(QCP::iRangeDrag, true);
    m_plot->setInteraction(QCP::iRangeZoom, true);

    styleAxis(m_plot->xAxis);
    styleAxis(m_plot->yAxis);

    const QCPLineEnding arrow(QCPLineEnding::esSpikeArrow, 8, 10);
    m_plot->xAxis->setRange(0, 1100);
    m_plot->xAxis->ticker()->setTickCount(10);
    m_plot->xAxis->setUpperEnding(arrow);

    m_plot->yAxis->setPadding(5);
    m_plot->yAxis->setLabel(QStringLiteral("counts"));
    m_plot->yAxis->setUpperEnding(arrow);
    // Until setYRange is called the pin holds the range the plot starts with.
    m_yLower = m_plot->yAxis->range().lower;
    m_yUpper = m_plot->yAxis->range().upper;

    // The slot's own setRange call comes back through this connection, but QCPAxis emits
    // rangeChanged only when the range differs, so the second call stops the loop.
    connect(m_plot->yAxis, SIGNAL(rangeChanged(const QCPRange &, const QCPRange &)),
            this, SLOT(slotRangeChanged(const QCPRange &, const QCPRange &)));

    m_peakText = addCornerText(m_plot, 0, kNoPeakText);
    m_sumText = addCornerText(m_plot, 0.05, kNoSumText);
}

void ZirHistogramChart::setChartData(const QVector<double> &data)
{
    if (data.isEmpty())
        return;
    // A repeated histogram changes nothing that is shown.
    if (!m_keys.isEmpty() && data == m_shown)
        return;
    m_shown = data;
    const int n = data.size();
    if (m_keys.isEmpty()) {
        // From 100 bins up, the range ends at the next hundred above n: 1024 bins give 0 … 1100
        // with 10 ticks. Fewer bins get a margin of 5.
        if (n >= 100) {
            m_plot->xAxis->setRange(0, (n / 100 + 1) * 100);
            m_plot->xAxis->ticker()->setTickCount(n / 100);
        } else {
            m_plot->xAxis->setRange(0, n + 5);
        }
    }

    m_keys.resize(0);
    m_peakIndex = 0;
    m_peakValue = 0;
    // Truncated after each addition, held in a double so that large summed histograms cannot overflow.
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double v = data.at(i);
        if (v > m_peakValue) {
            m_peakIndex = i;
            // Only a strictly greater value moves the peak, so ties keep the earlier bin. When no
            // value is above 0, the peak stays (0, 0). The value shown is truncated to an int.
            m_peakValue = static_cast<int>(v);
        }
        m_keys.append(i);
        sum = std::trunc(sum + v);
    }
    // The keys 0 … n − 1 are ascending, so the data are passed as already sorted.
    m_bars->setData(m_keys, data, true);

    m_peakText->setText(QStringLiteral("PeakPos:(%1, %2)").arg(m_peakIndex).arg(m_peakValue));
    m_sumText->setText(QStringLiteral("SumBins: %1").arg(sum + 0.0, 0, 'f', 0)); // + 0.0 turns -0 into 0
    // The data are taken now, but the replot is left to the pacer, so bursts of histograms do not
    // each force a replot.
    m_pacer->request();
}

void ZirHistogramChart::clearChart()
{
    m_shown.clear();
    m_bars->setData(QVector<double>(), QVector<double>());
    m_peakText->setText(kNoPeakText);
    m_sumText->setText(kNoSumText);
    m_pacer->replotNow();
}

void ZirHistogramChart::setYRange(double lower, double upper)
{
    // Kept in the order the axis holds its ends: a swapped pair would never equal the axis range, and the
    // snap-back would set it again and again without end.
    const QCPRange pinned(lower, upper);
    m_yLower = pinned.lower;
    m_yUpper = pinned.upper;
    m_plot->yAxis->setRange(lower, upper);
    m_pacer->replotNow();
}

void ZirHistogramChart::slotRangeChanged(const QCPRange &newRange, const QCPRange &oldRange)
{
    Q_UNUSED(newRange)
    Q_UNUSED(oldRange)
    m_plot->yAxis->setRange(m_yLower, m_yUpper);
    m_pacer->request();
}
