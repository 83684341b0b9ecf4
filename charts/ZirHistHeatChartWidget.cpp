/*
 * Passes data from the main window to the two charts of the generated form. Heat values go to the
 * heat map together with the map's size. From a set of records, only the one chosen by the row and
 * column fields feeds the histogram. The range setters pass straight through, and setting the heat
 * range also applies the gradient colours from the configuration again.
 */
#include "charts/ZirHistHeatChartWidget.h"
#include "ui_ZirHistHeatChartWidget.h"

#include "app/ZirConfig.h"
#include "charts/ZirChartsLog.h"


ZirHistHeatChartWidget::ZirHistHeatChartWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ZirHistHeatChartWidget)
{
    ui->setupUi(this);
    ui->m_heatChart->clearChart();
    ui->m_histChart->clearChart();
}

ZirHistHeatChartWidget::~ZirHistHeatChartWidget()
{
    delete ui;
}

void ZirHistHeatChartWidget::slotGetHeatData(const QVector<double> &values, int width, int height)
{
    qCDebug(zirChartsData) << Q_FUNC_INFO << "get heat data";
    ui->m_heatChart->setMapSize(width, height);
    ui->m_heatChart->setChartData(values);
}

void ZirHistHeatChartWidget::slotGet4417HistHeatData(const QVector<Zir4417HistHeatData> &records)
{
    // A selection that is out of range returns early, so the histogram keeps showing what it
    // showed before.
    const int index = selectedRecordIndex(records.size());
    if (index < 0)
        return;
    const QVector<double> histogram = records.at(index).getHistData();
    qCDebug(zirChartsData) << Q_FUNC_INFO << "hist heat hist data:" << histogram.size() << "bins";
    ui->m_histChart->setChartData(histogram);
}

int ZirHistHeatChartWidget::selectedRecordIndex(int recordCount) const
{
    // toInt gives 0 for empty or non-numeric text, and the range check below turns that into -1.
    const int row = ui->m_rowLineEdit->text().toInt(nullptr, 10);
    const int col = ui->m_colLineEdit->text().toInt(nullptr, 10);
    if (row < 1 || row > kGridSize || col < 1 || col > kGridSize)
        return -1;
    // Records are in row-major order: row 2, column 3 gives (2 − 1) × 8 + (3 − 1) = 10.
    const int index = (row - 1) * kGridSize + (col - 1);
    return index < recordCount ? index : -1;
}

void ZirHistHeatChartWidget::setHeatRange(double lower, double upper)
{
    ui->m_heatChart->setColorRange(lower, upper);
    ui->m_heatChart->setGradientColors(getHeatChartMaxColor(), getHeatChartMinColor(), getHeatChartMediumColor());
}

void ZirHistHeatChartWidget::setHistRange(double lower, double upper)
{
    ui->m_histChart->setYRange(lower, upper);
}

void ZirHistHeatChartWidget::clearCharts()
{
    ui->m_heatChart->clearChart();
    ui->m_histChart->clearChart();
}
