/*
 * Exercises the configuration module end to end. loadConfig reads an INI file into the store
 * returned by configIni(), typed getters convert the stored text or fall back to defaults, setters
 * store text forms, and saveConfig writes the store back. Each test writes its input into the
 * shared temporary folder through writeFile, and init clears the store first so keys from one test
 * never reach the next. Data-driven tests pair a _data function that builds rows with a test that
 * fetches them by column name. The locale test switches the C library's numeric locale and
 * restores it before checking anything.
 */
#include "app/ZirConfig.h"
#include "tests/support/ZirCommaLocale.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <clocale>
#include <cmath>
#include <limits>

class TestConfig : public QObject
{
    Q_OBJECT

private:
    // One temporary folder for the whole run, removed together with the test object.
    QTemporaryDir m_dir;

    // Stops the whole run with qFatal if the file cannot be opened, so no test goes on to load an
    // absent file. WriteOnly truncates, so fps.ini written three times holds only the last
    // content. The QFile closes when the function returns, so the bytes are on disk before the
    // caller loads the path.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(content);
        return path;
    }
    // Returns "<missing>" when the file cannot be opened, so an absent file never equals an
    // expected empty QByteArray, which missingFileIsCreatedAtSave depends on.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    // QtTest calls this before each test function and each data row, so every case starts from an
    // empty store.
    void init() { configIni().clear(); }

    void parsesLinesIntoStore_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected"); // "<none>" when the key must be absent

        // The line splits at the first '=' only: key "a", value "b=c".
        QTest::newRow("value keeps further equals") << QByteArray("[S]\na=b=c\n") << QByteArray("S")
                                                    << QByteArray("a") << QByteArray("b=c");
        // After trimming, the key is "a" and the value is everything after the first '=', so " ==
        // " becomes "==".
        QTest::newRow("value of equals only") << QByteArray("[S]\na = == \n") << QByteArray("S") << QByteArray("a")
                                              << QByteArray("==");
        QTest::newRow("byte-order mark before the first section")
            << QByteArray("\xEF\xBB\xBF[General]\r\nAccessCode=x1\r\n") << QByteArray("General")
            << QByteArray("AccessCode") << QByteArray("x1");
        QTest::newRow("empty value stores nothing") << QByteArray("[S]\nkey=\n") << QByteArray("S")
                                                    << QByteArray("key") << QByteArray("<none>");
        QTest::newRow("blanks trimmed in section and pair")
            << QByteArray("[ \tLineChart ]\n\t FPS = 25 \r\n") << QByteArray("LineChart") << QByteArray("FPS")
            << QByteArray("25");
        QTest::newRow("last repeat wins") << QByteArray("[S]\nk=1\nk=2\n") << QByteArray("S") << QByteArray("k")
                                          << QByteArray("2");
        // Keys from a repeated [S] join the first one, so a=1 from before [T] is still found.
        QTest::newRow("repeated section merges") << QByteArray("[S]\na=1\n[T]\nb=2\n[S]\nc=3\n") << QByteArray("S")
                                                 << QByteArray("a") << QByteArray("1");
        QTest::newRow("lines before any section ignored") << QByteArray("k=1\n[S]\n") << QByteArray("S")
                                                          << QByteArray("k") << QByteArray("<none>");
        // After [] the keys have no section to go to, so k does not join S.
        QTest::newRow("empty section name ignores keys") << QByteArray("[S]\n[]\nk=1\n") << QByteArray("S")
                                                         << QByteArray("k") << QByteArray("<none>");
        // There is no comment syntax: ";k" is stored as an ordinary key.
        QTest::newRow("comment marker is an ordinary key") << QByteArray("[S]\n;k=1\n") << QByteArray("S")
                                                           << QByteArray(";k") << QByteArray("1");
        QTest::newRow("CR before LF is line end") << QByteArray("[S]\r\nk=v\r\n") << QByteArray("S")
                                                  << QByteArray("k") << QByteArray("v");
        QTest::newRow("inner white space kept") << QByteArray("[S]\nk=a b\n") << QByteArray("S") << QByteArray("k")
                                                << QByteArray("a b");
    }

    // Every row writes the same parse.ini, loads it and reads one key. A failed load stops the row
    // before the lookup.
    void parsesLinesIntoStore()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        QVERIFY(loadConfig(writeFile("parse.ini", file)));
        QCOMPARE(configIni().getString(section, key, "<none>"), expected);
    }

    // Expected results are doubles so that int, bool and double getters fit one column; bools
    // compare as 1.0 and 0.0. An empty file skips loading and leaves the store cleared by init, so
    // those rows check the built-in defaults.
    void typedGettersConvertAndDefault_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("expected");

        QTest::newRow("int default") << QByteArray() << "LineChart.FPS" << 10.0;
        QTest::newRow("int leading number") << QByteArray("[LineChart]\nFPS=25abc\n") << "LineChart.FPS" << 25.0;
        // With no digits the int getter falls back to its default 10, not 0.
        QTest::newRow("int no digits") << QByteArray("[LineChart]\nFPS=abc\n") << "LineChart.FPS" << 10.0;
        QTest::newRow("int sign") << QByteArray("[LineChart]\nFPS=-7\n") << "LineChart.FPS" << -7.0;
        // No number can be read from "+-7", so the default 10 applies; compare the "two signs" row
        // of numbersReadAsTheCLibrary.
        QTest::newRow("int two signs") << QByteArray("[LineChart]\nFPS=+-7\n") << "LineChart.FPS" << 10.0;
        QTest::newRow("double two signs") << QByteArray("[LineChart]\nMaxValue=+-7.5\n") << "LineChart.MaxValue"
                                          << 65535.0;
        // A number key that does not read as a finite number reads as its default.
        QTest::newRow("double no number") << QByteArray("[LineChart]\nMaxValue=abc\n") << "LineChart.MaxValue"
                                          << 65535.0;
        // 1e400 overflows to infinity, which is not finite, so MinValue reads as its default 0.
        QTest::newRow("double overflow") << QByteArray("[LineChart]\nMinValue=1e400\n") << "LineChart.MinValue"
                                         << 0.0;
        QTest::newRow("double negative overflow") << QByteArray("[LineChart]\nMaxValue=-1e400\n")
                                                  << "LineChart.MaxValue" << 65535.0;
        QTest::newRow("double nan") << QByteArray("[HeatChart]\nMaxValue=nan\n") << "HeatChart.MaxValue" << 1000.0;
        QTest::newRow("double infinity word") << QByteArray("[HistChart]\nMinValue=-inf\n") << "HistChart.MinValue"
                                              << 0.0;
        QTest::newRow("double leading number") << QByteArray("[LineChart]\nMinValue=12.5mm\n")
                                               << "LineChart.MinValue" << 12.5;
        QTest::newRow("int key no number") << QByteArray("[4417HeatChart]\nMask=abc\n") << "4417HeatChart.Mask"
                                           << 34816.0;
        QTest::newRow("double exponent") << QByteArray("[LineChart]\nMaxValue=1e+06\n") << "LineChart.MaxValue"
                                         << 1000000.0;
        QTest::newRow("double default") << QByteArray() << "HeatChart.MaxValue" << 1000.0;
        // 12.9 is truncated toward zero to 12, not rounded.
        QTest::newRow("heat fps truncates") << QByteArray("[HeatChart]\nFPS=12.9\n") << "HeatChart.FPS" << 12.0;
        QTest::newRow("heat fps no number") << QByteArray("[HeatChart]\nFPS=abc\n") << "HeatChart.FPS" << 10.0;
        QTest::newRow("bool exact true") << QByteArray("[General]\nShowMenuBar=true\n") << "General.ShowMenuBar"
                                         << 1.0;
        // Only the exact lowercase "true" reads as true; "True" gives 0.
        QTest::newRow("bool case matters") << QByteArray("[General]\nShowMenuBar=True\n") << "General.ShowMenuBar"
                                           << 0.0;
        QTest::newRow("bool default true") << QByteArray() << "DrawLineChartMax" << 1.0;
        QTest::newRow("mask default") << QByteArray() << "4417HeatChart.Mask" << 34816.0;
        QTest::newRow("packet size default") << QByteArray() << "FirmwareUpdate.PacketSize" << 2048.0;
    }

    void typedGettersConvertAndDefault()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, what);
        QFETCH(double, expected);
        if (!file.isEmpty())
            QVERIFY(loadConfig(writeFile("typed.ini", file)));
        // Every "what" in the data must be a key here. QHash::value on a missing key returns an
        // empty std::function, and calling that throws std::bad_function_call.
        const QHash<QString, std::function<double()>> getters = {
            {"LineChart.FPS", [] { return double(getLineChartFPS()); }},
            {"LineChart.MaxValue", [] { return getLineChartMaxValue(); }},
            {"LineChart.MinValue", [] { return getLineChartMinValue(); }},
            {"HistChart.MinValue", [] { return getHistChartMinValue(); }},
            {"HeatChart.MaxValue", [] { return getHeatChartMaxValue(); }},
            {"HeatChart.FPS", [] { return double(getHeatChartFPS()); }},
            {"General.ShowMenuBar", [] { return double(getGeneralShowMenuBar()); }},
            {"DrawLineChartMax", [] { return double(getDrawLineChartMax()); }},
            {"4417HeatChart.Mask", [] { return double(get4417HeatChartMask()); }},
            {"FirmwareUpdate.PacketSize", [] { return double(getFirmwareUpdatePacketSize()); }},
        };
        QCOMPARE(getters.value(what)(), expected);
    }

    void numbersUseDecimalPointInAnyLocale()
    {
        // A user locale with a decimal comma must not change how the file is read or written.
        QString why;
        // zirUseCommaLocale returns false with a reason in why, and the test then skips instead of
        // failing.
        if (!zirUseCommaLocale(&why))
            QSKIP(qPrintable(why));
        // 0x1p3 is a hexadecimal floating value: 1 × 2^3 = 8.
        const bool loaded = loadConfig(writeFile("locale.ini", "[HistChart]\nMinValue=0.5\n[LineChart]\nMaxValue=0x1p3\n"));
        const double min = getHistChartMinValue();
        const double max = getLineChartMaxValue();
        setHistChartMaxValue(1.25);
        // The locale goes back to "C" before any check, because a failing QVERIFY or QCOMPARE
        // returns at once and would leave the comma locale in place for every later test. That is
        // why the results are first captured in locals.
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(loaded);
        QCOMPARE(min, 0.5);
        QCOMPARE(max, 8.0);
        // The setter wrote "1.25" with a point even though the comma locale was active.
        QCOMPARE(configIni().getString("HistChart", "MaxValue", ""), QByteArray("1.25"));
    }

    // Numbers read as the C library's strtod and strtol read them in the C locale.
    void numbersReadAsTheCLibrary_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<int>("asInt");
        const double inf = std::numeric_limits<double>::infinity();
        // Integers are read in base 10, so reading stops at 'x' and gives 0, while the double
        // reading takes the hexadecimal form as 16.
        QTest::newRow("hexadecimal") << QByteArray("0x10") << 16.0 << 0;
        QTest::newRow("hexadecimal exponent") << QByteArray("0x1.8p1") << 3.0 << 0;
        // The double reading overflows to infinity; the int reading stops at 'e' and keeps 1.
        QTest::newRow("overflow") << QByteArray("1e999") << inf << 1;
        QTest::newRow("negative overflow") << QByteArray("-1e999") << -inf << -1;
        QTest::newRow("underflow") << QByteArray("1e-999") << 0.0 << 1;
        // The int result clamps to INT_MAX (2147483647) instead of wrapping.
        QTest::newRow("int beyond range") << QByteArray("99999999999") << 99999999999.0 << INT_MAX;
        QTest::newRow("int below range") << QByteArray("-99999999999") << -99999999999.0 << INT_MIN;
        QTest::newRow("infinity word") << QByteArray("infinity") << inf << 0;
        // Leading white space, here a vertical tab, is skipped; reading stops at 'x', giving 12.5
        // and 12.
        QTest::newRow("leading white space") << QByteArray("\v12.5x") << 12.5 << 12;
        // In the C locale the comma is not a decimal separator, so "1,5" reads as 1.
        QTest::newRow("comma ends the number") << QByteArray("1,5") << 1.0 << 1;
        QTest::newRow("plus sign") << QByteArray("+7.5") << 7.5 << 7;
        // A second sign means no number is read at all, so both readings give 0.
        QTest::newRow("two signs") << QByteArray("+-7") << 0.0 << 0;
        QTest::newRow("no number") << QByteArray("x1") << 0.0 << 0;
    }
    void numbersReadAsTheCLibrary()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, asDouble);
        QFETCH(int, asInt);
        QCOMPARE(iniToDouble(text), asDouble);
        QCOMPARE(iniToInt(text), asInt);
    }

    void nonFiniteNumbers()
    {
        // ok reports whether the text gave a finite number: false for nan, overflow and no digits.
        // It is true for " 0x1p3" and "-7z", where trailing text after the number is ignored.
        bool ok = true;
        QVERIFY(std::isnan(iniToDouble("nan", &ok)));
        QVERIFY(!ok);
        QCOMPARE(iniToDouble("1e999", &ok), std::numeric_limits<double>::infinity());
        QVERIFY(!ok);
        QCOMPARE(iniToInt("x1", &ok), 0);
        QVERIFY(!ok);
        QCOMPARE(iniToDouble(" 0x1p3", &ok), 8.0);
        QVERIFY(ok);
        QCOMPARE(iniToInt("-7z", &ok), -7);
        QVERIFY(ok);
        // The heat-chart FPS is truncated to int: a finite value no int holds reads as 0, refused later;
        // one that is not finite reads as the default.
        QVERIFY(loadConfig(writeFile("fps.ini", "[HeatChart]\nFPS=1e300\n")));
        QCOMPARE(getHeatChartFPS(), 0);
        QVERIFY(loadConfig(writeFile("fps.ini", "[HeatChart]\nFPS=1e999\n")));
        QCOMPARE(getHeatChartFPS(), 10);
        QVERIFY(loadConfig(writeFile("fps.ini", "[HeatChart]\nFPS=nan\n")));
        QCOMPARE(getHeatChartFPS(), 10);
    }

    // A file edited by hand on Windows: a byte-order mark first, an access code holding "=". Every key
    // reads as typed and is written back as it was read.
    void handEditedFileSurvivesASave()
    {
        // The byte-order mark and CRLF line ends are consumed on load. The value ab=c1 keeps its
        // '=' because only the first one splits the line.
        const QString path = writeFile("edited.ini", "\xEF\xBB\xBF[General]\r\nAccessCode=ab=c1\r\n"
                                                     "PersistMarker=0x5a5a\r\n\r\n[LineChart]\r\nFPS=20\r\n");
        QVERIFY(loadConfig(path));
        QCOMPARE(getGeneralAccessCode(), QString("ab=c1"));
        quint32 marker = 0;
        QVERIFY(getGeneralPersistMarker(&marker));
        QCOMPARE(marker, 0x5a5au);
        QVERIFY(saveConfig());
        // The saved form has no byte-order mark, uses CRLF line ends and puts one blank line after
        // each section, the last included.
        const QByteArray written("[General]\r\nAccessCode=ab=c1\r\nPersistMarker=0x5a5a\r\n\r\n"
                                 "[LineChart]\r\nFPS=20\r\n\r\n");
        QCOMPARE(readFile(path), written);
        // A second load and save of the written file must give the same bytes, so the format stays
        // stable across repeated saves.
        configIni().clear();
        QVERIFY(loadConfig(path));
        QCOMPARE(getGeneralAccessCode(), QString("ab=c1"));
        QVERIFY(saveConfig());
        QCOMPARE(readFile(path), written);
    }

    void settersWriteTheirTextForms()
    {
        setLineChartMaxValue(1000000);
        QCOMPARE(configIni().getString("LineChart", "MaxValue", ""), QByteArray("1e+06"));
        QCOMPARE(getLineChartMaxValue(), 1000000.0);
        setHistChartMinValue(0.5);
        QCOMPARE(configIni().getString("HistChart", "MinValue", ""), QByteArray("0.5"));
        setDrawLineChartMin(false);
        QCOMPARE(configIni().getString("LineChart", "DrawLineChartMin", ""), QByteArray("false"));
        setHeatChartMinColor("#123456");
        setHeatChartMinColor(""); // an empty text leaves the stored colour
        QCOMPARE(getHeatChartMinColor(), QString("#123456"));
    }

    void saveWritesStoreInMapOrder()
    {
        const QString path = writeFile("order.ini",
                                       "k=lost\n[LineChart]\nFPS=20\n[HeatChart]\nflag\n[Empty]\n\n"
                                       "[4417HeatChart]\nMask=1\n");
        QVERIFY(loadConfig(path));
        setSampleDataType(5);
        QVERIFY(saveConfig());
        // Sections come out sorted by name: 4417HeatChart, HeatChart, LineChart, then Sample added
        // by the setter. The key before any section and the [Empty] section are dropped.
        // [HeatChart], whose only line "flag" has no '=', is written with no keys.
        QCOMPARE(readFile(path), QByteArray("[4417HeatChart]\r\nMask=1\r\n\r\n"
                                            "[HeatChart]\r\n\r\n"
                                            "[LineChart]\r\nFPS=20\r\n\r\n"
                                            "[Sample]\r\nDataType=5\r\n\r\n"));
    }

    void missingFileIsCreatedAtSave()
    {
        const QString path = m_dir.filePath("absent.ini");
        // loadConfig returns false for a file that does not exist, yet saveConfig still writes to
        // that path afterwards.
        QVERIFY(!loadConfig(path));
        QCOMPARE(getLineChartFPS(), 10); // defaults, nothing stored
        QVERIFY(saveConfig());
        // An empty store saves as an empty file, which readFile tells apart from "<missing>".
        QCOMPARE(readFile(path), QByteArray());
        setLineChartFPS(30);
        QVERIFY(saveConfig());
        QCOMPARE(readFile(path), QByteArray("[LineChart]\r\nFPS=30\r\n\r\n"));
    }

    void failedSaveIsReported()
    {
        // The configuration path names a folder: no file can be written there, whatever the rights.
        const QString path = m_dir.filePath("folder.ini");
        QVERIFY(QDir().mkpath(path));
        QVERIFY(!loadConfig(path));
        setLineChartFPS(40);
        // ignoreMessage hides the expected critical log and also fails the test if it never
        // appears, so the failure must be logged as well as returned.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("save config failed"));
        QVERIFY(!saveConfig());
        // The failed save must leave the folder in place rather than replace it.
        QVERIFY(QFileInfo(path).isDir());
    }

    void loadWithEmptyPathChangesNothing()
    {
        QVERIFY(loadConfig(writeFile("p.ini", "[S]\nk=1\n")));
        // An empty path is refused: the call returns false and keeps both the earlier path and the
        // loaded keys.
        QVERIFY(!loadConfig(QString()));
        // path() gives the stored path as UTF-8 bytes, so the expected path is converted the same
        // way.
        QCOMPARE(configIni().path(), m_dir.filePath("p.ini").toUtf8());
        QCOMPARE(configIni().getInt("S", "k", 0), 1);
    }
};

// Runs the tests under a QCoreApplication without a GUI. The .moc include below is needed because
// this Q_OBJECT class is defined in the .cpp.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
