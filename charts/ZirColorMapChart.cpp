/*
 * Draws a heat map of width × height cells on a QCustomPlot, with a colour scale and one text
 * label per cell. A data set comes in through setChartData or set4417HeatData. Each writes the
 * cell values into the colour map, rewrites every label, remembers what it showed so that an
 * identical set is skipped, and asks the pacer for a replot; setColorRange replots at once
 * instead. setMapSize rebuilds the cells and labels and forgets what was shown. The colour map
 * draws fully opaque data by filling one rectangle per cell instead of scaling an image.
 */
#include "charts/ZirColorMapChart.h"

#include "charts/ZirCachedTicker.h"
#include "charts/ZirPlot.h"
#include "charts/ZirReplotPacer.h"
#include "charts/ZirTickLabels.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QVarLengthArray>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <cmath>
#include <limits>

namespace {

// The library keeps its map image with an alpha channel even when every colour is opaque, which makes each
// replot blend the whole scaled map. An opaque image is drawn as a plain scaled copy, about three times faster.
// An unscaled painter gets no image at all: each cell is filled with the colour the map image would give it,
// on the pixels whose centres the scaled image would give that cell.
class ZirOpaqueColorMap : public QCPColorMap
{
public:
    ZirOpaqueColorMap(QCPAxis *keyAxis, QCPAxis *valueAxis)
        : QCPColorMap(keyAxis, valueAxis)
    {
    }

protected:
    // The library builds its image first; the scan then stops at the first pixel that is not fully
    // opaque and leaves the format unchanged.
    void updateMapImage() override
    {
        QCPColorMap::updateMapImage();
        if (mMapImage.format() != QImage::Format_ARGB32_Premultiplied)
            return;
        for (int y = 0; y < mMapImage.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(mMapImage.constScanLine(y));
            for (int x = 0; x < mMapImage.width(); ++x) {
                if (qAlpha(line[x]) != 255)
                    return;
            }
        }
        // Opaque premultiplied pixels are stored exactly as RGB32 ones.
        mMapImage.reinterpretAsFormat(QImage::Format_RGB32);
    }

    void draw(QCPPainter *painter) override
    {
        // Any case that drawCells turns down is drawn from the library's image.
        if (!drawCells(painter))
            QCPColorMap::draw(painter);
    }

private:
    // Returns false, having painted nothing, for interpolated or tight-boundary maps, vectorised
    // painters, painters that scale or rotate, vertical key axes, reversed ranges, fewer than two
    // cells along either axis, and any cell whose alpha is not 255.
    bool drawCells(QCPPainter *painter)
    {
        const int keys = mMapData->keySize();
        const int values = mMapData->valueSize();
        if (mMapData->isEmpty() || !mKeyAxis || !mValueAxis || keys < 2 || values < 2 || mInterpolate
            || mTightBoundary || painter->modes().testFlag(QCPPainter::pmVectorized)
            || painter->transform().type() > QTransform::TxTranslate || mKeyAxis->orientation() != Qt::Horizontal
            || mKeyAxis->rangeReversed() || mValueAxis->rangeReversed())
            return false;
        // The cell colours as the library's map image would hold them, without building that image.
        QVarLengthArray<double, 256> cells(keys * values);
        // Stored row by row from the lowest value index, so cell (k, v) sits at v * keys + k, the
        // layout colorize reads.
        for (int v = 0; v < values; ++v) {
            for (int k = 0; k < keys; ++k) {
                if (mMapData->alpha(k, v) != 255)
                    return false;
                cells[v * keys + k] = mMapData->cell(k, v);
            }
        }
        QVarLengthArray<QRgb, 256> colors(keys * values);
        mGradient.colorize(cells.constData(), mDataRange, colors.data(), cells.size(), 1,
                           mDataScaleType == QCPAxis::stLogarithmic);

        // The map image spans from half a cell before the first cell centre to half a cell after the last.
        QRectF area = QRectF(coordsToPixels(mMapData->keyRange().lower, mMapData->valueRange().lower),
                             coordsToPixels(mMapData->keyRange().upper, mMapData->valueRange().upper))
                          .normalized();
        // For example, 16 keys whose first and last centres lie 300 px apart give a half width of
        // 0.5 * 300 / 15 = 10 px.
        const double halfWidth = 0.5 * area.width() / (keys - 1);
        const double halfHeight = 0.5 * area.height() / (values - 1);
        area.adjust(-halfWidth, -halfHeight, halfWidth, halfHeight);
        painter->setRenderHint(QPainter::Antialiasing, false);
        QVarLengthArray<int, 64> columns;
        // keys + 1 rounded borders, so neighbouring cells share an edge with no gap or overlap; in
        // the 300 px example the area is 320 px wide and the borders fall every 20 px.
        for (int k = 0; k <= keys; ++k)
            columns.append(qRound(area.left() + area.width() * k / keys));
        QVarLengthArray<int, 64> rows; // from the top, where the highest value lies
        for (int v = 0; v <= values; ++v)
            rows.append(qRound(area.top() + area.height() * v / values));
        for (int v = 0; v < values; ++v) {
            // Screen rows run downward while colour rows start at the lowest value, so screen row
            // v takes colour row values - 1 - v.
            const QRgb *line = colors.constData() + (values - 1 - v) * keys;
            for (int k = 0; k < keys; ++k) {
                // The corners are inclusive, hence the -1: each cell stops one pixel before the
                // next border.
                const QRect cell(QPoint(columns[k], rows[v]), QPoint(columns[k + 1] - 1, rows[v + 1] - 1));
                // Rounding can make two borders coincide; such a cell covers no pixel.
                if (!cell.isEmpty())
                    painter->fillRect(cell, QColor::fromRgba(line[k]));
            }
        }
        return true;
    }
};

} // namespace

ZirColorMapChart::ZirColorMapChart(QWidget *parent)
    : ZirChart(parent)
{
    initChart();
}

void ZirColorMapChart::initChart()
{
    // The layout takes ownership of the plot it is given.
    auto *layout = new QVBoxLayout(this);
    m_plot = new ZirPlot();
    m_pacer = new ZirReplotPacer(m_plot);
    layout->addWidget(m_plot);

    // 16 × 8 is the size until setMapSize changes it.
    m_width = 16;
    m_height = 8;
    m_lower = 0;
    m_upper = 1000;

    const QCPLineEnding arrow(QCPLineEnding::esSpikeArrow, 8, 10);
    m_plot->xAxis->grid()->setPen(Qt::NoPen);
    m_plot->yAxis->grid()->setPen(Qt::NoPen);
    m_plot->xAxis->grid()->setSubGridVisible(false);
    m_plot->xAxis->setUpperEnding(arrow);
    // Both axes are hidden by rebuildCells, so these settings show only if the axes are made
    // visible.
    m_plot->yAxis->grid()->setSubGridVisible(true);
    m_plot->yAxis->setPadding(5);
    m_plot->yAxis->setUpperEnding(arrow);

    m_colorMap = new ZirOpaqueColorMap(m_plot->xAxis, m_plot->yAxis);
    rebuildCells();

    m_colorScale = new QCPColorScale(m_plot);
    m_colorScale->setType(QCPAxis::atRight);
    m_colorScale->axis()->setTicker(QSharedPointer<QCPAxisTicker>(new ZirCachedTicker));
    zirUseTickLabelPainter(m_colorScale->axis());
    m_colorMap->setColorScale(m_colorScale);
    m_colorMap->setInterpolate(false);

    // setColorRange replots through the pacer and sets the scale's range, so it has to follow the
    // scale's creation.
    setColorRange(0, 1000);
    m_labelsVisible = true;
    setColorScaleVisible(true);
}

void ZirColorMapChart::rebuildCells()
{
    // Cell centres run from 0.5 to width + 0.5; the axes below reach from 0 to width + 1, which
    // leaves room for the outer half cells.
    m_colorMap->data()->setSize(m_width, m_height);
    m_colorMap->data()->setRange(QCPRange(0.5, m_width + 0.5), QCPRange(0.5, m_height + 0.5));

    m_plot->xAxis->setRange(0, m_width + 1);
    m_plot->yAxis->setRange(0, m_height + 1);
    m_plot->xAxis->ticker()->setTickCount(m_width + 1);
    m_plot->yAxis->ticker()->setTickCount(m_height + 1);
    m_plot->xAxis->setVisible(false);
    m_plot->yAxis->setVisible(false);

    // Forgetting what was shown makes the next data set draw even if it equals the last one.
    m_shownValues.clear();
    m_shown4417.clear();
    // removeItem also deletes the item, so no old label pointer outlives this loop.
    for (QCPItemText *label : qAsConst(m_labels))
        m_plot->removeItem(label);
    m_labels.clear();
    const int count = m_width * m_height;
    for (int e = 0; e < count; ++e) {
        // Every label shares the chart's line cache.
        auto *label = new ZirCachedText(m_plot, &m_labelLines);
        label->setText(QString());
        m_labels.append(label);
    }
}

namespace {

// A cell's value as an integer, truncated toward zero. Values beyond the int range (a damaged or
// uncalibrated board's) stop at the range's ends; a NaN reads 0.
int cellValue(double value)
{
    // Truncation toward zero: 3.9 reads 3, and -3.9 reads -3.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

void ZirColorMapChart::setCellValue(int e, int value, double *x, double *y)
{
    // Element 17 of a 16-wide map gives key index 1 and value index 8 - 1 - 1 = 6, its second row
    // from the top.
    const int keyIndex = e % m_width;
    const int valueIndex = m_height - 1 - e / m_width;
    m_colorMap->data()->setCell(keyIndex, valueIndex, value);
    m_colorMap->data()->cellToCoord(keyIndex, valueIndex, x, y);
}

void ZirColorMapChart::setChartData(const QVector<double> &data)
{
    const int count = m_width * m_height;
    // A vector of any length other than width × height leaves the map as it is.
    if (data.size() != count)
        return;
    // The map shown again, with the labels as they are, changes nothing.
    if (data == m_shownValues && m_shownLabelsVisible == m_labelsVisible)
        return;
    m_shownValues = data;
    // Forgetting the other kind of data set makes a later set4417HeatData call with the same
    // matrix draw again.
    m_shown4417.clear();
    m_shownLabelsVisible = m_labelsVisible;
    for (int e = 0; e < count; ++e) {
        const int value = cellValue(data.at(e));
        double x = 0;
        double y = 0;
        setCellValue(e, value, &x, &y);

        QCPItemText *label = m_labels.at(e);
        // Element 17 of a 16-wide map reads "row:2", "col:2" and its value on three lines.
        label->setText(QStringLiteral("row:%1\ncol:%2\n%3").arg(e / m_width + 1).arg(e % m_width + 1).arg(value));
        label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        label->setColor(Qt::black);
        label->position->setCoords(x, y);
        label->setVisible(m_labelsVisible);
    }
    m_pacer->request();
}

void ZirColorMapChart::clearChart()
{
}

void ZirColorMapChart::set4417HeatData(const QVector<QVector<double>> &matrix, QStringList names)
{
    const int count = m_width * m_height;
    // The matrix needs a first row of one value per cell, and the names need one entry more than
    // the second row has.
    if (matrix.size() <= 1 || matrix.at(0).size() != count || names.size() != matrix.at(1).size() + 1)
        return;
    if (matrix.size() < 1 + count)
        return;
    // Each cell lists every type but the last of the remaining names.
    const int listed = names.size() - 2;
    for (int e = 0; e < count; ++e) {
        if (matrix.at(1 + e).size() < listed)
            return;
    }

    if (matrix == m_shown4417 && names == m_shown4417Names && m_shownLabelsVisible == m_labelsVisible)
        return;
    m_shown4417 = matrix;
    m_shown4417Names = names;
    m_shownValues.clear();
    m_shownLabelsVisible = m_labelsVisible;

    // With names {B, A, B, C}, B is the shown type; A and B are listed (listed = 2), and B is
    // marked with '*'.
    const QString shown = names.takeFirst();
    // On a map one cell wide or high, every label stays at coordinates (1, 1) instead of its cell
    // centre.
    const bool centred = m_width > 1 && m_height > 1;
    for (int e = 0; e < count; ++e) {
        const int value = cellValue(matrix.at(0).at(e));
        double x = 1;
        double y = 1;
        double cx = 0;
        double cy = 0;
        setCellValue(e, value, &cx, &cy);
        if (centred) {
            x = cx;
            y = cy;
        }

        QString text = QStringLiteral("row:%1col:%2\n").arg(e / m_width + 1).arg(e % m_width + 1);
        const QVector<double> &cell = matrix.at(1 + e);
        for (int k = 0; k < listed; ++k) {
            if (names.at(k) == shown)
                text += QLatin1Char('*');
            // Up to six significant digits: 1234567 reads 1.23457e+06.
            text += names.at(k) + QString::number(cell.at(k), 'g', 6) + QLatin1Char('\n');
        }
        // Drops the newline after the last listed type.
        text.chop(1);

        QCPItemText *label = m_labels.at(e);
        label->setText(text);
        label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        label->setColor(Qt::black);
        label->position->setCoords(x, y);
        label->setVisible(m_labelsVisible);
    }
    m_pacer->request();
}

void ZirColorMapChart::setGradientColors(const QString &maxColor, const QString &minColor,
                                         const QString &mediumColor)
{
    QCPColorGradient gradient;
    QColor color;
    color.setNamedColor(minColor);
    gradient.setColorStopAt(0, color);
    color.setNamedColor(mediumColor);
    // With a 0 to 1000 range, the medium colour falls at value 100, and the colours change faster
    // below it than above.
    gradient.setColorStopAt(0.1, color);
    color.setNamedColor(maxColor);
    gradient.setColorStopAt(1, color);
    m_colorMap->setGradient(gradient);
}

void ZirColorMapChart::setColorRange(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
    m_colorMap->setDataRange(QCPRange(lower, upper));
    m_colorScale->setDataRange(QCPRange(lower, upper));
    // The replot is immediate, not paced, so the new range shows before this returns.
    m_pacer->replotNow();
    qDebug() << Q_FUNC_INFO << "set color range:" << lower << upper;
}

void ZirColorMapChart::setMapSize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    // The labels and cells are rebuilt, but nothing is replotted until the next data set.
    rebuildCells();
}

void ZirColorMapChart::setColorScaleVisible(bool visible)
{
    if (visible)
        m_plot->plotLayout()->addElement(m_colorScale);
    m_colorScale->setVisible(visible);
    auto *marginGroup = new QCPMarginGroup(m_plot);
    m_plot->axisRect(0)->setMarginGroup(QCP::msLeft | QCP::msRight, marginGroup);
    m_colorScale->setMarginGroup(QCP::msLeft | QCP::msRight, marginGroup);
}

void ZirColorMapChart::setLabelsVisible(bool visible)
{
    // Only stored: the next data set differs from the shown one in this flag, so even identical
    // data is redrawn with the labels shown or hidden.
    m_labelsVisible = visible;
}

void ZirColorMapChart::fillRandomData()
{
    QVector<double> values;
    values.reserve(128);
    // 128 values fit the default 16 × 8 map; at any other size, setChartData ignores them.
    for (int i = 0; i < 128; ++i)
        values.append(QRandomGenerator::global()->bounded(1001));
    setChartData(values);
}
