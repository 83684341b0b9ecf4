#pragma once

#include <QVector>
#include <QWidget>

// Base of every chart widget: the main window holds its current chart through this type.
class ZirChart : public QWidget
{
    Q_OBJECT
public:
    explicit ZirChart(QWidget *parent = nullptr);
    ~ZirChart() override = default;

    // Builds the plot; every subclass constructor calls its own.
    virtual void initChart();
    // Shows one new data vector.
    virtual void setChartData(const QVector<double> &data);
    // Removes what is shown.
    virtual void clearChart();
};
