#include "app/ZirLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>
#include <private/qzipreader_p.h>

#include <atomic>
#include <memory>
#include <cstring>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList zipsIn(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
}

QByteArray zippedLog(const QString &zipPath)
{
    QZipReader reader(zipPath);
    const QVector<QZipReader::FileInfo> entries = reader.fileInfoList();
    if (entries.size() != 1 || entries.first().filePath != QLatin1String("LogFile.txt"))
        return QByteArray();
    return reader.fileData(QStringLiteral("LogFile.txt"));
}

// Lines "<tag> 0" .. "<tag> n-1", each through the message handler.
void logLines(const char *tag, int n)
{
    for (int i = 0; i < n; ++i)
        qDebug() << "void logLines()" << tag << i;
}

// Every "<tag> i" appears once, in order, each line ending in CR LF.
bool hasLinesInOrder(const QByteArray &text, const char *tag, int n)
{
    int from = 0;
    for (int i = 0; i < n; ++i) {
        const QByteArray needle = "void logLines() " + QByteArray(tag) + ' ' + QByteArray::number(i) + "\r\n";
        const int at = text.indexOf(needle, from);
        if (at < 0)
            return false;
        from = at + needle.size();
    }
    return true;
}

// A pseudo-terminal for a child's standard output, drained on a thread of its own while the child runs.
class TerminalOutput
{
public:
    TerminalOutput()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        termios raw{};
        if (tcgetattr(m_master, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(m_master, TCSANOW, &raw);
        }
        m_slave = QString::fromLocal8Bit(ptsname(m_master));
        m_reader = std::thread([this] {
            char buffer[4096];
            for (;;) {
                pollfd p{m_master, POLLIN, 0};
                const int ready = poll(&p, 1, 50);
                if (ready > 0 && (p.revents & POLLIN)) {
                    const ssize_t n = read(m_master, buffer, sizeof buffer);
                    if (n > 0) {
                        m_data.append(buffer, int(n));
                        continue;
                    }
                }
                if (m_stop.load() || (ready > 0 && !(p.revents & POLLIN)))
                    return;
            }
        });
    }
    ~TerminalOutput() { finish(); }
    QString path() const { return m_slave; }
    // Stops reading once nothing more is waiting; the text read so far.
    QByteArray finish()
    {
        m_stop.store(true);
        if (m_reader.joinable())
            m_reader.join();
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
        return m_data;
    }

private:
    int m_master = -1;
    QString m_slave;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    QByteArray m_data;
};

// ---- the child process: the log as main runs it ----

int runChild(int argc, char **argv, const QByteArray &mode)
{
    QCoreApplication app(argc, argv);
    prepareLogQueue();
    startLogThread();
    logLines("child", 2000);
    if (mode == "fatal")
        qFatal("void runChild() fatal stop");
    // A thread that still logs while the process ends must not touch the queue once it is gone.
    // It calls the handler itself: Qt's own debug stream is not safe while Qt's statics go.
    std::thread([] {
        const QString message = QStringLiteral("void runChild() still logging");
        // Paced: a flood would fill the bounded queue and drop the child's own lines on a slow machine.
        for (;;) {
            logMessageHandler(QtDebugMsg, QMessageLogContext(), message);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }).detach();
    return 0; // the lines still queued are written by the exit-time stop
}

} // namespace

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qInstallMessageHandler(nullptr); }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        const QString rest = QStringLiteral("(0x1a2c 2026-03-10 09:15:02.417) File:  Line:0  Function: ");
        QTest::newRow("debug") << int(QtDebugMsg) << QStringLiteral("void ZirLog::clearBackLog() bgein clear log")
                               << QStringLiteral("[DEBUG] ") + rest + QStringLiteral("void ZirLog::clearBackLog() bgein clear log");
        QTest::newRow("warning") << int(QtWarningMsg) << QStringLiteral("w") << QStringLiteral("[WARN] ") + rest + "w";
        QTest::newRow("critical") << int(QtCriticalMsg) << QStringLiteral("c") << QStringLiteral("[ERROR] ") + rest + "c";
        QTest::newRow("info") << int(QtInfoMsg) << QStringLiteral("i") << QStringLiteral("[INFO] ") + rest + "i";
        QTest::newRow("fatal: no prefix") << int(QtFatalMsg) << QStringLiteral("f") << rest + "f";
        QTest::newRow("placeholders in the message stay")
            << int(QtDebugMsg) << QStringLiteral("x %1 %2 %3 y") << QStringLiteral("[DEBUG] ") + rest + "x %1 %2 %3 y";
    }

    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        const QDateTime time(QDate(2026, 3, 10), QTime(9, 15, 2, 417));
        QCOMPARE(formatLogLine(QtMsgType(type), QMessageLogContext(), message, 0x1a2c, time), expected);
    }

    void lineFormatWithSourceLocation()
    {
        const QMessageLogContext context("a.cpp", 42, "void f()", "default");
        const QString line = formatLogLine(QtDebugMsg, context, QStringLiteral("m"), 0xff,
                                           QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)));
        QCOMPARE(line, QStringLiteral("[DEBUG] (0xff 2026-01-02 03:04:05.006) File:a.cpp  Line:42  Function:void f() m"));
    }

    // The line's time written by hand from a zone offset taken once a minute reads as Qt writes the local time.
    void timeTextMatchesTheLocalTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("utc");
        const auto at = [](int y, int mo, int d, int h, int mi, int s, int ms) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
        };
        QTest::newRow("UTC") << QByteArray("UTC") << at(2026, 3, 10, 9, 15, 2, 417);
        QTest::newRow("epoch") << QByteArray("UTC") << at(1970, 1, 1, 0, 0, 0, 0);
        QTest::newRow("leap day") << QByteArray("UTC") << at(2024, 2, 29, 23, 59, 59, 999);
        QTest::newRow("year end east of UTC") << QByteArray("Asia/Shanghai") << at(2026, 12, 31, 16, 0, 0, 1);
        QTest::newRow("west of UTC, day before") << QByteArray("America/New_York") << at(2026, 1, 1, 3, 7, 0, 5);
        QTest::newRow("half-hour zone") << QByteArray("Asia/Kolkata") << at(2026, 6, 1, 18, 29, 59, 500);
        QTest::newRow("last ms before summer time") << QByteArray("Europe/Berlin") << at(2026, 3, 29, 0, 59, 59, 999);
        QTest::newRow("first ms of summer time") << QByteArray("Europe/Berlin") << at(2026, 3, 29, 1, 0, 0, 0);
        QTest::newRow("last ms of summer time") << QByteArray("Europe/Berlin") << at(2026, 10, 25, 0, 59, 59, 999);
        QTest::newRow("first ms after summer time") << QByteArray("Europe/Berlin") << at(2026, 10, 25, 1, 0, 0, 0);
        QTest::newRow("before 1970") << QByteArray("Europe/Berlin") << at(1969, 12, 31, 22, 59, 59, 999);
    }

    void timeTextMatchesTheLocalTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, utc);
        const QByteArray oldZone = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        const qint64 ms = utc.toMSecsSinceEpoch();
        const QString expected = QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(ms), "yyyy-MM-dd hh:mm:ss.zzz");
        // The minute before first (as a running program sees it), then the moment itself.
        logTimeText(ms - 60000);
        const QString text = logTimeText(ms);
        qputenv("TZ", oldZone);
        tzset();
        QCOMPARE(text, expected);
        QCOMPARE(logTimeText(ms, QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toTimeZone(QTimeZone(zone)).offsetFromUtc()),
                 expected);
    }

    void boundedLinesDropOldest()
    {
        ZirLogLines lines(3);
        for (int i = 0; i < 5; ++i)
            lines.append(QString::number(i));
        const QStringList taken = lines.takeAll();
        QCOMPARE(taken.size(), 4);
        QVERIFY2(taken[0].startsWith(QStringLiteral("[ERROR] ")), qPrintable(taken[0]));
        QVERIFY2(taken[0].endsWith(QStringLiteral("2 log lines dropped: the log queue was full")), qPrintable(taken[0]));
        QCOMPARE(taken.mid(1), (QStringList{"2", "3", "4"}));
        QVERIFY(lines.isEmpty());
        lines.append(QStringLiteral("5"));
        QCOMPARE(lines.takeAll(), QStringList{"5"});
    }


    // Long lines (hex dumps of frames) are bounded by their characters too, oldest dropped first;
    // the newest line stays even when it alone is longer than the bound.
    void boundedLinesByCharacters()
    {
        const QString dump(1 << 20, QLatin1Char('a')); // shared, so the test itself stays small
        ZirLogLines lines(1000);
        for (int i = 0; i < 40; ++i)
            lines.append(dump + QString::number(i % 10));
        const QStringList taken = lines.takeAll();
        qint64 chars = 0;
        for (const QString &line : taken.mid(1))
            chars += line.size();
        QVERIFY2(chars <= ZirLogLines::kDefaultMaxChars, qPrintable(QString::number(chars)));
        QVERIFY2(taken[0].contains(QStringLiteral("log lines dropped: the log queue was full")), qPrintable(taken[0].left(200)));
        QVERIFY(taken.last().endsWith(QLatin1Char('9')));

        ZirLogLines small(1000, 10);
        small.append(QStringLiteral("12345"));
        small.append(QStringLiteral("a line longer than the bound"));
        QCOMPARE(small.takeAll().mid(1), QStringList{"a line longer than the bound"});
    }
    // Lines queued before the writer starts come first, in order; the stop writes what is queued.
    void writerWritesQueuedLinesInOrder()
    {
        QTemporaryDir root;
        ZirLog log(root.path());
        logLines("before", 50);
        log.start();
        logLines("after", 500);
        log.stop();
        log.wait();
        const QByteArray text = readFile(log.logFilePath());
        QVERIFY(hasLinesInOrder(text, "before", 50));
        QVERIFY(hasLinesInOrder(text, "after", 500));
        QVERIFY(text.indexOf("before 49") < text.indexOf("zir log start work"));
        QVERIFY(text.contains("void ZirLog::clearBackLog() bgein clear log\r\n"));
        QVERIFY(text.contains("void ZirLog::clearBackLog() end clear log\r\n"));
        QVERIFY(text.startsWith("[DEBUG] (0x"));
    }

    // Several threads log at once: no line is lost and each thread's lines keep their order.
    void concurrentThreadsKeepTheirOrder()
    {
        QTemporaryDir root;
        ZirLog log(root.path());
        log.start();
        const char *tags[] = {"t0", "t1", "t2", "t3"};
        std::vector<std::thread> threads;
        for (const char *tag : tags)
            threads.emplace_back([tag] { logLines(tag, 2000); });
        for (std::thread &t : threads)
            t.join();
        log.stop();
        log.wait();
        const QByteArray text = readFile(log.logFilePath());
        for (const char *tag : tags)
            QVERIFY(hasLinesInOrder(text, tag, 2000));
    }

    void rotationZipsTheFullFile_data()
    {
        QTest::addColumn<bool>("rotate");
        QTest::newRow("rotation enabled") << true;
        QTest::newRow("rotation disabled") << false;
    }

    void rotationZipsTheFullFile()
    {
        QFETCH(bool, rotate);
        QTemporaryDir root;
        ZirLog log(root.path());
        log.setMaxLogSize(4096);
        log.setRotateEnabled(rotate);
        // An earlier run left a full log file: its content must survive in the archive.
        const QByteArray earlier = QByteArray(5000, 'e') + "\r\n";
        QFile file(log.logFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
        file.close();
        logLines("rot", 100);
        log.start();
        log.stop();
        log.wait();

        const QStringList zips = zipsIn(log.backupDir());
        if (!rotate) {
            QVERIFY(zips.isEmpty());
            const QByteArray text = readFile(log.logFilePath());
            QVERIFY(text.startsWith(earlier));
            QVERIFY(hasLinesInOrder(text, "rot", 100));
            return;
        }
        QCOMPARE(zips.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}_debug\\.zip$")).match(zips.first()).hasMatch());
        const QByteArray zipped = zippedLog(log.backupDir() + zips.first());
        QVERIFY(zipped.startsWith(earlier));
        QVERIFY(hasLinesInOrder(zipped, "rot", 100));
        // The lines after the rotation start a new file.
        QVERIFY(!readFile(log.logFilePath()).contains("rot 0\r\n"));
    }

    // Rotations within one second keep every archive.
    void rotationsDoNotReplaceArchives()
    {
        QTemporaryDir root;
        ZirLog log(root.path());
        log.setMaxLogSize(2048);
        log.start();
        // Each tag is several times the maximum size, so each ends with a rotation.
        logLines("one", 100);
        QTRY_VERIFY(zipsIn(log.backupDir()).size() >= 1);
        logLines("two", 100);
        QTRY_VERIFY(zipsIn(log.backupDir()).size() >= 2);
        log.stop();
        log.wait();
        QByteArrayList files{readFile(log.logFilePath())};
        for (const QString &zip : zipsIn(log.backupDir()))
            files.append(zippedLog(log.backupDir() + zip));
        for (const char *tag : {"one", "two"}) {
            for (int i = 0; i < 100; ++i) {
                const QByteArray line = "void logLines() " + QByteArray(tag) + ' ' + QByteArray::number(i) + "\r\n";
                int found = 0;
                for (const QByteArray &text : qAsConst(files))
                    found += text.count(line);
                QCOMPARE(found, 1);
            }
        }
    }

    // An archive that cannot be written leaves the log file and its lines in place.
    void failedArchiveKeepsTheLogFile()
    {
        QTemporaryDir root;
        ZirLog log(root.path());
        log.setMaxLogSize(1024);
        QVERIFY(QDir(log.backupDir()).removeRecursively());
        QFile blocker(QDir::cleanPath(log.backupDir())); // a file where the backup folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        logLines("kept", 100);
        log.start();
        QTRY_VERIFY(readFile(log.logFilePath()).contains("cannot archive the log file, it is kept"));
        log.stop();
        log.wait();
        const QByteArray text = readFile(log.logFilePath());
        QVERIFY(hasLinesInOrder(text, "kept", 100));
    }

    // A log file that cannot be opened: the writer keeps the lines, and does not spin, until it can.
    void unopenableLogFileKeepsLines()
    {
        QTemporaryDir root;
        ZirLog log(root.path());
        QVERIFY(QDir().mkpath(log.logFilePath())); // a folder where the log file should be
        log.start();
        logLines("late", 50);
        QTest::qWait(200);
        QVERIFY(QDir().rmdir(log.logFilePath()));
        log.stop();
        log.wait();
        QVERIFY(hasLinesInOrder(readFile(log.logFilePath()), "late", 50));
    }

    void clearOldBackups_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("removed");
        const qint64 day = 24 * 3600;
        QTest::newRow("7 days and 1 second") << 7 * day + 1 << true;
        QTest::newRow("exactly 7 days") << 7 * day << false;
        QTest::newRow("6 days") << 6 * day << false;
        QTest::newRow("30 days") << 30 * day << true;
    }

    void clearOldBackups()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QStringList names{"20260301_101010_debug.zip", "notes.txt", "sub/inner.zip", ".hidden.zip"};
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        QDateTime newest;
        QDateTime oldest;
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            file.close();
            const QDateTime created = fileCreationTime(file.fileName());
            if (!newest.isValid() || created > newest)
                newest = created;
            if (!oldest.isValid() || created < oldest)
                oldest = created;
        }
        // Every file is at least as old as asked when removed, at most when kept.
        const QDateTime now = (removed ? newest : oldest).addSecs(ageSeconds);
        QCOMPARE(::clearOldBackups(dir.path(), now), removed ? 2 : 0);
        QCOMPARE(QFile::exists(dir.filePath(names[0])), !removed);
        QCOMPARE(QFile::exists(dir.filePath(names[1])), !removed);
        QVERIFY(QFile::exists(dir.filePath(names[2]))); // sub-folders are left alone
        QVERIFY(QFile::exists(dir.filePath(names[3]))); // hidden files are not listed
    }

    // The program's own path: main's start, then the exit-time stop or a fatal message.
    // Standard output echoes the log only when it is a terminal; a pipe or file gets nothing.
    void processLog_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("exit writes the queued lines") << QByteArray("exit") << false;
        QTest::newRow("fatal writes at once") << QByteArray("fatal") << false;
        QTest::newRow("exit, output on a terminal") << QByteArray("exit") << true;
        QTest::newRow("fatal, output on a terminal") << QByteArray("fatal") << true;
    }

    void processLog()
    {
        QFETCH(QByteArray, mode);
        QFETCH(bool, terminal);
        // The child logs under its application directory, this test's own folder.
        const QString logDir = QCoreApplication::applicationDirPath() + QStringLiteral("/log");
        QVERIFY(QDir(logDir).removeRecursively());
        QProcess child;
        std::unique_ptr<TerminalOutput> tty;
        if (terminal) {
            tty = std::make_unique<TerminalOutput>();
            QVERIFY(!tty->path().isEmpty());
            child.setStandardOutputFile(tty->path());
        }
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--log-child"), QString::fromLatin1(mode)});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = terminal ? tty->finish() : child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        const QByteArray text = readFile(logDir + QStringLiteral("/LogFile.txt"));
        QVERIFY(hasLinesInOrder(text, "child", 2000));
        if (terminal) {
            for (const QByteArray &line : out.split('\n')) {
                if (!line.isEmpty())
                    QVERIFY2(line.startsWith("Debug:[") || line.startsWith("Debug:(0x"), line.constData());
            }
            QVERIFY(out.contains("Debug:[DEBUG] (0x"));
            QVERIFY(out.contains("void logLines() child 1999\n"));
        } else {
            QVERIFY2(out.isEmpty(), out.left(200).constData());
        }
        if (mode == "fatal") {
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            // A fatal line has no type prefix.
            const int at = text.indexOf("void runChild() fatal stop\r\n");
            QVERIFY(at > 0);
            QVERIFY(text.mid(text.lastIndexOf('\n', at) + 1).startsWith("(0x"));
            QVERIFY(err.contains("void runChild() fatal stop"));
            QVERIFY(text.indexOf("child 1999") < text.indexOf("fatal stop"));
        } else {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        }
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--log-child") == 0)
        return runChild(argc, argv, argv[2]);
    QCoreApplication app(argc, argv);
    TestLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_log.moc"
