/*
 * Exercises ZirLineChartCalibration against small workbooks written into a temporary folder.
 * writeTable lays out a heading row and rows of lo, hi, k and b through ZirWorkbook. Init loads a
 * file, segments() shows the rows it kept, and calibrate rewrites a value in place, returning
 * whether a segment matched. Qt Test runs init() before every test function, so each test starts
 * with table calibration switched on even if an earlier test turned it off. Refused loads are
 * checked for their debug message, for errorString, and for a value that calibrate leaves
 * unchanged.
 */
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
    // Holds every table the tests write; QTemporaryDir removes the folder and its files when the
    // test object is destroyed.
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
        // Data row r goes to sheet row r + 2 and value c to column c + 1, so the first data row
        // sits right under the heading.
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows.at(r).size(); ++c)
                book.write(r + 2, c + 1, rows.at(r).at(c));
        }
        // An empty string marks a failed save, so every caller checks for it before using the
        // path.
        return book.save() ? file : QString();
    }

private slots:
    // Switches table calibration on before each test function, so a test that switches it off
    // affects only itself.
    void init() { setLineChartCalibration(true); }

    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void segments()
    {
        // Three segments are expected from these rows. Rows 1, 3 and 4 are kept. The k 0 row and
        // the non-numeric k row are skipped, and the empty first cell ends reading before the 800
        // to 900 row.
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
        // The third kept segment is the text-and-rounding row, read as 400 to 501.
        QCOMPARE(calibration.segments().at(2).hi, 501);  // numbers round to the nearest integer

        struct Case
        {
            double in;
            bool matched;
            double out;
        };
        // A matched value becomes (x - b) / k of the first segment in file order with lo < x <=
        // hi. For example, 150 gives (150 - 10) / 2 = 70, 250 lies only in 150..300 and gives 250
        // / 4 = 62.5, and 450 gives (450 + 1) / 0.5 = 902. 100 equals the first lo, which is
        // excluded; 300.5 lies between segments; 650 and 850 fall in skipped or unread rows.
        // Unmatched values keep their input.
        const QList<Case> cases{{100, false, 100}, {150, true, 70},  {200, true, 95},  {180, true, 85},
                                {250, true, 62.5}, {300, true, 75},  {300.5, false, 300.5}, {450, true, 902},
                                {650, false, 650}, {850, false, 850}, {-5, false, -5}};
        for (const Case &c : cases) {
            double x = c.in;
            QCOMPARE(calibration.calibrate(x), c.matched);
            QCOMPARE(x, c.out);
        }

        // isEnabled turns false as soon as the switch goes off, with no new Init.
        setLineChartCalibration(false);  // read at each call
        QVERIFY(!calibration.isEnabled());
    }

    // A table from which no segment is read is refused with its reason, so the module's K and B apply
    // (ZirBll calibrates by the table only while isEnabled()).
    void tableWithoutSegmentRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        // Every refusal reason begins with this sentence, naming the sheet that was read.
        const QString noSegment = QStringLiteral("sheet \"%1\" holds no calibration segment from row 2 on");
        QTest::newRow("heading only") << writeTable(QStringLiteral("heading.xlsx"), {}) << noSegment.arg("Sheet1");
        QTest::newRow("starts with an empty row")
            << writeTable(QStringLiteral("gap.xlsx"), {{QVariant(), QVariant(), QVariant(), QVariant()}, {100, 200, 2, 10}})
            << noSegment.arg("Sheet1");
        // A k 0 row is skipped, so a table made only of such rows yields no segment.
        QTest::newRow("only rows with k 0") << writeTable(QStringLiteral("kzero.xlsx"), {{100, 200, 0, 10}})
                                            << noSegment.arg("Sheet1");
        // 3000000000 exceeds 2147483647, so the row is skipped and its reason is appended after
        // the common sentence.
        QTest::newRow("bound beyond int")
            << writeTable(QStringLiteral("huge.xlsx"), {{100, 3000000000.0, 2, 10}})
            << noSegment.arg("Sheet1") + " (row 2: bound 3000000000 is beyond the int range)";

        // Saved by a spreadsheet program with another sheet active: the table is on the first sheet.
        const QString other = m_dir.filePath(QStringLiteral("other-sheet.xlsx"));
        // Hand-written sheet XML: the Table sheet holds one valid row, and Notes holds only a
        // heading.
        const QByteArray table = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>lo</t></is></c></row>"
                                 "<row r=\"2\"><c r=\"A2\"><v>100</v></c><c r=\"B2\"><v>200</v></c>"
                                 "<c r=\"C2\"><v>2</v></c><c r=\"D2\"><v>10</v></c></row>";
        const QByteArray notes = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>notes</t></is></c></row>";
        // The last argument makes the second sheet, Notes, the active one. The expected reason
        // names Notes, so Init reads the active sheet rather than the first.
        QVERIFY(writeFile(other, makeZip(xlsxParts({QStringLiteral("Table"), QStringLiteral("Notes")}, {table, notes},
                                                   QByteArray(), 1))));
        QTest::newRow("another sheet active") << other << noSegment.arg("Notes");
    }

    void tableWithoutSegmentRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QVERIFY(!file.isEmpty());
        ZirLineChartCalibration calibration;
        // QTest fails the test if the declared message never arrives, so this also checks that the
        // failure is logged.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("LineChartCalibration Init failed\\.")));
        QVERIFY(!calibration.Init(file));
        QVERIFY(!calibration.isEnabled());
        // The full message is the path, a colon and a space, then the reason.
        QCOMPARE(calibration.errorString(), file + QStringLiteral(": ") + reason);
        double x = 150;
        // After a refused load, calibrate matches nothing and leaves x untouched.
        QVERIFY(!calibration.calibrate(x));
        QCOMPARE(x, 150.0);
    }

    // A bound beyond the int range is not wrapped: its row is skipped with the reason, the others load.
    void boundBeyondIntSkipsTheRow()
    {
        // Rows 2 and 3 carry out-of-range bounds, one as a number and one as text, so only the row
        // with the largest int survives.
        const QString file = writeTable(QStringLiteral("bounds.xlsx"), {
            {100, 3000000000.0, 2, 10},
            {QStringLiteral("-3000000000"), 200, 2, 10},
            {0, 2147483647.0, 4, 0},            // the largest int is a bound
        });
        QVERIFY(!file.isEmpty());
        ZirLineChartCalibration calibration;
        // Each skipped row is logged with its sheet row number.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("row 2: bound 3000000000 is beyond the int range")));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("row 3: bound -3000000000 is beyond the int range")));
        QVERIFY(calibration.Init(file));
        QCOMPARE(calibration.segments().size(), 1);
        QCOMPARE(calibration.segments().at(0).hi, 2147483647);
        double x = 150;
        QVERIFY(calibration.calibrate(x));
        // 150 lies in 0..2147483647 with k 4 and b 0: (150 - 0) / 4 = 37.5.
        QCOMPARE(x, 37.5);
    }

    void switchedOffReadsNothing()
    {
        setLineChartCalibration(false);
        ZirLineChartCalibration calibration;
        // With the switch off, Init refuses even a valid table and keeps no segment.
        QVERIFY(!calibration.Init(writeTable(QStringLiteral("off.xlsx"), {{0, 10, 1, 0}})));
        QVERIFY(calibration.segments().isEmpty());
        double x = 5;
        QVERIFY(!calibration.calibrate(x));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // A null content means no file is written, so Init meets a missing path.
        QTest::newRow("missing") << QByteArray() << "no such file";
        // The content starts with a zip local header signature but holds nothing valid after it.
        QTest::newRow("damaged") << QByteArray("PK\x03\x04 not really a workbook") << "not a zip file";
    }

    void failures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString file = m_dir.filePath(QStringLiteral("failure.xlsx"));
        // Removes the file left by the previous data row, so the missing case really finds none.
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
        // The formula cells without cached results must not stop the two segments from loading.
        QVERIFY2(calibration.Init(QFINDTESTDATA("data/openpyxl_formula_calibration.xlsx")),
                 qPrintable(calibration.errorString()));
        QVERIFY(calibration.errorString().isEmpty());
        QCOMPARE(calibration.segments().size(), 2);
        double x = 150;
        QVERIFY(calibration.calibrate(x));
        // By the (x - b) / k rule, the matched segment here has k 1.1 and b 2.
        QCOMPARE(x, (150 - 2) / 1.1);
    }

    void secondInitUnloads()
    {
        const QString file = writeTable(QStringLiteral("twice.xlsx"), {{0, 10, 1, 0}});
        ZirLineChartCalibration calibration;
        QVERIFY(calibration.Init(file));
        // Init on an already loaded object fails and leaves it disabled, even for the same valid
        // file.
        QVERIFY(!calibration.Init(file));
        QVERIFY(!calibration.isEnabled());
    }
};

QTEST_GUILESS_MAIN(TestLineChartCalibration)
#include "tst_lineChartCalibration.moc"
