#include "charts/ZirLineChart.h"

#include "app/ZirConfig.h"

#include <QDateTime>
#include <QVBoxLayout>
#include <qcustomplot.h>

ZirLineChart::ZirLineChart(QWidget *parent)
    : ZirChart(parent)
{
    initChart();
}

void ZirLineChart::initChart()
{
    auto *layout = new QVBoxLayout(this);
    m_plot = new QCustomPlot();
    layout->addWidget(m_plot);
    m_plot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_plot->addGraph();

    const QCPLineEnding arrow(QCPLineEnding::esSpikeArrow, 8, 10);
    m_plot->yAxis->setRange(getLineChartMinValue(), getLineChartMaxValue());
    m_plot->yAxis->setUpperEnding(arrow);

    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("mm:ss.z"));
    ticker->setTickCount(5);
    m_plot->xAxis->setTicker(ticker);
    m_plot->xAxis->setUpperEnding(arrow);

    QCPGraph *graph = m_plot->graph(0);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 3));
    graph->setPen(QPen(QBrush(QColor(0, 166, 133)), 3.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));

    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    graph->rescaleValueAxis(true, false);

    connect(m_plot->xAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged),
            m_plot->xAxis2, QOverload<const QCPRange &>::of(&QCPAxis::setRange));
    connect(m_plot->yAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged),
            m_plot->yAxis2, QOverload<const QCPRange &>::of(&QCPAxis::setRange));
}

void ZirLineChart::setChartData(const QVector<double> &data)
{
    if (data.isEmpty())
        return;
    const double value = data.at(0);
    const double maxValue = getLineChartMaxValue();
    const double minValue = getLineChartMinValue();
    if (!getDrawLineChartMax() && value == maxValue)
        return;
    if (!getDrawLineChartMin() && value == minValue)
        return;

    const double key = QDateTime::currentDateTime().toMSecsSinceEpoch() / 1000.0;
    m_plot->yAxis->setRange(minValue, maxValue);

    QCPGraph *graph = m_plot->graph(0);
    if (m_timeStamps.size() > kMaxPoints - 1) {
        graph->data()->remove(m_timeStamps.first());
        m_timeStamps.removeFirst();
    }
    graph->addData(key, value);
    m_timeStamps.append(key);

    m_plot->xAxis->setRange(key - 10, 11, Qt::AlignLeft);
    m_plot->replot();
}

void ZirLineChart::clearChart()
{
    m_plot->graph(0)->setData(QVector<double>(), QVector<double>());
    m_plot->replot();
}
