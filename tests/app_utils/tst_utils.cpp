/*
 * Tests the shared helpers (a Modbus CRC-16, hex-to-decimal text, sample trimming, statistics, a
 * line fit, decade rounding, a pitch/yaw/distance calculation, an event-pumping delay) and the zip
 * code: zipFiles, unzipToDir and ZirZipReader with its whole-entry and streaming reads. Archives
 * come from three places: storedZip writes minimal stored archives byte by byte so entry names
 * reach the reader unchanged, ZirZipBuilder builds archives with ZIP64 and data-descriptor options
 * and records header offsets that tests then patch with ZirZipBuilder::set, and files under data/.
 * A ZirZipReader must open successfully before its entries are read, and its totalRead keeps
 * adding up across every read made on the same reader.
 */
#include "app/ZirUtils.h"
#include "tests/support/ZirZipBuilder.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <private/qzipreader_p.h>
#include <private/qzipwriter_p.h>

#include <cmath>
#include <limits>

#include <zlib.h>

namespace {

// Little-endian, as zip headers need: the low byte goes first, so 0x0014 becomes the bytes 14 00.
void putLe16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}

// Low half first, then high half, so the signature 0x04034b50 comes out as 50 4B 03 04.
void putLe32(QByteArray &b, quint32 v)
{
    putLe16(b, quint16(v & 0xFFFF));
    putLe16(b, quint16(v >> 16));
}

// A zip archive of stored entries with the names exactly as given; the entry at symLinkIndex is
// marked as a Unix symbolic link.
QByteArray storedZip(const QList<QPair<QString, QByteArray>> &entries, int symLinkIndex = -1)
{
    // Local headers with their data and central records are kept apart because the end record
    // needs the size of the central part and its offset, which is the final size of the local
    // part.
    QByteArray local, central;
    for (int i = 0; i < entries.size(); ++i) {
        const QByteArray name = entries.at(i).first.toUtf8();
        const QByteArray &data = entries.at(i).second;
        // zlib's CRC-32 started from 0; with stored data the same value fits both headers, and the
        // reader can check it.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        // Where this local header starts; the central record stores it so the reader can find the
        // entry's data.
        const quint32 offset = quint32(local.size());
        // Local header: signature, version needed 20, flags 0, method 0, then a zero time and
        // date.
        putLe32(local, 0x04034b50u);
        putLe16(local, 20);
        putLe16(local, 0);
        putLe16(local, 0); // stored
        putLe32(local, 0); // time and date
        putLe32(local, crc);
        // Stored entries have equal compressed and uncompressed sizes.
        putLe32(local, quint32(data.size()));
        putLe32(local, quint32(data.size()));
        putLe16(local, quint16(name.size()));
        // No extra field, so the data starts right after the name.
        putLe16(local, 0);
        local += name + data;

        // Central record: signature, version made by, version needed, flags and method, then the
        // same CRC and sizes.
        putLe32(central, 0x02014b50u);
        putLe16(central, quint16((3 << 8) | 20)); // made on Unix
        putLe16(central, 20);
        putLe16(central, 0);
        putLe16(central, 0);
        putLe32(central, 0);
        putLe32(central, crc);
        putLe32(central, quint32(data.size()));
        putLe32(central, quint32(data.size()));
        putLe16(central, quint16(name.size()));
        putLe32(central, 0); // extra and comment lengths
        putLe32(central, 0); // disk, internal attributes
        // The high 16 bits of the external attributes are the Unix mode: 0xA1FF is 0120777, a
        // symbolic link, and 0x81A4 is 0100644, a regular file. They count as Unix only because
        // the version-made-by byte above says 3.
        putLe32(central, i == symLinkIndex ? 0xA1FF0000u : 0x81A40000u);
        putLe32(central, offset);
        central += name;
    }
    // End of central directory record: the two zero disk numbers go in one 32-bit field, followed
    // by the entry counts, the central size, its offset and a zero comment length. The counts are
    // cut to 16 bits.
    QByteArray zip = local + central;
    putLe32(zip, 0x06054b50u);
    putLe32(zip, 0);
    putLe16(zip, quint16(entries.size()));
    putLe16(zip, quint16(entries.size()));
    putLe32(zip, quint32(central.size()));
    putLe32(zip, quint32(local.size()));
    putLe16(zip, 0);
    return zip;
}

// True only when the file opened and every byte went in.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A marker in place of an empty array lets a missing file fail the comparison visibly, and an
// expected empty entry cannot match it.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Text that deflates to several times less, of the given length, the same for a given seed.
QByteArray sampleText(int size, quint32 seed)
{
    // A seeded generator yields the same numbers for the same seed, so the text can be rebuilt for
    // the comparison. Numbers below 100000 separated by commas, with a newline about one time in
    // eight, deflate well.
    QRandomGenerator random(seed);
    QByteArray text;
    text.reserve(size);
    while (text.size() < size)
        text += QByteArray::number(random.bounded(100000)) + (random.bounded(8) == 0 ? '\n' : ',');
    // The loop adds a whole number at a time and overshoots, so the text is cut to exactly size.
    text.truncate(size);
    return text;
}

// Reads one entry through the streaming read; the pieces joined, and the largest piece.
bool streamEntry(ZirZipReader &zip, const ZirZipReader::Entry &e, QByteArray *data, qint64 *largest, QString *error)
{
    // Cleared so that the output holds only this entry's bytes; an entry refused before any piece
    // leaves it empty.
    data->clear();
    *largest = 0;
    // The sink returns true to go on; zipStreamingSinkStops shows that returning false ends the
    // read with an error.
    return zip.read(
        e,
        [&](const char *piece, qint64 size) {
            data->append(piece, int(size));
            *largest = qMax(*largest, size);
            return true;
        },
        error);
}

} // namespace

// QTest runs each private slot as a test. A slot ending in _data fills the table whose rows the
// slot of the same name reads with QFETCH.
class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void crcKnownValues()
    {
        // 0x4B37 is the published check value of CRC-16/MODBUS for "123456789" with the initial
        // value 0xFFFF.
        QCOMPARE(crc16Modbus("123456789", 0xFFFF), quint16(0x4B37));
        // With no bytes the initial value passes through unchanged.
        QCOMPARE(crc16Modbus(QByteArray(), 0x1234), quint16(0x1234));
        // Textbook Modbus requests (read holding registers) with the CRC their frames carry, low byte first.
        QCOMPARE(crc16Modbus(QByteArray::fromHex("010300000001"), 0xFFFF), quint16(0x0A84)); // ... 84 0A
        QCOMPARE(crc16Modbus(QByteArray::fromHex("01030000000a"), 0xFFFF), quint16(0xCDC5)); // ... C5 CD
        // A message followed by its CRC, low byte first, sums to 0.
        QCOMPARE(crc16Modbus(QByteArray::fromHex("01030000000ac5cd"), 0xFFFF), quint16(0));
        // A request frame of the device protocol: A5 01 20 01 00 00 00, its CRC sent high byte first.
        QCOMPARE(crc16Modbus(QByteArray::fromHex("a5012001000000"), 0xFFFF), quint16(0xE06F));
    }

    void hexToDecimal_data()
    {
        // The rows give the rules. The result is the signed 32-bit value, so FFFFFFFF gives -1.
        // Any character that is not a hex digit, a blank or a wide character included, counts as
        // digit 0: "1 2" is 1*256 + 0*16 + 2 = 258. Only the low 32 bits are kept, so 0x1000000001
        // gives 1.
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
        // Pairs are formed from the right, so an odd length leaves a single leading digit: "ABCDE"
        // becomes "A BC DE".
        QCOMPARE(spaceHexPairs("ABCDEF"), QString("AB CD EF"));
        QCOMPARE(spaceHexPairs("ABCDE"), QString("A BC DE"));
        QCOMPARE(spaceHexPairs("AB"), QString("AB"));
    }

    void trim_data()
    {
        // trimSamples first removes every drop value (65535 here) and then trims the given
        // fraction from each end of what is left, in ascending order. Seven values lose two
        // 65535s, leaving five, and 5 * 0.2 = 1 value goes from each end; ten values lose two from
        // each end. The four values come back in their input order.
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
        // NaN cannot be compared by <, so without a fixed rule the sort would depend on the input
        // order.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QVector<double> a, b;
        // Sorted, {nan, 5, 1, nan, 3} is 1, 3, 5, nan, nan; trimming one from each end leaves 3,
        // 5, nan.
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
        // {1, 3} has mean 2 and deviations of ±1, so a result of 1.0 means dividing by n, not by n
        // - 1 (which would give about 1.414). A single value gives 0.
        QCOMPARE(standardDeviation({1}), 0.0);
        QCOMPARE(standardDeviation({1, 3}), 1.0);
        // The span is maximum minus minimum, 9 - (-2) = 11, and 0 for no values.
        QCOMPARE(valueSpan({}), 0);
        QCOMPARE(valueSpan({4, -2, 9}), 11);
    }

    void linearFitCases()
    {
        // The 42 checks that earlier content is replaced, not added to.
        QVector<double> out{42};
        // The points lie on y = 2x + 1, and out gets slope then intercept: {2, 1}.
        QVERIFY(linearFit(out, {{0, 1}, {1, 3}, {2, 5}}));
        QCOMPARE(out, (QVector<double>{2, 1}));
        // Every point has x = 3, a vertical line with no slope; the fit still succeeds and gives
        // {0, 0}.
        QVERIFY(linearFit(out, {{3, 1}, {3, 7}}));
        QCOMPARE(out, (QVector<double>{0, 0}));
        // One point is too few: the fit fails and leaves out empty.
        QVERIFY(!linearFit(out, {{1, 1}}));
        QVERIFY(out.isEmpty());
        // Large coordinates: products beyond 32 bits must not wrap.
        QVERIFY(linearFit(out, {{100000, 200000}, {200000, 400000}, {300000, 600000}}));
        QCOMPARE(out.at(0), 2.0);
        QVERIFY(std::fabs(out.at(1)) < 1e-6);
    }

    void decades_data()
    {
        // The step is ten for two-digit values and for 5, and a hundred for 100 and 999. Rounding
        // up from a value already on a step still moves one step: 100 gives 200.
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
        // Both pairs equal (100 and 100, 200 and 200), so pitch and yaw are 0; the distance, 150,
        // is the mean of the four values here.
        QVERIFY(calcPitchYawDistance(11, 11, 100, 200, 100, 200, &pitch, &yaw, &dist));
        QCOMPARE(pitch, 0.0f);
        QCOMPARE(yaw, 0.0f);
        QCOMPARE(dist, 150.0f);

        // The first and third values differ by 20 over a sum of 200, the 0.1 in the formula below;
        // 5.5 degrees is half of the 11.
        QVERIFY(calcPitchYawDistance(11, 11, 110, 100, 90, 100, &pitch, &yaw, &dist));
        QVERIFY(pitch > 0);
        QCOMPARE(yaw, 0.0f);
        // atan(0.1 / tan(5.5 deg)) in degrees
        QVERIFY(std::fabs(pitch - 46.09f) < 0.05f);
        QVERIFY(dist > 100);

        // The second value is now below the fourth, by the same 0.1, and the yaw turns negative.
        QVERIFY(calcPitchYawDistance(11, 11, 100, 90, 100, 110, &pitch, &yaw, &dist));
        QVERIFY(yaw < 0);

        // All four zero make 0 / 0, and every output comes back NaN rather than the call failing.
        QVERIFY(calcPitchYawDistance(11, 11, 0, 0, 0, 0, &pitch, &yaw, &dist));
        QVERIFY(std::isnan(pitch) && std::isnan(yaw) && std::isnan(dist));
    }

    void delays()
    {
        // A second is far above any real wait here, so only a hang or a long wait fails the check.
        QElapsedTimer t;
        t.start();
        delayMs(-5); // returns at once instead of waiting for ever
        delayMs(0);
        QVERIFY(t.elapsed() < 1000);

        bool fired = false;
        // The timer fires only if delayMs runs this thread's event loop while it waits.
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
        // The missing file is skipped and the archive still gets written, with the one file that
        // exists stored under its base name.
        zipFiles(zip, {QFileInfo(a.fileName()), QFileInfo(dir.filePath("missing.txt"))});
        {
            QZipReader r(zip);
            QCOMPARE(r.count(), 1);
            QCOMPARE(r.fileData("a.txt"), QByteArray("alpha"));
        }
        // The target x/y does not exist beforehand; unzipToDir creates it, the inner folders
        // included.
        QVERIFY(unzipToDir(zip, dir.filePath("x/y")));
        QFile back(dir.filePath("x/y/a.txt"));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray("alpha"));

        // Even an empty list writes an archive that a reader can open, with no entries.
        zipFiles(dir.filePath("empty.zip"), {});
        QZipReader empty(dir.filePath("empty.zip"));
        QVERIFY(empty.isReadable());
        QCOMPARE(empty.count(), 0);
    }

    // Archives built by hand: Qt's own writer strips "../", so it cannot make the entries that matter.
    void unzipRefusesEntriesLeavingTarget_data()
    {
        // Each row names one way an entry could land outside the target: parent steps,
        // backslashes, an absolute path, a drive letter, or a Unix symbolic link.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("symLink");
        QTest::newRow("parent") << "../escaped.txt" << false;
        QTest::newRow("parent inside") << "sub/../../escaped.txt" << false;
        QTest::newRow("backslash parent") << "..\\escaped.txt" << false;
        QTest::newRow("absolute") << QDir::tempPath() + "/zir-escaped.txt" << false;
        QTest::newRow("drive letter") << "C:/escaped.txt" << false;
        // The link entry's data, /etc/passwd, is its target.
        QTest::newRow("symbolic link") << "link" << true;
    }
    void unzipRefusesEntriesLeavingTarget()
    {
        QFETCH(QString, name);
        QFETCH(bool, symLink);
        QTemporaryDir dir;
        const QString zip = dir.filePath("evil.zip");
        // A valid entry comes first, so the test also proves that an archive with one bad entry
        // writes none of the good ones.
        QVERIFY(writeFile(zip, storedZip({{"ok.txt", "fine"}, {name, symLink ? QByteArray("/etc/passwd") : "bad"}},
                                         symLink ? 1 : -1)));
        // The hidden entries are counted too (System), so a link written there would be seen.
        QVERIFY(!unzipToDir(zip, dir.filePath("target")));
        // Refused before anything is written.
        QCOMPARE(QDir(dir.filePath("target")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 QStringList());
        QVERIFY(!QFile::exists(dir.filePath("escaped.txt")));
        QVERIFY(!QFile::exists(QDir::tempPath() + "/zir-escaped.txt"));
    }

    void unzipKeepsFoldersOfTheArchive()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("tree.zip");
        // "a/" is a folder entry with no data, and the "./" in front of d.txt adds nothing, so
        // d.txt lands in the target itself.
        QVERIFY(writeFile(zip, storedZip({{"a/", ""}, {"a/b/c.txt", "deep"}, {"./d.txt", "dot"}})));
        QVERIFY(unzipToDir(zip, dir.filePath("t")));
        QCOMPARE(readFile(dir.filePath("t/a/b/c.txt")), QByteArray("deep"));
        QCOMPARE(readFile(dir.filePath("t/d.txt")), QByteArray("dot"));
    }

    // Archives that made Qt's reader abort or fill the disk: refused within the limits, nothing
    // written. The second one really holds 200 MB.
    void unzipRefusesHostileSizes_data()
    {
        // QFINDTESTDATA looks these files up in the data folder next to the test's sources.
        QTest::addColumn<QString>("file");
        QTest::newRow("declares 2 GiB") << "unzip_declared_2GiB.zip";
        QTest::newRow("200 MB bomb") << "unzip_bomb_real.zip";
    }
    void unzipRefusesHostileSizes()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        QVERIFY(!unzipToDir(QFINDTESTDATA("data/" + file), dir.filePath("t")));
        QCOMPARE(QDir(dir.filePath("t")).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }

    void unzipLimitsTheTotal()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("three.zip");
        // Three entries of 400 bytes make 1200 bytes in all.
        QVERIFY(writeFile(zip, storedZip({{"1", QByteArray(400, 'x')}, {"2", QByteArray(400, 'y')}, {"3", QByteArray(400, 'z')}})));
        ZirZipLimits limits;
        limits.maxEntrySize = 400;
        limits.maxTotalSize = 1000;
        // Only the total breaks the limit here, yet not even the first two files, which fit, are
        // written.
        QVERIFY(!unzipToDir(zip, dir.filePath("t"), limits));
        QCOMPARE(QDir(dir.filePath("t")).entryList(QDir::Files), QStringList());
        // Both limits include their edge: a total equal to 1200 and entries equal to 400 are
        // accepted.
        limits.maxTotalSize = 1200;
        QVERIFY(unzipToDir(zip, dir.filePath("t"), limits));
        QCOMPARE(QDir(dir.filePath("t")).entryList(QDir::Files), (QStringList{"1", "2", "3"}));
        // One byte below the size of an entry refuses the archive.
        limits.maxEntrySize = 399;
        QVERIFY(!unzipToDir(zip, dir.filePath("u"), limits));
    }

    // A damaged entry found while extracting takes back what was written before it.
    void unzipDamagedEntryWritesNothing()
    {
        QTemporaryDir dir;
        QByteArray archive = storedZip({{"first.txt", "one"}, {"second.txt", "two"}});
        // Only the second entry's data contains "two", so only its CRC breaks; first.txt is valid
        // and gets extracted before the error.
        archive.replace("two", "TWO"); // the CRC no longer fits
        const QString zip = dir.filePath("damaged.zip");
        QVERIFY(writeFile(zip, archive));
        QVERIFY(!unzipToDir(zip, dir.filePath("t")));
        QCOMPARE(QDir(dir.filePath("t")).entryList(QDir::Files), QStringList());
    }

    void unzipZip64_data()
    {
        // Stored and deflated data, with and without data descriptors, where the sizes follow the
        // data instead of sitting in the local header.
        QTest::addColumn<bool>("deflate");
        QTest::addColumn<bool>("dataDescriptor");
        QTest::newRow("stored") << false << false;
        QTest::newRow("deflated") << true << false;
        QTest::newRow("deflated, data descriptors") << true << true;
    }
    // ZIP64 extra fields for every size and offset and the ZIP64 end records.
    void unzipZip64()
    {
        QFETCH(bool, deflate);
        QFETCH(bool, dataDescriptor);
        ZirZipBuilder builder;
        builder.zip64 = true;
        builder.dataDescriptor = dataDescriptor;
        const QByteArray big = sampleText(700000, 1);
        QTemporaryDir dir;
        const QString zip = dir.filePath("zip64.zip");
        // Entries take a name, the data and whether to deflate it; "a/" is a folder entry.
        QVERIFY(writeFile(zip, builder.build({{"a/", "", false}, {"a/b.txt", "bee", deflate}, {"c.bin", big, deflate}})));
        QVERIFY(unzipToDir(zip, dir.filePath("t")));
        QCOMPARE(readFile(dir.filePath("t/a/b.txt")), QByteArray("bee"));
        QCOMPARE(readFile(dir.filePath("t/c.bin")), big);
    }

    void zipStreamingRead_data()
    {
        // Each row runs the same three entries through both reads.
        QTest::addColumn<bool>("deflate");
        QTest::addColumn<bool>("zip64");
        QTest::addColumn<bool>("dataDescriptor");
        QTest::newRow("stored") << false << false << false;
        QTest::newRow("deflated") << true << false << false;
        QTest::newRow("ZIP64, deflated, data descriptors") << true << true << true;
    }
    // The streaming read hands on the bytes of the whole-entry read, an entry larger than a piece in
    // several pieces, and counts them alike.
    void zipStreamingRead()
    {
        QFETCH(bool, deflate);
        QFETCH(bool, zip64);
        QFETCH(bool, dataDescriptor);
        ZirZipBuilder builder;
        builder.zip64 = zip64;
        builder.dataDescriptor = dataDescriptor;
        const QList<ZirZipBuilder::Entry> entries{
            {"empty", "", deflate}, {"small.txt", "small", deflate}, {"big.txt", sampleText(3000000, 2), deflate}};
        const QByteArray archive = builder.build(entries);
        // One reader is built from the QByteArray and the other from a pointer and a length; the
        // test compares the two.
        ZirZipReader whole(archive, ZirZipLimits());
        ZirZipReader streamed(archive.constData(), archive.size(), ZirZipLimits());
        QString error;
        QVERIFY2(whole.open(&error), qPrintable(error));
        QVERIFY2(streamed.open(&error), qPrintable(error));
        // The empty entry counts too, so both readers see all three.
        QCOMPARE(streamed.entries().size(), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            QByteArray expected;
            QVERIFY2(whole.read(whole.entries().at(i), &expected, &error), qPrintable(error));
            QCOMPARE(expected, entries.at(i).data);
            QByteArray data;
            qint64 largest = 0;
            QVERIFY2(streamEntry(streamed, streamed.entries().at(i), &data, &largest, &error), qPrintable(error));
            QCOMPARE(data, expected);
            // Only the 3 MB entry is certain to be larger than a piece; smaller ones may come in
            // one.
            if (data.size() > 1000000)
                QVERIFY(largest < data.size());
        }
        QCOMPARE(streamed.totalRead(), whole.totalRead());
        // totalRead counts uncompressed bytes: 0 + 5 + 3000000.
        QCOMPARE(streamed.totalRead(), qint64(3000005));
    }

    void zipStreamingRefusesMoreThanDeclared_data()
    {
        QTest::addColumn<bool>("zip64");
        QTest::newRow("classic") << false;
        QTest::newRow("ZIP64") << true;
    }
    // An entry that holds more than it declares fails as soon as it passes the declared size: the
    // sink never gets more.
    void zipStreamingRefusesMoreThanDeclared()
    {
        QFETCH(bool, zip64);
        ZirZipBuilder builder;
        builder.zip64 = zip64;
        // The real entry holds 3 MB; only its declared size gets patched below.
        QByteArray archive = builder.build({{"big.txt", sampleText(3000000, 3)}});
        const quint64 declared = 300000;
        // In a ZIP64 record the uncompressed size is the first 8-byte field of the extra field. In
        // a classic central record it sits 24 bytes in: signature 4, four 2-byte version, flag and
        // method fields, time and date 4, CRC 4, compressed size 4.
        if (zip64)
            ZirZipBuilder::set(&archive, builder.centralZip64Fields.at(0), declared, 8);
        else
            ZirZipBuilder::set(&archive, builder.centralOffsets.at(0) + 24, declared, 4);
        ZirZipReader zip(archive, ZirZipLimits());
        QString error;
        QVERIFY2(zip.open(&error), qPrintable(error));
        // The reader takes the patched value as the entry's size.
        QCOMPARE(zip.entries().at(0).size, declared);
        QByteArray data;
        qint64 largest = 0;
        QVERIFY(!streamEntry(zip, zip.entries().at(0), &data, &largest, &error));
        QVERIFY2(error.contains("big.txt holds more data than it declares"), qPrintable(error));
        QVERIFY(quint64(data.size()) <= declared);
        // The whole-entry read stops at the declared size too, with the same message.
        QVERIFY(!zip.read(zip.entries().at(0), &data, &error));
        QVERIFY2(error.contains("big.txt holds more data than it declares"), qPrintable(error));
    }

    // A sink that refuses stops the read: no piece after it, and the read fails with a reason.
    void zipStreamingSinkStops()
    {
        ZirZipBuilder builder;
        const QByteArray archive = builder.build({{"big.txt", sampleText(3000000, 4)}});
        ZirZipReader zip(archive, ZirZipLimits());
        QString error;
        QVERIFY2(zip.open(&error), qPrintable(error));
        int pieces = 0;
        // The sink accepts the first piece and refuses the second, so reaching 2 and no more
        // proves that no piece follows a refusal.
        QVERIFY(!zip.read(zip.entries().at(0), [&pieces](const char *, qint64) { return ++pieces < 2; }, &error));
        QCOMPARE(pieces, 2);
        QVERIFY2(error.contains("reading big.txt was stopped"), qPrintable(error));
    }

    // The limits hold for the streaming read before any byte goes out.
    void zipStreamingLimits()
    {
        ZirZipBuilder builder;
        const QByteArray archive = builder.build({{"1", QByteArray(400, 'x')}, {"2", QByteArray(400, 'y')}});
        ZirZipLimits limits;
        limits.maxEntrySize = 400;
        // The first entry, 400 bytes, fits both limits; the second would bring the total to 800,
        // past 700.
        limits.maxTotalSize = 700;
        ZirZipReader zip(archive, limits);
        QString error;
        QVERIFY2(zip.open(&error), qPrintable(error));
        QByteArray data;
        qint64 largest = 0;
        QVERIFY2(streamEntry(zip, zip.entries().at(0), &data, &largest, &error), qPrintable(error));
        QVERIFY(!streamEntry(zip, zip.entries().at(1), &data, &largest, &error));
        QVERIFY2(error.contains("exceed the limit of 700 bytes"), qPrintable(error));
        // streamEntry cleared data, so an empty result means not one piece reached the sink.
        QVERIFY(data.isEmpty());
        // The refused read adds nothing to the total.
        QCOMPARE(zip.totalRead(), qint64(400));

        limits.maxEntrySize = 399;
        ZirZipReader smaller(archive, limits);
        QVERIFY2(smaller.open(&error), qPrintable(error));
        QVERIFY(!streamEntry(smaller, smaller.entries().at(0), &data, &largest, &error));
        // This refusal uses the declared size, before anything is inflated.
        QVERIFY2(error.contains("declares 400 bytes, more than the limit of 399"), qPrintable(error));
        QVERIFY(data.isEmpty());
    }

    // A directory damaged after its first entry: open fails and leaves no entries to read.
    void zipOpenFailureKeepsNoEntries()
    {
        ZirZipBuilder builder;
        QByteArray archive = builder.build({{"1", "one"}, {"2", "two"}});
        // Zeroing the signature of the second central record, entry 1 counting from 0, breaks the
        // directory after one good entry.
        ZirZipBuilder::set(&archive, builder.centralOffsets.at(1), 0, 4);
        ZirZipReader zip(archive, ZirZipLimits());
        QString error;
        QVERIFY(!zip.open(&error));
        QVERIFY2(error.contains("damaged zip file (central directory entry 1)"), qPrintable(error));
        // The first entry was parsed before the error, yet none stays behind.
        QVERIFY(zip.entries().isEmpty());
        QVERIFY(!zip.contains("1"));
    }

    // Past 4 GiB out of a few megabytes of deflated zeros: the streaming read takes it whole within
    // the limits, where a byte array could not hold it.
    void zipStreamingBeyondFourGiB()
    {
        // 257 segments of 16 MiB are 4311744512 bytes, just over 2^32 = 4294967296.
        const qint64 segment = 16 << 20;
        const int segments = 257;
        const qint64 size = segment * segments;
        // Zeros deflated with a full flush reference nothing before them, so one such piece repeated
        // inflates to that many times the zeros.
        z_stream zs{};
        // Negative window bits give raw deflate, with no zlib header or trailer, the form zip
        // entries hold.
        QCOMPARE(deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        const QByteArray zeros(int(segment), '\0');
        const auto deflatePiece = [&zs](const QByteArray &in, int flush) {
            // deflateBound alone covers no flush marker; the 64 extra bytes leave room for it. The
            // piece goes in with a single deflate call.
            QByteArray out(int(deflateBound(&zs, uLong(in.size()))) + 64, '\0');
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
            zs.avail_in = uInt(in.size());
            zs.next_out = reinterpret_cast<Bytef *>(out.data());
            zs.avail_out = uInt(out.size());
            deflate(&zs, flush);
            // Only the bytes deflate produced are kept.
            out.resize(out.size() - int(zs.avail_out));
            return out;
        };
        const QByteArray first = deflatePiece(zeros, Z_FULL_FLUSH);
        // Deflated after a full flush, this piece depends on nothing before it, so copies of it
        // can follow one another.
        const QByteArray next = deflatePiece(zeros, Z_FULL_FLUSH);
        // Empty input with Z_FINISH writes just the final block, which ends the stream.
        const QByteArray last = deflatePiece(QByteArray(), Z_FINISH);
        deflateEnd(&zs);
        const QByteArray packed = first + next.repeated(segments - 1) + last;

        // Stored, then made a deflated entry of the full size.
        ZirZipBuilder builder;
        builder.zip64 = true;
        QByteArray archive = builder.build({{"zeros.bin", packed, false}});
        // The offset 10 in the central record is the method field: signature 4, version made by 2,
        // version needed 2, flags 2. Method 8 is deflate.
        ZirZipBuilder::set(&archive, builder.centralOffsets.at(0) + 10, 8, 2);
        // The offset 16 is the CRC, two more 2-byte fields further on; it must now fit the
        // inflated zeros, not the packed bytes.
        ZirZipBuilder::set(&archive, builder.centralOffsets.at(0) + 16, ZirZipBuilder::zerosCrc(size), 4);
        // The ZIP64 uncompressed size becomes the full size, while the compressed size stays that
        // of the packed data.
        ZirZipBuilder::set(&archive, builder.centralZip64Fields.at(0), quint64(size), 8);

        ZirZipLimits limits;
        // Both limits are set to exactly the size, which they accept because they include their
        // edge.
        limits.maxEntrySize = size;
        limits.maxTotalSize = size;
        ZirZipReader zip(archive, limits);
        QString error;
        QVERIFY2(zip.open(&error), qPrintable(error));
        QCOMPARE(zip.entries().at(0).size, quint64(size));
        QByteArray data;
        // A QByteArray cannot hold this entry, so the whole-entry read refuses it even within the
        // limits, its message naming 2147483646.
        QVERIFY(!zip.read(zip.entries().at(0), &data, &error));
        QVERIFY2(error.contains("more than the limit of 2147483646"), qPrintable(error));
        qint64 received = 0;
        qint64 largest = 0;
        const auto count = [&](const char *, qint64 n) {
            received += n;
            largest = qMax(largest, n);
            return true;
        };
        QVERIFY2(zip.read(zip.entries().at(0), count, &error), qPrintable(error));
        QCOMPARE(received, size);
        QCOMPARE(zip.totalRead(), size);
        // Pieces stay within 16 MiB however large the entry is.
        QVERIFY(largest <= 16 << 20);
    }
};

// QTEST_MAIN writes the main that creates the application object and runs TestUtils.
QTEST_MAIN(TestUtils)
#include "tst_utils.moc"
