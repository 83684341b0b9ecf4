#pragma once

#include "charts/ZirChart.h"

class ZirPlot;
class ZirReplotPacer;

// Measured distance over wall-clock time; keeps the newest 1024 points.
class ZirLineChart : public ZirChart
{
    Q_OBJECT
public:
    explicit ZirLineChart(QWidget *parent = nullptr);
    ~ZirLineChart() override = default;

    void initChart() override;
    // Appends data[0] at the current time; an empty vector is ignored.
    void setChartData(const QVector<double> &data) override;
    // Appends a value at a wall-clock time (milliseconds since the epoch, not before the last point's).
    // The point is taken at once; the plot is drawn at most once per display frame (the fastest line
    // timer ticks five times per frame).
    void addValue(double value, qint64 timeMs);
    void clearChart() override;

    static constexpr int kMaxPoints = 1024;

private:
    ZirPlot *m_plot = nullptr;
    ZirReplotPacer *m_pacer = nullptr;
    // Key of every point added and still counted, oldest first.
    QVector<double> m_timeStamps;
};
