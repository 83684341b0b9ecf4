// Every row of the product table against what the products are: address, register map, chart types per
// edition, how the line stream starts, and what the window shows for them.

#include "device/ZirProductTable.h"

#include <QtTest>

namespace {

// The chart lists as texts, in the order the chart-type box offers them.
QStringList chartNames(unsigned flags)
{
    // The checks run in the chart box's order, and rows() compares whole lists, so order matters:
    // line plus heat flags give {"line","heat"}, never {"heat","line"}.
    QStringList names;
    if (flags & ZirChartLineFlag)
        names << QStringLiteral("line");
    if (flags & ZirChartHistogramFlag)
        names << QStringLiteral("histogram");
    if (flags & ZirChartHeatFlag)
        names << QStringLiteral("heat");
    if (flags & ZirChartAngleFlag)
        names << QStringLiteral("angle");
    return names;
}

} // namespace

class TestProductTable : public QObject
{
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void onlyTheseRows();
    void lookupIsExact();
};

// Each row is one product, looked up by name, with every property the table should hold for it; an
// empty special means none of the product-specific switches is on.
void TestProductTable::rows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("registerType");
    QTest::addColumn<bool>("publicEdition");
    QTest::addColumn<QStringList>("innerCharts");
    QTest::addColumn<QStringList>("publicCharts");
    QTest::addColumn<int>("lineKind");
    QTest::addColumn<bool>("kxm4417Streams");
    QTest::addColumn<QString>("special"); // the one product-specific behaviour of the row, if any
    QTest::addColumn<int>("systemSettings");
    QTest::addColumn<int>("baudRateDialog");
    QTest::addColumn<bool>("userSettings");

    // These two lists are shared by most rows; rows whose lists differ spell them out in full.
    const QStringList lh{"line", "histogram"};
    const QStringList lhh{"line", "histogram", "heat"};
    // LQR8843 is the only row that names two behaviours, which is why rows() tests exposure and
    // reversed with contains.
    QTest::newRow("LQR8843") << "LQR8843" << 2 << 2 << true << lh << lh << int(ZirLineKind::Lqr8843) << false
                             << "exposure+reversed" << int(ZirSystemSettings::None) << int(ZirBaudRateDialog::None)
                             << false;
    // KXS1304M is the only row with the angle chart, and its public edition drops heat but keeps
    // angle.
    QTest::newRow("KXS1304M") << "KXS1304M" << 3 << 1 << true << QStringList{"line", "histogram", "heat", "angle"}
                              << QStringList{"line", "histogram", "angle"} << int(ZirLineKind::Kxs2265) << false
                              << "subframes" << int(ZirSystemSettings::None) << int(ZirBaudRateDialog::None) << false;
    QTest::newRow("KXS1307M") << "KXS1307M" << 3 << 1 << true << lhh << lh << int(ZirLineKind::Kxs2265) << false
                              << "" << int(ZirSystemSettings::Kxs1307) << int(ZirBaudRateDialog::None) << false;
    QTest::newRow("KXS1312M") << "KXS1312M" << 3 << 1 << true << lhh << lh << int(ZirLineKind::Kxs2265) << false
                              << "uncalibrated" << int(ZirSystemSettings::Kxs1312)
                              << int(ZirBaudRateDialog::BaudRateAndI2cAddress) << false;
    QTest::newRow("KXS1332M") << "KXS1332M" << 4 << 0 << true << lhh << lhh << int(ZirLineKind::Kxm4417) << true
                              << "sumwindow" << int(ZirSystemSettings::Kxs1332) << int(ZirBaudRateDialog::BaudRate)
                              << true;
    QTest::newRow("KXM4417G_DLL") << "KXM4417G_DLL" << 6 << 4 << false << lhh << lhh << int(ZirLineKind::Kxm4417)
                                  << true << "" << int(ZirSystemSettings::None) << int(ZirBaudRateDialog::None)
                                  << false;
    QTest::newRow("KXM4417G_NVRA") << "KXM4417G_NVRA" << 7 << 5 << false << lhh << lhh
                                   << int(ZirLineKind::Kxm4417) << true << ""
                                   << int(ZirSystemSettings::None) << int(ZirBaudRateDialog::None) << false;
    // The 587 row has an empty public chart list, a plain line stream and the 4417 streams at the
    // same time.
    QTest::newRow("KXM4417-587") << "KXM4417-587" << 4 << 6 << false << lhh << QStringList{}
                                 << int(ZirLineKind::Plain) << true << "sumwindow"
                                 << int(ZirSystemSettings::Kxs1332) << int(ZirBaudRateDialog::None) << true;
}

void TestProductTable::rows()
{
    QFETCH(QString, name);
    QFETCH(int, address);
    QFETCH(int, registerType);
    QFETCH(bool, publicEdition);
    QFETCH(QStringList, innerCharts);
    QFETCH(QStringList, publicCharts);
    QFETCH(int, lineKind);
    QFETCH(bool, kxm4417Streams);
    QFETCH(QString, special);
    QFETCH(int, systemSettings);
    QFETCH(int, baudRateDialog);
    QFETCH(bool, userSettings);

    // The lookup returns null for an unknown name, so QVERIFY stops the test before the pointer is
    // dereferenced.
    const ZirProduct *row = zirFindProduct(name);
    QVERIFY(row);
    QCOMPARE(row->productName(), name);
    QCOMPARE(int(row->address), address);
    QCOMPARE(int(row->registerType), registerType);
    QCOMPARE(row->publicEdition, publicEdition);
    // true selects the inner edition's charts and false the public edition's, matching the
    // innerCharts and publicCharts columns.
    QCOMPARE(chartNames(row->charts(true)), innerCharts);
    QCOMPARE(chartNames(row->charts(false)), publicCharts);
    QCOMPARE(int(row->lineKind), lineKind);
    QCOMPARE(row->kxm4417Streams, kxm4417Streams);
    // Only the LQR8843 centroid is not a distance to calibrate.
    QCOMPARE(row->calibratesLine(), name != QLatin1String("LQR8843"));

    // Exposure and reversed use contains, and the other switches require an exact match. So
    // "sumwindow" turns on only sumHistogramWindow, and "" leaves every switch off.
    QCOMPARE(row->exposureButton, special.contains(QLatin1String("exposure")));
    QCOMPARE(row->reversedHistogram, special.contains(QLatin1String("reversed")));
    QCOMPARE(row->lineSubFrames, special == QLatin1String("subframes"));
    QCOMPARE(row->ignoresBoardCalibration, special == QLatin1String("uncalibrated"));
    QCOMPARE(row->sumHistogramWindow, special == QLatin1String("sumwindow"));
    const bool centroid = name == QLatin1String("LQR8843");
    // The distance axis title and unit both follow the one centroid product. Every other product
    // gets the distance title with mm.
    QCOMPARE(QString::fromUtf8(row->distanceTitle),
             centroid ? QStringLiteral("质心位置") : QStringLiteral("置信距离"));
    QCOMPARE(QString::fromUtf8(row->distanceUnit), centroid ? QStringLiteral("pixel") : QStringLiteral("mm"));
    QCOMPARE(int(row->systemSettings), systemSettings);
    QCOMPARE(int(row->baudRateDialog), baudRateDialog);
    QCOMPARE(row->userSettings, userSettings);
}

// Eight names, all different, together with rows() finding each of the eight, means the table
// holds exactly these products and none twice.
void TestProductTable::onlyTheseRows()
{
    QStringList names;
    for (const ZirProduct &row : zirProducts())
        names << row.productName();
    QCOMPARE(names.size(), 8);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 8);
}

// Lookup ignores no differences: empty, lower case, a missing suffix and a trailing space all
// return null.
void TestProductTable::lookupIsExact()
{
    QVERIFY(!zirFindProduct(QString()));
    QVERIFY(!zirFindProduct(QStringLiteral("kxs1307m")));
    QVERIFY(!zirFindProduct(QStringLiteral("KXS1307")));
    QVERIFY(!zirFindProduct(QStringLiteral("KXS1307M ")));
}

// Runs the tests with a non-GUI application object, since the table needs no widgets.
QTEST_GUILESS_MAIN(TestProductTable)
#include "tst_producttable.moc"
