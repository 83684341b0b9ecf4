#include "SheetsTestSupport.h"

#include "app/ZirConfig.h"
#include "app/ZirWorkbook.h"
#include "bll/ZirLineChartCalibration.h"

#include <QTemporaryDir>
#include <QtTest>

class TestLineChartCalibration : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Row 1 heading, then the given rows (lo, hi, k, b); an invalid QVariant leaves a cell out.
    QString writeTable(const QString &name, const QList<QVariantList> &rows)
    {
        const QString file = m_dir.filePath(name);
        ZirWorkbook book(file);
        book.write(1, 1, QStringLiteral("lo"));
        book.write(1, 2, QStringLiteral("hi"));
        book.write(1, 3, QStringLiteral("k"));
        book.write(1, 4, QStringLiteral("b"));
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows.at(r).size(); ++c)
                book.write(r + 2, c + 1, rows.at(r).at(c));
        }
        return book.save() ? file : QString();
    }

private slots:
    void init() { setLineChartCalibration(true); }

    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void segments()
    {
        const QString file = writeTable(QStringLiteral("calibration.xlsx"), {
            {100, 200, 2, 10},
            {0, 1000, 0, 5},            // k 0: skipped, reading goes on
            {150, 300, 4, 0},           // overlaps the first: the first in file order wins
            {QStringLiteral("400"), 500.6, QStringLiteral("0.5"), -1},  // text and rounding
            {600, 700, QStringLiteral("abc"), 1},  // k not a number: skipped
            {QVariant(), 900, 1, 1},    // no column-1 cell: the table ends here
            {800, 900, 1, 1},
        });
        QVERIFY(!file.isEmpty());
        ZirLineChartCalibration calibration;
        QVERIFY(!calibration.isEnabled());
        QVERIFY(calibration.Init(file));
        QVERIFY(calibration.isEnabled());
        QCOMPARE(calibration.segments().size(), 3);
        QCOMPARE(calibration.segments().at(2).hi, 501);  // numbers round to the nearest integer

        struct Case
        {
            double in;
            bool matched;
            double out;
        };
        const QList<Case> cases{{100, false, 100}, {150, true, 70},  {200, true, 95},  {180, true, 85},
                                {250, true, 62.5}, {300, true, 75},  {300.5, false, 300.5}, {450, true, 902},
                                {650, false, 650}, {850, false, 850}, {-5, false, -5}};
        for (const Case &c : cases) {
            double x = c.in;
            QCOMPARE(calibration.calibrate(x), c.matched);
            QCOMPARE(x, c.out);
        }

        setLineChartCalibration(false);  // read at each call
        QVERIFY(!calibration.isEnabled());
    }

    void emptyTableStillLoads()
    {
        const QString file = writeTable(QStringLiteral("empty.xlsx"), {});
        ZirLineChartCalibration calibration;
        QVERIFY(calibration.Init(file));
        double x = 5;
        QVERIFY(!calibration.calibrate(x));
        QCOMPARE(x, 5.0);
    }

    void switchedOffReadsNothing()
    {
        setLineChartCalibration(false);
        ZirLineChartCalibration calibration;
        QVERIFY(!calibration.Init(writeTable(QStringLiteral("off.xlsx"), {{0, 10, 1, 0}})));
        QVERIFY(calibration.segments().isEmpty());
        double x = 5;
        QVERIFY(!calibration.calibrate(x));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << "no such file";
        QTest::newRow("damaged") << QByteArray("PK\x03\x04 not really a workbook") << "not a zip file";
    }

    void failures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString file = m_dir.filePath(QStringLiteral("failure.xlsx"));
        QFile::remove(file);
        if (!content.isNull())
            QVERIFY(writeFile(file, content));
        ZirLineChartCalibration calibration;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("LineChartCalibration Init failed\\.")));
        QVERIFY(!calibration.Init(file));
        QVERIFY(!calibration.isEnabled());
        // The reason names the file, for the user to see.
        QVERIFY2(calibration.errorString().contains(file) && calibration.errorString().contains(reason),
                 qPrintable(calibration.errorString()));
        double x = 150;
        QVERIFY(!calibration.calibrate(x));
        QCOMPARE(x, 150.0);
    }

    // Tables written by other producers: openpyxl leaves formula results uncomputed (<v></v>).
    void openpyxlTableWithFormula()
    {
        ZirLineChartCalibration calibration;
        QVERIFY2(calibration.Init(QFINDTESTDATA("data/openpyxl_formula_calibration.xlsx")),
                 qPrintable(calibration.errorString()));
        QVERIFY(calibration.errorString().isEmpty());
        QCOMPARE(calibration.segments().size(), 2);
        double x = 150;
        QVERIFY(calibration.calibrate(x));
        QCOMPARE(x, (150 - 2) / 1.1);
    }

    void secondInitUnloads()
    {
        const QString file = writeTable(QStringLiteral("twice.xlsx"), {{0, 10, 1, 0}});
        ZirLineChartCalibration calibration;
        QVERIFY(calibration.Init(file));
        QVERIFY(!calibration.Init(file));
        QVERIFY(!calibration.isEnabled());
    }
};

QTEST_GUILESS_MAIN(TestLineChartCalibration)
#include "tst_lineChartCalibration.moc"
