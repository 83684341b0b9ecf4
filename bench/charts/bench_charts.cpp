// Cost of one frame of each chart at its usual size with realistic data (the data call, which replots, and
// the paint it schedules), as the frame rate one core can hold. The CPU time of the GUI thread is the figure
// that counts on a busy machine; the wall-clock time is printed beside it. A chart that draws at most once
// per display frame takes its data faster than it draws: the replots are counted, and the CPU time per
// drawn frame (all the time spent, over the replots) is printed as well.
// Run: QT_QPA_PLATFORM=offscreen build/bench/charts/bench_charts [frames [name filter]]
#include "bench/support/ZirBenchProcess.h"

#include "app/ZirConfig.h"
#include "charts/Zir4417ChartDialog.h"
#include "charts/ZirColorMapChart.h"
#include "charts/ZirHistogramChart.h"
#include "charts/ZirLineChart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <qcustomplot.h>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

using zirbench::threadCpuMs;

QVector<double> histogram(int bins, QRandomGenerator &rng)
{
    QVector<double> v(bins);
    const int peak = 200 + rng.bounded(600);
    for (int i = 0; i < bins; ++i)
        v[i] = 40 + rng.bounded(20) + 3000.0 * std::exp(-std::pow((i - peak) / 12.0, 2));
    return v;
}

QVector<double> heat(int cells, QRandomGenerator &rng)
{
    QVector<double> v(cells);
    for (double &x : v)
        x = rng.bounded(1001);
    return v;
}

// Runs frames of a chart; with a pace (frames per second) the frames keep that wall-clock rhythm, as the
// chart timers deliver them, and the time between them is not counted.
QString g_filter;

// Histogram and heat-map data arrive on the chart tick and are drawn at most once per display frame: they are
// fed at the display rate, so that each frame of data is drawn.
constexpr int kDisplayRate = 60;

void measure(const char *name, QWidget *widget, int frames, const std::function<void(int)> &frame, int pace = 0)
{
    if (!QString::fromLatin1(name).contains(g_filter))
        return;
    widget->show();
    int replots = 0;
    QObject counter;
    for (QCustomPlot *plot : widget->findChildren<QCustomPlot *>())
        QObject::connect(plot, &QCustomPlot::afterReplot, &counter, [&replots]() { ++replots; });
    QElapsedTimer clock;
    clock.start();
    const auto waitFor = [&](int i) {
        if (pace > 0) {
            while (clock.nsecsElapsed() < qint64(i) * 1000000000 / pace)
                QThread::usleep(200);
        }
    };
    for (int i = 0; i < 30; ++i) {
        frame(i);
        QCoreApplication::processEvents();
    }
    // Let a replot still waiting for its frame land before the count starts.
    QThread::msleep(40);
    QCoreApplication::processEvents();
    QVector<double> cpu;
    double wall = 0;
    replots = 0;
    clock.restart();
    for (int i = 0; i < frames; ++i) {
        waitFor(i);
        const double c0 = threadCpuMs();
        QElapsedTimer t;
        t.start();
        frame(i);
        QCoreApplication::processEvents();
        wall += t.nsecsElapsed() / 1e6;
        cpu.append(threadCpuMs() - c0);
    }
    // The replot still waiting for its frame belongs to these frames.
    while (clock.nsecsElapsed() < qint64(frames) * 1000000000 / std::max(pace, 1) + 40000000) {
        QThread::usleep(200);
        const double c0 = threadCpuMs();
        QCoreApplication::processEvents();
        cpu.last() += threadCpuMs() - c0;
        if (pace <= 0)
            break;
    }
    double cpuSum = 0;
    for (double c : cpu)
        cpuSum += c;
    const double cpuMean = cpuSum / frames;
    std::sort(cpu.begin(), cpu.end());
    const double p99 = cpu.at(std::min<int>(cpu.size() - 1, int(cpu.size() * 0.99)));
    std::printf("%-44s %4dx%-4d cpu mean %6.3f ms  p99 %6.3f ms  wall mean %6.3f ms  -> %5.0f FPS"
                "  %4d replots, %6.3f ms per drawn frame\n",
                name, widget->width(), widget->height(), cpuMean, p99, wall / frames, 1000.0 / cpuMean, replots,
                replots > 0 ? cpuSum / replots : 0.0);
    widget->hide();
}

void lineChart(const char *name, double lower, double upper, double noise, int frames, QRandomGenerator &rng)
{
    setLineChartMinValue(lower);
    setLineChartMaxValue(upper);
    ZirLineChart chart;
    chart.resize(1200, 700);
    const auto sample = [&] { return 1000 + (rng.generateDouble() - 0.5) * 2 * noise; };
    // A full window of points 1/300 s apart, as the fastest line timer delivers them.
    measure("  (filling 1024 points at 300 FPS)", &chart, ZirLineChart::kMaxPoints,
            [&](int) { chart.setChartData({sample()}); }, 300);
    measure(name, &chart, frames, [&](int) { chart.setChartData({sample()}); }, 300);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 600;
    g_filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QRandomGenerator rng(42);
    std::printf("%d frames per chart, platform %s\n", frames, qPrintable(QGuiApplication::platformName()));

    lineChart("line chart, 1024 points, y 0..65535", 0, 65535, 30, frames, rng);
    lineChart("line chart, 1024 points, y 0..2000, +-30", 0, 2000, 30, frames, rng);
    lineChart("line chart, 1024 points, y 900..1100, +-30", 900, 1100, 30, frames, rng);
    {
        ZirHistogramChart chart;
        chart.resize(1200, 700);
        chart.setYRange(0, 3500);
        QVector<QVector<double>> data;
        for (int i = 0; i < 16; ++i)
            data.append(histogram(1024, rng));
        measure("histogram, 1024 bins", &chart, frames, [&](int i) { chart.setChartData(data.at(i % 16)); },
                kDisplayRate);
    }
    {
        Zir4417ChartDialog dialog;
        QVector<QVector<double>> data;
        for (int i = 0; i < 16; ++i)
            data.append(histogram(1024, rng));
        measure("summed histogram dialog, 1024 bins", &dialog, frames,
                [&](int i) { dialog.slotGetSumHistData(data.at(i % 16)); }, kDisplayRate);
    }
    {
        ZirColorMapChart chart;
        chart.resize(1200, 700);
        chart.setGradientColors("#ffffff", "#000000", "#00a685");
        QVector<QVector<double>> data;
        for (int i = 0; i < 16; ++i)
            data.append(heat(128, rng));
        measure("heat map 16x8 with labels", &chart, frames, [&](int i) { chart.setChartData(data.at(i % 16)); },
                kDisplayRate);
        chart.setLabelsVisible(false);
        measure("heat map 16x8 without labels", &chart, frames, [&](int i) { chart.setChartData(data.at(i % 16)); },
                kDisplayRate);
    }
    {
        ZirColorMapChart chart;
        chart.resize(1200, 700);
        chart.setGradientColors("#ffffff", "#000000", "#00a685");
        chart.setMapSize(8, 8);
        QVector<QVector<double>> data;
        for (int i = 0; i < 16; ++i)
            data.append(heat(64, rng));
        measure("heat map 8x8 with labels", &chart, frames, [&](int i) { chart.setChartData(data.at(i % 16)); },
                kDisplayRate);
    }
    {
        ZirColorMapChart chart;
        chart.resize(1200, 700);
        chart.setGradientColors("#ffffff", "#000000", "#00a685");
        chart.setMapSize(8, 8);
        const QStringList names{"mpInt:", "sunB:", "mpInt:", "spInt:"};
        QVector<QVector<QVector<double>>> data;
        for (int i = 0; i < 16; ++i) {
            QVector<QVector<double>> matrix{heat(64, rng)};
            for (int e = 0; e < 64; ++e)
                matrix.append(heat(3, rng));
            data.append(matrix);
        }
        measure("KXM4417 heat map 8x8, 3 types", &chart, frames,
                [&](int i) { chart.set4417HeatData(data.at(i % 16), names); }, kDisplayRate);
    }
    return 0;
}
