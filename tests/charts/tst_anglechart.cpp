/*
 * Tests for ZirAngleChart that build a fresh, shown chart for each test and inspect the single
 * Q3DSurface window it creates. The corners helper reads the surface's only series row by row into
 * a flat list of positions. The tests compare that list against a 10 by 10 square lying at z = 0,
 * as the chart looks after setting, rotating by pitch and yaw, ignoring short input and clearing.
 * One test renders the surface and saves the picture.
 */
#include "charts/ZirAngleChart.h"
#include "ChartArtefacts.h"

#include <QGuiApplication>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/QValue3DAxis>
#include <QtTest>

#include <memory>

using namespace QtDataVisualization;

namespace {

using Corners = QVector<QVector3D>;

// The one surface window of the chart under test.
Q3DSurface *surfaceOf()
{
    // Returns null when no surface window exists or when more than one does, so init fails instead
    // of testing some other chart's surface.
    Q3DSurface *found = nullptr;
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (auto *surface = qobject_cast<Q3DSurface *>(window)) {
            if (found)
                return nullptr;
            found = surface;
        }
    }
    return found;
}

Corners corners(Q3DSurface *surface)
{
    Corners out;
    // With any series count other than one the list comes back empty, and every comparison against
    // a four-corner list then fails.
    if (surface->seriesList().size() != 1)
        return out;
    const QSurfaceDataArray *array = surface->seriesList().at(0)->dataProxy()->array();
    // Positions are appended row by row, so in kSquare the first two points, (0,0,0) and (10,0,0),
    // are row 0 and the last two are row 1.
    for (const QSurfaceDataRow *row : *array)
        for (const QSurfaceDataItem &item : *row)
            out.append(item.position());
    return out;
}

bool nearlyEqual(const Corners &a, const Corners &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // Rotated points are compared by distance with a 1e-4 tolerance, so small float rounding
        // in a rotated position does not fail a row.
        if ((a.at(i) - b.at(i)).length() > 1e-4f)
            return false;
    }
    return true;
}

QByteArray describe(const Corners &c)
{
    QByteArray text;
    for (const QVector3D &p : c)
        text += QByteArray("(") + QByteArray::number(p.x()) + ", " + QByteArray::number(p.y()) + ", "
            + QByteArray::number(p.z()) + ") ";
    return text;
}

// The square's centre is (5,5,0); each rotated row keeps that centre, as in yaw 90, where (0,0,0)
// maps to (5,0,5).
const Corners kSquare{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}};

} // namespace

class TestAngleChart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buildsSquareAxesAndCamera();
    void rotatesAboutCentre_data();
    void rotatesAboutCentre();
    void shortVectorChangesNothing_data();
    void shortVectorChangesNothing();
    void clearRestoresSquare();
    void picture();

private:
    // The test owns the chart; m_surface only points at its window and is looked up again in every
    // init.
    std::unique_ptr<ZirAngleChart> m_chart;
    Q3DSurface *m_surface = nullptr;
};

void TestAngleChart::init()
{
    m_chart = std::make_unique<ZirAngleChart>();
    m_chart->resize(800, 600);
    m_chart->show();
    // The chart is shown and exposed before its surface is looked up, and later rendered.
    QVERIFY(QTest::qWaitForWindowExposed(m_chart.get()));
    m_surface = surfaceOf();
    QVERIFY(m_surface);
}

void TestAngleChart::cleanup()
{
    m_chart.reset();
    m_surface = nullptr;
}

void TestAngleChart::buildsSquareAxesAndCamera()
{
    QCOMPARE(corners(m_surface), kSquare);
    QCOMPARE(m_surface->axisX()->title(), QStringLiteral("X Axis"));
    QVERIFY(m_surface->axisX()->isTitleVisible());
    QCOMPARE(m_surface->axisX()->min(), -1.0f);
    QCOMPARE(m_surface->axisX()->max(), 10.0f);
    QCOMPARE(m_surface->axisY()->title(), QStringLiteral("Y Axis"));
    QCOMPARE(m_surface->axisY()->max(), 10.0f);
    QCOMPARE(m_surface->axisZ()->title(), QStringLiteral("Z Axis"));
    QCOMPARE(m_surface->axisZ()->min(), -10.0f);
    QCOMPARE(m_surface->axisZ()->max(), 10.0f);
    QCOMPARE(m_surface->scene()->activeCamera()->cameraPreset(), Q3DCamera::CameraPresetFront);
    QCOMPARE(m_surface->scene()->activeCamera()->zoomLevel(), 150.0f);
}

void TestAngleChart::rotatesAboutCentre_data()
{
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("yaw");
    QTest::addColumn<Corners>("expected");
    QTest::newRow("level") << 0.0 << 0.0 << kSquare;
    QTest::newRow("yaw 90: the y-z plane at x = 5")
        << 0.0 << 90.0 << Corners{{5, 0, 5}, {5, 0, -5}, {5, 10, 5}, {5, 10, -5}};
    QTest::newRow("pitch 90: the x-z plane at y = 5")
        << 90.0 << 0.0 << Corners{{0, 5, -5}, {10, 5, -5}, {0, 5, 5}, {10, 5, 5}};
    QTest::newRow("yaw 180") << 0.0 << 180.0 << Corners{{10, 0, 0}, {0, 0, 0}, {10, 10, 0}, {0, 10, 0}};
}

void TestAngleChart::rotatesAboutCentre()
{
    QFETCH(double, pitch);
    QFETCH(double, yaw);
    QFETCH(Corners, expected);
    // Setting other angles first shows that the shape depends only on the latest pitch and yaw:
    // pitch 0 and yaw 0 give the square back after (30, 40).
    m_chart->setChartData({30, 40});
    m_chart->setChartData({pitch, yaw});
    const Corners shown = corners(m_surface);
    QVERIFY2(nearlyEqual(shown, expected), describe(shown).constData());
    QCOMPARE(m_surface->seriesList().size(), 1);
    QCOMPARE(m_surface->axisX()->max(), 10.0f);
}

void TestAngleChart::shortVectorChangesNothing_data()
{
    QTest::addColumn<QVector<double>>("data");
    QTest::newRow("empty") << QVector<double>{};
    QTest::newRow("pitch only") << QVector<double>{45};
}

void TestAngleChart::shortVectorChangesNothing()
{
    QFETCH(QVector<double>, data);
    // Data with fewer than two values must leave the earlier rotated corners exactly as they were.
    m_chart->setChartData({20, -35});
    const Corners before = corners(m_surface);
    m_chart->setChartData(data);
    QCOMPARE(corners(m_surface), before);
}

void TestAngleChart::clearRestoresSquare()
{
    m_chart->setChartData({25, 60});
    QVERIFY(!nearlyEqual(corners(m_surface), kSquare));
    // Clearing returns the square and keeps a single series, without adding a new one.
    m_chart->clearChart();
    QCOMPARE(corners(m_surface), kSquare);
    QCOMPARE(m_surface->seriesList().size(), 1);
}

void TestAngleChart::picture()
{
    m_chart->setChartData({20, 35});
    // Renders with no multisampling at 800x600; saveArtefact writes the file only when
    // ZIR_TEST_OUTPUT is set.
    const QImage image = m_surface->renderToImage(0, QSize(800, 600));
    saveArtefact(image, QStringLiteral("angle_chart.png"));
}

QTEST_MAIN(TestAngleChart)
#include "tst_anglechart.moc"
