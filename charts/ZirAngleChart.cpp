/*
 * Draws a flat plate in a 3-D surface graph and tilts it by two angles. The constructor builds the
 * graph once through initChart: three fixed axes, the corners of a 10 × 10 square around the
 * centre (5, 5, 0), two surface rows of two points each, and a front camera. setChartData turns
 * pitch and yaw into a quaternion and rotates every corner about the centre, while clearChart
 * restores the unrotated corners. Both pass their corners to showCorners, which refills the same
 * rows and array in place.
 */
#include "charts/ZirAngleChart.h"

#include <QQuaternion>
#include <QVBoxLayout>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/QValue3DAxis>

using namespace QtDataVisualization;

namespace {

// Setting a range fixes the axis, so the view keeps its scale while the plate tilts.
QValue3DAxis *makeAxis(const QString &title, float min, float max)
{
    auto *axis = new QValue3DAxis;
    axis->setTitle(title);
    axis->setTitleVisible(true);
    axis->setRange(min, max);
    return axis;
}

} // namespace

ZirAngleChart::ZirAngleChart(QWidget *parent)
    : ZirChart(parent)
    , m_surface(nullptr, nullptr)
{
    initChart();
}

void ZirAngleChart::initChart()
{
    auto *layout = new QVBoxLayout(this);
    // Q3DSurface is a window, so it is wrapped in a container widget to sit in this widget's
    // layout.
    QWidget *container = QWidget::createWindowContainer(&m_surface);
    layout->addWidget(container);

    m_surface.setAxisX(makeAxis(QStringLiteral("X Axis"), -1, 10));
    m_surface.setAxisY(makeAxis(QStringLiteral("Y Axis"), -1, 10));
    m_surface.setAxisZ(makeAxis(QStringLiteral("Z Axis"), -10, 10));

    m_pointA = QVector3D(0, 0, 0);
    m_pointB = QVector3D(10, 0, 0);
    m_pointC = QVector3D(0, 10, 0);
    m_pointD = QVector3D(10, 10, 0);
    m_centre = QVector3D(5, 5, 0);

    // Two rows of two points make the smallest grid a surface series draws: A–B is the row at y =
    // 0, C–D the row at y = 10.
    m_row1 = new QSurfaceDataRow;
    m_row2 = new QSurfaceDataRow;
    m_array = new QSurfaceDataArray;
    *m_row1 << QSurfaceDataItem(m_pointA) << QSurfaceDataItem(m_pointB);
    *m_row2 << QSurfaceDataItem(m_pointC) << QSurfaceDataItem(m_pointD);
    *m_array << m_row1 << m_row2;

    m_series = new QSurface3DSeries;
    m_series->dataProxy()->resetArray(m_array);
    m_surface.addSeries(m_series);

    Q3DCamera *camera = m_surface.scene()->activeCamera();
    camera->setCameraPreset(Q3DCamera::CameraPresetFront);
    camera->setZoomLevel(150);
}

void ZirAngleChart::setChartData(const QVector<double> &data)
{
    if (data.size() < 2)
        return;
    const QQuaternion q = QQuaternion::fromEulerAngles(static_cast<float>(data.at(0)),
                                                       static_cast<float>(data.at(1)), 0.0f);
    // The offset from the centre is rotated, then taken from the centre again. With yaw 180 and
    // pitch 0, B (10,0,0) has offset (-5,5,0), which rotates to (5,5,0), so B lands at (0,0,0),
    // where A was.
    const auto rotated = [&](const QVector3D &p) { return m_centre - q.rotatedVector(m_centre - p); };
    showCorners(rotated(m_pointA), rotated(m_pointB), rotated(m_pointC), rotated(m_pointD));
}

void ZirAngleChart::clearChart()
{
    showCorners(m_pointA, m_pointB, m_pointC, m_pointD);
}

void ZirAngleChart::showCorners(const QVector3D &a, const QVector3D &b, const QVector3D &c, const QVector3D &d)
{
    m_row1->clear();
    m_row2->clear();
    // Clearing the array drops only its row pointers; the two rows stay alive and are appended
    // again.
    m_array->clear();
    *m_row1 << QSurfaceDataItem(a) << QSurfaceDataItem(b);
    *m_row2 << QSurfaceDataItem(c) << QSurfaceDataItem(d);
    *m_array << m_row1 << m_row2;
    m_series->dataProxy()->resetArray(m_array);
    m_surface.addSeries(m_series);
}
