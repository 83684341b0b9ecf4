#pragma once

#include "device/Zir4417Data.h"

#include <QVector>
#include <QWidget>

namespace Ui {
class ZirHistHeatChartWidget;
}

// A heat map beside the histogram of the zone chosen by row and column (1 ... 8 each). Fed by the main
// window like every chart.
class ZirHistHeatChartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ZirHistHeatChartWidget(QWidget *parent = nullptr);
    ~ZirHistHeatChartWidget() override;

    void setHeatRange(double lower, double upper);
    void setHistRange(double lower, double upper);
    void clearCharts();

    static constexpr int kGridSize = 8;

public slots:
    void slotGetHeatData(const QVector<double> &values, int width, int height);
    // The records of one complete 8 × 8 frame set; shows the histogram of the chosen zone.
    void slotGet4417HistHeatData(const QVector<Zir4417HistHeatData> &records);

private:
    // Index of the chosen zone's record in a frame set of recordCount records, or -1 when the row or
    // column is not 1 ... 8 or the index lies beyond the set.
    int selectedRecordIndex(int recordCount) const;

    Ui::ZirHistHeatChartWidget *ui;
};
