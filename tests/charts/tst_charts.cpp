/*
 * Drives the application's chart widgets through their public calls and checks the QCustomPlot
 * objects they own: axis ranges, data counts, text items and rendered pixels. The helpers in the
 * anonymous namespace find a chart's QCustomPlot child, build deterministic sample data, grab
 * pictures and snapshot colour-map state. Many tests draw the same data once through a Zir class
 * and once through QCustomPlot's own classes, then compare the pictures pixel by pixel within
 * stated tolerances. init clears the configuration before every test function and data row, so
 * config setters in one test cannot leak into the next; tests that change TZ restore it at their
 * end. Replots are paced to display frames, so tests that count replots or grab pictures wait with
 * QTRY_ macros, qWait or a signal spy, and line points that need distinct keys are spaced a
 * millisecond apart.
 */
#include "app/ZirConfig.h"
#include "charts/Zir4417ChartDialog.h"
#include "charts/ZirCachedTicker.h"
#include "charts/ZirColorMapChart.h"
#include "charts/ZirFastBars.h"
#include "charts/ZirFramePacer.h"
#include "charts/ZirHistHeatChartWidget.h"
#include "charts/ZirHistogramChart.h"
#include "charts/ZirLineChart.h"
#include "charts/ZirPlot.h"
#include "ChartArtefacts.h"

#include <QDateTime>
#include <QLineEdit>
#include <QScreen>
#include <QTimeZone>
#include <QtMath>
#include <QtTest>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>

namespace {

QCustomPlot *plotOf(QWidget *chart)
{
    // findChild gives the first QCustomPlot among the chart's descendants, or null if there is
    // none; callers dereference the result at once, so every chart passed here must hold one.
    return chart->findChild<QCustomPlot *>();
}

QCPItemText *textItem(QCustomPlot *plot, int index)
{
    // qobject_cast gives null when the item is not a QCPItemText, so the callers that read text()
    // rely on every item of the chart's plot being a text label.
    return qobject_cast<QCPItemText *>(plot->item(index));
}

// Waits until the millisecond clock moves on, so that every line point gets a key of its own.
void nextMillisecond()
{
    // Busy-waits instead of sleeping, so the wait ends within the same millisecond tick in which
    // the clock advances, not a scheduler slice later.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (QDateTime::currentMSecsSinceEpoch() == now) {
    }
}

void dragPlot(QCustomPlot *plot, QPoint from, QPoint to)
{
    // The three events go through sendEvent, so QCustomPlot handles them synchronously and the
    // range drag has finished when this returns; the move carries LeftButton in its buttons so the
    // plot sees a held button.
    QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &press);
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &release);
}

// Waits for the replot a chart draws at its next display frame.
void waitForReplot(QCustomPlot *plot)
{
    // The spy is created before waiting, so a replot that fires while the event loop runs inside
    // wait is still counted; after 5 seconds without one the check fails.
    QSignalSpy replotted(plot, &QCustomPlot::afterReplot);
    QVERIFY(replotted.wait(5000));
}

void showExposed(QWidget *widget, QSize size)
{
    // Resizing before show lets the first expose already have the final size, so the first paint
    // and any replot it triggers use the size the test compares against.
    widget->resize(size);
    widget->show();
    // Grabs, screen reads and paint-driven replots only work once the window is really exposed,
    // hence the wait here rather than a fixed delay.
    QVERIFY(QTest::qWaitForWindowExposed(widget));
}

// Shows a chart, lets its own first replots land, and counts its replots from then on.
QCustomPlot *showCountingReplots(QWidget *chart, QSize size, int *replots)
{
    showExposed(chart, size);
    // The pause lets the replots caused by showing the chart finish before the counter is
    // connected, so the count starts at zero for the calls the test makes.
    QTest::qWait(50);
    QCustomPlot *plot = plotOf(chart);
    // The chart is the connection's context, so the lambda is dropped with the chart; the int it
    // writes through belongs to the caller and must outlive the chart.
    QObject::connect(plot, &QCustomPlot::afterReplot, chart, [replots]() { ++*replots; });
    return plot;
}

QVector<double> sampleHistogram(int bins)
{
    // Bin i gets a base of 40, a ragged offset from 0 to 22 from the modulo term, and a Gaussian
    // peak of 3000 centred on bin 300 with width 12; vectors shorter than about 290 bins carry no
    // visible peak, and the tests that read PeakPos expect it at bin 300.
    QVector<double> v(bins);
    for (int i = 0; i < bins; ++i)
        v[i] = 40 + (i * 7919 % 23) + 3000.0 * std::exp(-std::pow((i - 300) / 12.0, 2));
    return v;
}

// The sample histogram with its peak moved by shift bins.
QVector<double> shiftedHistogram(int bins, int shift)
{
    QVector<double> v = sampleHistogram(bins);
    // Rotates right by shift: the new first element is the old one at (bins - shift % bins) %
    // bins, so the old bin i lands at (i + shift) mod bins. With 1024 bins and shift 703 the
    // rotation starts at 321 and the peak moves from 300 to 1003; a shift of 0 starts at 0 and
    // changes nothing.
    std::rotate(v.begin(), v.begin() + (bins - shift % bins) % bins, v.end());
    return v;
}

// The part of its window's backing store (what the screen shows) a widget covers.
QImage onScreen(QWidget *widget)
{
    QWidget *window = widget->window();
    // mapTo gives the widget's offset in its top-level window, which grabWindow needs because its
    // coordinates are relative to that window.
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    // grabWindow reads what the screen shows, so the widget must be visible and not covered; the
    // RGB32 conversion makes the result comparable with grabbed widget images.
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QVector<double> sampleHeat(int width, int height)
{
    QVector<double> v(width * height);
    for (int e = 0; e < v.size(); ++e) {
        // Values are row-major: e % width is the column and e / width the row, both measured from
        // the grid's centre.
        const double dx = e % width - (width - 1) / 2.0;
        const double dy = e / width - (height - 1) / 2.0;
        // Falls linearly from 1000 at the centre with distance, scaled by half the diagonal of
        // width by height rather than of the cell centres, so corners stay above 100: for 16 x 8
        // the corner distance is about 8.28 against 8.94, giving about 167.
        v[e] = 1000 - 900 * std::sqrt(dx * dx + dy * dy) / std::sqrt(double(width * width + height * height) / 4);
    }
    return v;
}

// A KXM4417 result matrix: the shown value per cell, then the values of the listed types per cell.
QVector<QVector<double>> sample4417(int width, int height, int types)
{
    // Entry 0 holds the width * height shown values; entries 1 to width * height hold one vector
    // per cell of types values, so the matrix has 1 + width * height entries.
    QVector<QVector<double>> matrix;
    matrix.append(sampleHeat(width, height));
    for (int e = 0; e < width * height; ++e) {
        QVector<double> cell;
        for (int k = 0; k < types; ++k)
            cell.append(e * 10 + k + 0.25);
        matrix.append(cell);
    }
    return matrix;
}

QPointF cellCentre(QCPColorMap *map, int keyIndex, int valueIndex)
{
    double x = 0;
    double y = 0;
    // cellToCoord maps cell indices to plot coordinates through the map data's key and value
    // ranges; the one-wide map test shows it gives no finite x when a dimension has a single cell.
    map->data()->cellToCoord(keyIndex, valueIndex, &x, &y);
    return QPointF(x, y);
}

// A snapshot of everything a colour-map call may change: the cell values in key-major order and
// every text item's text and position; equal snapshots mean the call left the chart as it was.
struct CellState
{
    QVector<double> cells;
    QStringList texts;
    QVector<QPointF> positions;
    bool operator==(const CellState &o) const
    {
        return cells == o.cells && texts == o.texts && positions == o.positions;
    }
};

CellState cellState(ZirColorMapChart *chart)
{
    QCustomPlot *plot = plotOf(chart);
    auto *map = qobject_cast<QCPColorMap *>(plot->plottable(0));
    CellState s;
    // Keys are the outer loop and values the inner, so two snapshots only compare equal when the
    // map has the same size and every cell the same value.
    for (int k = 0; k < map->data()->keySize(); ++k)
        for (int v = 0; v < map->data()->valueSize(); ++v)
            s.cells.append(map->data()->cell(k, v));
    // Every plot item is read as a text item, so this only works on charts whose items are all
    // QCPItemText.
    for (int i = 0; i < plot->itemCount(); ++i) {
        s.texts.append(textItem(plot, i)->text());
        s.positions.append(textItem(plot, i)->position->coords());
    }
    return s;
}

} // namespace

// Each slot with a _data partner is run once per row of that table; QtTest calls init before each
// run.
class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void lineChart_dropsHiddenLimits_data();
    void lineChart_dropsHiddenLimits();
    void lineChart_keepsNewest1024();
    void lineChart_clearKeepsStamps();
    void lineChart_followsConfiguredRange();
    void lineChart_drawsAtMostOncePerFrame();
    void framePacers_shareFrames();
    void lineChart_drawsAsQCustomPlot_data();
    void lineChart_drawsAsQCustomPlot();
    void lineChart_tickLabelsInLocalTime_data();
    void lineChart_tickLabelsInLocalTime();
    void lineChart_tickerFollowsEveryInput();
    void lineChart_picture();

    void histogram_firstVectorFixesX_data();
    void histogram_firstVectorFixesX();
    void histogram_peakAndSum_data();
    void histogram_peakAndSum();
    void histogram_emptyVectorChangesNothing();
    void histogram_clearKeepsXRange();
    void histogram_pinnedYRange_data();
    void histogram_pinnedYRange();
    void histogram_reversedYRange();
    void histogram_picture();
    void sumDialog_pinsConfiguredRange();
    void histogram_pacedReplotsShowLastData();
    void histogram_repeatedDataNotRedrawn();
    void fastBars_lookLikeBars_data();
    void fastBars_lookLikeBars();
    void fastBars_paintBarAfterBar_data();
    void fastBars_paintBarAfterBar();
    void fastBars_placedAsGroupedBars_data();
    void fastBars_placedAsGroupedBars();

    void colorMap_rowOneAtTop();
    void colorMap_ignoresWrongLength_data();
    void colorMap_ignoresWrongLength();
    void colorMap_truncatesTowardZero_data();
    void colorMap_truncatesTowardZero();
    void colorMap_setMapSize();
    void colorMap_4417Labels();
    void colorMap_4417Rejects_data();
    void colorMap_4417Rejects();
    void colorMap_thinMapLabels();
    void colorMap_labelsVisibleAtNextData();
    void colorMap_gradientStops();
    void colorMap_drawsCellColours();
    void colorMap_colorRange_data();
    void colorMap_colorRange();
    void colorMap_pictures();
    void colorMap_pacedReplotsShowLastData();
    void colorMap_repeatedDataNotRedrawn();
    void cellLabel_drawsAsItemText_data();
    void cellLabel_drawsAsItemText();
    void cellLabel_survivesCacheReset();
    void cellLabel_stampsLookAsGlyphs();

    void plot_paintsAsItsBuffer_data();
    void plot_paintsAsItsBuffer();
    void cachedTicker_followsEveryInput();

    void histHeat_recordIndex_data();
    void histHeat_recordIndex();
    void histHeat_heatDataAndRanges();
};

void TestCharts::init()
{
    // Charts read their ranges and colours from this configuration, and the tests set it through
    // setters before building a chart; clearing it here gives every run the defaults, which tests
    // such as colorMap_gradientStops compare against.
    configIni().clear();
}

// ---- line chart ----

void TestCharts::lineChart_dropsHiddenLimits_data()
{
    QTest::addColumn<bool>("drawMax");
    QTest::addColumn<bool>("drawMin");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("drawn");
    // NaN compares false against both limits, so in the last row it is never taken for a hidden
    // limit and is kept.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("max hidden, value at max") << false << true << 1000.0 << false;
    QTest::newRow("max hidden, one below max") << false << true << 999.0 << true;
    QTest::newRow("max shown, value at max") << true << true << 1000.0 << true;
    QTest::newRow("min hidden, value at min") << true << false << 20.0 << false;
    QTest::newRow("min hidden, one above min") << true << false << 21.0 << true;
    QTest::newRow("both hidden, NaN") << false << false << nan << true;
}

void TestCharts::lineChart_dropsHiddenLimits()
{
    QFETCH(bool, drawMax);
    QFETCH(bool, drawMin);
    QFETCH(double, value);
    QFETCH(bool, drawn);
    // The limits are set before the chart is built, and setLineChartMaxValue later shows that the
    // chart rereads them with each new point.
    setLineChartMaxValue(1000);
    setLineChartMinValue(20);
    setDrawLineChartMax(drawMax);
    setDrawLineChartMin(drawMin);

    ZirLineChart chart;
    QCustomPlot *plot = plotOf(&chart);
    // A first point inside the limits fixes the x window that a dropped second point must leave
    // untouched.
    chart.setChartData({500});
    const QCPRange window = plot->xAxis->range();
    // Without a new millisecond the second point could share the first one's time key, and the x
    // range test against the earlier window would not tell a kept point from a dropped one.
    nextMillisecond();
    chart.setChartData({value});

    // A value equal to a hidden limit is dropped without moving the window; one unit inside it, or
    // at a shown limit, is added and the window moves on to its newer key.
    QCOMPARE(plot->graph(0)->dataCount(), drawn ? 2 : 1);
    if (!drawn)
        QCOMPARE(plot->xAxis->range(), window);
    else
        QVERIFY(plot->xAxis->range().upper > window.upper);
}

void TestCharts::lineChart_keepsNewest1024()
{
    ZirLineChart chart;
    QCustomPlot *plot = plotOf(&chart);
    QCPGraph *graph = plot->graph(0);

    // An empty vector adds no point.
    chart.setChartData({});
    QCOMPARE(graph->dataCount(), 0);

    // Six points beyond capacity, so the six oldest, valued 0 to 5, must be gone and the oldest
    // left is valued 6.
    const int total = ZirLineChart::kMaxPoints + 6;
    for (int i = 0; i < total; ++i) {
        chart.setChartData({double(i)});
        QVERIFY(graph->dataCount() <= ZirLineChart::kMaxPoints);
    }
    QCOMPARE(graph->dataCount(), ZirLineChart::kMaxPoints);
    QCOMPARE(graph->data()->at(0)->value, 6.0);
    const double newest = graph->data()->at(graph->dataCount() - 1)->key;
    QCOMPARE(graph->data()->at(graph->dataCount() - 1)->value, double(total - 1));
    // The window follows the newest key: it ends one unit after it and starts ten before it,
    // eleven units wide.
    QCOMPARE(plot->xAxis->range().upper, newest + 1);
    QCOMPARE(plot->xAxis->range().lower, newest - 10);
}

void TestCharts::lineChart_clearKeepsStamps()
{
    ZirLineChart chart;
    QCPGraph *graph = plotOf(&chart)->graph(0);
    // Each point gets its own millisecond key, filling the chart to capacity with distinct stamps.
    for (int i = 0; i < ZirLineChart::kMaxPoints; ++i) {
        nextMillisecond();
        chart.setChartData({double(i)});
    }
    const QCPRange window = plotOf(&chart)->xAxis->range();
    // Clearing empties the graph but, as the next check shows, leaves the x window where it was.
    chart.clearChart();
    QCOMPARE(graph->dataCount(), 0);
    QCOMPARE(plotOf(&chart)->xAxis->range(), window);

    // The old stamps leave one by one but their points are gone, so nothing new is removed.
    for (int i = 0; i < ZirLineChart::kMaxPoints; ++i) {
        nextMillisecond();
        chart.setChartData({double(i)});
        QCOMPARE(graph->dataCount(), i + 1);
    }
    nextMillisecond();
    chart.setChartData({1.0});
    // The point after a full refill drops the oldest refill point, valued 0, so the oldest left is
    // the second one, valued 1.
    QCOMPARE(graph->dataCount(), ZirLineChart::kMaxPoints);
    QCOMPARE(graph->data()->at(0)->value, 1.0);
}

void TestCharts::lineChart_followsConfiguredRange()
{
    setLineChartMinValue(100);
    setLineChartMaxValue(2000);
    ZirLineChart chart;
    QCustomPlot *plot = plotOf(&chart);
    // The y axis shows exactly the configured minimum and maximum.
    QCOMPARE(plot->yAxis->range(), QCPRange(100, 2000));
    QCOMPARE(plot->xAxis->upperEnding().style(), QCPLineEnding::esSpikeArrow);
    QVERIFY(qSharedPointerDynamicCast<QCPAxisTickerDateTime>(plot->xAxis->ticker()));
    const QCPGraph *graph = plot->graph(0);
    QCOMPARE(graph->scatterStyle().shape(), QCPScatterStyle::ssCircle);
    QCOMPARE(graph->scatterStyle().size(), 3.0);
    // The expected pen width grows with the device pixel ratio, so the line keeps the same
    // apparent width on high-density screens.
    QPen pen(QBrush(QColor(0, 166, 133)), 3.0 * plot->devicePixelRatioF(), Qt::SolidLine, Qt::SquareCap,
             Qt::BevelJoin);
    pen.setCosmetic(true); // the same line on the screen, stroked faster
    QCOMPARE(graph->pen(), pen);

    // Setting the left axis directly must carry over to the right-hand twin, so the two stay in
    // step.
    plot->yAxis->setRange(0, 1);
    QCOMPARE(plot->yAxis2->range(), QCPRange(0, 1));
    // The new maximum is taken up at the next point, not at once: the range only changes after
    // setChartData.
    setLineChartMaxValue(3000);
    chart.setChartData({150});
    QCOMPARE(plot->yAxis->range(), QCPRange(100, 3000));
}

void TestCharts::lineChart_drawsAtMostOncePerFrame()
{
    ZirLineChart chart;
    showExposed(&chart, QSize(800, 500));
    QCustomPlot *plot = plotOf(&chart);
    int replots = 0;
    // Counting starts after showExposed, but the chart may still replot once more for its first
    // point, which is why the first wait is for exactly one.
    connect(plot, &QCustomPlot::afterReplot, &chart, [&replots]() { ++replots; });
    chart.setChartData({500});
    QTRY_COMPARE(replots, 1);

    // A burst of points between two display frames: each is taken at once, one replot shows them all.
    replots = 0;
    for (int i = 0; i < 50; ++i)
        chart.setChartData({double(i)});
    QCOMPARE(plot->graph(0)->dataCount(), 51);
    // No replot yet: the redraw waits for the next display frame, which only comes once the event
    // loop runs.
    QCOMPARE(replots, 0);
    QTRY_COMPARE(replots, 1);
    // A pause longer than several frames shows that no further replot follows once the burst has
    // been drawn.
    QTest::qWait(100);
    QCOMPARE(replots, 1);

    // Clearing shows at once.
    chart.clearChart();
    // Clearing replots synchronously, without waiting for a frame, so the count is already 2 on
    // return.
    QCOMPARE(replots, 2);
}

// Pacers asked in one pass run in one frame, together, whatever each ran last: the widgets they change are
// painted in one pass.
void TestCharts::framePacers_shareFrames()
{
    QWidget widget;
    QStringList runs;
    bool passEnded = false;
    // The second pacer is reached through this pointer because it is built after the first one's
    // lambda; the pointer is set before first.request, so the lambda never sees null.
    ZirFramePacer *other = nullptr;
    ZirFramePacer first(&widget, [&] {
        runs << QStringLiteral("first");
        if (runs.size() == 1) {
            // Just ran, so not due before the next frame; the other never ran.
            first.request();
            other->request();
        } else {
            // A zero-time timer only fires after the current frame pass has returned to the event
            // loop, so it marks the end of that pass.
            QTimer::singleShot(0, &widget, [&] { passEnded = true; });
        }
    });
    // Writing "second, later" would show the second pacer ran only after the first one's pass had
    // ended.
    ZirFramePacer second(&widget, [&] { runs << (passEnded ? QStringLiteral("second, later") : QStringLiteral("second")); });
    other = &second;
    first.request();
    QTRY_COMPARE(runs.size(), 3);
    // The expected list needs the first pacer to run twice and the second once, in the same pass
    // as the first's second run and after it.
    QCOMPARE(runs, (QStringList{"first", "first", "second"}));
    QVERIFY(!first.isPending());
    QVERIFY(!second.isPending());
}

void TestCharts::lineChart_drawsAsQCustomPlot_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("noise");
    QTest::addColumn<double>("pointsPerSecond");
    // Dense noise: nearly every segment stays within one pixel column.
    QTest::newRow("narrow range, noisy, 300 per s") << 900.0 << 1100.0 << 30.0 << 300.0;
    QTest::newRow("wide range, noisy, 300 per s") << 0.0 << 2000.0 << 30.0 << 300.0;
    // Sloped segments, a few pixels apart.
    QTest::newRow("slow wave, 30 per s") << 0.0 << 1500.0 << 0.0 << 30.0;
}

// The chart against the same data drawn by QCustomPlot's own graph and paint buffer: the line inks the same
// pixels up to its antialiased fringe, and the rest of the picture is the same.
void TestCharts::lineChart_drawsAsQCustomPlot()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(double, noise);
    QFETCH(double, pointsPerSecond);
    setLineChartMinValue(lower);
    setLineChartMaxValue(upper);
    ZirLineChart chart;
    showExposed(&chart, QSize(1000, 600));
    QCustomPlot *plot = plotOf(&chart);
    QCPGraph *graph = plot->graph(0);
    graph->setScatterStyle(QCPScatterStyle()); // the line alone

    const double start = 1.7e9;
    for (int i = 0; i < ZirLineChart::kMaxPoints; ++i) {
        // A nonzero noise zeroes the wave term, so noisy rows are flat at 1000 plus jitter and the
        // noiseless row is a pure sine with amplitude 300.
        const double wave = 1000 + 300 * std::sin(i / 20.0) * (noise > 0 ? 0 : 1);
        // The modulo term runs from 0 to 60, so the factor runs from -1 to 1 and the jitter stays
        // within plus or minus noise.
        const double jitter = noise * (((i * 7919) % 61) / 30.0 - 1.0);
        // Keys start at 1.7e9 seconds and step by 1 / pointsPerSecond; values are clipped to the y
        // range so no point leaves the plot vertically.
        graph->addData(start + i / pointsPerSecond, qBound(lower, wave + jitter, upper));
    }
    // An 11-unit window that starts 10 units before the last key, as the chart lays its own window
    // out.
    plot->xAxis->setRange(start + (ZirLineChart::kMaxPoints - 1) / pointsPerSecond - 10, 11, Qt::AlignLeft);

    QCustomPlot reference;
    // The reference uses QCustomPlot's fast-polyline hint, so both plots stroke the line the same
    // way and only the chart's own drawing path differs.
    reference.setPlottingHint(QCP::phFastPolylines, true);
    reference.resize(plot->size());
    reference.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reference));
    QCPGraph *plain = reference.addGraph();
    // The reference takes the chart's data container, pen, ticker, ranges and axis endings, so any
    // difference comes from how the line is painted.
    plain->setData(graph->data());
    plain->setPen(graph->pen());
    plain->setScatterStyle(QCPScatterStyle());
    reference.xAxis->setTicker(plot->xAxis->ticker());
    reference.xAxis->setRange(plot->xAxis->range());
    reference.yAxis->setRange(plot->yAxis->range());
    reference.xAxis->setUpperEnding(plot->xAxis->upperEnding());
    reference.yAxis->setUpperEnding(plot->yAxis->upperEnding());

    plot->replot();
    reference.replot();
    const QImage drawn = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Equal axis rectangles are needed for a pixel-by-pixel comparison to line up.
    QCOMPARE(plot->axisRect()->rect(), reference.axisRect()->rect());

    // Where the reference covers a pixel partly, the chart may fill it or not; a pixel that one inks and the
    // other leaves (nearly) white differs. Red tells the line's green (0, 166, 133) from white and grey.
    const QRect area = plot->axisRect()->rect().adjusted(2, 2, -2, -2);
    int ink = 0;
    int differ = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int a = qRed(drawn.pixel(x, y));
            const int b = qRed(expected.pixel(x, y));
            // The line's red channel is 0 and the background's 255, so a reference pixel with red
            // below 128 counts as inked.
            ink += b < 128 ? 1 : 0;
            // Only red differences above 160 count, so antialiased fringe pixels that are partly
            // inked in one picture do not.
            differ += qAbs(a - b) > 160 ? 1 : 0;
        }
    }
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // Runs of non-word characters in the data tag become underscores: "wide range, noisy, 300 per
    // s" gives line_chart_wide_range_noisy_300_per_s.png.
    saveArtefact(drawn, QStringLiteral("line_chart_%1.png").arg(tag.split(QRegularExpression(QStringLiteral("\\W+")),
                                                                              Qt::SkipEmptyParts).join('_')));
    // At least 1000 inked pixels make sure the line was drawn at all before its differences are
    // judged.
    QVERIFY(ink > 1000);
    // Everything around the plotting area (axes, ticks, labels, background) is the same picture.
    const QRect plotting = plot->axisRect()->rect().adjusted(-3, -3, 3, 3);
    int around = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            around += !plotting.contains(x, y) && drawn.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    }
    QCOMPARE(around, 0);
    // A line shifted by half a pixel differs on 1.5 % of its pixels and more.
    QVERIFY2(differ * 80 <= ink, qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differ).arg(ink)));
}

void TestCharts::lineChart_tickLabelsInLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("around");
    // Eleven seconds is the chart's own window width; two hours reaches across a clock change.
    QTest::addColumn<double>("span");
    const QDateTime spring(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC);
    const QDateTime autumn(QDate(2026, 10, 25), QTime(1, 0), Qt::UTC);
    QTest::newRow("Berlin, clocks forward") << QByteArray("Europe/Berlin") << spring << 11.0;
    QTest::newRow("Berlin, clocks back") << QByteArray("Europe/Berlin") << autumn << 11.0;
    QTest::newRow("Berlin, two hours across the change") << QByteArray("Europe/Berlin") << autumn << 7200.0;
    QTest::newRow("Kathmandu, +5:45") << QByteArray("Asia/Kathmandu") << spring << 11.0;
    QTest::newRow("St. John's, -2:30, clocks back")
        << QByteArray("America/St_Johns") << QDateTime(QDate(2026, 11, 1), QTime(3, 30), Qt::UTC) << 11.0;
    QTest::newRow("St. John's, two hours across the change")
        << QByteArray("America/St_Johns") << QDateTime(QDate(2026, 11, 1), QTime(3, 30), Qt::UTC) << 7200.0;
}

// The chart's tick labels are the local times QCustomPlot's own ticker writes, also where the clocks change.
void TestCharts::lineChart_tickLabelsInLocalTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, around);
    QFETCH(double, span);
    // TZ is read by the C library's local-time functions after tzset, which is how the machine's
    // zone is changed here for this process.
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    ZirLineChart chart;
    auto ticker = qSharedPointerDynamicCast<QCPAxisTickerDateTime>(plotOf(&chart)->xAxis->ticker());
    QVERIFY(ticker);
    QCPAxisTickerDateTime reference;
    const QString withHours = QStringLiteral("hh:mm:ss.z");
    // The chart's own format is checked first, then one with hours, so an hour jump at a clock
    // change shows in the labels.
    for (const QString &format : {ticker->dateTimeFormat(), withHours}) {
        ticker->setDateTimeFormat(format);
        reference.setDateTimeFormat(format);
        // The reference gets the chart's tick count, so both tickers choose the same steps.
        reference.setTickCount(ticker->tickCount());
        const double key = around.toMSecsSinceEpoch() / 1000.0;
        // Nine windows from one span before the change to one span after it, moving by a quarter
        // span each time.
        for (double start = key - span; start <= key + span; start += span / 4) {
            QVector<double> ticks;
            QVector<QString> labels;
            QVector<QString> expected;
            ticker->generate(QCPRange(start, start + span), QLocale(), QLatin1Char('g'), 6, ticks, nullptr, &labels);
            reference.generate(QCPRange(start, start + span), QLocale(), QLatin1Char('g'), 6, ticks, nullptr,
                               &expected);
            QVERIFY(!labels.isEmpty());
            QCOMPARE(labels, expected);
        }
    }
    // isNull tells an unset TZ from an empty one, so the variable is put back the way it was
    // found.
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
}

// The chart's time axis and its hidden twin share one caching ticker. Through a chain of calls each of which changes
// one input (the range, scrolled or moved, the locale, the format, the time spec and zone, the machine's zone between
// two quarter hours), it gives what QCustomPlot's own date-time ticker gives, and both axes show the same ticks.
void TestCharts::lineChart_tickerFollowsEveryInput()
{
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    ZirLineChart chart;
    QCustomPlot *plot = plotOf(&chart);
    // Both axes hold the same ticker object, so one cache serves both.
    QCOMPARE(plot->xAxis2->ticker(), plot->xAxis->ticker());
    auto ticker = qSharedPointerDynamicCast<QCPAxisTickerDateTime>(plot->xAxis->ticker());
    QVERIFY(ticker);

    struct Input
    {
        // Every field of Input is a default, so the chain's first entry is this default and each
        // later one starts from the entry before it.
        double start = QDateTime(QDate(2026, 6, 1), QTime(10, 14, 40), Qt::UTC).toMSecsSinceEpoch() / 1000.0;
        double span = 11;
        QLocale locale{QLocale::C};
        QString format{QStringLiteral("mm:ss.z")};
        Qt::TimeSpec spec = Qt::LocalTime;
        QTimeZone zone;
        QByteArray machineZone{"Europe/Berlin"};
        int count = 5;
    };
    QVector<Input> chain{Input()};
    // Each call copies the last input, applies one change and appends the result, so consecutive
    // inputs differ in the one thing the change names.
    const auto next = [&chain](const std::function<void(Input &)> &change) {
        Input in = chain.last();
        change(in);
        chain.append(in);
    };
    next([](Input &in) { in.start += 0.5; }); // scrolled: most ticks stay
    next([](Input &in) { in.start += 3600; });
    next([](Input &in) { in.locale = QLocale(QLocale::Arabic, QLocale::Egypt); }); // other digits
    next([](Input &in) { in.format = QStringLiteral("hh:mm:ss.z"); });
    next([](Input &in) { in.count = 9; });
    next([](Input &in) { in.spec = Qt::UTC; });
    // The time zone is set together with its spec; later entries keep it while the spec changes
    // again.
    next([](Input &in) { in.spec = Qt::TimeZone; in.zone = QTimeZone("Asia/Kathmandu"); });
    next([](Input &in) { in.zone = QTimeZone("America/St_Johns"); });
    next([](Input &in) { in.spec = Qt::LocalTime; });
    // The machine's zone changes; the labels follow from the next quarter hour, also back in the first one.
    next([](Input &in) { in.machineZone = "Asia/Kathmandu"; in.start += 900; });
    next([](Input &in) { in.start -= 900.25; });

    QCPAxisTickerDateTime reference;
    for (int i = 0; i < chain.size(); ++i) {
        const Input &in = chain.at(i);
        // TZ is set for every entry, since a ticker that caches labels has to notice when the
        // machine's zone changes under it.
        qputenv("TZ", in.machineZone);
        tzset();
        for (QCPAxisTickerDateTime *t : {ticker.data(), &reference}) {
            t->setDateTimeFormat(in.format);
            t->setDateTimeSpec(in.spec);
            t->setTickCount(in.count);
            // The zone is only applied under Qt::TimeZone, the one spec that reads it.
            if (in.spec == Qt::TimeZone)
                t->setTimeZone(in.zone);
        }
        plot->setLocale(in.locale);
        plot->xAxis->setRange(in.start, in.start + in.span);
        plot->replot();
        // Grabbing paints the plot, and the painting lays it out, so the axes' tick vectors hold
        // the current ticks.
        plot->grab(); // lays the plot out
        QVector<double> ticks;
        QVector<QString> expected;
        // The reference gets the axis range after the replot, so both tickers generate for the
        // same range.
        reference.generate(plot->xAxis->range(), in.locale, QLatin1Char('g'), 6, ticks, nullptr, &expected);
        // The entry's index in the chain goes into every failure message, so the change that broke
        // the ticks is known.
        const QByteArray where = QByteArray::number(i);
        QVERIFY2(!expected.isEmpty(), where);
        QVERIFY2(plot->xAxis->tickVector() == ticks, where);
        QVERIFY2(plot->xAxis->tickVectorLabels() == expected,
                 where + ": " + QStringList(plot->xAxis->tickVectorLabels().toList()).join(' ').toUtf8() + " / "
                     + QStringList(expected.toList()).join(' ').toUtf8());
        QVERIFY2(plot->xAxis2->tickVectorLabels() == expected, where);
    }
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
}

void TestCharts::lineChart_picture()
{
    setLineChartMaxValue(1500);
    ZirLineChart chart;
    showExposed(&chart, QSize(1200, 700));
    for (int i = 0; i < 300; ++i) {
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        // Points are about 5 ms apart, so 300 of them span about 1.5 s inside the 11-unit window.
        while (QDateTime::currentMSecsSinceEpoch() - start < 5) {
        }
        chart.setChartData({800 + 300 * std::sin(i / 20.0) + (i * 37 % 11)});
    }
    QTest::qWait(100); // the replot of the last points waits for its display frame
    saveArtefact(chart.grab().toImage(), QStringLiteral("line_chart.png"));
}

// ---- histogram chart ----

void TestCharts::histogram_firstVectorFixesX_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("ticks");
    // Each row pairs a bin count with the x range and tick count the chart is expected to pick.
    QTest::newRow("1024 bins") << 1024 << 1100.0 << 10;
    QTest::newRow("383 bins") << 383 << 400.0 << 3;
    QTest::newRow("100 bins") << 100 << 200.0 << 1;
    QTest::newRow("99 bins keep the tick count") << 99 << 104.0 << 10;
}

void TestCharts::histogram_firstVectorFixesX()
{
    QFETCH(int, bins);
    QFETCH(double, upper);
    QFETCH(int, ticks);
    ZirHistogramChart chart;
    QCustomPlot *plot = plotOf(&chart);
    // Before any data the x axis spans 0 to 1100.
    QCOMPARE(plot->xAxis->range(), QCPRange(0, 1100));

    chart.setChartData(QVector<double>(bins, 1));
    QCOMPARE(plot->xAxis->range(), QCPRange(0, upper));
    QCOMPARE(plot->xAxis->ticker()->tickCount(), ticks);
    auto *bars = qobject_cast<QCPBars *>(plot->plottable(0));
    QCOMPARE(bars->dataCount(), bins);
    // Bins are keyed by their index, from 0 to bins - 1.
    QCOMPARE(bars->data()->at(bins - 1)->key, double(bins - 1));

    // A later, shorter vector keeps both the range and the tick count, so only the first vector
    // fixes them.
    chart.setChartData(QVector<double>(50, 2));
    QCOMPARE(plot->xAxis->range(), QCPRange(0, upper));
    QCOMPARE(plot->xAxis->ticker()->tickCount(), ticks);
    QCOMPARE(bars->dataCount(), 50);
}

void TestCharts::histogram_peakAndSum_data()
{
    QTest::addColumn<QVector<double>>("bins");
    QTest::addColumn<QString>("peak");
    QTest::addColumn<QString>("sum");
    // Each bin is truncated before use: 5.9 and 5.2 both read 5, the first of them wins the tie,
    // and the sum is 0 + 5 + 5 + 3 = 13.
    QTest::newRow("fractional bins truncate") << QVector<double>{0, 5.9, 5.2, 3} << "PeakPos:(2, 5)" << "SumBins: 13";
    QTest::newRow("ties keep the first") << QVector<double>{1, 7, 7, 2} << "PeakPos:(1, 7)" << "SumBins: 17";
    // Truncation is toward zero: -2 and -1.5 give -2 and -1, summing to -3, and the peak is the 0
    // in bin 0.
    QTest::newRow("nothing above zero") << QVector<double>{0, -2, -1.5} << "PeakPos:(0, 0)" << "SumBins: -3";
    QTest::newRow("one bin") << QVector<double>{65535} << "PeakPos:(0, 65535)" << "SumBins: 65535";
    QTest::newRow("sum truncates to zero") << QVector<double>{-0.5} << "PeakPos:(0, 0)" << "SumBins: 0";
    // 1024 bins of 4194304 (2^22) sum to 2^32, past any 32-bit integer, so the sum must be kept in
    // a wider type.
    QTest::newRow("sum beyond int") << QVector<double>(1024, 4194304) << "PeakPos:(0, 4194304)" << "SumBins: 4294967296";
}

void TestCharts::histogram_peakAndSum()
{
    QFETCH(QVector<double>, bins);
    QFETCH(QString, peak);
    QFETCH(QString, sum);
    ZirHistogramChart chart;
    QCustomPlot *plot = plotOf(&chart);
    // Before data both labels read Nan in place of numbers.
    QCOMPARE(textItem(plot, 0)->text(), QStringLiteral("PeakPos:(Nan, Nan)"));
    QCOMPARE(textItem(plot, 1)->text(), QStringLiteral("SumBins: Nan"));
    chart.setChartData(bins);
    QCOMPARE(textItem(plot, 0)->text(), peak);
    QCOMPARE(textItem(plot, 1)->text(), sum);
}

void TestCharts::histogram_emptyVectorChangesNothing()
{
    ZirHistogramChart chart;
    QCustomPlot *plot = plotOf(&chart);
    auto *bars = qobject_cast<QCPBars *>(plot->plottable(0));

    chart.setChartData({});
    QCOMPARE(textItem(plot, 0)->text(), QStringLiteral("PeakPos:(Nan, Nan)"));
    // The empty vector leaves the labels and the default x range untouched.
    QCOMPARE(plot->xAxis->range(), QCPRange(0, 1100));

    // The empty vector did not use up the first-histogram range setting.
    chart.setChartData({1, 2, 3});
    // Three bins give the range 0 to 8: this is the first vector, so it sets the range.
    QCOMPARE(plot->xAxis->range(), QCPRange(0, 8));
    chart.setChartData({});
    // The empty vector after it keeps the three bars and both labels.
    QCOMPARE(bars->dataCount(), 3);
    QCOMPARE(textItem(plot, 0)->text(), QStringLiteral("PeakPos:(2, 3)"));
    QCOMPARE(textItem(plot, 1)->text(), QStringLiteral("SumBins: 6"));
}

void TestCharts::histogram_clearKeepsXRange()
{
    ZirHistogramChart chart;
    QCustomPlot *plot = plotOf(&chart);
    chart.setChartData(sampleHistogram(383));
    chart.clearChart();
    // Clearing removes all bars and puts both labels back to Nan.
    QCOMPARE(plot->plottable(0)->interface1D()->dataCount(), 0);
    QCOMPARE(textItem(plot, 0)->text(), QStringLiteral("PeakPos:(Nan, Nan)"));
    QCOMPARE(textItem(plot, 1)->text(), QStringLiteral("SumBins: Nan"));

    chart.setChartData(sampleHistogram(1024));
    // The range fixed by the first vector survives the clear: 1024 bins still show 0 to 400.
    QCOMPARE(plot->xAxis->range(), QCPRange(0, 400));
    QCOMPARE(plot->plottable(0)->interface1D()->dataCount(), 1024);
}

void TestCharts::histogram_pinnedYRange_data()
{
    QTest::addColumn<bool>("pin");
    QTest::newRow("before setYRange") << false;
    QTest::newRow("after setYRange") << true;
}

void TestCharts::histogram_pinnedYRange()
{
    QFETCH(bool, pin);
    ZirHistogramChart chart;
    showExposed(&chart, QSize(800, 500));
    QCustomPlot *plot = plotOf(&chart);
    // Without setYRange the chart's starting y range is expected to be pinned as well.
    const QCPRange pinned = pin ? QCPRange(100, 4000) : plot->yAxis->range();
    if (pin)
        chart.setYRange(100, 4000);
    QCOMPARE(plot->yAxis->range(), pinned);
    const QCPRange x = plot->xAxis->range();

    // Moving and scaling the y axis directly must be undone at once, both before and after
    // setYRange.
    plot->yAxis->moveRange(50);
    QCOMPARE(plot->yAxis->range(), pinned);
    plot->yAxis->scaleRange(3);
    QCOMPARE(plot->yAxis->range(), pinned);

    // A mouse drag pans the x axis and leaves the y axis where it was pinned.
    const QPoint centre = plot->axisRect()->rect().center();
    // The drag goes right and down; dragging right moves the x range toward lower keys, while the
    // y range stays pinned.
    dragPlot(plot, centre, centre + QPoint(100, 80));
    QCOMPARE(plot->yAxis->range(), pinned);
    QVERIFY(plot->xAxis->range().lower < x.lower);
}

void TestCharts::histogram_reversedYRange()
{
    // A configuration with the limits swapped pins the same range as the ordered pair.
    setHistChartMinValue(4000);
    setHistChartMaxValue(100);
    Zir4417ChartDialog dialog;
    // The histogram is found by its object name inside the dialog.
    QCustomPlot *plot = plotOf(dialog.findChild<ZirHistogramChart *>(QStringLiteral("m_histChart")));
    QCOMPARE(plot->yAxis->range(), QCPRange(100, 4000));
    plot->yAxis->moveRange(50);
    QCOMPARE(plot->yAxis->range(), QCPRange(100, 4000));

    ZirHistogramChart chart;
    // setYRange also orders its arguments: 3500 and -20 pin -20 to 3500.
    chart.setYRange(3500, -20);
    plot = plotOf(&chart);
    QCOMPARE(plot->yAxis->range(), QCPRange(-20, 3500));
    plot->yAxis->scaleRange(2);
    QCOMPARE(plot->yAxis->range(), QCPRange(-20, 3500));
}

void TestCharts::histogram_picture()
{
    ZirHistogramChart chart;
    showExposed(&chart, QSize(1200, 700));
    // A fixed y range of 0 to 3500 keeps the peak of about 3000 on the picture.
    chart.setYRange(0, 3500);
    chart.setChartData(sampleHistogram(1024));
    QCustomPlot *plot = plotOf(&chart);
    // The sample's peak is in bin 300; the label shows its value truncated to an int.
    QCOMPARE(textItem(plot, 0)->text(), QStringLiteral("PeakPos:(300, %1)").arg(int(sampleHistogram(1024)[300])));
    // The replot is paced, so the picture waits for it before being grabbed.
    waitForReplot(plot);
    saveArtefact(chart.grab().toImage(), QStringLiteral("histogram_chart.png"));
}

void TestCharts::sumDialog_pinsConfiguredRange()
{
    setHistChartMinValue(10);
    setHistChartMaxValue(40000);
    Zir4417ChartDialog dialog;
    // The dialog must offer a close button among its window flags.
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    auto *chart = dialog.findChild<ZirHistogramChart *>(QStringLiteral("m_histChart"));
    QVERIFY(chart);
    QCustomPlot *plot = plotOf(chart);
    QCOMPARE(plot->yAxis->range(), QCPRange(10, 40000));
    // A direct move of the y axis snaps back to the configured range.
    plot->yAxis->moveRange(-500);
    QCOMPARE(plot->yAxis->range(), QCPRange(10, 40000));

    QVector<double> sums = sampleHistogram(1024);
    // Scaled by ten, the peak of about 30000 still lies inside the pinned 10 to 40000.
    for (double &v : sums)
        v *= 10;
    dialog.slotGetSumHistData(sums); // the main window feeds the dialog
    // The data and labels are taken while the dialog is hidden; only the drawing waits.
    QCOMPARE(plot->plottable(0)->interface1D()->dataCount(), 1024);
    QCOMPARE(textItem(plot, 0)->text(), QStringLiteral("PeakPos:(300, %1)").arg(int(sums[300])));
    showExposed(&dialog, dialog.size()); // the replot missed while hidden is made when shown
    saveArtefact(dialog.grab().toImage(), QStringLiteral("sum_histogram_dialog.png"));
}

void TestCharts::histogram_pacedReplotsShowLastData()
{
    ZirHistogramChart paced;
    ZirHistogramChart reference;
    paced.setYRange(0, 3500);
    reference.setYRange(0, 3500);
    showExposed(&reference, QSize(900, 500));
    int replots = 0;
    // The reference is shown first and counts nothing, so only the paced chart's replots are
    // counted.
    QCustomPlot *plot = showCountingReplots(&paced, QSize(900, 500), &replots);

    // A burst of histograms within one display frame: one replot, showing the last.
    for (int i = 0; i < 20; ++i)
        paced.setChartData(shiftedHistogram(1024, 37 * i));
    QCOMPARE(replots, 0);
    QTRY_COMPARE(replots, 1);
    // The reference gets only the last histogram of the burst, shifted by 703 bins.
    reference.setChartData(shiftedHistogram(1024, 37 * 19));
    waitForReplot(plotOf(&reference));
    // Equal pictures show that the one paced replot drew the last histogram, not an earlier one.
    QCOMPARE(plot->grab().toImage(), plotOf(&reference)->grab().toImage());

    // Hidden, the chart takes data but draws nothing; shown again, it draws the data it was given last.
    paced.hide();
    // A hidden chart takes the data, but the pause confirms no replot happens.
    paced.setChartData(shiftedHistogram(1024, 500));
    QTest::qWait(100);
    QCOMPARE(replots, 1);
    paced.show();
    // Showing the chart replots synchronously, so the count is 2 before any wait.
    QCOMPARE(replots, 2);
    reference.setChartData(shiftedHistogram(1024, 500));
    waitForReplot(plotOf(&reference));
    QCOMPARE(plot->grab().toImage(), plotOf(&reference)->grab().toImage());
}

void TestCharts::histogram_repeatedDataNotRedrawn()
{
    ZirHistogramChart chart;
    int replots = 0;
    QCustomPlot *plot = showCountingReplots(&chart, QSize(600, 400), &replots);
    chart.setChartData(sampleHistogram(1024));
    QTRY_COMPARE(replots, 1);
    // Identical data after a drawn histogram is not drawn again: the count stays at 1 after the
    // pause.
    chart.setChartData(sampleHistogram(1024));
    QTest::qWait(100);
    QCOMPARE(replots, 1);

    // After a clear the same histogram is shown again.
    chart.clearChart();
    // Clearing replots at once.
    QCOMPARE(replots, 2);
    QCOMPARE(plot->plottable(0)->interface1D()->dataCount(), 0);
    chart.setChartData(sampleHistogram(1024));
    // The data and labels are taken at once even though the histogram equals the one before the
    // clear; only the replot is paced.
    QCOMPARE(plot->plottable(0)->interface1D()->dataCount(), 1024);
    QCOMPARE(textItem(plot, 0)->text(), QStringLiteral("PeakPos:(300, %1)").arg(int(sampleHistogram(1024)[300])));
    QTRY_COMPARE(replots, 3);
}

void TestCharts::fastBars_lookLikeBars_data()
{
    QTest::addColumn<QSize>("size");
    // The QPointF columns hold a lower and an upper bound in x and y.
    QTest::addColumn<QPointF>("keys"); // lower, upper
    QTest::addColumn<QPointF>("values");
    QTest::newRow("histogram view") << QSize(1200, 700) << QPointF(0, 1100) << QPointF(0, 3500);
    QTest::newRow("small window") << QSize(500, 300) << QPointF(0, 1100) << QPointF(0, 3500);
    QTest::newRow("zoomed on the peak") << QSize(1200, 700) << QPointF(280, 320) << QPointF(0, 3500);
    // The peak of about 3000 reaches past the top of 1000, so bars are cut by the axis rectangle.
    QTest::newRow("bars beyond the top") << QSize(800, 500) << QPointF(250, 350) << QPointF(-100, 1000);
}

void TestCharts::fastBars_lookLikeBars()
{
    QFETCH(QSize, size);
    QFETCH(QPointF, keys);
    QFETCH(QPointF, values);
    const QVector<double> data = sampleHistogram(1024);
    QVector<double> keyVector(data.size());
    std::iota(keyVector.begin(), keyVector.end(), 0.0);
    const QColor barColor(0, 168, 140);
    // The outline is a lighter shade of the fill, so each pixel can be told to be outline, fill or
    // neither.
    const QColor penColor = barColor.lighter(130);

    // The same bars drawn by QCPBars and by ZirFastBars into a 32-bit image, as a replot draws them.
    QImage images[2];
    for (int k = 0; k < 2; ++k) {
        QCustomPlot plot;
        plot.resize(size);
        // k = 0 draws with QCPBars and k = 1 with ZirFastBars; every other setting is the same for
        // both.
        QCPBars *bars = k == 0 ? new QCPBars(plot.xAxis, plot.yAxis) : new ZirFastBars(plot.xAxis, plot.yAxis);
        // Antialiasing is off, so every bar pixel is exactly the pen or the brush colour and can
        // be counted by equality.
        bars->setAntialiased(false);
        bars->setPen(QPen(penColor));
        bars->setBrush(QBrush(barColor));
        bars->setData(keyVector, data, true);
        plot.xAxis->setRange(keys.x(), keys.y());
        plot.yAxis->setRange(values.x(), values.y());
        images[k] = QImage(size, QImage::Format_RGB32);
        images[k].fill(Qt::white);
        // toPainter draws the plot into the image as a replot would, without a window.
        QCPPainter painter(&images[k]);
        plot.toPainter(&painter, size.width(), size.height());
    }

    // Per pixel column the bars reach the same height, in the same colours. Where two bars narrower than a pixel
    // share a column, the library's stroker may give it to either: a few columns differ.
    int columns = 0;
    int offColumns = 0;
    int counts[2][2] = {{0, 0}, {0, 0}}; // [image][pen, brush]
    for (int x = 0; x < size.width(); ++x) {
        int top[2] = {-1, -1};
        for (int k = 0; k < 2; ++k) {
            for (int y = 0; y < size.height(); ++y) {
                // The alpha bits are forced on so the pixel compares equal to QColor::rgb, which
                // always carries full alpha.
                const QRgb rgb = images[k].pixel(x, y) | 0xff000000;
                const bool pen = rgb == penColor.rgb();
                const bool brush = rgb == barColor.rgb();
                counts[k][0] += pen;
                counts[k][1] += brush;
                // The first bar-coloured pixel from the top gives the column's bar height.
                if ((pen || brush) && top[k] < 0)
                    top[k] = y;
            }
        }
        if (top[0] >= 0 || top[1] >= 0) {
            ++columns;
            // A column is off when only one image has bars in it or their tops differ by more than
            // one pixel.
            offColumns += top[0] < 0 || top[1] < 0 || qAbs(top[0] - top[1]) > 1;
        }
    }
    QVERIFY(columns > 20);
    // Up to one column in twenty may be off.
    QVERIFY2(offColumns <= columns / 20, qPrintable(QStringLiteral("%1 of %2").arg(offColumns).arg(columns)));
    for (int c = 0; c < 2; ++c) {
        // Per colour, the pixel counts may differ by 5 % plus 50 pixels.
        QVERIFY2(qAbs(counts[0][c] - counts[1][c]) <= counts[0][c] / 20 + 50,
                 qPrintable(QStringLiteral("colour %1: %2 vs %3").arg(c).arg(counts[0][c]).arg(counts[1][c])));
    }
}

namespace {

// Keys 0..n-1 with values that go up and down from bar to bar, so that neighbouring bars' outlines and fills lie
// over each other both ways.
QVector<double> ragged(int n, double low, double high)
{
    QVector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = low + (high - low) * ((i * 7919) % 37) / 36.0;
    return v;
}

// How paintFastBars splits the bars among plottables.
enum class FastBarsLayout { OnePlottable, PlottablePerBar, InAGroup };

// Bars of the values at keys 0, 1, 2, ... drawn by ZirFastBars into a white 32-bit image, as a replot draws them,
// by one plottable, one plottable per bar (added in the bars' order) or one plottable placed by a bars group of
// its own (which leaves the bars where they are, but has QCPBars work out their rectangles). The fastBars_
// data table gives the columns.
QImage paintFastBars(FastBarsLayout layout)
{
    // QFETCH reads the current data row of the running test function, so this helper works only
    // when called from a test whose table has these columns.
    QFETCH(QVector<double>, values);
    QFETCH(double, width);
    QFETCH(QPointF, keyRange);
    QFETCH(QPointF, valueRange);
    QFETCH(bool, reversed);
    QFETCH(QRect, clip);
    const QSize size(420, 300);
    QVector<double> keys(values.size());
    std::iota(keys.begin(), keys.end(), 0.0);

    QCustomPlot plot;
    plot.resize(size);
    // One plottable per bar gives as many plottables as values, each added in key order so later
    // bars paint over earlier ones.
    const int plottables = layout == FastBarsLayout::PlottablePerBar ? values.size() : 1;
    for (int p = 0; p < plottables; ++p) {
        auto *bars = new ZirFastBars(plot.xAxis, plot.yAxis);
        bars->setAntialiased(false);
        bars->setPen(QPen(QColor(200, 30, 60)));
        bars->setBrush(QBrush(QColor(0, 168, 140)));
        bars->setWidth(qAbs(width));
        // A negative width is a pixel width: its absolute value is used with wtAbsolute, while a
        // positive one is in key units.
        bars->setWidthType(width < 0 ? QCPBars::wtAbsolute : QCPBars::wtPlotCoords);
        if (layout == FastBarsLayout::PlottablePerBar)
            bars->setData({keys[p]}, {values[p]}, true);
        else
            bars->setData(keys, values, true);
        if (layout == FastBarsLayout::InAGroup)
            bars->setBarsGroup(new QCPBarsGroup(&plot));
    }
    plot.xAxis->setRange(keyRange.x(), keyRange.y());
    // Reversing the key axis makes the bars paint from right to left across the image.
    plot.xAxis->setRangeReversed(reversed);
    plot.yAxis->setRange(valueRange.x(), valueRange.y());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The system clip limits painting to that rectangle, as when only part of a window is
    // repainted; it is set before the painter begins on the image.
    if (!clip.isEmpty())
        image.paintEngine()->setSystemClip(clip);
    QCPPainter painter(&image);
    plot.toPainter(&painter, size.width(), size.height());
    return image;
}

} // namespace

void TestCharts::fastBars_paintBarAfterBar_data()
{
    QTest::addColumn<QVector<double>>("values"); // of keys 0, 1, 2, ...
    // A negative width gives the bar width in pixels instead of key units.
    QTest::addColumn<double>("width");           // negative: in pixels
    QTest::addColumn<QPointF>("keyRange");
    QTest::addColumn<QPointF>("valueRange");
    QTest::addColumn<bool>("reversed"); // the key axis
    QTest::addColumn<QRect>("clip");    // the part of the 420 x 300 image painted; empty: all of it

    const QVector<double> ragged40 = ragged(40, 10, 100);
    // Bars 2.6 keys wide on keys one apart overlap their neighbours on both sides.
    QTest::newRow("overlapping bars") << ragged40 << 2.6 << QPointF(-2, 42) << QPointF(0, 110) << false << QRect();
    QTest::newRow("overlapping bars, keys reversed")
        << ragged40 << 2.6 << QPointF(-2, 42) << QPointF(0, 110) << true << QRect();
    // 300 bars 0.75 keys wide over a 330-key range are narrower than a pixel at this image size.
    QTest::newRow("bars narrower than a pixel")
        << sampleHistogram(300) << 0.75 << QPointF(0, 330) << QPointF(0, 3500) << false << QRect();
    QTest::newRow("below the baseline")
        << ragged(40, -60, 50) << 1.7 << QPointF(-2, 42) << QPointF(-70, 60) << false << QRect();
    // Values of up to plus or minus a million against a range of plus or minus 50 push every bar
    // far past both edges of the image.
    QTest::newRow("taller than the image")
        << ragged(40, -1e6, 1e6) << 1.4 << QPointF(-2, 42) << QPointF(-50, 50) << false << QRect();
    // A key range of 5.3 to 20.6 and a value range of 20 to 80 cut bars at all four sides of the
    // axis rectangle.
    QTest::newRow("cut by the axis rect") << ragged40 << 2.6 << QPointF(5.3, 20.6) << QPointF(20, 80) << false
                                          << QRect();
    QTest::newRow("partly repainted") << ragged40 << 2.6 << QPointF(-2, 42) << QPointF(0, 110) << false
                                      << QRect(113, 57, 201, 149);
    QTest::newRow("repainted from the bars' bottom edge")
        << ragged40 << 2.6 << QPointF(-2, 42) << QPointF(0, 110) << false << QRect(0, 200, 420, 100);
    const QVector<double> ragged150 = ragged(150, 5, 100);
    // 150 bars fill a 150-key range, one key per bar, each given a width in whole or half pixels.
    for (double pixels : {1.0, 1.5, 2.0, 2.5, 3.0}) {
        QTest::addRow("%g pixels wide", pixels)
            << ragged150 << -pixels << QPointF(-0.7, 149.3) << QPointF(0, 110) << false << QRect();
    }
}

// Bars of one plottable paint as if each were painted after the one before: the same picture as one plottable
// per bar, added in the bars' order.
void TestCharts::fastBars_paintBarAfterBar()
{
    QFETCH(double, width);
    QFETCH(QRect, clip);
    const QImage image = paintFastBars(FastBarsLayout::OnePlottable);
    // One plottable must give the very same image as one plottable per bar painted in order.
    QCOMPARE(image, paintFastBars(FastBarsLayout::PlottablePerBar));

    // Outside a part repainted nothing changes; inside it the bars show.
    const QRect painted = clip.isEmpty() ? image.rect() : clip;
    int counts[2] = {0, 0}; // pen, brush
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixel(x, y);
            if (!painted.contains(x, y))
                QCOMPARE(rgb, qRgb(255, 255, 255));
            counts[0] += rgb == qRgb(200, 30, 60);
            counts[1] += rgb == qRgb(0, 168, 140);
        }
    }
    // More than 100 outline pixels show the bars were drawn, in every row of the table.
    QVERIFY(counts[0] > 100);
    // The fill check is skipped for pixel widths, given as negative numbers, and for bars narrower
    // than a key, where the outline can cover the whole bar.
    if (width > 1) // a key apart is several pixels here
        QVERIFY(counts[1] > 30);
}

void TestCharts::fastBars_placedAsGroupedBars_data()
{
    // Reuses the table, so paintFastBars finds the same columns in these rows too.
    fastBars_paintBarAfterBar_data();
}

// Bars standing alone are placed on the pixels where QCPBars places them.
void TestCharts::fastBars_placedAsGroupedBars()
{
    // A bars group with a single member leaves each bar where it stands, so both layouts must
    // paint the same image.
    QCOMPARE(paintFastBars(FastBarsLayout::OnePlottable), paintFastBars(FastBarsLayout::InAGroup));
}

// ---- colour map ----

void TestCharts::colorMap_rowOneAtTop()
{
    ZirColorMapChart chart;
    QCustomPlot *plot = plotOf(&chart);
    auto *map = qobject_cast<QCPColorMap *>(plot->plottable(0));
    // The default map is 16 cells wide and 8 high, with one label per cell.
    QCOMPARE(map->data()->keySize(), 16);
    QCOMPARE(map->data()->valueSize(), 8);
    QCOMPARE(plot->itemCount(), 128);
    // The colour scale sits in the plot layout beside the axis rectangle, at row 0, column 1.
    QCOMPARE(plot->plotLayout()->element(0, 1), map->colorScale());
    // The axes reach one unit past the cells on each side: 0 to 17 for 16 columns, 0 to 9 for 8
    // rows.
    QCOMPARE(plot->xAxis->range(), QCPRange(0, 17));
    QCOMPARE(plot->yAxis->range(), QCPRange(0, 9));

    QVector<double> values(128);
    for (int e = 0; e < 128; ++e)
        values[e] = e * 7 + 0.9;
    chart.setChartData(values);

    for (int e = 0; e < 128; ++e) {
        // Element e goes to key e % 16 and value 7 - e / 16, so the first row of values fills the
        // top of the map; element 16 lands at key 0, value index 6.
        QCOMPARE(map->data()->cell(e % 16, 7 - e / 16), double(e * 7));
        QCPItemText *label = textItem(plot, e);
        // Labels count rows and columns from 1, with the truncated value on the third line.
        QCOMPARE(label->text(), QStringLiteral("row:%1\ncol:%2\n%3").arg(e / 16 + 1).arg(e % 16 + 1).arg(e * 7));
        QVERIFY(label->visible());
    }
    // Labels sit on the centres of their cells: row 1, column 1 at the top left.
    QCOMPARE(textItem(plot, 0)->position->coords(), cellCentre(map, 0, 7));
    QCOMPARE(textItem(plot, 16)->text(), QStringLiteral("row:2\ncol:1\n112"));
    QCOMPARE(textItem(plot, 16)->position->coords(), cellCentre(map, 0, 6));
    QCOMPARE(textItem(plot, 127)->position->coords(), cellCentre(map, 15, 0));
    const QPointF topLeft = textItem(plot, 0)->position->coords();
    // Every other label lies to the right of the first or below it, which places row 1, column 1
    // in the top left corner.
    for (int e = 1; e < 128; ++e) {
        QVERIFY(textItem(plot, e)->position->coords().x() >= topLeft.x());
        QVERIFY(textItem(plot, e)->position->coords().y() <= topLeft.y());
    }

    // The map is kept when the main window clears its chart.
    const CellState before = cellState(&chart);
    // clearChart leaves cells, label texts and label positions as they were.
    chart.clearChart();
    QVERIFY(cellState(&chart) == before);
}

void TestCharts::colorMap_ignoresWrongLength_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("127") << 127;
    QTest::newRow("129") << 129;
    QTest::newRow("empty") << 0;
}

void TestCharts::colorMap_ignoresWrongLength()
{
    QFETCH(int, length);
    ZirColorMapChart chart;
    // Valid data first, so the snapshot has something a wrong-length vector could change.
    chart.setChartData(sampleHeat(16, 8));
    const CellState before = cellState(&chart);
    // Vectors one short, one long or empty are all ignored.
    chart.setChartData(QVector<double>(length, 3));
    QVERIFY(cellState(&chart) == before);
}

void TestCharts::colorMap_truncatesTowardZero_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("shown");
    QTest::newRow("12.9") << 12.9 << 12;
    QTest::newRow("-3.7") << -3.7 << -3;
    // Values from an uncalibrated or damaged board never leave the int range (nor reach undefined behaviour).
    QTest::newRow("3e38 stops at the largest int") << 3e38 << std::numeric_limits<int>::max();
    QTest::newRow("-3e38 stops at the smallest int") << -3e38 << std::numeric_limits<int>::min();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << std::numeric_limits<int>::max();
    QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << std::numeric_limits<int>::min();
    QTest::newRow("NaN reads 0") << std::numeric_limits<double>::quiet_NaN() << 0;
    // 2147483647.9 truncates to the largest int itself; -2147483648.9 to the smallest.
    QTest::newRow("just above the largest int") << 2147483647.9 << std::numeric_limits<int>::max();
    QTest::newRow("just below the smallest int") << -2147483648.9 << std::numeric_limits<int>::min();
}

void TestCharts::colorMap_truncatesTowardZero()
{
    QFETCH(double, value);
    QFETCH(int, shown);
    ZirColorMapChart chart;
    QVector<double> values(128, 0);
    values[0] = value;
    chart.setChartData(values);
    QCustomPlot *plot = plotOf(&chart);
    // Element 0 is stored at key 0, value index 7, the top left cell.
    QCOMPARE(qobject_cast<QCPColorMap *>(plot->plottable(0))->data()->cell(0, 7), double(shown));
    QCOMPARE(textItem(plot, 0)->text(), QStringLiteral("row:1\ncol:1\n%1").arg(shown));

    // The KXM4417 heat map stores its shown type the same way.
    ZirColorMapChart kxm;
    // A 2 x 2 map takes four shown values; each cell here has one type, so the name list needs two
    // entries.
    kxm.setMapSize(2, 2);
    QVector<QVector<double>> matrix{{value, 1, 2, 3}};
    for (int e = 0; e < 4; ++e)
        matrix.append(QVector<double>{5});
    kxm.set4417HeatData(matrix, {"mpInt:", "mpInt:"});
    // Element 0 of a 2 x 2 map is stored at key 0, value index 1, its top left cell.
    QCOMPARE(qobject_cast<QCPColorMap *>(plotOf(&kxm)->plottable(0))->data()->cell(0, 1), double(shown));
}

void TestCharts::colorMap_setMapSize()
{
    ZirColorMapChart chart;
    QCustomPlot *plot = plotOf(&chart);
    auto *map = qobject_cast<QCPColorMap *>(plot->plottable(0));
    chart.setChartData(sampleHeat(16, 8));
    // The first label's address shows later whether setting the same size rebuilt the labels.
    QCPAbstractItem *first = plot->item(0);
    const CellState before = cellState(&chart);

    // Asking for the current size keeps the same items and leaves the whole state unchanged.
    chart.setMapSize(16, 8);
    QCOMPARE(plot->item(0), first);
    QVERIFY(cellState(&chart) == before);

    // A new size rebuilds the labels empty, one per cell.
    chart.setMapSize(8, 8);
    QCOMPARE(plot->itemCount(), 64);
    for (int i = 0; i < 64; ++i)
        QVERIFY(textItem(plot, i)->text().isEmpty());
    QCOMPARE(map->data()->keySize(), 8);
    QCOMPARE(map->data()->valueSize(), 8);
    // Cell centres sit at whole numbers from 1 to 8, so the data spans 0.5 to 8.5 and the axes 0
    // to 9 with one tick per unit.
    QCOMPARE(map->data()->keyRange(), QCPRange(0.5, 8.5));
    QCOMPARE(map->data()->valueRange(), QCPRange(0.5, 8.5));
    QCOMPARE(plot->xAxis->range(), QCPRange(0, 9));
    QCOMPARE(plot->yAxis->range(), QCPRange(0, 9));
    QCOMPARE(plot->xAxis->ticker()->tickCount(), 9);
    QCOMPARE(plot->yAxis->ticker()->tickCount(), 9);
    // The axes are hidden on a map that has been given a size.
    QVERIFY(!plot->xAxis->visible());
    QVERIFY(!plot->yAxis->visible());

    // 128 values do not fit an 8 x 8 map, so the labels stay empty.
    chart.setChartData(sampleHeat(16, 8));
    QVERIFY(textItem(plot, 0)->text().isEmpty());
    chart.setChartData(sampleHeat(8, 8));
    // The last element of an 8 x 8 map is row 8, column 8, at key 7, value index 0: the bottom
    // right cell.
    QCOMPARE(textItem(plot, 63)->text(), QStringLiteral("row:8\ncol:8\n%1").arg(int(sampleHeat(8, 8)[63])));
    QCOMPARE(textItem(plot, 63)->position->coords(), cellCentre(map, 7, 0));
}

void TestCharts::colorMap_4417Labels()
{
    ZirColorMapChart chart;
    chart.setMapSize(2, 2);
    // The first entry holds the four shown values; each of the four cell vectors holds three typed
    // values.
    QVector<QVector<double>> matrix{{10.7, 20, 30, 40},
                                    {0.5, 100, 1000},
                                    {1234567, 101, 1001},
                                    {2.5, 102, 1002},
                                    {3.5, 103, 1003}};
    // Four names for three types per cell: the list always carries one name more than a cell
    // vector has values.
    const QStringList names{"mpInt:", "sunB:", "mpInt:", "spInt:"};
    chart.set4417HeatData(matrix, names);

    QCustomPlot *plot = plotOf(&chart);
    auto *map = qobject_cast<QCPColorMap *>(plot->plottable(0));
    // The shown value 10.7 is stored truncated, at the top left cell.
    QCOMPARE(map->data()->cell(0, 1), 10.0);
    QCOMPARE(map->data()->cell(1, 0), 40.0);
    // For cell 0 the label carries row and column on one line, its first value under the second
    // name and its second value, starred, under the third name; its third value, 1000, does not
    // appear.
    QCOMPARE(textItem(plot, 0)->text(), QStringLiteral("row:1col:1\nsunB:0.5\n*mpInt:100"));
    // The label writes 1234567 with six significant digits, as 1.23457e+06, while the shown values
    // are truncated to whole numbers.
    QCOMPARE(textItem(plot, 1)->text(), QStringLiteral("row:1col:2\nsunB:1.23457e+06\n*mpInt:101"));
    QCOMPARE(textItem(plot, 3)->text(), QStringLiteral("row:2col:2\nsunB:3.5\n*mpInt:103"));
    QCOMPARE(textItem(plot, 0)->position->coords(), cellCentre(map, 0, 1));
    QCOMPARE(textItem(plot, 3)->position->coords(), cellCentre(map, 1, 0));
    QCOMPARE(textItem(plot, 0)->positionAlignment(), Qt::AlignHCenter | Qt::AlignVCenter);
}

void TestCharts::colorMap_4417Rejects_data()
{
    QTest::addColumn<QVector<QVector<double>>>("matrix");
    QTest::addColumn<QStringList>("names");
    const QStringList names{"a:", "b:", "c:", "d:"};
    // A well-formed 2 x 2 matrix with three types per cell, from which each row breaks one rule.
    const QVector<QVector<double>> good = sample4417(2, 2, 3);

    QVector<QVector<double>> shortMain = good;
    shortMain[0].removeLast();
    QVector<QVector<double>> fewCells = good;
    fewCells.removeLast();
    QVector<QVector<double>> shortCell = good;
    // Entry 3 is the vector of cell 2; it keeps a single value of the three.
    shortCell[3] = {1};

    QTest::newRow("main values short") << shortMain << names;
    QTest::newRow("main values only") << QVector<QVector<double>>{good[0]} << names;
    QTest::newRow("one name too many") << good << (QStringList(names) << "e:");
    QTest::newRow("one name too few") << good << QStringList(names.mid(1));
    QTest::newRow("a cell vector missing") << fewCells << names;
    QTest::newRow("a cell vector short") << shortCell << names;
}

void TestCharts::colorMap_4417Rejects()
{
    QFETCH(QVector<QVector<double>>, matrix);
    QFETCH(QStringList, names);
    ZirColorMapChart chart;
    chart.setMapSize(2, 2);
    // Well-formed data first, so the snapshot has labels and cells a rejected matrix could change.
    chart.set4417HeatData(sample4417(2, 2, 3), {"x:", "y:", "z:", "w:"});
    const CellState before = cellState(&chart);
    chart.set4417HeatData(matrix, names);
    QVERIFY(cellState(&chart) == before);
}

void TestCharts::colorMap_thinMapLabels()
{
    ZirColorMapChart chart;
    chart.setMapSize(1, 4);
    QCustomPlot *plot = plotOf(&chart);
    // A 1 x 4 map with two types per cell and three names.
    chart.set4417HeatData(sample4417(1, 4, 2), {"m:", "m:", "s:"});
    for (int e = 0; e < 4; ++e) {
        // On a one-wide map every label of this data is expected at (1, 1), with only the starred
        // value of its cell shown.
        QCOMPARE(textItem(plot, e)->position->coords(), QPointF(1, 1));
        QCOMPARE(textItem(plot, e)->text(), QStringLiteral("row:%1col:1\n*m:%2").arg(e + 1).arg(e * 10 + 0.25));
    }
    // Plain data moves the labels onto the cells' own coordinates.
    chart.setChartData({1, 2, 3, 4});
    auto *map = qobject_cast<QCPColorMap *>(plot->plottable(0));
    for (int e = 0; e < 4; ++e) {
        // On a one-wide map the library has no key spacing and gives no finite x; the y still follows the cell.
        const QPointF at = textItem(plot, e)->position->coords();
        // Element e of a 1 x 4 map sits at value index 3 - e, row 1 at the top.
        const QPointF centre = cellCentre(map, 0, 3 - e);
        QCOMPARE(at.y(), centre.y());
        QVERIFY(qIsNaN(centre.x()) ? qIsNaN(at.x()) : at.x() == centre.x());
    }
    QVERIFY(textItem(plot, 0)->position->coords() != QPointF(1, 1));
}

void TestCharts::colorMap_labelsVisibleAtNextData()
{
    ZirColorMapChart chart;
    QCustomPlot *plot = plotOf(&chart);
    // Random data fills every cell with a value from 0 to 1000.
    chart.fillRandomData();
    auto *map = qobject_cast<QCPColorMap *>(plot->plottable(0));
    for (int k = 0; k < 16; ++k) {
        for (int v = 0; v < 8; ++v)
            QVERIFY(map->data()->cell(k, v) >= 0 && map->data()->cell(k, v) <= 1000);
    }
    // Switching the labels off takes effect with the next data, not at once.
    chart.setLabelsVisible(false);
    QVERIFY(textItem(plot, 5)->visible());
    chart.setChartData(sampleHeat(16, 8));
    for (int e = 0; e < 128; ++e)
        QVERIFY(!textItem(plot, e)->visible());
}

void TestCharts::colorMap_gradientStops()
{
    ZirColorMapChart chart;
    // The arguments are given as maximum, minimum and medium colour, read from the cleared
    // configuration.
    chart.setGradientColors(getHeatChartMaxColor(), getHeatChartMinColor(), getHeatChartMediumColor());
    auto *map = qobject_cast<QCPColorMap *>(plotOf(&chart)->plottable(0));
    const QMap<double, QColor> stops = map->gradient().colorStops();
    // The gradient has stops at the range's start, at one tenth and at its end.
    QCOMPARE(stops.keys(), (QList<double>{0, 0.1, 1}));
    QCOMPARE(stops.value(0), QColor("#000000"));
    QCOMPARE(stops.value(0.1), QColor("#00a685"));
    QCOMPARE(stops.value(1), QColor("#ffffff"));
    // The colour scale shows the map's own gradient.
    QCOMPARE(map->colorScale()->gradient(), map->gradient());

    // The medium colour is reached within the lowest tenth of the range.
    QRgb rgb = 0;
    // A value of 100 within 0 to 1000 sits at the 0.1 stop, so it must come out as the medium
    // colour, with red 0 and green near 0xa6.
    map->gradient().colorize(QVector<double>{100}.constData(), QCPRange(0, 1000), &rgb, 1);
    QVERIFY2(QColor(rgb).green() >= 0xa6 - 8 && QColor(rgb).red() == 0, qPrintable(QColor(rgb).name()));

    // An unreadable colour name is not rejected: it gives an invalid colour at the bottom stop.
    chart.setGradientColors("#ffffff", "no colour", "#00a685");
    QVERIFY(!map->gradient().colorStops().value(0).isValid());
}

void TestCharts::colorMap_drawsCellColours()
{
    ZirColorMapChart chart;
    chart.resize(800, 500);
    chart.setGradientColors("#ffff00", "#000080", "#2080ff");
    // Labels are hidden so no text covers the cell centres that are sampled.
    chart.setLabelsVisible(false);
    const QVector<double> values = sampleHeat(16, 8);
    chart.setChartData(values);
    QCustomPlot *plot = plotOf(&chart);
    auto *map = qobject_cast<QCPColorMap *>(plot->plottable(0));
    // toPixmap draws the plot off screen at the widget's size, so the chart need not be shown.
    const QImage image = plot->toPixmap().toImage();
    // Cells 0 and 127 are two opposite corners; 17 and 60 lie inside.
    for (int e : {0, 17, 60, 127}) {
        const QPointF centre = cellCentre(map, e % 16, 7 - e / 16);
        const QPoint pixel(qRound(plot->xAxis->coordToPixel(centre.x())), qRound(plot->yAxis->coordToPixel(centre.y())));
        QRgb expected = 0;
        // The expected colour comes from the truncated value, as the map stores it, through the
        // map's own gradient and data range.
        const double value = int(values.at(e));
        map->gradient().colorize(&value, map->dataRange(), &expected, 1);
        QCOMPARE(QColor(image.pixel(pixel)).name(), QColor(expected).name());
    }
}

void TestCharts::colorMap_colorRange_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::newRow("ordered") << 10.0 << 500.0;
    QTest::newRow("reversed") << 500.0 << 10.0;
}

void TestCharts::colorMap_colorRange()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    ZirColorMapChart chart;
    auto *map = qobject_cast<QCPColorMap *>(plotOf(&chart)->plottable(0));
    // Before any call the colour range is 0 to 1000.
    QCOMPARE(map->dataRange(), QCPRange(0, 1000));
    // Both orders of the arguments give the same ordered range on the map and on its colour scale.
    chart.setColorRange(lower, upper);
    QCOMPARE(map->dataRange(), QCPRange(10, 500));
    QCOMPARE(map->colorScale()->dataRange(), QCPRange(10, 500));
}

void TestCharts::colorMap_pictures()
{
    ZirColorMapChart generic;
    showExposed(&generic, QSize(1200, 700));
    // The generic picture uses the configured colour range and colours.
    generic.setColorRange(getHeatChartMinValue(), getHeatChartMaxValue());
    generic.setGradientColors(getHeatChartMaxColor(), getHeatChartMinColor(), getHeatChartMediumColor());
    generic.setMapSize(16, 8);
    generic.setChartData(sampleHeat(16, 8));
    waitForReplot(plotOf(&generic));
    saveArtefact(generic.grab().toImage(), QStringLiteral("heat_map_16x8.png"));

    ZirColorMapChart kxm;
    showExposed(&kxm, QSize(1200, 700));
    kxm.setColorRange(0, 1000);
    kxm.setGradientColors("#ffff00", "#000080", "#2080ff");
    kxm.setMapSize(8, 8);
    // The 8 x 8 picture uses data in the style of a 4417 result with three types per cell and four
    // names.
    kxm.set4417HeatData(sample4417(8, 8, 3), {"mpInt:", "sunB:", "mpInt:", "spInt:"});
    waitForReplot(plotOf(&kxm));
    saveArtefact(kxm.grab().toImage(), QStringLiteral("heat_map_4417_8x8.png"));
}

void TestCharts::colorMap_pacedReplotsShowLastData()
{
    ZirColorMapChart paced;
    ZirColorMapChart reference;
    paced.setGradientColors("#ffff00", "#000080", "#2080ff");
    reference.setGradientColors("#ffff00", "#000080", "#2080ff");
    showExposed(&reference, QSize(1000, 600));
    int replots = 0;
    QCustomPlot *plot = showCountingReplots(&paced, QSize(1000, 600), &replots);

    QVector<double> values;
    for (int i = 0; i < 20; ++i) {
        values = sampleHeat(16, 8);
        for (int e = 0; e < values.size(); ++e)
            values[e] = std::fmod(values[e] + 97 * i + 13 * e, 1000);
        paced.setChartData(values);
    }
    // Twenty sets arrive before the event loop runs: none is drawn yet.
    QCOMPARE(replots, 0);
    QTRY_COMPARE(replots, 1);

    // Each label names its cell and the value the cell shows.
    auto *map = qobject_cast<QCPColorMap *>(plot->plottable(0));
    for (int e = 0; e < 128; ++e) {
        // After the single replot the cells hold the last set, truncated.
        const int value = int(map->data()->cell(e % 16, 7 - e / 16));
        QCOMPARE(value, int(values.at(e)));
        QCOMPARE(textItem(plot, e)->text(),
                 QStringLiteral("row:%1\ncol:%2\n%3").arg(e / 16 + 1).arg(e % 16 + 1).arg(value));
    }
    reference.setChartData(values);
    waitForReplot(plotOf(&reference));
    // The reference draws only the last set, so equal pictures show nothing of the earlier sets
    // was left behind.
    QCOMPARE(plot->grab().toImage(), plotOf(&reference)->grab().toImage());
}

void TestCharts::colorMap_repeatedDataNotRedrawn()
{
    ZirColorMapChart chart;
    int replots = 0;
    QCustomPlot *plot = showCountingReplots(&chart, QSize(600, 400), &replots);
    chart.setChartData(sampleHeat(16, 8));
    QTRY_COMPARE(replots, 1);
    // Identical values are not drawn again.
    chart.setChartData(sampleHeat(16, 8));
    QTest::qWait(100);
    QCOMPARE(replots, 1);

    // The same values with the labels switched off: the labels go.
    chart.setLabelsVisible(false);
    // The same values with labels switched off count as a change: the labels are hidden at once
    // and one replot follows.
    chart.setChartData(sampleHeat(16, 8));
    QVERIFY(!textItem(plot, 0)->visible());
    QTRY_COMPARE(replots, 2);

    // The same KXM4417 matrix after other values, and after a change of map size, is shown again.
    chart.setMapSize(8, 8);
    const QVector<QVector<double>> matrix = sample4417(8, 8, 3);
    const QStringList names{"mpInt:", "sunB:", "mpInt:", "spInt:"};
    chart.set4417HeatData(matrix, names);
    const CellState first = cellState(&chart);
    // Other values come between, so the repeated matrix is not compared against data it was just
    // given.
    chart.setChartData(sampleHeat(8, 8));
    chart.set4417HeatData(matrix, names);
    QVERIFY(cellState(&chart) == first);
    // A size change and back again rebuilds the labels; the same matrix must then give the same
    // state.
    chart.setMapSize(4, 4);
    chart.setMapSize(8, 8);
    chart.set4417HeatData(matrix, names);
    QVERIFY(cellState(&chart) == first);
}

void TestCharts::cellLabel_drawsAsItemText_data()
{
    QTest::addColumn<QString>("text");
    // The alignment is kept as an int in the table and turned back into Qt::Alignment when the
    // label is made.
    QTest::addColumn<int>("alignment");
    QTest::newRow("cell label") << "row:1\ncol:12\n345" << int(Qt::AlignHCenter | Qt::AlignVCenter);
    QTest::newRow("KXM4417 label") << "row:3col:4\nsunB:1.23457e+06\n*mpInt:7" << int(Qt::AlignHCenter | Qt::AlignVCenter);
    QTest::newRow("top left") << "one line" << int(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("empty") << "" << int(Qt::AlignHCenter | Qt::AlignVCenter);
}

void TestCharts::cellLabel_drawsAsItemText()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    // One cache serves the ZirCachedText label; k = 0 draws with QCPItemText as the reference.
    ZirLabelLineCache cache;
    QRect ink[2];
    int inkCount[2] = {0, 0};
    // QMap keeps rows sorted, so the rows can be compared in order.
    QMap<int, int> leftmost[2]; // per pixel row: where its ink starts (shows line spacing and alignment)
    for (int k = 0; k < 2; ++k) {
        QCustomPlot plot;
        plot.resize(300, 200);
        plot.xAxis->setRange(0, 10);
        plot.yAxis->setRange(0, 10);
        // Axes and grids are hidden so every dark pixel belongs to the label.
        for (QCPAxis *axis : plot.axisRect()->axes()) {
            axis->setVisible(false);
            axis->grid()->setVisible(false);
        }
        QCPItemText *label = k == 0 ? new QCPItemText(&plot) : new ZirCachedText(&plot, &cache);
        label->setText(text);
        label->setPositionAlignment(Qt::Alignment(alignment));
        label->setColor(Qt::black);
        // A position off the pixel grid makes glyph placement depend on subpixel offsets.
        label->position->setCoords(4.3, 5.7);
        const QImage image = plot.toPixmap(300, 200).toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Grey below 128 counts as ink.
                if (qGray(image.pixel(x, y)) < 128) {
                    ink[k] |= QRect(x, y, 1, 1);
                    ++inkCount[k];
                    if (!leftmost[k].contains(y))
                        leftmost[k].insert(y, x);
                }
            }
        }
    }
    // Glyphs may land on other subpixel offsets; the text block itself must stay where QCPItemText puts it.
    QVERIFY2(qAbs(ink[0].left() - ink[1].left()) <= 1 && qAbs(ink[0].right() - ink[1].right()) <= 1
                 && qAbs(ink[0].top() - ink[1].top()) <= 1 && qAbs(ink[0].bottom() - ink[1].bottom()) <= 1,
             qPrintable(QStringLiteral("%1,%2 %3x%4 vs %5,%6 %7x%8")
                            .arg(ink[0].x()).arg(ink[0].y()).arg(ink[0].width()).arg(ink[0].height())
                            .arg(ink[1].x()).arg(ink[1].y()).arg(ink[1].width()).arg(ink[1].height())));
    // The two labels' ink counts may differ by one tenth.
    QVERIFY(qAbs(inkCount[0] - inkCount[1]) <= inkCount[0] / 10);
    // Thin strokes (the asterisk) may cross the ink threshold a pixel apart; lines and their alignment may not.
    int offRows = 0;
    for (auto it = leftmost[0].cbegin(); it != leftmost[0].cend(); ++it)
        offRows += leftmost[1].contains(it.key()) && qAbs(leftmost[1].value(it.key()) - it.value()) > 1;
    QVERIFY2(offRows <= 2, qPrintable(QString::number(offRows)));
}

void TestCharts::cellLabel_survivesCacheReset()
{
    QCustomPlot plot;
    plot.resize(300, 200);
    ZirLabelLineCache cache;
    auto *label = new ZirCachedText(&plot, &cache);
    label->setText(QStringLiteral("row:1\ncol:1\n12"));
    label->setColor(Qt::black);
    // Axis-rect ratio 0.5, 0.5 puts the label in the middle of the plot, inside the ink box read
    // below.
    label->position->setType(QCPItemPosition::ptAxisRectRatio);
    label->position->setCoords(0.5, 0.5);
    // One entry short of full: the label's second line empties the cache while its first is in use.
    for (int i = 0; cache.line(QString::number(i), label->font()).text() != QLatin1String("8190"); ++i) {
    }
    const QImage image = plot.toPixmap(300, 200).toImage();
    int ink = 0;
    // The box from 60 to 140 and 100 to 200 surrounds the middle of the 300 x 200 plot, where the
    // label sits.
    for (int y = 60; y < 140; ++y)
        for (int x = 100; x < 200; ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    // More than 50 dark pixels show that the label was drawn in spite of the cache being emptied
    // during it.
    QVERIFY(ink > 50);
}

// Labels drawn from stamps (premultiplied images of repeated lines) look as labels drawn glyph by glyph: every
// channel of every pixel within 2 of it, over cells of many colours, at many subpixel places.
void TestCharts::cellLabel_stampsLookAsGlyphs()
{
    QImage pictures[2];
    int stamps[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        ZirLabelLineCache cache;
        // The first run draws glyph by glyph, the second through stamps; every other setting is
        // the same.
        cache.setStamping(k == 1);
        ZirPlot plot;
        showExposed(&plot, QSize(700, 420));
        for (QCPAxis *axis : plot.axisRect()->axes()) {
            axis->setVisible(false);
            axis->grid()->setVisible(false);
        }
        plot.xAxis->setRange(0, 13);
        plot.yAxis->setRange(0, 7);
        auto *map = new QCPColorMap(plot.xAxis, plot.yAxis);
        map->data()->setSize(12, 6);
        map->data()->setRange(QCPRange(1, 12), QCPRange(1, 6));
        for (int c = 0; c < 72; ++c)
            map->data()->setCell(c % 12, c / 12, (c * 37) % 72);
        map->setGradient(QCPColorGradient::gpJet);
        map->setDataRange(QCPRange(0, 72));
        map->setInterpolate(false);
        for (int e = 0; e < 72; ++e) {
            auto *label = new ZirCachedText(&plot, &cache);
            // One label in five takes the 4417 style, so lines of both kinds are stamped.
            label->setText(e % 5 == 4 ? QStringLiteral("row:%1col:%2\n*mpInt:%3").arg(e / 12 + 1).arg(e % 12 + 1).arg(e * 0.37, 0, 'g', 6)
                                      : QStringLiteral("row:%1\ncol:%2\n%3").arg(e / 12 + 1).arg(e % 12 + 1).arg(e * 13 % 20));
            // Some labels are blue, so stamps must also carry a colour other than black.
            label->setColor(e % 7 == 3 ? QColor("#2060c0") : QColor(Qt::black));
            // The small offsets give each label one of several subpixel positions, which the
            // stamps must keep.
            label->position->setCoords(1 + e % 12 + (e % 9) * 0.013, 1 + e / 12 + (e % 4) * 0.017);
        }
        // Three replots let repeated lines be drawn from stamps made in earlier replots.
        for (int r = 0; r < 3; ++r)
            plot.replot();
        pictures[k] = plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
        stamps[k] = cache.stampCount();
    }
    // With stamping off the cache makes no stamps at all; with it on, more than 40.
    QCOMPARE(stamps[0], 0);
    QVERIFY(stamps[1] > 40);
    QCOMPARE(pictures[0].size(), pictures[1].size());
    int worst = 0;
    int inked = 0;
    for (int y = 0; y < pictures[0].height(); ++y) {
        for (int x = 0; x < pictures[0].width(); ++x) {
            const QRgb a = pictures[0].pixel(x, y);
            const QRgb b = pictures[1].pixel(x, y);
            // The largest difference over all three channels of any pixel.
            worst = qMax(worst, qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)))));
            // Grey below 40 counts as a dark label pixel.
            inked += qGray(a) < 40;
        }
    }
    QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    QVERIFY(inked > 2000); // the labels were drawn
}

// ---- plot widget ----

void TestCharts::plot_paintsAsItsBuffer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("line") << "line";
    QTest::newRow("histogram") << "histogram";
    QTest::newRow("heat map") << "heat map";
}

// A chart's plot paints its layers straight onto the window: the picture is the one QCustomPlot::replot draws
// into the paint buffer and the paint copies, on the screen and in a grab; a paint of parts of the plot (widgets
// on top of it going away) restores those parts of the same picture, and a grab of a part is that part of it.
void TestCharts::plot_paintsAsItsBuffer()
{
    QFETCH(QString, kind);
    // Every kind is held as a ZirChart, so showing and grabbing work the same for each.
    std::unique_ptr<ZirChart> chart;
    if (kind == QLatin1String("line")) {
        setLineChartMinValue(0);
        setLineChartMaxValue(1000);
        auto *line = new ZirLineChart;
        chart.reset(line);
        for (int i = 0; i < 200; ++i) {
            // Each point waits for a new millisecond, so all 200 get keys of their own.
            line->setChartData({500 + 300 * std::sin(i / 15.0) + (i * 7919 % 41)});
            nextMillisecond();
        }
        // All points across the plot.
        QCustomPlot *plot = plotOf(line);
        const QSharedPointer<QCPGraphDataContainer> points = plot->graph(0)->data();
        // The x range spans the first key to the last, so the line crosses the whole plot.
        plot->xAxis->setRange(points->constBegin()->key, (points->constEnd() - 1)->key);
    } else if (kind == QLatin1String("histogram")) {
        chart.reset(new ZirHistogramChart);
        chart->setChartData(sampleHistogram(1024));
    } else {
        auto *heat = new ZirColorMapChart;
        chart.reset(heat);
        heat->setGradientColors("#ffff00", "#000080", "#2080ff");
        heat->setChartData(sampleHeat(16, 8));
    }
    showExposed(chart.get(), QSize(900, 560));
    // The plot must be a ZirPlot, whose replot and paint are the ones examined.
    auto *plot = qobject_cast<ZirPlot *>(plotOf(chart.get()));
    QVERIFY(plot);
    // A plot at the window's origin would hide a wrong offset when it paints straight onto the
    // window.
    QVERIFY(plot->mapTo(chart.get(), QPoint(0, 0)) != QPoint(0, 0)); // painted with an offset into the window
    QTest::qWait(50);

    // ZirPlot's own replot and a synchronous repaint, then both the screen and a grab are read.
    plot->replot();
    plot->repaint();
    const QImage direct = onScreen(plot);
    const QImage directGrab = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The qualified call runs QCustomPlot's replot rather than ZirPlot's; the screen and the grab
    // must come out the same as after the chart's own replot.
    plot->QCustomPlot::replot();
    plot->repaint();
    QCOMPARE(onScreen(plot), direct);
    QCOMPARE(plot->grab().toImage().convertToFormat(QImage::Format_RGB32), directGrab);
    QCOMPARE(directGrab, direct);

    // Two widgets over the plot; when they go, the two parts they covered are painted in one paint.
    plot->replot();
    plot->repaint();
    // The covers are children of the chart, not of the plot, so they sit above it.
    QWidget *covers[2] = {new QWidget(chart.get()), new QWidget(chart.get())};
    const QRect parts[2] = {QRect(plot->width() / 3, 40, 260, 180), QRect(60, plot->height() / 2, 300, 150)};
    for (int k = 0; k < 2; ++k) {
        covers[k]->setAutoFillBackground(true);
        covers[k]->setPalette(QPalette(Qt::red));
        // Each part is given in plot coordinates and moved by the plot's position to chart
        // coordinates.
        covers[k]->setGeometry(parts[k].translated(plot->pos()));
        covers[k]->show();
    }
    // Waits until the red covers have reached the screen.
    QTRY_VERIFY(onScreen(plot) != direct);
    for (QWidget *cover : covers)
        cover->hide();
    // Once both are hidden, the parts they covered must be repainted back to the same picture.
    QTRY_COMPARE(onScreen(plot), direct);
    // A grab of a part of the plot.
    QCOMPARE(plot->grab(parts[0]).toImage().convertToFormat(QImage::Format_RGB32), direct.copy(parts[0]));
}

// The cached ticker gives what QCustomPlot's default ticker gives, through a chain of calls each of which changes
// one of its inputs.
void TestCharts::cachedTicker_followsEveryInput()
{
    struct Input
    {
        // The first input covers 0 to 1100 with the default strategy, sub ticks and labels.
        QCPRange range{0, 1100};
        QLocale locale{QLocale::C};
        QChar format{'g'};
        int precision = 6;
        int count = 10;
        double origin = 0;
        QCPAxisTicker::TickStepStrategy strategy = QCPAxisTicker::tssReadability;
        bool subTicks = true;
        bool labels = true;
    };
    QVector<Input> chain{Input()};
    const auto next = [&chain](const std::function<void(Input &)> &change) {
        Input in = chain.last();
        change(in);
        chain.append(in);
    };
    // Numbers in the tens of thousands let a change of locale or format alter the labels.
    next([](Input &in) { in.range = QCPRange(-2.5e4, 1.25e5); }); // large numbers: locale and format show
    next([](Input &in) { in.locale = QLocale(QLocale::German); });
    next([](Input &in) { in.format = 'f'; });
    next([](Input &in) { in.precision = 1; });
    next([](Input &in) { in.count = 4; });
    next([](Input &in) { in.origin = 0.5; });
    next([](Input &in) { in.strategy = QCPAxisTicker::tssMeetTickCount; });
    // Ticks made for a caller that asks for no sub ticks or labels, then asked for with them.
    next([](Input &in) { in.subTicks = false; });
    next([](Input &in) { in.count = 7; });
    next([](Input &in) { in.subTicks = true; });
    next([](Input &in) { in.labels = false; });
    next([](Input &in) { in.count = 5; });
    next([](Input &in) { in.labels = true; });
    // Both tickers get each input; only cached may return ticks kept from an earlier call.
    ZirCachedTicker cached;
    QCPAxisTicker plain;
    // The chain runs twice, so the second round repeats inputs the cache has seen before.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < chain.size(); ++i) {
            const Input &in = chain.at(i);
            // The tick count, origin and strategy are set on both tickers before each call.
            for (QCPAxisTicker *ticker : {static_cast<QCPAxisTicker *>(&cached), &plain}) {
                ticker->setTickCount(in.count);
                ticker->setTickOrigin(in.origin);
                ticker->setTickStepStrategy(in.strategy);
            }
            QVector<double> ticks[2];
            QVector<double> subTicks[2];
            QVector<QString> labels[2];
            // A null pointer asks for no sub ticks or no labels; a cached result made without them
            // must not be reused when they are asked for.
            cached.generate(in.range, in.locale, in.format, in.precision, ticks[0], in.subTicks ? &subTicks[0] : nullptr,
                            in.labels ? &labels[0] : nullptr);
            plain.generate(in.range, in.locale, in.format, in.precision, ticks[1], in.subTicks ? &subTicks[1] : nullptr,
                           in.labels ? &labels[1] : nullptr);
            // The round and index in each failure message name the input that failed.
            const QByteArray where = QByteArray::number(round) + "/" + QByteArray::number(i);
            QVERIFY2(!ticks[1].isEmpty(), where);
            QVERIFY2(ticks[0] == ticks[1], where);
            QVERIFY2(subTicks[0] == subTicks[1], where);
            QVERIFY2(labels[0] == labels[1], where);
        }
    }
}

// ---- histogram with heat map ----

void TestCharts::histHeat_recordIndex_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("col");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("index");
    // The expected index is (row - 1) * 8 + (column - 1): row 3, column 5 gives 2 * 8 + 4 = 20,
    // row 8, column 8 gives 63.
    QTest::newRow("row 3 col 5") << "3" << "5" << 64 << 20;
    QTest::newRow("row 1 col 1") << "1" << "1" << 64 << 0;
    QTest::newRow("row 8 col 8") << "8" << "8" << 64 << 63;
    // Rows and columns outside 1 to 8, or not numbers at all, select no record.
    QTest::newRow("row 0") << "0" << "1" << 64 << -1;
    QTest::newRow("row 9") << "9" << "1" << 64 << -1;
    QTest::newRow("col 9") << "1" << "9" << 64 << -1;
    QTest::newRow("no number") << "x" << "1" << 64 << -1;
    QTest::newRow("empty") << "" << "" << 64 << -1;
    // Row 2, column 1 is record 8, one past a set of eight records, so nothing is selected.
    QTest::newRow("beyond a short set") << "2" << "1" << 8 << -1;
}

void TestCharts::histHeat_recordIndex()
{
    QFETCH(QString, row);
    QFETCH(QString, col);
    QFETCH(int, records);
    QFETCH(int, index);
    // Record i carries a histogram of 383 bins that all hold i + 1.
    QVector<Zir4417HistHeatData> frameSet(records);
    for (int i = 0; i < records; ++i) {
        QByteArray payload;
        for (int bin = 0; bin < 383; ++bin)
            payload.append(char((i + 1) & 0xff)).append(char((i + 1) >> 8));
        // initData must accept a payload of 383 two-byte bins.
        QVERIFY(frameSet[i].initData(payload));
    }
    ZirHistHeatChartWidget widget;
    // Row and column are typed into the widget's line edits before the records arrive.
    widget.findChild<QLineEdit *>(QStringLiteral("m_rowLineEdit"))->setText(row);
    widget.findChild<QLineEdit *>(QStringLiteral("m_colLineEdit"))->setText(col);
    auto *hist = widget.findChild<ZirHistogramChart *>(QStringLiteral("m_histChart"));
    // The bars are read through the 1D plottable interface, which gives dataMainValue.
    QCPAbstractPlottable1D<QCPBarsData> *bars = qobject_cast<QCPBars *>(plotOf(hist)->plottable(0));

    widget.slotGet4417HistHeatData(frameSet);
    if (index < 0) {
        // With no record selected the histogram shows nothing.
        QCOMPARE(bars->dataCount(), 0);
    } else {
        QCOMPARE(bars->dataCount(), 383);
        QCOMPARE(bars->dataMainValue(0), double(index + 1));
        // All bins are equal, so the first one holds the peak.
        QCOMPARE(textItem(plotOf(hist), 0)->text(), QStringLiteral("PeakPos:(0, %1)").arg(index + 1));
    }
}

void TestCharts::histHeat_heatDataAndRanges()
{
    // The colour is configured before the widget is built, and the gradient test below expects it.
    setHeatChartMinColor("#102030");
    ZirHistHeatChartWidget widget;
    // The widget opens at its fixed default size.
    QCOMPARE(widget.size(), QSize(1461, 679));
    auto *heat = widget.findChild<ZirColorMapChart *>(QStringLiteral("m_heatChart"));
    auto *hist = widget.findChild<ZirHistogramChart *>(QStringLiteral("m_histChart"));
    QVERIFY(heat && hist);
    QCustomPlot *heatPlot = plotOf(heat);
    QCustomPlot *histPlot = plotOf(hist);
    auto *map = qobject_cast<QCPColorMap *>(heatPlot->plottable(0));

    widget.slotGetHeatData(sampleHeat(8, 8), 8, 8); // the main window feeds the widget
    QCOMPARE(map->data()->keySize(), 8);
    // Element 0 lands at key 0, value index 7, truncated to an int.
    QCOMPARE(map->data()->cell(0, 7), double(int(sampleHeat(8, 8)[0])));
    QCOMPARE(heatPlot->itemCount(), 64);

    widget.setHeatRange(5, 900);
    QCOMPARE(map->dataRange(), QCPRange(5, 900));
    // The gradient's lowest stop carries the configured minimum colour.
    QCOMPARE(map->gradient().colorStops().value(0), QColor("#102030"));

    widget.setHistRange(0, 2000);
    // The pinned histogram range snaps back after a direct move.
    histPlot->yAxis->moveRange(100);
    QCOMPARE(histPlot->yAxis->range(), QCPRange(0, 2000));

    hist->setChartData(sampleHistogram(383));
    // Row 3, column 5 is typed in before the picture, so the saved image shows a filled selection.
    widget.findChild<QLineEdit *>(QStringLiteral("m_rowLineEdit"))->setText("3");
    widget.findChild<QLineEdit *>(QStringLiteral("m_colLineEdit"))->setText("5");
    widget.setHistRange(0, 3500);
    showExposed(&widget, widget.size());
    saveArtefact(widget.grab().toImage(), QStringLiteral("hist_heat_widget.png"));
}

QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
