/*
 * Base chart defaults: each virtual method does nothing, and any data passed in is ignored.
 */
#include "charts/ZirChart.h"

ZirChart::ZirChart(QWidget *parent)
    : QWidget(parent)
{
}

void ZirChart::initChart()
{
}

void ZirChart::setChartData(const QVector<double> &data)
{
    Q_UNUSED(data)
}

void ZirChart::clearChart()
{
}
