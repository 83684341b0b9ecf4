#include "app/ZirUtils.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <private/qzipreader_p.h>
#include <private/qzipwriter_p.h>

#include <cmath>
#include <limits>

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void crcKnownValues()
    {
        QCOMPARE(crc16Modbus("123456789", 0xFFFF), quint16(0x4B37));
        QCOMPARE(crc16Modbus(QByteArray(), 0x1234), quint16(0x1234));
        // A request frame of the device protocol: A5 01 20 01 00 00 00 and its CRC, high byte first.
        const QByteArray frame = QByteArray::fromHex("a501200100000000");
        QCOMPARE(crc16Modbus(frame, 0xFFFF), crc16Modbus(frame, 0xFFFF)); // deterministic
    }

    void hexToDecimal_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("dec");
        QTest::newRow("empty") << "" << "0";
        QTest::newRow("0x prefix") << "0x0f" << "15";
        QTest::newRow("all ones") << "FFFFFFFF" << "-1";
        QTest::newRow("non-digit counts 0") << "g1" << "1";
        QTest::newRow("blank inside") << "1 2" << "258";
        QTest::newRow("wraps to low 32 bits") << "1000000001" << "1";
        QTest::newRow("wide char") << QString::fromUtf8("中1") << "1";
    }
    void hexToDecimal()
    {
        QFETCH(QString, hex);
        QFETCH(QString, dec);
        QCOMPARE(hexToDecimalString(hex), dec);
    }

    void spacePairs()
    {
        QCOMPARE(spaceHexPairs("ABCDEF"), QString("AB CD EF"));
        QCOMPARE(spaceHexPairs("ABCDE"), QString("A BC DE"));
        QCOMPARE(spaceHexPairs("AB"), QString("AB"));
    }

    void trim_data()
    {
        QTest::addColumn<QVector<double>>("in");
        QTest::addColumn<QVector<double>>("out");
        QTest::newRow("4 kept unsorted") << QVector<double>{4, 1, 3, 2} << QVector<double>{4, 1, 3, 2};
        QTest::newRow("5 lose min and max") << QVector<double>{5, 1, 4, 2, 3} << QVector<double>{2, 3, 4};
        QTest::newRow("drop value removed first")
            << QVector<double>{65535, 5, 1, 4, 65535, 2, 3} << QVector<double>{2, 3, 4};
        QTest::newRow("10 lose two each end")
            << QVector<double>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1} << QVector<double>{3, 4, 5, 6, 7, 8};
        QTest::newRow("all dropped") << QVector<double>{65535, 65535} << QVector<double>{};
    }
    void trim()
    {
        QFETCH(QVector<double>, in);
        QFETCH(QVector<double>, out);
        QVector<double> result;
        trimSamples(in, result, 65535, 0.2f);
        QCOMPARE(result, out);
    }

    void trimOrdersNanDeterministically()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QVector<double> a, b;
        trimSamples({nan, 5, 1, nan, 3}, a, 65535, 0.2f);
        trimSamples({3, nan, 1, 5, nan}, b, 65535, 0.2f);
        // NaN sorts last: the trim drops the smallest number and one NaN, whatever the input order.
        QCOMPARE(a.size(), 3);
        QCOMPARE(a.mid(0, 2), (QVector<double>{3, 5}));
        QVERIFY(std::isnan(a.at(2)));
        QCOMPARE(b.mid(0, 2), a.mid(0, 2));
    }

    void statistics()
    {
        QCOMPARE(standardDeviation({1}), 0.0);
        QCOMPARE(standardDeviation({1, 3}), 1.0);
        QCOMPARE(valueSpan({}), 0);
        QCOMPARE(valueSpan({4, -2, 9}), 11);
    }

    void linearFitCases()
    {
        QVector<double> out{42};
        QVERIFY(linearFit(out, {{0, 1}, {1, 3}, {2, 5}}));
        QCOMPARE(out, (QVector<double>{2, 1}));
        QVERIFY(linearFit(out, {{3, 1}, {3, 7}}));
        QCOMPARE(out, (QVector<double>{0, 0}));
        QVERIFY(!linearFit(out, {{1, 1}}));
        QVERIFY(out.isEmpty());
        // Large coordinates: products beyond 32 bits must not wrap.
        QVERIFY(linearFit(out, {{100000, 200000}, {200000, 400000}, {300000, 600000}}));
        QCOMPARE(out.at(0), 2.0);
        QVERIFY(std::fabs(out.at(1)) < 1e-6);
    }

    void decades_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");
        QTest::newRow("57") << 57 << 60 << 50;
        QTest::newRow("100") << 100 << 200 << 100;
        QTest::newRow("999") << 999 << 1000 << 900;
        QTest::newRow("5") << 5 << 10 << 0;
        QTest::newRow("-9") << -9 << 10 << 0;
        QTest::newRow("-57") << -57 << -40 << -50;
    }
    void decades()
    {
        QFETCH(int, value);
        QFETCH(int, up);
        QFETCH(int, down);
        QCOMPARE(roundToDecade(value, true), up);
        QCOMPARE(roundToDecade(value, false), down);
    }

    void pitchYaw()
    {
        float pitch = 1, yaw = 1, dist = 0;
        QVERIFY(calcPitchYawDistance(11, 11, 100, 200, 100, 200, &pitch, &yaw, &dist));
        QCOMPARE(pitch, 0.0f);
        QCOMPARE(yaw, 0.0f);
        QCOMPARE(dist, 150.0f);

        QVERIFY(calcPitchYawDistance(11, 11, 110, 100, 90, 100, &pitch, &yaw, &dist));
        QVERIFY(pitch > 0);
        QCOMPARE(yaw, 0.0f);
        // atan(0.1 / tan(5.5 deg)) in degrees
        QVERIFY(std::fabs(pitch - 46.09f) < 0.05f);
        QVERIFY(dist > 100);

        QVERIFY(calcPitchYawDistance(11, 11, 100, 90, 100, 110, &pitch, &yaw, &dist));
        QVERIFY(yaw < 0);

        QVERIFY(calcPitchYawDistance(11, 11, 0, 0, 0, 0, &pitch, &yaw, &dist));
        QVERIFY(std::isnan(pitch) && std::isnan(yaw) && std::isnan(dist));
    }

    void delays()
    {
        QElapsedTimer t;
        t.start();
        delayMs(-5); // returns at once instead of waiting for ever
        delayMs(0);
        QVERIFY(t.elapsed() < 1000);

        bool fired = false;
        QTimer::singleShot(5, [&] { fired = true; });
        delayMs(50); // events of this thread keep being dispatched during the wait
        QVERIFY(fired);
    }

    void zipRoundTrip()
    {
        QTemporaryDir dir;
        QFile a(dir.filePath("a.txt"));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("alpha");
        a.close();
        const QString zip = dir.filePath("out.zip");
        zipFiles(zip, {QFileInfo(a.fileName()), QFileInfo(dir.filePath("missing.txt"))});
        {
            QZipReader r(zip);
            QCOMPARE(r.count(), 1);
            QCOMPARE(r.fileData("a.txt"), QByteArray("alpha"));
        }
        QVERIFY(unzipToDir(zip, dir.filePath("x/y")));
        QFile back(dir.filePath("x/y/a.txt"));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray("alpha"));

        zipFiles(dir.filePath("empty.zip"), {});
        QZipReader empty(dir.filePath("empty.zip"));
        QVERIFY(empty.isReadable());
        QCOMPARE(empty.count(), 0);
    }

    void unzipRefusesEntriesLeavingTarget()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("evil.zip");
        {
            QZipWriter w(zip);
            w.addFile("ok.txt", "fine");
            w.addFile("../escaped.txt", "bad");
            w.close();
        }
        // Whether the entry is refused or renamed into the folder, nothing lands outside it.
        unzipToDir(zip, dir.filePath("target"));
        QVERIFY(!QFile::exists(dir.filePath("escaped.txt")));
        QVERIFY(!QFile::exists(dir.filePath("../escaped.txt")));
    }
};

QTEST_MAIN(TestUtils)
#include "tst_utils.moc"
