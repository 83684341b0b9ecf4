#include "SheetsTestSupport.h"

#include "app/ZirWorkbook.h"
#include "bll/ZirDataSaveWorker.h"
#include "tests/register/ZirMessageCatcher.h"
#include "tests/support/ZirFullDisk.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <ctime>
#include <limits>

// Sets the TZ variable for its lifetime.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone) : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_old.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        tzset();
    }

private:
    const QByteArray m_old;
};

class TestDataSaveWorker : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->path() + QStringLiteral("/result/"); }

    QStringList resultFiles() const
    {
        QStringList files = QDir(folder()).entryList(QDir::Files, QDir::Name);
        for (QString &f : files)
            f = folder() + f;
        return files;
    }

    void setUp(ZirDataSaveWorker &worker, const QString &port = QStringLiteral("/dev/ttyUSB0"))
    {
        worker.setResultFolder(folder());
        worker.slotSetModuleName(port);
    }

    static WorkbookDump read(const QString &file)
    {
        WorkbookDump dump;
        QString error;
        if (!dumpWithOurReader(file, &dump, &error))
            qDebug() << error;
        return dump;
    }

    // The file as openpyxl reads it must match what our reader reads.
    void compareWithOpenpyxl(const QString &file)
    {
        if (openpyxlPython().isEmpty())
            QSKIP("python3 with openpyxl is not installed: independent comparison skipped");
        WorkbookDump theirs;
        QString error;
        QVERIFY2(dumpWithOpenpyxl(file, &theirs, &error), qPrintable(error));
        const QString diff = compareDumps(read(file), theirs);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    static bool isTimeText(const QVariant &v)
    {
        static const QRegularExpression re(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"));
        return v.userType() == QMetaType::QString && re.match(v.toString()).hasMatch();
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void rawHistogramLayout()
    {
        ZirDataSaveWorker worker;
        setUp(worker);
        worker.slotCreateXlsxFile();
        QVERIFY(QDir(folder()).exists());  // made when the workbook opens
        worker.slotAddDataToXlsxFile({1, 2.5, 3});
        worker.slotAddDataToXlsxFile({});
        worker.slotAddDataToXlsxFile({-4, 0, 65535, 7});
        worker.slotSaveXlsxFile();
        QVERIFY(worker.openFileName().isEmpty());

        const QStringList files = resultFiles();
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("/ttyUSB0_\\d{6}_\\d{9}_rawHisData\\.xlsx$")).match(files.first()).hasMatch(),
                 qPrintable(files.first()));
        const WorkbookDump dump = read(files.first());
        QCOMPARE(dump.sheets.size(), 1);
        const SheetCells cells = dump.cells.value(dump.sheets.first());
        const SheetCells expected{{{1, 1}, 1.0}, {{1, 2}, 2.5}, {{1, 3}, 3.0},
                                  {{3, 1}, -4.0}, {{3, 2}, 0.0}, {{3, 3}, 65535.0}, {{3, 4}, 7.0}};
        QCOMPARE(cells, expected);
        compareWithOpenpyxl(files.first());
    }

    // The 10000th histogram is the last row of a workbook; the 10001st starts the next one.
    void rawHistogramRollover()
    {
        ZirDataSaveWorker worker;
        setUp(worker, QStringLiteral("COM3"));
        for (int i = 1; i <= 10001; ++i)
            worker.slotAddDataToXlsxFile({double(i), 0.5});
        const QString second = worker.openFileName();
        worker.slotSaveXlsxFile();

        const QStringList files = resultFiles();
        QCOMPARE(files.size(), 2);
        QVERIFY(files.contains(second));
        const QString first = files.at(files.at(0) == second ? 1 : 0);
        QVERIFY(QFileInfo(first).fileName().startsWith(QLatin1String("COM3_")));
        const SheetCells a = read(first).cells.first();
        QCOMPARE(a.size(), 20000);
        QCOMPARE(a.value({10000, 1}), QVariant(10000.0));
        const SheetCells b = read(second).cells.first();
        QCOMPARE(b, (SheetCells{{{1, 1}, 10001.0}, {{1, 2}, 0.5}}));
    }

    void lineDataLayout_data()
    {
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QString>("heading");
        QTest::newRow("raw mean") << true << "RawData";
        QTest::newRow("processed") << false << "distData";
    }

    void lineDataLayout()
    {
        QFETCH(bool, raw);
        QFETCH(QString, heading);
        ZirDataSaveWorker worker;
        setUp(worker);
        worker.slotCreateCsvFile(raw);
        QVector<QVector<double>> rows;
        for (int j = 0; j < 12; ++j)
            rows.append({double(j), j + 0.5, -double(j)});
        worker.slotAddDataToCsvFile(123.25, rows);                                  // 12 rows: 10 written
        worker.slotAddDataToCsvFile(std::numeric_limits<double>::quiet_NaN(), {{1, 2, 3, 4, 5}});  // longer row
        worker.slotAddDataToCsvFile(7, {});
        worker.slotSaveCsvFile();

        const QStringList files = resultFiles();
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().endsWith(QLatin1String("_LineData.xlsx")));
        const WorkbookDump dump = read(files.first());
        QCOMPARE(dump.sheets, (QStringList{QStringLiteral("DistData"), QStringLiteral("FullData")}));

        const SheetCells dist = dump.cells.value(QStringLiteral("DistData"));
        QCOMPARE(dist.value({1, 1}), QVariant(QStringLiteral("时间")));
        QCOMPARE(dist.value({1, 2}), QVariant(heading));
        QCOMPARE(dist.value({2, 2}), QVariant(123.25));
        QVERIFY(!dist.contains({3, 2}));  // not a finite number: empty cell
        QCOMPARE(dist.value({4, 2}), QVariant(7.0));
        for (int r = 2; r <= 4; ++r)
            QVERIFY2(isTimeText(dist.value({r, 1})), qPrintable(dist.value({r, 1}).toString()));
        QCOMPARE(dist.size(), 2 + 3 * 2 - 1);

        const SheetCells full = dump.cells.value(QStringLiteral("FullData"));
        QCOMPARE(full.value({1, 1}), QVariant(QStringLiteral("时间")));
        for (int k = 0; k < 3; ++k)
            QCOMPARE(full.value({1, k + 2}), QVariant(QStringLiteral("Data%1").arg(k)));
        QVERIFY(!full.contains({1, 5}));  // headings follow the first row only
        for (int j = 0; j < 10; ++j) {
            QVERIFY(isTimeText(full.value({j + 2, 1})));
            QCOMPARE(full.value({j + 2, 2}), QVariant(double(j)));
            QCOMPARE(full.value({j + 2, 3}), QVariant(j + 0.5));
            QCOMPARE(full.value({j + 2, 4}), QVariant(-double(j)));
        }
        QCOMPARE(full.value({12, 5}), QVariant(4.0));
        QCOMPARE(full.value({12, 6}), QVariant(5.0));
        QVERIFY(!full.contains({13, 1}));
        compareWithOpenpyxl(files.first());
    }

    // The time column holds the local time of writing, also away from UTC.
    void timeIsLocal()
    {
        QScopedPointer<ScopedTimeZone> zone(new ScopedTimeZone("CST-8"));  // UTC+8 without a time-zone database
        ZirDataSaveWorker worker;
        setUp(worker);
        const QTime before = QTime::currentTime();
        worker.slotAddDataToCsvFile(1, {{1}});
        const QTime after = QTime::currentTime();
        worker.slotSaveCsvFile();
        zone.reset();
        if (after < before)
            QSKIP("midnight passed while writing");
        const WorkbookDump dump = read(resultFiles().value(0));
        for (const QString &sheet : {QStringLiteral("DistData"), QStringLiteral("FullData")}) {
            const QTime written = QTime::fromString(dump.cells.value(sheet).value({2, 1}).toString(), QStringLiteral("hh:mm:ss.zzz"));
            QVERIFY2(written.isValid() && before <= written && written <= after,
                     qPrintable(QStringLiteral("%1 not within %2 .. %3").arg(written.toString(QStringLiteral("hh:mm:ss.zzz")),
                                                                            before.toString(QStringLiteral("hh:mm:ss.zzz")),
                                                                            after.toString(QStringLiteral("hh:mm:ss.zzz")))));
        }
    }

    // A batch of line ticks is written tick by tick, each row with the local time of its own tick (also
    // across a second, where the cached zone offset is taken again), across workbooks when it rolls over.
    void lineTickBatchKeepsTickTimes()
    {
        QScopedPointer<ScopedTimeZone> zone(new ScopedTimeZone("CST-8"));  // UTC+8 without a time-zone database
        ZirDataSaveWorker worker;
        setUp(worker);
        worker.setSheetRowLimit(14);  // rows 2 to 14: 13 ticks of one row a workbook
        worker.slotCreateCsvFile(false);
        const qint64 start = 1700000000990;  // 2023-11-14 22:13:20.990 UTC
        const int ticks = 20;
        QVector<ZirLineSaveTick> batch;
        for (int t = 0; t < ticks; ++t)
            batch.append({start + 7 * t, double(t), {{double(t), -1.0}}});
        worker.slotAddLineTicks(batch.mid(0, 5));
        worker.slotAddLineTicks(batch.mid(5));
        worker.slotSaveCsvFile();
        zone.reset();

        QStringList texts;
        QList<double> distances;
        QStringList fullTexts;
        QList<double> fullValues;
        QStringList files = resultFiles();
        QCOMPARE(files.size(), 2);
        if (files.first() == worker.lastSavedFileName())  // names may be equal to the millisecond
            files.swapItemsAt(0, 1);
        for (const QString &file : files) {
            const WorkbookDump dump = read(file);
            const SheetCells dist = dump.cells.value(QStringLiteral("DistData"));
            const SheetCells full = dump.cells.value(QStringLiteral("FullData"));
            for (int r = 2; dist.contains({r, 1}); ++r) {
                texts << dist.value({r, 1}).toString();
                distances << dist.value({r, 2}).toDouble();
                fullTexts << full.value({r, 1}).toString();
                fullValues << full.value({r, 2}).toDouble();
            }
        }
        QStringList expectedTexts;
        QList<double> expectedDistances;
        for (int t = 0; t < ticks; ++t) {
            const qint64 local = start + 7 * t + 8 * 3600 * 1000;
            expectedTexts << QTime::fromMSecsSinceStartOfDay(int(local % (24 * 3600 * 1000)))
                                 .toString(QStringLiteral("hh:mm:ss.zzz"));
            expectedDistances << t;
        }
        QCOMPARE(expectedTexts.first(), QStringLiteral("06:13:20.990"));
        QCOMPARE(texts, expectedTexts);
        QCOMPARE(distances, expectedDistances);
        QCOMPARE(fullTexts, expectedTexts);
        QCOMPARE(fullValues, expectedDistances);
    }

    void histogramBatchInOrder()
    {
        ZirDataSaveWorker worker;
        setUp(worker);
        worker.setSheetRowLimit(15);
        QVector<QVector<double>> rows;
        for (int i = 0; i < 20; ++i)
            rows.append({double(i), 1.0});
        worker.slotAddHistogramRows(rows);
        worker.slotSaveXlsxFile();
        QStringList files = resultFiles();
        QCOMPARE(files.size(), 2);
        if (files.first() == worker.lastSavedFileName())
            files.swapItemsAt(0, 1);
        QList<double> values;
        for (const QString &file : qAsConst(files)) {
            const SheetCells cells = read(file).cells.first();
            for (int r = 1; cells.contains({r, 1}); ++r)
                values << cells.value({r, 1}).toDouble();
        }
        QList<double> expected;
        for (int i = 0; i < 20; ++i)
            expected << i;
        QCOMPARE(values, expected);
    }

    // The time column's text, written without a format string, reads as QTime writes it: leading zeros
    // in every field, from midnight to the last millisecond of the day.
    void clockTextAsQTimeWritesIt_data()
    {
        QTest::addColumn<int>("ms");
        for (const int ms : {0, 1, 9, 10, 99, 100, 999, 1000, 59999, 60000, 3599999, 3600000, 36000000,
                             9 * 3600000 + 5 * 60000 + 7 * 1000 + 42, 12 * 3600000 + 34 * 60000 + 56789,
                             24 * 3600000 - 1})
            QTest::newRow(qPrintable(QString::number(ms))) << ms;
    }

    void clockTextAsQTimeWritesIt()
    {
        QFETCH(int, ms);
        QCOMPARE(ZirDataSaveWorker::clockText(ms),
                 QTime::fromMSecsSinceStartOfDay(ms).toString(QStringLiteral("hh:mm:ss.zzz")));
    }

    // With a small sheet limit, a line workbook rolls over before "FullData" would pass it; every
    // tick lands in some workbook, and the new workbook heads its distances "RawData".
    void lineSheetLimitRollover()
    {
        ZirDataSaveWorker worker;
        setUp(worker);
        worker.setSheetRowLimit(25);
        worker.slotCreateCsvFile(false);
        const int ticks = 7;
        for (int t = 0; t < ticks; ++t) {
            QVector<QVector<double>> rows;
            for (int j = 0; j < 10; ++j)
                rows.append({double(t), double(j)});
            worker.slotAddDataToCsvFile(t, rows);
        }
        worker.slotSaveCsvFile();

        const QStringList files = resultFiles();
        QCOMPARE(files.size(), 4);  // two ticks (rows 2 to 21) fit a sheet of 25 rows
        QList<double> distances;
        int fullRows = 0;
        QStringList headings;
        for (const QString &file : files) {
            const WorkbookDump dump = read(file);
            const SheetCells dist = dump.cells.value(QStringLiteral("DistData"));
            const SheetCells full = dump.cells.value(QStringLiteral("FullData"));
            headings << dist.value({1, 2}).toString();
            for (auto it = dist.cbegin(); it != dist.cend(); ++it) {
                QVERIFY(it.key().first <= 25);
                if (it.key().first > 1 && it.key().second == 2)
                    distances << it.value().toDouble();
            }
            for (auto it = full.cbegin(); it != full.cend(); ++it) {
                QVERIFY(it.key().first <= 25);
                if (it.key().first > 1 && it.key().second == 1)
                    ++fullRows;
            }
        }
        std::sort(distances.begin(), distances.end());
        QCOMPARE(distances, (QList<double>{0, 1, 2, 3, 4, 5, 6}));
        QCOMPARE(fullRows, ticks * 10);
        QCOMPARE(headings.count(QStringLiteral("distData")), 1);
        QCOMPARE(headings.count(QStringLiteral("RawData")), 3);
    }

    void histogramSheetLimitRollover()
    {
        ZirDataSaveWorker worker;
        setUp(worker);
        worker.setSheetRowLimit(15);
        for (int i = 0; i < 31; ++i)
            worker.slotAddDataToXlsxFile({double(i)});
        worker.slotSaveXlsxFile();
        const QStringList files = resultFiles();
        QCOMPARE(files.size(), 3);
        int rows = 0;
        for (const QString &file : files)
            rows += read(file).cells.first().size();
        QCOMPARE(rows, 31);
    }

    void saveTwiceSavesOnce()
    {
        ZirDataSaveWorker worker;
        setUp(worker);
        worker.slotAddDataToXlsxFile({1});
        worker.slotSaveXlsxFile();
        const QString saved = worker.lastSavedFileName();
        worker.slotSaveXlsxFile();
        worker.slotSaveCsvFile();
        QCOMPARE(worker.lastSavedFileName(), saved);
        QCOMPARE(resultFiles(), QStringList{saved});
    }

    void emptyModuleNameStartsWithTime()
    {
        ZirDataSaveWorker worker;
        worker.setResultFolder(folder());
        worker.slotCreateCsvFile(true);
        QVERIFY(QRegularExpression(QStringLiteral("/_\\d{6}_\\d{9}_LineData\\.xlsx$")).match(worker.openFileName()).hasMatch());
    }

    void moduleNameIsSafe_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("device path") << "/dev/ttyUSB0" << "ttyUSB0";
        QTest::newRow("windows") << "COM3" << "COM3";
        QTest::newRow("windows device path") << "\\\\.\\COM10" << "COM10";
        QTest::newRow("climbing") << "../../etc/x" << "x";
        QTest::newRow("odd characters") << "tty:1*?" << "tty_1__";
    }

    void moduleNameIsSafe()
    {
        QFETCH(QString, port);
        QFETCH(QString, prefix);
        ZirDataSaveWorker worker;
        setUp(worker, port);
        worker.slotCreateXlsxFile();
        const QFileInfo info(worker.openFileName());
        QCOMPARE(QDir(info.absolutePath()), QDir(folder()));
        QVERIFY2(info.fileName().startsWith(prefix + QLatin1Char('_')), qPrintable(info.fileName()));
    }

    // A workbook whose name is taken (another one opened in the same millisecond, or kept under its
    // temporary name) gets its own name and overwrites nothing.
    void takenNameIsNotOverwritten()
    {
        ZirDataSaveWorker worker;
        setUp(worker);
        QVERIFY(QDir().mkpath(folder()));
        // Names of a coming window of 500 ms are taken first; the workbook is opened while the clock is
        // inside that window (tried again on a machine too loaded to get there in time).
        QSet<QString> taken;
        QString name;
        for (int attempt = 0; attempt < 5 && name.isEmpty(); ++attempt) {
            const QDateTime start = QDateTime::currentDateTime().addMSecs(1500);
            for (int ms = 0; ms < 500; ++ms) {
                const QString t = folder() + QStringLiteral("ttyUSB0")
                                  + start.addMSecs(ms).toString(QStringLiteral("_yyMMdd_hhmmsszzz"));
                // The name, and the next one as a workbook kept under its temporary name.
                for (const QString &f : {t + QStringLiteral("_rawHisData.xlsx"), t + QStringLiteral("_2_rawHisData.xlsx.part")}) {
                    QVERIFY(writeFile(f, "taken"));
                    taken.insert(f);
                }
            }
            while (QDateTime::currentDateTime() < start)
                QThread::msleep(1);
            if (QDateTime::currentDateTime() >= start.addMSecs(400))
                continue;
            worker.slotCreateXlsxFile();
            name = worker.openFileName();
        }
        QVERIFY2(!name.isEmpty(), "the clock never fell inside the taken window");
        QVERIFY2(name.endsWith(QLatin1String("_3_rawHisData.xlsx")), qPrintable(name));
        worker.slotAddDataToXlsxFile({1});
        worker.slotCreateXlsxFile();  // the next one must not reuse the name just saved
        QVERIFY(worker.openFileName() != name);
        worker.slotSaveXlsxFile();
        for (const QString &t : qAsConst(taken)) {
            QFile f(t);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("taken"));
        }
        QCOMPARE(resultFiles().size(), taken.size() + 2);
    }

    // A workbook that cannot be created is told at once, once, with its path and the system's reason;
    // its rows go nowhere without another word or any file, until the next workbook starts.
    void workbookThatCannotBeCreated_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("line");
        QTest::addColumn<QString>("reason");
        const QString notADirectory = qt_error_string(ENOTDIR);
        const QString readOnly = qt_error_string(EROFS);
        QTest::newRow("under a file, line data") << "blocked/result/" << false << true << notADirectory;
        QTest::newRow("under a file, histograms") << "blocked/result/" << false << false << notADirectory;
        QTest::newRow("the folder is a file") << "blocked" << false << true << notADirectory;
        QTest::newRow("read-only file system, line data") << "result/" << true << true << readOnly;
        QTest::newRow("read-only file system, histograms") << "result/" << true << false << readOnly;
    }

    void workbookThatCannotBeCreated()
    {
        QFETCH(QString, folder);
        QFETCH(bool, readOnly);
        QFETCH(bool, line);
        QFETCH(QString, reason);
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("blocked")), "a file where the folder should be"));
        ZirFullDisk disk;
        disk.setReadOnly(readOnly);
        ZirDataSaveWorker worker;
        setUp(worker);
        worker.setResultFolder(m_dir->filePath(folder));
        QSignalSpy problems(&worker, &ZirDataSaveWorker::sigProblem);
        QSignalSpy started(&worker, &ZirDataSaveWorker::sigStarted);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("结果文件无法创建")));
        if (line)
            worker.slotCreateCsvFile(true);
        else
            worker.slotCreateXlsxFile();
        QCOMPARE(problems.size(), 1);
        const QString text = problems.first().first().toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^结果文件无法创建：%1ttyUSB0_\\d{6}_\\d{9}_%2（%3）$")
                                        .arg(QRegularExpression::escape(QDir::cleanPath(m_dir->filePath(folder)) + QLatin1Char('/')),
                                             line ? QStringLiteral("LineData\\.xlsx") : QStringLiteral("rawHisData\\.xlsx"),
                                             QRegularExpression::escape(reason)))
                     .match(text).hasMatch(),
                 qPrintable(text));
        QVERIFY(started.isEmpty());
        for (int i = 0; i < 100; ++i) {
            if (line)
                worker.slotAddLineTicks({{1700000000000 + i, double(i), {{1, 2, 3}}}});
            else
                worker.slotAddHistogramRows({{double(i), 1}});
        }
        worker.slotSaveOpenWorkbook();
        QCOMPARE(problems.size(), 1);
        QVERIFY(worker.lastSavedFileName().isEmpty());
        QCOMPARE(disk.writesTried(), 0);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("blocked")});
        QVERIFY(QDir(m_dir->filePath(QStringLiteral("result"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // The disk fills during a recording: told at once, once, with the system's reason; later ticks cost no
    // disk work and no word. At the stop the workbook is kept, and the worker says it holds the data up to
    // the failure: with space back every tick before the failure, on a disk still full every tick that
    // reached it (the same in both sheets, short by at most a chunk's ticks); no temporary file remains.
    void diskFillsDuringRecording_data()
    {
        QTest::addColumn<bool>("spaceBack");
        QTest::addColumn<bool>("copyOnWrite");
        QTest::addColumn<int>("syncError");  // of the flush at the save, which then does not complete
        QTest::newRow("space comes back before the stop") << true << false << 0;
        QTest::newRow("still full at the stop") << false << false << 0;
        QTest::newRow("still full at the stop, copy-on-write") << false << true << 0;
        QTest::newRow("still full at the stop, flush fails") << false << false << int(EIO);
    }

    void diskFillsDuringRecording()
    {
        QFETCH(bool, spaceBack);
        QFETCH(bool, copyOnWrite);
        QFETCH(int, syncError);
        ZirFullDisk disk(400000);
        disk.setCopyOnWrite(copyOnWrite);
        disk.setSyncError(syncError);
        ZirDataSaveWorker worker;
        setUp(worker);
        QSignalSpy problems(&worker, &ZirDataSaveWorker::sigProblem);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("结果文件写入失败")));
        worker.slotCreateCsvFile(true);
        const QString file = worker.openFileName();
        int tick = 0;
        const auto ticks = [&tick](int n) {
            QVector<ZirLineSaveTick> batch;
            for (int i = 0; i < n; ++i, ++tick) {
                QVector<QVector<double>> rows;
                for (int j = 0; j < 12; ++j)
                    rows.append({double(tick), double(j), 1234.0 + tick % 97, 7.0 * j + tick % 13, 65535, 3, tick * 0.5});
                batch.append({1700000000000 + 3 * tick, double(tick), rows});
            }
            return batch;
        };
        while (problems.isEmpty() && tick < 100000)
            worker.slotAddLineTicks(ticks(1));
        const int failedAt = tick;
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.first().first().toString(),
                 QStringLiteral("结果文件写入失败：%1（%2），此后的数据不再保存").arg(file, qt_error_string(ENOSPC)));
        const qint64 tries = disk.writesTried();
        for (int i = 0; i < 20; ++i)
            worker.slotAddLineTicks(ticks(100));
        QCOMPARE(disk.writesTried(), tries);
        QCOMPARE(problems.size(), 1);

        disk.setFree(spaceBack ? ZirFullDisk::Unlimited : 0);
        {
            // Saved is logged only for a workbook that was.
            const ZirMessageCatcher debugLines(QtDebugMsg);
            worker.slotSaveCsvFile();
            QCOMPARE(ZirMessageCatcher::messages().filter(QStringLiteral("save csv file")).size(), 1);
        }
        // What the workbook holds, with the write's reason; where the save did not complete, last (the status
        // bar shows the last), the name it is kept under with the reason of that.
        const QString kept = syncError ? file + QStringLiteral(".part") : file;
        QCOMPARE(problems.size(), syncError ? 3 : 2);
        QCOMPARE(problems.at(1).first().toString(),
                 QStringLiteral("结果文件已保存，只含写入失败前的数据：%1（%2）").arg(kept, qt_error_string(ENOSPC)));
        if (syncError)
            QCOMPARE(problems.last().first().toString(),
                     QStringLiteral("结果文件保存未完成，已保存为：%1（%2）").arg(kept, qt_error_string(syncError)));
        QCOMPARE(resultFiles(), QStringList{kept});
        // The ticks from the first on, each whole, as far as the failure.
        const WorkbookDump dump = read(kept);
        const SheetCells dist = dump.cells.value(QStringLiteral("DistData"));
        const SheetCells full = dump.cells.value(QStringLiteral("FullData"));
        int distTicks = 0;
        while (dist.contains({distTicks + 2, 2})) {
            QCOMPARE(dist.value({distTicks + 2, 2}), QVariant(double(distTicks)));
            ++distTicks;
        }
        QCOMPARE(dist.size(), 2 * (distTicks + 1));
        int fullRows = 0;
        while (full.contains({fullRows + 2, 2})) {
            QCOMPARE(full.value({fullRows + 2, 2}), QVariant(double(fullRows / 10)));
            QCOMPARE(full.value({fullRows + 2, 3}), QVariant(double(fullRows % 10)));
            ++fullRows;
        }
        QCOMPARE(full.size(), (fullRows + 1) * 8);
        // The ticks written up to the failure: all of them with space back, else all but a chunk's (a tick
        // writes more than 1000 bytes of XML into the larger sheet, a chunk holds 256 KiB).
        QVERIFY2(spaceBack ? distTicks == failedAt : distTicks <= failedAt && distTicks >= failedAt - 263,
                 qPrintable(QStringLiteral("%1 of %2 ticks").arg(distTicks).arg(failedAt)));
        // Each tick whole in both sheets: ten full rows (twelve came).
        QCOMPARE(fullRows, 10 * distTicks);
        if (!syncError)
            compareWithOpenpyxl(file);
    }

    // A disk that fills only when the recording is saved (another program took the room), or that refuses a
    // write of the save even into room the workbook took ahead (a failing disk): the workbook is kept with the
    // ticks that had reached the disk, and the worker says so, naming the file and the system's reason.
    void diskFailsOnlyDuringTheSave_data()
    {
        QTest::addColumn<bool>("copyOnWrite");
        QTest::addColumn<int>("refusedWith");  // errno of the one refused write; 0: the disk has no room left
        QTest::newRow("full") << false << 0;
        QTest::newRow("full, copy-on-write") << true << 0;
        QTest::newRow("a write refused") << false << int(EIO);
    }

    void diskFailsOnlyDuringTheSave()
    {
        QFETCH(bool, copyOnWrite);
        QFETCH(int, refusedWith);
        ZirFullDisk disk;
        disk.setCopyOnWrite(copyOnWrite);
        ZirDataSaveWorker worker;
        setUp(worker);
        QSignalSpy problems(&worker, &ZirDataSaveWorker::sigProblem);
        worker.slotCreateCsvFile(true);
        const QString file = worker.openFileName();
        const int ticks = 1500;
        for (int t = 0; t < ticks; ++t) {
            QVector<QVector<double>> rows;
            for (int j = 0; j < 10; ++j)
                rows.append({double(t), double(j), 1234.0 + t % 97, 7.0 * j + t % 13, 65535, t * 0.5});
            worker.slotAddLineTicks({{1700000000000 + 3 * t, double(t), rows}});
        }
        QVERIFY(problems.isEmpty());
        if (refusedWith)
            disk.refuseOneWrite(0, refusedWith);
        else
            disk.setFree(0);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("结果文件已保存，只含写入失败前的数据")));
        worker.slotSaveCsvFile();
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.first().first().toString(), QStringLiteral("结果文件已保存，只含写入失败前的数据：%1（%2）")
                                                          .arg(file, qt_error_string(refusedWith ? refusedWith : ENOSPC)));
        QCOMPARE(resultFiles(), QStringList{file});
        const SheetCells dist = read(file).cells.value(QStringLiteral("DistData"));
        int kept = 0;
        while (dist.contains({kept + 2, 2}))
            ++kept;
        QVERIFY2(kept > 0 && kept < ticks, qPrintable(QString::number(kept)));
    }

    // After a failed write the rows go nowhere: not to the writer cell by cell, and not into the row count,
    // so the workbook does not roll over at its row limit and nothing touches the full disk again.
    void rowsStopAtAFailedWrite_data()
    {
        QTest::addColumn<bool>("line");
        QTest::newRow("line data") << true;
        QTest::newRow("histograms") << false;
    }

    void rowsStopAtAFailedWrite()
    {
        QFETCH(bool, line);
        const int rowLimit = 2000;
        ZirFullDisk disk(100000);
        ZirDataSaveWorker worker;
        setUp(worker);
        worker.setSheetRowLimit(rowLimit);
        QSignalSpy problems(&worker, &ZirDataSaveWorker::sigProblem);
        QSignalSpy started(&worker, &ZirDataSaveWorker::sigStarted);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("结果文件写入失败")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("结果文件已保存，只含写入失败前的数据")));
        int fed = 0;
        const auto feed = [&](int n) {
            for (int i = 0; i < n; ++i, ++fed) {
                QVector<double> values(300);
                for (int b = 0; b < values.size(); ++b)
                    values[b] = fed * 1000.125 + b * 0.37;
                if (line)
                    worker.slotAddLineTicks({{1700000000000 + fed, double(fed), QVector<QVector<double>>(10, values)}});
                else
                    worker.slotAddHistogramRows({values});
            }
        };
        while (problems.isEmpty() && fed < rowLimit)
            feed(1);
        const int rowsPerRecord = line ? 10 : 1;
        QVERIFY2(problems.size() == 1 && fed * rowsPerRecord < rowLimit / 2, qPrintable(QString::number(fed)));
        const QString file = worker.openFileName();
        const qint64 tries = disk.writesTried();
        feed(5 * rowLimit / rowsPerRecord);
        QCOMPARE(problems.size(), 1);
        QCOMPARE(worker.openFileName(), file);
        QCOMPARE(started.size(), 1);
        QCOMPARE(disk.writesTried(), tries);
        worker.slotSaveOpenWorkbook();
        QCOMPARE(resultFiles(), QStringList{file});
    }

    // A workbook written whole that cannot be cut to its size, put on the device, closed or renamed stays
    // under its temporary name, which the worker says with the system's reason; the next workbook takes
    // another name. One not cut to its size opens as it is: its directory, written again, ends the file. Where
    // that write fails too, the worker says in the same text how many bytes follow the workbook and where to
    // cut the file.
    void saveThatDoesNotComplete_data()
    {
        QTest::addColumn<int>("trimError");
        QTest::addColumn<bool>("writesFail");  // every write after the refused cut
        QTest::addColumn<int>("syncError");
        QTest::addColumn<int>("closeError");
        QTest::addColumn<int>("renameError");
        QTest::newRow("cut refused") << int(EIO) << false << 0 << 0 << 0;
        QTest::newRow("cut refused, then every write") << int(EIO) << true << 0 << 0 << 0;
        QTest::newRow("flush fails") << 0 << false << int(EIO) << 0 << 0;
        QTest::newRow("close fails") << 0 << false << 0 << int(EDQUOT) << 0;
        QTest::newRow("rename refused") << 0 << false << 0 << 0 << int(ENOSPC);
    }

    void saveThatDoesNotComplete()
    {
        QFETCH(int, trimError);
        QFETCH(bool, writesFail);
        QFETCH(int, syncError);
        QFETCH(int, closeError);
        QFETCH(int, renameError);
        ZirFullDisk disk;
        disk.setBlockSize(65536);  // more zeros after the workbook than LibreOffice reads past
        disk.setTrimError(trimError);
        disk.setWritesFailAfterRefusedCut(writesFail);
        disk.setSyncError(syncError);
        disk.setCloseError(closeError);
        disk.setRenameError(renameError);
        ZirDataSaveWorker worker;
        setUp(worker);
        QSignalSpy problems(&worker, &ZirDataSaveWorker::sigProblem);
        worker.slotCreateCsvFile(true);
        const QString file = worker.openFileName();
        for (int t = 0; t < 100; ++t)
            worker.slotAddLineTicks({{1700000000000 + t, double(t), {{1, 2, 3}}}});
        const QString reason = qt_error_string(trimError | syncError | closeError | renameError);
        const QString part = file + QStringLiteral(".part");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("结果文件保存未完成")));
        worker.slotSaveCsvFile();
        QCOMPARE(problems.size(), 1);
        const QString told = problems.first().first().toString();
        const QString kept = QStringLiteral("结果文件保存未完成，已保存为：%1（%2）").arg(part, reason);
        QCOMPARE(worker.lastSavedFileName(), part);
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(part).fileName()});
        QString readable = part;
        if (writesFail) {
            // The file ends in the zeros of the room it kept: the text tells how many and where to cut it.
            const QRegularExpression cut(QRegularExpression::escape(kept)
                                         + QStringLiteral("；文件末尾多出(\\d+)字节的空白，须截短为(\\d+)字节才能在LibreOffice中打开$"));
            const QRegularExpressionMatch m = cut.match(told);
            QVERIFY2(m.hasMatch(), qPrintable(told));
            const qint64 zeros = m.captured(1).toLongLong();
            const qint64 size = m.captured(2).toLongLong();
            QVERIFY(zeros > 512);
            QCOMPARE(size + zeros, QFileInfo(part).size());
            readable = m_dir->filePath(QStringLiteral("cut.xlsx"));
            QVERIFY(QFile::copy(part, readable));
            QVERIFY(QFile::resize(readable, size));
        } else {
            QCOMPARE(told, kept);
        }
        const SheetCells dist = read(readable).cells.value(QStringLiteral("DistData"));
        QCOMPARE(dist.size(), 2 * 101);
        QCOMPARE(dist.value({101, 2}), QVariant(99.0));
        // The name it is kept under is taken.
        worker.slotCreateCsvFile(true);
        QVERIFY(worker.openFileName() != file);
    }

    // A recording of 20 s at 300 ticks a second saves into little more free space than its workbook takes,
    // on a copy-on-write disk too.
    void recordingSavesIntoItsOwnSize_data()
    {
        addDiskKindRows();
    }

    void recordingSavesIntoItsOwnSize()
    {
        QFETCH(bool, copyOnWrite);
        const auto record = [this, copyOnWrite](qint64 freeBytes, QString *file) {
            ZirFullDisk disk(freeBytes);
            disk.setCopyOnWrite(copyOnWrite);
            ZirDataSaveWorker worker;
            setUp(worker);
            worker.slotCreateCsvFile(true);
            *file = worker.openFileName();
            QRandomGenerator random(3);
            for (int tick = 0; tick < 20 * 300; ++tick) {
                QVector<QVector<double>> rows;
                for (int j = 0; j < 3; ++j) {
                    QVector<double> row;
                    for (int k = 0; k < 7; ++k)
                        row.append(random.bounded(4000));
                    rows.append(row);
                }
                worker.slotAddLineTicks({{1700000000000 + 3 * tick, double(random.bounded(4000)), rows}});
            }
            worker.slotSaveCsvFile();
            return worker.lastSavedFileName() == *file;
        };
        QString reference;
        QVERIFY(record(ZirFullDisk::Unlimited, &reference));
        const qint64 size = QFileInfo(reference).size();
        QVERIFY(QFile::remove(reference));
        QString file;
        QVERIFY2(record(size + size / 8, &file),
                 qPrintable(QStringLiteral("not saved with %1 bytes free for a workbook of %2").arg(size + size / 8).arg(size)));
        QCOMPARE(QFileInfo(file).size(), size);
    }

    // A histogram wider than a sheet keeps its first 16384 bins, and the worker says so once per workbook,
    // naming both counts and the file.
    void histogramWiderThanASheet()
    {
        ZirDataSaveWorker worker;
        setUp(worker);
        worker.setSheetRowLimit(15);
        QSignalSpy problems(&worker, &ZirDataSaveWorker::sigProblem);
        QSignalSpy started(&worker, &ZirDataSaveWorker::sigStarted);
        QVector<QVector<double>> rows;
        for (int i = 0; i < 20; ++i) {
            QVector<double> bins(20000);
            for (int b = 0; b < bins.size(); ++b)
                bins[b] = i * 100000 + b;
            rows.append(bins);
        }
        {
            // Said once a workbook; the bins past the sheet are not offered to it one by one (each would be
            // refused and logged).
            const ZirMessageCatcher critical(QtCriticalMsg);
            worker.slotAddHistogramRows(rows);
            worker.slotSaveXlsxFile();
            QCOMPARE(ZirMessageCatcher::messages().size(), 2);
            QCOMPARE(ZirMessageCatcher::messages().filter(QStringLiteral("直方图有20000个bin，结果文件只保存前16384个：")).size(), 2);
        }
        QCOMPARE(started.size(), 1);  // one recording, two workbooks
        QStringList files = resultFiles();
        QCOMPARE(files.size(), 2);
        QCOMPARE(problems.size(), 2);
        QStringList told;
        for (const QList<QVariant> &p : qAsConst(problems))
            told << p.first().toString();
        for (const QString &f : qAsConst(files))
            QVERIFY2(told.contains(QStringLiteral("直方图有20000个bin，结果文件只保存前16384个：%1").arg(f)), qPrintable(told.join('\n')));
        if (files.first() == worker.lastSavedFileName())
            files.swapItemsAt(0, 1);
        int row = 0;
        for (const QString &f : qAsConst(files)) {
            const SheetCells cells = read(f).cells.first();
            const int rowsHere = cells.size() / 16384;
            QCOMPARE(cells.size(), rowsHere * 16384);
            for (int r = 1; r <= rowsHere; ++r, ++row) {
                QCOMPARE(cells.value({r, 1}), QVariant(double(row * 100000)));
                QCOMPARE(cells.value({r, 16384}), QVariant(double(row * 100000 + 16383)));
            }
        }
        QCOMPARE(row, 20);
    }

    // A call for the other kind of workbook saves the open one and starts one of its own kind.
    void kindsDoNotMix()
    {
        ZirDataSaveWorker worker;
        setUp(worker);
        worker.slotAddDataToXlsxFile({1, 2});
        worker.slotAddDataToCsvFile(5, {{1}});
        worker.slotAddDataToXlsxFile({3});
        worker.slotSaveXlsxFile();
        const QStringList files = resultFiles();
        QCOMPARE(files.size(), 3);
        int line = 0;
        for (const QString &f : files) {
            const WorkbookDump dump = read(f);
            if (f.endsWith(QLatin1String("_LineData.xlsx"))) {
                ++line;
                QCOMPARE(dump.cells.value(QStringLiteral("DistData")).value({2, 2}), QVariant(5.0));
            } else {
                QCOMPARE(dump.sheets.size(), 1);
            }
        }
        QCOMPARE(line, 1);
    }

    // The way the business layer uses it: on its own thread, slots invoked by name, the blocking
    // save, and the save made when the worker is destroyed.
    void onSaveThread()
    {
        QThread thread;
        auto *worker = new ZirDataSaveWorker;
        worker->setResultFolder(folder());
        worker->moveToThread(&thread);
        connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        thread.start();

        QVERIFY(QMetaObject::invokeMethod(worker, "slotSetModuleName", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("COM7"))));
        QVERIFY(QMetaObject::invokeMethod(worker, "slotCreateCsvFile", Qt::QueuedConnection, Q_ARG(bool, false)));
        for (int i = 0; i < 100; ++i) {
            QVERIFY(QMetaObject::invokeMethod(worker, "slotAddDataToCsvFile", Qt::QueuedConnection, Q_ARG(double, i),
                                              Q_ARG(QVector<QVector<double>>, (QVector<QVector<double>>{{double(i), 1.0}}))));
        }
        worker->saveOpenWorkbookBlocking();
        QStringList files = resultFiles();
        QCOMPARE(files.size(), 1);
        QCOMPARE(read(files.first()).cells.value(QStringLiteral("DistData")).size(), 2 + 100 * 2);

        QVERIFY(QMetaObject::invokeMethod(worker, "slotCreateXlsxFile", Qt::QueuedConnection));
        QVERIFY(QMetaObject::invokeMethod(worker, "slotAddDataToXlsxFile", Qt::QueuedConnection,
                                          Q_ARG(QVector<double>, (QVector<double>{9, 8}))));
        // Quit from the worker's thread, after the calls queued before it have run.
        QVERIFY(QMetaObject::invokeMethod(worker, [&thread] { thread.quit(); }, Qt::QueuedConnection));
        QVERIFY(thread.wait(10000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        files = resultFiles();
        QCOMPARE(files.size(), 2);  // saved by the destructor
    }
};

QTEST_GUILESS_MAIN(TestDataSaveWorker)
#include "tst_dataSaveWorker.moc"
