#pragma once

#include "charts/ZirChart.h"

#include <QVector3D>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>

// A flat 10 × 10 square drawn as a 3-D surface, tilted by pitch and yaw about its centre.
class ZirAngleChart : public ZirChart
{
    Q_OBJECT
public:
    explicit ZirAngleChart(QWidget *parent = nullptr);
    ~ZirAngleChart() override = default;

    void initChart() override;
    // data[0] = pitch, data[1] = yaw, in degrees; a vector of fewer than two values is ignored.
    void setChartData(const QVector<double> &data) override;
    // Draws the unrotated square.
    void clearChart() override;

private:
    void showCorners(const QVector3D &a, const QVector3D &b, const QVector3D &c, const QVector3D &d);

    QtDataVisualization::Q3DSurface m_surface;
    QtDataVisualization::QSurface3DSeries *m_series = nullptr;
    // Owned by the series' data proxy once handed over; refilled in place.
    QtDataVisualization::QSurfaceDataArray *m_array = nullptr;
    QtDataVisualization::QSurfaceDataRow *m_row1 = nullptr;
    QtDataVisualization::QSurfaceDataRow *m_row2 = nullptr;
    QVector3D m_pointA;
    QVector3D m_pointB;
    QVector3D m_pointC;
    QVector3D m_pointD;
    QVector3D m_centre;
};
