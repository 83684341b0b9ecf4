#pragma once

#include "charts/ZirCachedText.h"
#include "charts/ZirChart.h"

#include <QStringList>

class ZirPlot;
class ZirReplotPacer;

// Heat map: one coloured cell per zone with a colour scale beside it and one text label per cell.
// Element e of a value vector of width w is row e / w + 1, column e % w + 1; row 1 is drawn at the top.
class ZirColorMapChart : public ZirChart
{
    Q_OBJECT
public:
    explicit ZirColorMapChart(QWidget *parent = nullptr);
    ~ZirColorMapChart() override = default;

    void initChart() override;
    // width × height values, row-major from the top row; any other length is ignored. The data are taken at
    // once; the plot is drawn at most once per display frame (as for set4417HeatData). The map shown again, with the
    // labels as they are, changes nothing.
    void setChartData(const QVector<double> &data) override;
    // Keeps the last map visible.
    void clearChart() override;

    void setColorRange(double lower, double upper);
    void setGradientColors(const QString &maxColor, const QString &minColor, const QString &mediumColor);
    // Rebuilds cells and labels only when the size differs from the current one.
    void setMapSize(int width, int height);
    // matrix[0]: the shown value per cell; matrix[1 + e]: the values of cell e for names[1], names[2], ...;
    // names[0] names the shown type. Data that does not fit the map is ignored.
    void set4417HeatData(const QVector<QVector<double>> &matrix, QStringList names);
    void setColorScaleVisible(bool visible);
    void setLabelsVisible(bool visible);
    void fillRandomData();

private:
    void rebuildCells();
    void setCellValue(int e, int value, double *x, double *y);

    ZirPlot *m_plot = nullptr;
    ZirReplotPacer *m_pacer = nullptr;
    QCPColorMap *m_colorMap = nullptr;
    QCPColorScale *m_colorScale = nullptr;
    QVector<QCPItemText *> m_labels;
    ZirLabelLineCache m_labelLines;
    bool m_labelsVisible = false;
    // What the cells and labels show, to skip a data set shown again.
    QVector<double> m_shownValues;
    QVector<QVector<double>> m_shown4417;
    QStringList m_shown4417Names;
    bool m_shownLabelsVisible = false;
    int m_width = 0;
    int m_height = 0;
    double m_lower = 0;
    double m_upper = 0;
};
