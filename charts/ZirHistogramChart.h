#pragma once

#include "charts/ZirChart.h"

#include <qcustomplot.h>

class ZirPlot;
class ZirReplotPacer;

// Photon counts per time bin as bars, with the peak position and the bin sum written into the plot.
// The y axis is pinned: any drag or zoom of it snaps back to the range given to setYRange.
class ZirHistogramChart : public ZirChart
{
    Q_OBJECT
public:
    explicit ZirHistogramChart(QWidget *parent = nullptr);
    ~ZirHistogramChart() override = default;

    void initChart() override;
    // Replaces the bars; an empty vector is ignored. The first histogram fixes the x range. The data are taken
    // at once; the plot is drawn at most once per display frame. The histogram shown again changes nothing.
    void setChartData(const QVector<double> &data) override;
    void clearChart() override;

    void setYRange(double lower, double upper);

private slots:
    void slotRangeChanged(const QCPRange &newRange, const QCPRange &oldRange);

private:
    ZirPlot *m_plot = nullptr;
    ZirReplotPacer *m_pacer = nullptr;
    int m_peakIndex = 0;
    int m_peakValue = 0;
    QCPItemText *m_peakText = nullptr;
    QCPItemText *m_sumText = nullptr;
    QCPBars *m_bars = nullptr;
    QVector<double> m_keys;
    // The histogram shown.
    QVector<double> m_shown;
    double m_yLower = 0;
    double m_yUpper = 0;
};
