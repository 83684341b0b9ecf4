// Text in the chart plots drawn through caches: tick labels and text items look as drawn without them, whatever
// input changes between paints.
#include "charts/ZirCachedText.h"
#include "charts/ZirCachedTicker.h"
#include "charts/ZirTickLabels.h"

#include <QtTest>
#include <qcustomplot.h>

#include <memory>

namespace {

QImage render(QCustomPlot *plot)
{
    plot->replot();
    return plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The largest difference of a channel between two pictures of one size, and where it is.
int worstDifference(const QImage &a, const QImage &b, QPoint *where = nullptr)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = qMax(qAbs(qRed(p) - qRed(q)), qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))));
            if (d > worst) {
                worst = d;
                if (where)
                    *where = QPoint(x, y);
            }
        }
    }
    return worst;
}

QString describe(const QImage &a, const QImage &b)
{
    QPoint where;
    const int worst = worstDifference(a, b, &where);
    return QStringLiteral("worst %1 at %2,%3").arg(worst).arg(where.x()).arg(where.y());
}

// A plot shown at a size of its own: each render draws it once (a hidden one replots again for its resize).
std::unique_ptr<QCustomPlot> sizedPlot(QSize size)
{
    std::unique_ptr<QCustomPlot> plot(new QCustomPlot);
    plot->resize(size);
    plot->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(plot.get())); }();
    return plot;
}

// A font of a pixel size: QCustomPlot measures labels for its layout at the screen's resolution and draws them at
// the paint device's, which may differ; a layout made from cached labels then differs from one made before.
QFont pixelFont(const QFont &font, int pixels)
{
    QFont sized(font);
    sized.setPixelSize(pixels);
    return sized;
}

// A plot with the axes of the histogram chart: more bottom labels than QCustomPlot caches, fractional left ones.
std::unique_ptr<QCustomPlot> axisPlot(bool cachedLabels)
{
    std::unique_ptr<QCustomPlot> plot = sizedPlot(QSize(640, 360));
    plot->setLocale(QLocale::c());
    for (QCPAxis *axis : {plot->xAxis, plot->yAxis}) {
        axis->setTicker(QSharedPointer<QCPAxisTicker>(new ZirCachedTicker));
        axis->setTickLabelFont(pixelFont(axis->tickLabelFont(), 13));
        if (cachedLabels)
            zirUseTickLabelPainter(axis);
    }
    plot->xAxis->setRange(0, 1600);
    plot->xAxis->ticker()->setTickCount(15); // 17 labels
    plot->yAxis->setRange(0, 1.5);
    plot->xAxis->setLabel(QStringLiteral("bin"));
    plot->yAxis->setLabel(QStringLiteral("counts"));
    plot->xAxis->setLabelFont(pixelFont(plot->xAxis->labelFont(), 13));
    plot->yAxis->setLabelFont(pixelFont(plot->yAxis->labelFont(), 13));
    plot->xAxis->setSelectableParts(QCPAxis::spAxis | QCPAxis::spTickLabels | QCPAxis::spAxisLabel);
    plot->yAxis->setSelectableParts(QCPAxis::spAxis | QCPAxis::spTickLabels | QCPAxis::spAxisLabel);
    return plot;
}

// Named changes of every input that shapes a tick label.
void applyChange(QCustomPlot *plot, const QString &change)
{
    QCPAxis *x = plot->xAxis;
    QCPAxis *y = plot->yAxis;
    if (change == QLatin1String("steady"))
        return;
    if (change == QLatin1String("text"))
        x->setRange(0, 3300);
    else if (change == QLatin1String("position"))
        x->setRange(-37, 1563);
    else if (change == QLatin1String("font"))
        x->setTickLabelFont(pixelFont(QFont(x->tickLabelFont().family(), 11, QFont::Bold), 15));
    else if (change == QLatin1String("colour"))
        x->setTickLabelColor(QColor(200, 30, 30));
    else if (change == QLatin1String("rotation"))
        x->setTickLabelRotation(35);
    else if (change == QLatin1String("side"))
        y->setTickLabelSide(QCPAxis::lsInside);
    else if (change == QLatin1String("padding"))
        x->setTickLabelPadding(11);
    else if (change == QLatin1String("offset"))
        y->setOffset(6);
    else if (change == QLatin1String("format"))
        y->setNumberFormat(QStringLiteral("f"));
    else if (change == QLatin1String("precision"))
        y->setNumberPrecision(2);
    else if (change == QLatin1String("locale"))
        plot->setLocale(QLocale(QLocale::German));
    else if (change == QLatin1String("selected"))
        x->setSelectedParts(QCPAxis::spTickLabels);
    else if (change == QLatin1String("powers"))
        x->setNumberFormat(QStringLiteral("e")); // the same texts as "eb", drawn plain
    else if (change == QLatin1String("cross"))
        x->setNumberFormat(QStringLiteral("ebc")); // the same texts as "eb", another sign
    else if (change == QLatin1String("title"))
        y->setLabel(QStringLiteral("counts per bin"));
    else if (change == QLatin1String("title lines"))
        y->setLabel(QStringLiteral("counts\nper bin"));
    else if (change == QLatin1String("title font"))
        x->setLabelFont(pixelFont(QFont(x->labelFont().family(), 9, QFont::Bold), 16));
    else if (change == QLatin1String("title colour"))
        y->setLabelColor(QColor(20, 120, 40));
    else if (change == QLatin1String("title padding"))
        y->setLabelPadding(12);
    else if (change == QLatin1String("title over wide labels"))
        y->setRange(0, 1234567);
    else if (change == QLatin1String("inside labels"))
        x->setTickLabelSide(QCPAxis::lsInside);
    else if (change == QLatin1String("log scale"))
        x->setScaleType(QCPAxis::stLogarithmic); // the same texts, "1" of a power dropped
    else
        QFAIL(qPrintable(change));
}

// The state a change starts from: powers of ten on the bottom axis for the number style changes.
void applyStart(QCustomPlot *plot, const QString &change)
{
    if (change == QLatin1String("powers") || change == QLatin1String("cross") || change == QLatin1String("log scale")) {
        plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTickerLog));
        plot->xAxis->setRange(1, 1e5);
        plot->xAxis->setNumberFormat(QStringLiteral("eb"));
        plot->xAxis->setNumberPrecision(0);
    }
}

} // namespace

class TestChartsText : public QObject
{
    Q_OBJECT
private slots:
    void tickLabels_followEveryInput_data();
    void tickLabels_followEveryInput();
    void tickLabels_manyLabelsStayCached();
    void tickLabels_changingLabelsNotCached();
    void tickLabels_exportsAsQCustomPlot();
    void cachedText_followsEveryInput_data();
    void cachedText_followsEveryInput();
    void cachedText_drawsAsItemText_data();
    void cachedText_drawsAsItemText();
};
void TestChartsText::tickLabels_followEveryInput_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change :
         {"steady", "text", "position", "font", "colour", "rotation", "side", "padding", "offset", "format",
          "precision", "locale", "selected", "powers", "cross", "log scale", "title", "title lines", "title font",
          "title colour", "title padding", "title over wide labels", "inside labels"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// An axis painted three times (labels drawn through the scratch image, then cached, then from the cache), then
// changed: its next paints are, pixel for pixel, a fresh axis with QCustomPlot's own painter in the new state.
void TestChartsText::tickLabels_followEveryInput()
{
    QFETCH(QString, change);
    const auto cachedPlot = axisPlot(true);
    applyStart(cachedPlot.get(), change);
    for (int i = 0; i < 3; ++i)
        render(cachedPlot.get());
    applyChange(cachedPlot.get(), change);

    const auto reference = axisPlot(false);
    applyStart(reference.get(), change);
    applyChange(reference.get(), change);
    const QImage expected = render(reference.get());
    if (change != QLatin1String("steady"))
        QVERIFY(expected != render(axisPlot(false).get())); // the change shows
    for (int paint = 0; paint < 3; ++paint) {
        const QImage actual = render(cachedPlot.get());
        QVERIFY2(actual == expected,
                 qPrintable(QStringLiteral("paint %1: %2").arg(paint).arg(describe(expected, actual))));
    }
    // Each part of the axes is where it is drawn: a click selects what it would select on QCustomPlot's own axes.
    for (int y = 0; y < 360; y += 3) {
        for (int x = 0; x < 640; x += 3) {
            for (int a = 0; a < 2; ++a) {
                QCPAxis *axes[2] = {a == 0 ? reference->xAxis : reference->yAxis,
                                    a == 0 ? cachedPlot->xAxis : cachedPlot->yAxis};
                QVERIFY2(axes[0]->getPartAt(QPointF(x, y)) == axes[1]->getPartAt(QPointF(x, y)),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
    }
}

// The 17 labels of the bottom axis are drawn through the scratch image once, cached at the next paint and drawn
// from the cache since (QCustomPlot's 16-entry cache would make each of them anew at every paint).
void TestChartsText::tickLabels_manyLabelsStayCached()
{
    const auto plot = axisPlot(true);
    const auto reference = axisPlot(false);
    const QImage expected = render(reference.get());
    ZirTickLabelPainter *bottom = zirUseTickLabelPainter(plot->xAxis);
    QCOMPARE(zirUseTickLabelPainter(plot->xAxis), bottom); // given once

    QImage frames[4];
    for (QImage &frame : frames)
        frame = render(plot.get());
    QCOMPARE(bottom->scratchDraws(), 17);
    QCOMPARE(bottom->cachedLabels(), 17);
    for (const QImage &frame : frames)
        QVERIFY2(frame == expected, qPrintable(describe(expected, frame)));
}

// Labels that change at every paint go through the scratch image and never fill the cache.
void TestChartsText::tickLabels_changingLabelsNotCached()
{
    const auto plot = axisPlot(true);
    ZirTickLabelPainter *bottom = zirUseTickLabelPainter(plot->xAxis);
    plot->xAxis->setNumberFormat(QStringLiteral("f"));
    plot->xAxis->setNumberPrecision(1);
    int labels = 0;
    for (int paint = 0; paint < 6; ++paint) {
        plot->xAxis->ticker()->setTickOrigin(0.1 * (paint + 1)); // 0.1, 100.1, ... then 0.2, 100.2, ...
        const QImage actual = render(plot.get());
        const auto reference = axisPlot(false);
        reference->xAxis->setNumberFormat(QStringLiteral("f"));
        reference->xAxis->setNumberPrecision(1);
        reference->xAxis->ticker()->setTickOrigin(0.1 * (paint + 1));
        const QImage expected = render(reference.get());
        QVERIFY2(actual == expected, qPrintable(describe(expected, actual)));
        labels += 16;
    }
    QVERIFY2(bottom->scratchDraws() >= labels, qPrintable(QString::number(bottom->scratchDraws())));
    QCOMPARE(bottom->cachedLabels(), 0);
}

// Exports and plots without label caching draw their labels as QCustomPlot does, none through the scratch image.
void TestChartsText::tickLabels_exportsAsQCustomPlot()
{
    const auto plot = axisPlot(true);
    const auto reference = axisPlot(false);
    ZirTickLabelPainter *bottom = zirUseTickLabelPainter(plot->xAxis);
    QCOMPARE(plot->toPixmap(640, 360).toImage(), reference->toPixmap(640, 360).toImage());
    plot->setPlottingHint(QCP::phCacheLabels, false);
    reference->setPlottingHint(QCP::phCacheLabels, false);
    QCOMPARE(render(plot.get()), render(reference.get()));
    QCOMPARE(bottom->scratchDraws(), 0);
    QCOMPARE(bottom->cachedLabels(), 0);
    // Caching on again: the scratch image at the first paint.
    plot->setPlottingHint(QCP::phCacheLabels, true);
    render(plot.get());
    QVERIFY(bottom->scratchDraws() > 0);
}

void TestChartsText::cachedText_followsEveryInput_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("shared");
    for (const bool shared : {false, true}) {
        for (const char *change : {"steady", "text", "font", "colour", "alignment", "text alignment", "padding",
                                   "position", "rotation", "box"})
            QTest::addRow("%s%s", change, shared ? ", shared cache" : "") << QString::fromLatin1(change) << shared;
    }
}

// A text item drawn three times (laid out, stamped, from the stamp), then changed, looks at its next paints as
// QCPItemText draws it (with a cache of its own), or as the item drawn glyph by glyph from a fresh cache (with a
// shared one).
void TestChartsText::cachedText_followsEveryInput()
{
    QFETCH(QString, change);
    QFETCH(bool, shared);
    enum Kind { Own, Shared, Plain };
    const auto makePlot = [](Kind kind, ZirLabelLineCache *cache) {
        std::unique_ptr<QCustomPlot> plot = sizedPlot(QSize(400, 240));
        QCPItemText *item = nullptr;
        if (kind == Plain)
            item = new QCPItemText(plot.get());
        else if (kind == Shared)
            item = new ZirCachedText(plot.get(), cache);
        else
            item = new ZirCachedText(plot.get());
        item->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        item->position->setType(QCPItemPosition::ptAxisRectRatio);
        item->position->setCoords(0.72, 0.05);
        item->setColor(Qt::darkGreen);
        item->setPadding(QMargins(2, 2, 2, 2));
        item->setText(QStringLiteral("SumBins: 123456"));
        return plot;
    };
    const auto applyTo = [&change](QCustomPlot *plot) {
        auto *item = qobject_cast<QCPItemText *>(plot->item(0));
        if (change == QLatin1String("text"))
            item->setText(QStringLiteral("SumBins: 123457\nPeakPos:(512, 77)"));
        else if (change == QLatin1String("font"))
            item->setFont(QFont(item->font().family(), 13));
        else if (change == QLatin1String("colour"))
            item->setColor(QColor(20, 40, 200));
        else if (change == QLatin1String("alignment"))
            item->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
        else if (change == QLatin1String("text alignment")) {
            item->setText(QStringLiteral("SumBins: 123456\n77"));
            item->setTextAlignment(Qt::AlignRight);
        } else if (change == QLatin1String("padding"))
            item->setPadding(QMargins(9, 5, 2, 2));
        else if (change == QLatin1String("position"))
            item->position->setCoords(0.3137, 0.4471);
        else if (change == QLatin1String("rotation"))
            item->setRotation(20);
        else if (change == QLatin1String("box"))
            item->setPen(QPen(Qt::black));
    };
    ZirLabelLineCache cache;
    const auto plot = makePlot(shared ? Shared : Own, &cache);
    if (change == QLatin1String("text alignment"))
        qobject_cast<QCPItemText *>(plot->item(0))->setText(QStringLiteral("SumBins: 123456\n77"));
    for (int i = 0; i < 3; ++i)
        render(plot.get());
    applyTo(plot.get());

    ZirLabelLineCache uncached;
    uncached.setStamping(false);
    const auto reference = makePlot(shared ? Shared : Plain, &uncached);
    applyTo(reference.get());
    const QImage expected = render(reference.get());
    if (change != QLatin1String("steady"))
        QVERIFY(expected != render(makePlot(shared ? Shared : Plain, &uncached).get())); // the change shows
    for (int paint = 0; paint < 3; ++paint) {
        const QImage actual = render(plot.get());
        QVERIFY2(worstDifference(expected, actual) <= 2,
                 qPrintable(QStringLiteral("paint %1: %2").arg(paint).arg(describe(expected, actual))));
    }
}

void TestChartsText::cachedText_drawsAsItemText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("textAlignment");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QPointF>("position");
    const int topLeft = int(Qt::AlignLeft | Qt::AlignTop);
    const int centre = int(Qt::AlignCenter);
    QTest::newRow("corner text") << "SumBins: 123456" << topLeft << topLeft << QColor(Qt::green) << QPointF(0.72, 0.05);
    QTest::newRow("corner text, other place")
        << "PeakPos:(512, 7701)" << topLeft << topLeft << QColor(Qt::green) << QPointF(0.7213, 0.0037);
    QTest::newRow("cell label") << "row:1\ncol:12\n345" << centre << centre << QColor(Qt::black)
                                << QPointF(0.3171, 0.4433);
    QTest::newRow("right aligned lines")
        << "sunB:1.23457e+06\n*mpInt:7" << int(Qt::AlignRight | Qt::AlignBottom) << int(Qt::AlignRight)
        << QColor(20, 60, 200) << QPointF(0.6659, 0.7781);
}

// Plain texts look as QCPItemText draws them, at their first paint (laid out) and later ones (stamped).
void TestChartsText::cachedText_drawsAsItemText()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(int, textAlignment);
    QFETCH(QColor, color);
    QFETCH(QPointF, position);
    QImage frames[2][3];
    for (int k = 0; k < 2; ++k) {
        const auto plot = sizedPlot(QSize(901, 533));
        QCPItemText *item = k == 0 ? new QCPItemText(plot.get()) : new ZirCachedText(plot.get());
        item->setPositionAlignment(Qt::Alignment(alignment));
        item->setTextAlignment(Qt::Alignment(textAlignment));
        item->position->setType(QCPItemPosition::ptAxisRectRatio);
        item->position->setCoords(position);
        item->setColor(color);
        item->setPadding(QMargins(2, 2, 2, 2));
        item->setText(text);
        for (QImage &frame : frames[k])
            frame = render(plot.get());
    }
    for (int paint = 0; paint < 3; ++paint) {
        QVERIFY2(frames[0][paint] != render(sizedPlot(QSize(901, 533)).get()), "no text drawn");
        const QImage &plain = frames[0][paint];
        const QImage &cached = frames[1][paint];
        QVERIFY2(worstDifference(plain, cached) <= 2,
                 qPrintable(QStringLiteral("paint %1: %2").arg(paint).arg(describe(plain, cached))));
    }
}

QTEST_MAIN(TestChartsText)
#include "tst_charts_text.moc"
