/*
 * Tests the crash report text and the installed crash handler. The formatting tests fill one fixed
 * Windows-style ZirCrashInfo, change one field, and compare the output of buildCrashReport or the
 * other formatters with a reference string. The death tests rerun this same executable with
 * --crash-child and a mode. main sends that run to runChild, which installs the handler and then
 * faults, while a timer closes any modal box and writes its title to stderr. The parent then
 * checks how the child died and the layout of the single .dmp file it left.
 */
#include "app/ZirCrashReport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// A fault as the Windows back end describes it: 32-bit registers, a fault inside the program.
ZirCrashInfo windowsReadFault()
{
    ZirCrashInfo info;
    // Zeroing first ends every char array with a terminator and leaves the unused register and
    // frame slots at zero; any field not set below stays zero.
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.osName, "Windows");
    std::strcpy(info.osVersion, "6.2.9200, SP 0.0, Product Type 1");
    std::strcpy(info.processPath, "C:\\tools\\ZirvaneIcViewer_Inner.exe");
    info.hasException = true;
    info.exceptionAddress = 0x0040A1B2;
    std::strcpy(info.modulePath, "C:\\tools\\ZirvaneIcViewer_Inner.exe");
    info.exceptionCode = 0xC0000005;
    info.hasAccess = true;
    info.accessWrite = false;
    info.accessAddress = 0;
    const unsigned char bytes[16] = {0x8B, 0x01, 0x5D, 0xC3, 0x90, 0x90, 0x55, 0x8B,
                                     0xEC, 0x83, 0xEC, 0x08, 0x89, 0x4D, 0xFC, 0x00};
    std::memcpy(info.instruction, bytes, sizeof bytes);
    info.instructionCount = 16;
    const ZirCrashInfo::Register regs[] = {{"EAX", 0},          {"EBX", 0x0019FA2C}, {"ECX", 0},
                                           {"EDX", 0x0040A1B0}, {"ESI", 0x1},        {"EDI", 0x2},
                                           {"ESP", 0x0019F9F0}, {"EBP", 0x0019FA00}, {"EIP", 0x0040A1B2},
                                           {"EFlags", 0x00010246}};
    std::memcpy(info.registers, regs, sizeof regs);
    // Must match the ten entries copied above; the reference prints them four per line, giving
    // three lines with EIP and EFlags on the last.
    info.registerCount = 10;
    info.frames[0] = 0x0040A1B2;
    info.frames[1] = 0x0040C3D4;
    info.frameCount = 2;
    return info;
}

// No trailing newline. Each frame adds a space, eight hex digits and two spaces, so frames
// 0040A1B2 and 0040C3D4 give "Call Stack: 0040A1B2   0040C3D4  ", and no frames give just "Call
// Stack:".
const char kReadFaultReport[] =
    "Windows:  6.2.9200, SP 0.0, Product Type 1\n"
    "Process:  C:\\tools\\ZirvaneIcViewer_Inner.exe\n"
    "Exception Addr:  0040A1B2   Module: C:\\tools\\ZirvaneIcViewer_Inner.exe\n"
    "Exception Code:  C0000005\n"
    "Read Address:  00000000\n"
    "Instruction:  8B 01 5D C3 90 90 55 8B EC 83 EC 08 89 4D FC 00\n"
    "Registers: \n"
    "EAX: 00000000  EBX: 0019FA2C  ECX: 00000000  EDX: 0040A1B0\n"
    "ESI: 00000001  EDI: 00000002  ESP: 0019F9F0  EBP: 0019FA00\n"
    "EIP: 0040A1B2  EFlags: 00010246\n"
    "Call Stack: 0040A1B2   0040C3D4  ";

// QString::replace swaps every occurrence, and each from string used here occurs once in the
// reference, so exactly one spot changes.
QString readFaultWith(const char *from, const char *to)
{
    return QString::fromLatin1(kReadFaultReport).replace(QLatin1String(from), QLatin1String(to));
}

// ---- the child process of the death tests ----

volatile uintptr_t g_nullAddress = 0; // opaque to the compiler: the faults below really happen

// The undefined-behaviour sanitizer would stop at the null access before the processor faults.
__attribute__((no_sanitize_undefined)) void readFault()
{
    // Printing the value keeps the volatile read in place, so the load from address 0 really runs.
    std::printf("%d\n", *reinterpret_cast<volatile int *>(g_nullAddress));
}

__attribute__((no_sanitize_undefined)) void writeFault()
{
    *reinterpret_cast<volatile int *>(g_nullAddress) = 1;
}

// The call jumps to address 0, so the faulting address lies outside every module; deathTest
// expects "Exception Addr:  00000000  " and 16 unreadable instruction bytes for this case.
void jumpFault()
{
    reinterpret_cast<void (*)()>(g_nullAddress)();
}

// Being volatile, the limit cannot be known at compile time, so the recursion cannot be bounded or
// removed; 2^30 levels of 512 bytes each far exceed any thread stack.
volatile int g_depthLimit = 1 << 30;

int overflow(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    // frame[0] is added after the call returns, so the call is not a tail call and every level
    // keeps its own frame.
    return depth < g_depthLimit ? overflow(depth + 1) + frame[0] : 0;
}

int runChild(int argc, char **argv, const QByteArray &mode)
{
    QApplication app(argc, argv);
    // The handler can show a QWidget box, which needs the QApplication created on the line above.
    installCrashHandler();
    // The report box is modal: close it once it shows, and tell the parent what it saw.
    QTimer closer;
    // The lambda only runs when some event loop on the main thread delivers the timer tick;
    // closing the box lets the handler go on and end the process.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            std::fprintf(stderr, "box:%s\n", qPrintable(box->windowTitle()));
            std::fflush(stderr);
            box->close();
        }
    });
    closer.start(20);
    if (mode == "read-worker") {
        // The main thread waits in join here, so no timer tick can report a box; deathTest expects
        // none for the worker modes.
        std::thread worker(readFault);
        worker.join();
    } else if (mode == "jump-worker") {
        std::thread worker(jumpFault);
        worker.join();
    } else if (mode == "write-gui") {
        // The zero-delay single shot runs the fault only once exec has started the event loop, so
        // it happens on the GUI thread inside that loop.
        QTimer::singleShot(0, writeFault);
        return app.exec();
    } else if (mode == "overflow-gui") {
        return overflow(0);
    }
    // Reached for an unknown mode or if a fault did not end the process; the parent then sees a
    // normal exit and its CrashExit check fails.
    return 3;
}

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    void reportText_data()
    {
        // Each row pairs a variant number, used by reportText to pick one field change, with the
        // reference text edited to match that change.
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("variant");
        QTest::newRow("read fault") << QString::fromLatin1(kReadFaultReport) << 0;
        QTest::newRow("write fault") << readFaultWith("Read Address", "Write Address") << 1;
        QTest::newRow("outside every module")
            << readFaultWith("0040A1B2   Module: C:\\tools\\ZirvaneIcViewer_Inner.exe\n", "0040A1B2  \n") << 2;
        QTest::newRow("division by zero: no access line")
            << readFaultWith("C0000005\nRead Address:  00000000\n", "C0000094\n") << 3;
        QTest::newRow("unreadable instruction bytes")
            << readFaultWith("8B 01 5D C3 90 90 55 8B EC 83 EC 08 89 4D FC 00",
                             "8B 01 5D ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??")
            << 4;
        QTest::newRow("empty call stack") << readFaultWith("Call Stack: 0040A1B2   0040C3D4  ", "Call Stack:") << 5;
    }

    void reportText()
    {
        QFETCH(QString, expected);
        QFETCH(int, variant);
        ZirCrashInfo info = windowsReadFault();
        switch (variant) {
        case 1:
            info.accessWrite = true;
            break;
        case 2:
            info.modulePath[0] = '\0';
            break;
        case 3:
            info.exceptionCode = 0xC0000094;
            info.hasAccess = false;
            break;
        case 4:
            info.instructionCount = 3;
            break;
        case 5:
            info.frameCount = 0;
            break;
        }
        // Variant 0 matches no case, so the unchanged fault is checked against the plain
        // reference.
        QCOMPARE(buildCrashReport(info), expected);
    }

    void reportWithoutException()
    {
        ZirCrashInfo info = windowsReadFault();
        info.hasException = false;
        info.frameCount = 0;
        // Without an exception, only the OS and process lines appear, then an empty line, then the
        // call stack line.
        QCOMPARE(buildCrashReport(info),
                 QStringLiteral("Windows:  6.2.9200, SP 0.0, Product Type 1\n"
                                "Process:  C:\\tools\\ZirvaneIcViewer_Inner.exe\n\nCall Stack:"));
    }

    // Values up to 0xFFFFFFFF print as 8 hex digits, and larger ones as 16; for example,
    // 0x100000000 becomes 0000000100000000.
    void wideAddressesAtFullWidth_data()
    {
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint64(0) << QStringLiteral("00000000");
        QTest::newRow("largest 32-bit") << quint64(0xFFFFFFFFu) << QStringLiteral("FFFFFFFF");
        QTest::newRow("one above") << quint64(0x100000000ull) << QStringLiteral("0000000100000000");
        QTest::newRow("user space") << quint64(0x7FFF12345678ull) << QStringLiteral("00007FFF12345678");
        QTest::newRow("top") << quint64(0xFFFFFFFFFFFFFFFFull) << QStringLiteral("FFFFFFFFFFFFFFFF");
    }

    void wideAddressesAtFullWidth()
    {
        QFETCH(quint64, value);
        QFETCH(QString, text);
        ZirCrashInfo info = windowsReadFault();
        info.exceptionAddress = value;
        info.accessAddress = value;
        info.frames[0] = value;
        info.registers[0].value = value;
        // The same width rule is checked for the exception address, the access address, the first
        // frame and the first register.
        const QString report = buildCrashReport(info);
        QVERIFY(report.contains(QStringLiteral("Exception Addr:  %1   Module:").arg(text)));
        QVERIFY(report.contains(QStringLiteral("Read Address:  %1\n").arg(text)));
        QVERIFY(report.contains(QStringLiteral("\nEAX: %1  EBX:").arg(text)));
        QVERIFY(report.contains(QStringLiteral("Call Stack: %1   0040C3D4").arg(text)));
    }

    void reportCutAtBufferEnd()
    {
        const ZirCrashInfo info = windowsReadFault();
        char buffer[40];
        std::memset(buffer, 'x', sizeof buffer);
        // With a capacity of 32, the formatter writes 31 characters plus a terminator and returns
        // 31; buffer[32] keeps its 'x', which shows nothing is written past the capacity.
        const size_t length = formatCrashReport(info, buffer, 32);
        QCOMPARE(length, size_t(31));
        QCOMPARE(buffer[31], '\0');
        QCOMPARE(buffer[32], 'x');
        QCOMPARE(QByteArray(buffer), QByteArray(kReadFaultReport).left(31));
    }

    void windowsVersionLine_data()
    {
        QTest::addColumn<uint>("platformId");
        QTest::addColumn<QString>("text");
        QTest::newRow("NT family: whole build number") << 2u << QStringLiteral("10.0.123456, SP 1.2, Product Type 3");
        QTest::newRow("other: low 16 bits") << 1u << QStringLiteral("10.0.57920, SP 1.2, Product Type 3");
    }

    void windowsVersionLine()
    {
        QFETCH(uint, platformId);
        QFETCH(QString, text);
        char buffer[128];
        // The arguments are major 10, minor 0, build 123456, the platform id, service pack 1.2 and
        // product type 3. Where only the low 16 bits are kept, 123456 = 0x1E240 becomes 0xE240 =
        // 57920.
        formatWindowsVersion(buffer, sizeof buffer, 10, 0, 123456, platformId, 1, 2, 3);
        QCOMPARE(QString::fromLatin1(buffer), text);
    }

    void reportFileName_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("name");
        QTest::newRow("example") << QDateTime(QDate(2026, 3, 10), QTime(9, 15, 2), Qt::UTC)
                                 << QStringLiteral("2026-03-10 09-15-02.dmp");
        QTest::newRow("epoch") << QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0), Qt::UTC)
                               << QStringLiteral("1970-01-01 00-00-00.dmp");
        QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC)
                                  << QStringLiteral("2024-02-29 23-59-59.dmp");
        // 2100 is not a leap year, so this row checks that March 1 follows February 28.
        QTest::newRow("century") << QDateTime(QDate(2100, 3, 1), QTime(12, 0, 0), Qt::UTC)
                                 << QStringLiteral("2100-03-01 12-00-00.dmp");
    }

    void reportFileName()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, name);
        char buffer[64];
        // The rows expect the UTC fields of each moment, with hyphens in place of colons in the
        // time.
        formatCrashFileName(buffer, sizeof buffer, time.toSecsSinceEpoch());
        QCOMPARE(QString::fromLatin1(buffer), name);
    }

    // A child process faults; its report file is checked.
    void deathTest_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("access");
        QTest::addColumn<bool>("inProgram");
        QTest::addColumn<bool>("box");
        QTest::newRow("read on a worker thread")
            << QByteArray("read-worker") << "Read Address:  00000000" << true << false;
        QTest::newRow("write on the GUI thread")
            << QByteArray("write-gui") << "Write Address:  00000000" << true << true;
        QTest::newRow("jump outside every module")
            << QByteArray("jump-worker") << "Read Address:  00000000" << false << false;
        // The handler runs on the alternate stack, the box included.
        QTest::newRow("stack overflow on the GUI thread")
            << QByteArray("overflow-gui") << "Write Address:  " << true << true;
    }

    void deathTest()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, access);
        QFETCH(bool, inProgram);
        QFETCH(bool, box);
        // Running the child in an empty temporary folder makes the report it writes the only .dmp
        // file there, which the count check needs.
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString program = QCoreApplication::applicationFilePath();
        QProcess child;
        child.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child's QApplication and box run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(program, {QStringLiteral("--crash-child"), QString::fromLatin1(mode)});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray errors = child.readAllStandardError();
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // On Unix, QProcess reports the terminating signal as the exit code, so the handler must
        // end the child through SIGSEGV after writing the report.
        QCOMPARE(child.exitCode(), int(SIGSEGV));

        const QStringList reports = QDir(work.path()).entryList({QStringLiteral("*.dmp")}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.dmp$"))
                    .match(reports.first()).hasMatch());
        QFile file(work.filePath(reports.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString report = QString::fromUtf8(file.readAll());
        // Only the end of the file carries CR LF; the inner lines end in a bare newline, which the
        // exact comparisons of lines[1], lines[3] and lines[6] rely on.
        QVERIFY2(report.endsWith(QStringLiteral("\r\n")), qPrintable(report));
        const QStringList lines = report.split(QLatin1Char('\n'));
        // More than 8 lines keeps the indexes used below within range.
        QVERIFY(lines.size() > 8);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Linux:  ")), qPrintable(report));
        QCOMPARE(lines[1], QStringLiteral("Process:  ") + program);
        QVERIFY2(lines[2].startsWith(QStringLiteral("Exception Addr:  ")), qPrintable(report));
        if (inProgram)
            QVERIFY2(lines[2].endsWith(QStringLiteral("   Module: ") + program), qPrintable(report));
        else
            QCOMPARE(lines[2], QStringLiteral("Exception Addr:  00000000  "));
        // SIGSEGV (11) with SEGV_MAPERR (1).
        QCOMPARE(lines[3], QStringLiteral("Exception Code:  000B0001"));
        QVERIFY2(lines[4].startsWith(access), qPrintable(report));
        QVERIFY(lines[5].startsWith(QStringLiteral("Instruction:  ")));
        if (!inProgram)
            QCOMPARE(lines[5], QStringLiteral("Instruction: ") + QStringLiteral(" ??").repeated(16));
        QCOMPARE(lines[6], QStringLiteral("Registers: "));
        QVERIFY(report.contains(QStringLiteral("\nCall Stack: ")));
        // The box title reaches stderr only when the child's timer saw the modal box, which the
        // rows expect for the GUI-thread faults alone.
        QCOMPARE(errors.contains("box:crashinfo"), box);
    }
};

int main(int argc, char **argv)
{
    // The argument check comes before any QApplication is made, so the child builds its own inside
    // runChild.
    if (argc == 3 && std::strcmp(argv[1], "--crash-child") == 0)
        return runChild(argc, argv, argv[2]);
    QApplication app(argc, argv);
    TestCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash.moc"
