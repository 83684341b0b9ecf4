/*
 * Tests ZirWorkbook writing and reading .xlsx packages in its Ordinary and ConstantMemory modes,
 * along with ZirZipReader and the zip layout check the tests rely on. Files are either written
 * through ZirWorkbook or built by hand with xlsxParts, makeZip and ZirZipBuilder. They are then
 * read back, compared as WorkbookDump values and, when python3 is present, read a second time by
 * openpyxl or zipfile. readZipRecords is a separate parser of the end, ZIP64 and directory
 * records, used to check which records a save emits. Damaged, hostile and over-limit files must
 * fail to load with a reason and leave no sheets.
 */
#include "SheetsTestSupport.h"

#include "app/ZirWorkbook.h"
#include "app/ZirXlsxStreamWriter.h"
#include "app/ZirZipReader.h"
#include "tests/support/ZirCommaLocale.h"
#include "tests/support/ZirFullDisk.h"
#include "tests/support/ZirZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <limits>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

// Lets a Mode be a QTest data column, as the _data functions below use it.
Q_DECLARE_METATYPE(ZirWorkbook::Mode)

// Where the ZIP64 limit of a test workbook lies.
enum class Zip64Limit { Forced, AtDirectory, PastDirectory, Real };

namespace {

// The records of a zip archive that say where and how big things are: the end record's directory offset
// field, the ZIP64 end record (found through its locator) and, for every directory entry, its versions,
// whether it has a ZIP64 extra field and the version its local header needs.
struct ZipRecords
{
    // Raw directory offset field of the end record; the tests expect 0xFFFFFFFF wherever the ZIP64
    // end record holds the offset.
    quint32 offsetField = 0;
    // Set when a ZIP64 locator signature sits directly before the end record.
    bool zip64End = false;
    quint64 directory = 0;  // where the directory starts, from the ZIP64 end record where there is one
    // Version made by and version needed from the ZIP64 end record; both stay 0 when there is
    // none.
    quint16 made64 = 0;
    quint16 needed64 = 0;
    // One value per directory entry, in directory order: version made by, version needed, and the
    // version needed in that entry's local header.
    QVector<quint16> made, needed, localNeeded;
    // Whether the entry's extra field holds a block with ID 1, the ZIP64 extended information
    // block.
    QVector<bool> zip64Extra;
};

// Walks the archive from its end. The end record must fill exactly the last 22 bytes, so an
// archive with a comment is refused. On false, why holds the first problem found and z may be
// partly filled.
bool readZipRecords(const QByteArray &data, ZipRecords *z, QString *why)
{
    // Little-endian readers at a byte offset into data; the checks before each use keep the
    // fixed-size records in range.
    const auto u16 = [&data](qint64 at) { return qFromLittleEndian<quint16>(data.constData() + at); };
    const auto u32 = [&data](qint64 at) { return qFromLittleEndian<quint32>(data.constData() + at); };
    const auto u64 = [&data](qint64 at) { return qFromLittleEndian<quint64>(data.constData() + at); };
    // The end of central directory record is 22 bytes long when it has no comment.
    const qint64 end = data.size() - 22;
    if (end < 0 || u32(end) != 0x06054b50u) {
        *why = QStringLiteral("no end record in the last 22 bytes");
        return false;
    }
    // Offset 16 holds the directory's start and offset 10 the total entry count.
    z->offsetField = u32(end + 16);
    z->directory = z->offsetField;
    const quint16 count = u16(end + 10);
    // A ZIP64 locator is 20 bytes long and ends where the end record begins; its offset 8 gives
    // the ZIP64 end record's position.
    z->zip64End = end >= 20 && u32(end - 20) == 0x07064b50u;
    if (z->zip64End) {
        const qint64 record = qint64(u64(end - 20 + 8));
        // The ZIP64 end record is 56 bytes long, must fit before the end record, must carry its
        // signature and must declare a size of 44, which counts the bytes after its first 12.
        if (record < 0 || record + 56 > end || u32(record) != 0x06064b50u || u64(record + 4) != 44) {
            *why = QStringLiteral("the locator does not lead to a ZIP64 end record");
            return false;
        }
        // Offsets 12 and 14 hold its versions, and offset 48 holds the 64-bit directory offset
        // that replaces the classic field.
        z->made64 = u16(record + 12);
        z->needed64 = u16(record + 14);
        z->directory = u64(record + 48);
    }
    qint64 at = qint64(z->directory);
    for (int i = 0; i < count; ++i) {
        // Each central header is 46 fixed bytes followed by a name, an extra field and a comment.
        // A header that does not start with its signature means the offset or the count is wrong.
        if (at + 46 > end || u32(at) != 0x02014b50u) {
            *why = QStringLiteral("directory entry %1 is not where it should be").arg(i);
            return false;
        }
        z->made << u16(at + 4);
        z->needed << u16(at + 6);
        // The lengths at offsets 28, 30 and 32 give where the variable parts end and where the
        // next entry starts.
        const int nameLength = u16(at + 28), extraLength = u16(at + 30), commentLength = u16(at + 32);
        bool zip64 = false;
        // Each extra block is a 2-byte ID and a 2-byte data length, so each step moves 4 bytes
        // plus that length.
        for (qint64 x = at + 46 + nameLength; x + 4 <= at + 46 + nameLength + extraLength; x += 4 + u16(x + 2))
            zip64 = zip64 || u16(x) == 0x0001;
        z->zip64Extra << zip64;
        // Offset 42 holds the local header offset; 0xFFFFFFFF says the real offset is in the ZIP64
        // block.
        qint64 local = u32(at + 42);
        if (local == 0xFFFFFFFF && zip64)
            local = qint64(u64(at + 46 + nameLength + extraLength - 8));  // the offset comes last
        // A local header is at least 30 bytes long and must start with its own signature; its
        // offset 4 is the version needed.
        if (local < 0 || local + 30 > end || u32(local) != 0x04034b50u) {
            *why = QStringLiteral("no local header for directory entry %1").arg(i);
            return false;
        }
        z->localNeeded << u16(local + 4);
        // The next central header follows this entry's name, extra field and comment.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

}  // namespace

class TestWorkbook : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The parts of a package as entries of our own zip builder.
    static QList<ZirZipBuilder::Entry> zipEntries(const QList<QPair<QString, QByteArray>> &parts, bool deflate = true)
    {
        QList<ZirZipBuilder::Entry> entries;
        for (const auto &p : parts)
            entries.append({p.first, p.second, deflate});
        return entries;
    }

    // A one-sheet package with a number, a shared string and a boolean far down, and what it holds.
    static QList<QPair<QString, QByteArray>> smallPackage(WorkbookDump *expected)
    {
        expected->sheets = QStringList{QStringLiteral("Z")};
        expected->active = QStringLiteral("Z");
        expected->cells[QStringLiteral("Z")] = {{{1, 1}, 1.5}, {{1, 2}, QStringLiteral("wide")}, {{300, 3}, true}};
        // B1 has t="s" with index 0, so it reads the single shared string; C300 has t="b" with
        // value 1 and reads as true.
        return xlsxParts({QStringLiteral("Z")},
                         {"<row r=\"1\"><c r=\"A1\"><v>1.5</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>"
                          "<row r=\"300\"><c r=\"C300\" t=\"b\"><v>1</v></c></row>"},
                         "<si><t>wide</t></si>");
    }

    static QString python3()
    {
        // Searches PATH first, then a fixed location. An empty result makes the tests that need
        // python3 skip.
        const QString found = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (found.isEmpty() && QFile::exists(QStringLiteral("/usr/bin/python3")))
            return QStringLiteral("/usr/bin/python3");
        return found;
    }

    // Runs a python3 script with arguments; its standard output, or a null array with the reason.
    static QByteArray runPython(const char *script, const QStringList &arguments, QString *error)
    {
        QProcess p;
        // The script goes in with -c, so the extra arguments arrive as sys.argv[1] onwards.
        p.start(python3(), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
        // A failure to start, a crash, a nonzero exit (a failed assert in the script, for example)
        // and a run longer than 120 seconds all count as failure.
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *error = QStringLiteral("python3 failed: ") + QString::fromUtf8(p.readAllStandardError());
            return QByteArray();
        }
        const QByteArray out = p.readAllStandardOutput();
        // A successful run with no output would yield a null array, which callers treat as
        // failure. Returning an empty non-null array keeps the two cases apart.
        return out.isNull() ? QByteArray("") : out;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // ZIP64 records appear where a size or an offset needs them, and only there: a value at the limit (in a
    // real workbook 0xFFFFFFFF, which a plain field cannot hold as a value) needs them, one under it does not.
    // A seam moves the limit down to sizes a test can write: a recording (one sheet in the file, one apart)
    // with every value past it, and a workbook of many small sheets, none as large as all of them together,
    // whose directory alone starts at the limit. Whatever needs them says version 45 (ZIP64), in the
    // directory, in the local headers and in the ZIP64 end record. Our reader and openpyxl read them all.
    void zip64Records_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("every size and offset past the limit") << int(Zip64Limit::Forced);
        QTest::newRow("only the directory offset at the limit") << int(Zip64Limit::AtDirectory);
        QTest::newRow("the directory offset one under the limit") << int(Zip64Limit::PastDirectory);
        QTest::newRow("small workbook") << int(Zip64Limit::Real);
    }

    void zip64Records()
    {
        QFETCH(int, limit);
        const auto kind = Zip64Limit(limit);
        // Only the two directory cases use the 24 sheets, so the directory ends up far from offset
        // zero and the value can be compared across the two writes.
        const bool manySheets = kind == Zip64Limit::AtDirectory || kind == Zip64Limit::PastDirectory;
        const auto write = [this, manySheets](const QString &file, quint64 threshold, WorkbookDump *accepted) {
            // The seam holds only while this lambda runs, so each of the two writes below gets its
            // own threshold.
            const ScopedZip64Threshold set(threshold);
            ZirFullDisk disk;
            ZirWorkbook book(file, ZirWorkbook::ConstantMemory);
            if (!book.open())
                return false;
            if (!manySheets) {
                record(book, 600, accepted);  // several checkpoints: one sheet in the file, one apart
                return disk.temporariesMade() == 1 && book.save();
            }
            // A fixed seed gives both writes the same values, so the plain file and the seamed
            // file lay out their entries alike.
            QRandomGenerator random(17);
            for (int i = 1; i <= 24; ++i) {
                const QString sheet = QStringLiteral("S%1").arg(i);
                accepted->sheets << sheet;
                if (!book.addSheet(sheet))
                    return false;
                for (int r = 1; r <= 300; ++r) {
                    for (int c = 1; c <= 5; ++c) {
                        // Values are multiples of 1/16 below 62500, which a double holds exactly.
                        const double value = random.bounded(1000000) / 16.0;
                        accepted->cells[sheet].insert({r, c}, value);
                        if (!book.write(r, c, value))
                            return false;
                    }
                }
            }
            return book.save();
        };
        // A file that cannot be opened leaves why empty; only readZipRecords fills it.
        const auto readRecords = [](const QString &file, ZipRecords *z, QString *why) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) && readZipRecords(f.readAll(), z, why);
        };
        QString why;
        WorkbookDump accepted;
        // The same workbook without the seam: where its directory starts.
        const QString plain = path(QStringLiteral("zip64_plain_%1.xlsx").arg(manySheets));
        ZipRecords reference;
        // The write with the real 0xFFFFFFFF threshold only supplies the directory offset that the
        // seamed thresholds are derived from; its dump is not checked.
        QVERIFY(write(plain, 0xFFFFFFFFu, &accepted));
        QVERIFY2(readRecords(plain, &reference, &why), qPrintable(why));
        const quint64 directory = reference.directory;

        // Forced sets the limit to 64 bytes, so every size and offset passes it. AtDirectory sets
        // it exactly at the directory offset. PastDirectory sets it one above, leaving that offset
        // one under the limit. Real keeps 0xFFFFFFFF.
        const quint64 threshold = kind == Zip64Limit::Forced        ? 64
                                  : kind == Zip64Limit::AtDirectory ? directory
                                  : kind == Zip64Limit::PastDirectory ? directory + 1
                                                                    : 0xFFFFFFFFu;
        const QString file = path(QStringLiteral("zip64_%1.xlsx").arg(limit));
        WorkbookDump written;
        QVERIFY(write(file, threshold, &written));
        ZipRecords z;
        QVERIFY2(readRecords(file, &z, &why), qPrintable(why));
        const bool entries64 = kind == Zip64Limit::Forced;
        // A directory offset that reaches the limit is enough on its own to need the ZIP64 end
        // record.
        const bool directory64 = entries64 || kind == Zip64Limit::AtDirectory;
        // With forced ZIP64 the extra fields move the directory, so that case compares nothing.
        // Otherwise the directory must start where the plain file's did.
        QCOMPARE(z.directory, entries64 ? z.directory : directory);  // the entries take the same room
        QCOMPARE(z.zip64End, directory64);
        // Where the ZIP64 end record holds the offset, the classic field is saturated at
        // 0xFFFFFFFF; otherwise it holds the offset itself.
        QCOMPARE(z.offsetField, directory64 ? 0xFFFFFFFFu : quint32(directory));
        if (directory64) {
            QCOMPARE(z.made64, quint16(45));
            QCOMPARE(z.needed64, quint16(45));
        }
        QCOMPARE(z.zip64Extra.size(), written.sheets.size() + 5);  // the sheets and five package parts
        for (int i = 0; i < z.zip64Extra.size(); ++i) {
            QCOMPARE(z.zip64Extra.at(i), entries64);
            // Entries declare 45 only when they carry ZIP64 fields and 20 otherwise, alike in the
            // directory and in the local headers.
            QCOMPARE(z.needed.at(i), quint16(entries64 ? 45 : 20));
            QCOMPARE(z.made.at(i), z.needed.at(i));
            QCOMPARE(z.localNeeded.at(i), z.needed.at(i));
        }
        // The last sheet added is expected to be the active one.
        written.active = written.sheets.last();
        verifyFile(file, written);
    }

    void roundTrip_data()
    {
        QTest::addColumn<ZirWorkbook::Mode>("mode");
        QTest::newRow("ordinary") << ZirWorkbook::Ordinary;
        QTest::newRow("constant memory") << ZirWorkbook::ConstantMemory;
    }

    // Every kind of value in two sheets, read back by our reader and by openpyxl.
    void roundTrip()
    {
        QFETCH(ZirWorkbook::Mode, mode);
        // The mode number in the name keeps the two data rows from writing the same file.
        const QString file = path(QStringLiteral("roundtrip_%1.xlsx").arg(int(mode)));
        const QList<QPair<QString, QVariant>> values{
            {"int", 42},
            {"negative", -7.25},
            {"fraction", 0.1},
            {"third", 1.0 / 3.0},
            {"large", 1.5e300},
            {"tiny", -2.5e-300},
            {"uint", 4294967295u},
            {"true", true},
            {"false", false},
            {"chinese", QStringLiteral("时间 RawData")},
            {"markup", QStringLiteral("<a & b> \"q\" 'x'")},
            {"spaces", QStringLiteral("  padded  ")},
            {"hex", QStringLiteral("0x00000000000012ab")},
            {"newline", QStringLiteral("line1\nline2")},
        };
        WorkbookDump expected;
        expected.sheets = QStringList{QStringLiteral("DistData"), QStringLiteral("FullData")};
        expected.active = QStringLiteral("FullData");
        {
            ZirWorkbook book(file, mode);
            QVERIFY(book.addSheet(QStringLiteral("DistData")));
            QVERIFY(book.addSheet(QStringLiteral("FullData")));
            // Each round switches sheets twice, so writing must carry on in a sheet after another
            // sheet has been written to.
            for (int i = 0; i < values.size(); ++i) {
                QVERIFY(book.selectSheet(QStringLiteral("DistData")));
                QVERIFY2(book.write(i + 1, 1, values.at(i).first), qPrintable(book.errorString()));
                QVERIFY2(book.write(i + 1, 3, values.at(i).second), qPrintable(book.errorString()));
                QVERIFY(book.selectSheet(QStringLiteral("FullData")));
                // FullData puts value i on a diagonal, at row i + 2 and column i + 1, so the
                // fourteen values span fourteen rows and columns.
                QVERIFY(book.write(i + 2, i + 1, values.at(i).second));
                expected.cells[QStringLiteral("DistData")].insert({i + 1, 1}, QVariant(values.at(i).first));
                QVariant stored = values.at(i).second;
                // Numbers of any type are expected back as doubles (42 as 42.0, 4294967295u as
                // 4294967295.0), while booleans and text keep their type.
                if (stored.userType() != QMetaType::Bool && stored.userType() != QMetaType::QString)
                    stored = stored.toDouble();
                expected.cells[QStringLiteral("DistData")].insert({i + 1, 3}, stored);
                expected.cells[QStringLiteral("FullData")].insert({i + 2, i + 1}, stored);
            }
            // Values that are no finite number leave their cells empty.
            QVERIFY(book.write(40, 1, std::numeric_limits<double>::quiet_NaN()));
            QVERIFY(book.write(40, 2, std::numeric_limits<double>::infinity()));
            QVERIFY(book.write(40, 3, QVariant()));
            // Column 16384 is the last one the format allows.
            QVERIFY(book.write(41, 16384, QStringLiteral("last column")));
            expected.cells[QStringLiteral("FullData")].insert({41, 16384}, QStringLiteral("last column"));
            QVERIFY2(book.save(), qPrintable(book.errorString()));
        }
        // A successful save leaves no .part temporary beside the target.
        QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
        verifyFile(file, expected);
    }

    // Control characters and text that looks like the format's _xHHHH_ escapes survive a round
    // trip (openpyxl does not decode these escapes, so only our reader is asked).
    void textEscapes_data() { roundTrip_data(); }

    void textEscapes()
    {
        QFETCH(ZirWorkbook::Mode, mode);
        const QString file = path(QStringLiteral("escapes_%1.xlsx").arg(int(mode)));
        // Complete, partial and invalid _xHHHH_ look-alikes and raw control characters must all
        // come back literally.
        const QStringList texts{QStringLiteral("_x0041_"), QStringLiteral("a\x01b\x1f"), QStringLiteral("_x12_ _xZZZZ_"),
                                QStringLiteral("__x0041__x0042_")};
        ZirWorkbook book(file, mode);
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY(book.write(i + 1, 1, texts.at(i)));
        QVERIFY(book.save());
        ZirWorkbook back(file);
        QVERIFY2(back.load(), qPrintable(back.errorString()));
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(back.read(i + 1, 1).toString(), texts.at(i));
    }

    // Within the current row a streamed sheet takes cells in any order; a cell written twice keeps
    // its last value. Sheet names with markup characters survive.
    void streamedRowOrder()
    {
        const QString file = path(QStringLiteral("roworder.xlsx"));
        ZirWorkbook book(file, ZirWorkbook::ConstantMemory);
        QVERIFY(book.addSheet(QStringLiteral("R&D <1>")));
        // Column 3, then column 1, then column 3 again with text: only the text survives in C1.
        QVERIFY(book.write(1, 3, 3));
        QVERIFY(book.write(1, 1, 1));
        QVERIFY(book.write(1, 3, QStringLiteral("three")));
        // Column 28 checks references longer than one letter.
        QVERIFY(book.write(1, 28, 28));
        // Row 4 skips rows 2 and 3 and again takes its cells in reverse order.
        QVERIFY(book.write(4, 2, 42));
        QVERIFY(book.write(4, 1, 41));
        QVERIFY(book.save());
        WorkbookDump expected;
        expected.sheets = QStringList{QStringLiteral("R&D <1>")};
        expected.active = expected.sheets.first();
        expected.cells[expected.active] = {{{1, 1}, 1.0}, {{1, 3}, QStringLiteral("three")}, {{1, 28}, 28.0},
                                           {{4, 1}, 41.0}, {{4, 2}, 42.0}};
        verifyFile(file, expected);
    }

    // Under a locale whose decimal mark is a comma, numbers are still written with a point.
    void commaLocale_data() { roundTrip_data(); }

    void commaLocale()
    {
        QFETCH(ZirWorkbook::Mode, mode);
        QString why;
        // Systems without such a locale make this test skip.
        if (!zirUseCommaLocale(&why))
            QSKIP(qPrintable(why));
        const QString file = path(QStringLiteral("comma_%1.xlsx").arg(int(mode)));
        ZirWorkbook book(file, mode);
        // Everything that runs under the comma locale happens in one expression, so the locale is
        // reset to C before any check can return early.
        const bool written = book.write(1, 1, 0.5) && book.write(1, 2, -1234.25) && book.save();
        setlocale(LC_NUMERIC, "C");
        QVERIFY2(written, qPrintable(book.errorString()));
        ZirWorkbook back(file);
        QVERIFY2(back.load(), qPrintable(back.errorString()));
        // The values read back are exact only if the file stored 0.5 and -1234.25 with points.
        QCOMPARE(back.read(1, 1), QVariant(0.5));
        QCOMPARE(back.read(1, 2), QVariant(-1234.25));
    }

    // A save whose writes start to fail half way (the file-size limit is reached) reports it and
    // leaves nothing under the target name, nor any temporary file.
    void saveFailingHalfWay_data() { roundTrip_data(); }

    void saveFailingHalfWay()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs a file-size limit");
#else
        QFETCH(ZirWorkbook::Mode, mode);
        // A folder of its own, so the listing at the end sees only what this save left behind.
        const QString folder = path(QStringLiteral("halfway_%1").arg(int(mode)));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/out.xlsx");
        const auto fill = [](ZirWorkbook &book) {
            QRandomGenerator random(7);
            bool ok = true;
            for (const QString &sheet : {QStringLiteral("A"), QStringLiteral("B")}) {
                ok = ok && book.addSheet(sheet);
                for (int r = 1; r <= 2000; ++r) {
                    for (int c = 1; c <= 10; ++c)
                        ok = ok && book.write(r, c, random.generateDouble() * 1e6);
                }
            }
            return ok;
        };
        // The same workbook saved without a limit gives its size; the limit then lets the save
        // write about half of it (a streamed workbook's sheets, already in temporary files, fit).
        const QString reference = path(QStringLiteral("halfway_reference_%1.xlsx").arg(int(mode)));
        {
            ZirWorkbook book(reference, mode);
            QVERIFY(fill(book) && book.save());
        }
        const qint64 size = QFileInfo(reference).size();
        // The reference must be large enough that three quarters of it cuts the save well into its
        // writing.
        QVERIFY(size > 100000);
        bool saved = true;
        QString error;
        {
            ZirWorkbook book(file, mode);
            QVERIFY(fill(book));
            rlimit old{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit small = old;
            // The soft file-size limit is three quarters of the full file, so the save fails
            // partway through.
            small.rlim_cur = rlim_t(size * 3 / 4);
            // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which would end the process. With the signal
            // ignored, the write returns an error instead.
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            saved = book.save();
            // The old limit and signal handler are restored before any check runs, so a failure
            // cannot leave them in force for later tests.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, previous);
            error = book.errorString();
        }
        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        // Hidden and system files are listed too, so a leftover temporary of any name would show
        // up.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
#endif
    }

    // Characters XML forbids (U+FFFE, U+FFFF, control characters) are written as the format's
    // escapes and read back as they were.
    void textXmlForbids_data() { roundTrip_data(); }

    void textXmlForbids()
    {
        QFETCH(ZirWorkbook::Mode, mode);
        const QString file = path(QStringLiteral("forbidden_%1.xlsx").arg(int(mode)));
        // U+FFFE, U+FFFF and control characters other than tab and newline cannot appear in XML.
        // Tab and newline are included to show they pass through unchanged.
        const QString text = QStringLiteral("a") + QChar(0xFFFE) + QStringLiteral("b") + QChar(0xFFFF)
                             + QStringLiteral("c") + QChar(0x01) + QStringLiteral("d\te\nf") + QChar(0x1F);
        // A lone high surrogate has no UTF-8 encoding, so only the character before it is checked.
        QString lone = QStringLiteral("x");
        lone += QChar(0xD800);
        lone += QStringLiteral("y");
        ZirWorkbook book(file, mode);
        QVERIFY(book.write(1, 1, text));
        QVERIFY(book.write(1, 2, lone));
        QVERIFY2(book.save(), qPrintable(book.errorString()));
        ZirWorkbook back(file);
        QVERIFY2(back.load(), qPrintable(back.errorString()));
        QCOMPARE(back.read(1, 1).toString(), text);
        QCOMPARE(back.read(1, 2).toString().left(1), QStringLiteral("x"));
        // openpyxl only has to parse the file; its dump is not compared.
        if (openpyxlPython().isEmpty())
            QSKIP("python3 with openpyxl is not installed: independent check skipped");
        WorkbookDump theirs;
        QString error;
        QVERIFY2(dumpWithOpenpyxl(file, &theirs, &error), qPrintable(error));
    }

    void firstWriteAddsSheet1()
    {
        const QString file = path(QStringLiteral("sheet1.xlsx"));
        ZirWorkbook book(file, ZirWorkbook::ConstantMemory);
        // A write with no sheet yet creates Sheet1 and makes it current.
        QVERIFY(book.write(1, 1, 1.5));
        QCOMPARE(book.sheetNames(), QStringList{QStringLiteral("Sheet1")});
        QVERIFY(book.save());
        WorkbookDump expected;
        expected.sheets = QStringList{QStringLiteral("Sheet1")};
        expected.active = QStringLiteral("Sheet1");
        expected.cells[QStringLiteral("Sheet1")].insert({1, 1}, 1.5);
        verifyFile(file, expected);
    }

    // Loading keeps every sheet and cell; edits and a new sheet are saved with them.
    void loadModifySave()
    {
        const QString file = path(QStringLiteral("modify.xlsx"));
        {
            ZirWorkbook book(file);
            QVERIFY(book.open());  // no file yet: starts empty
            QVERIFY(book.sheetNames().isEmpty());
            QVERIFY(book.addSheet(QStringLiteral("A")));
            QVERIFY(book.write(1, 1, QStringLiteral("RegisterName")));
            QVERIFY(book.write(3, 2, 5));
            QVERIFY(book.addSheet(QStringLiteral("B")));
            QVERIFY(book.write(2, 2, true));
            // Selecting A before the save makes A the active sheet that the reload opens on.
            QVERIFY(book.selectSheet(QStringLiteral("A")));
            QVERIFY(book.save());
        }
        {
            ZirWorkbook book(file);
            QVERIFY2(book.open(), qPrintable(book.errorString()));
            QCOMPARE(book.sheetNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
            QCOMPARE(book.currentSheetName(), QStringLiteral("A"));  // the active sheet
            QCOMPARE(book.read(1, 1), QVariant(QStringLiteral("RegisterName")));
            // Cell (1, 2) was never written, so it is absent and reads as an invalid QVariant.
            QVERIFY(!book.hasCell(1, 2));
            QVERIFY(!book.read(1, 2).isValid());
            QVERIFY(book.write(1, 2, QStringLiteral("value")));
            QVERIFY(book.write(3, 2, QVariant()));  // cleared
            // A newly added sheet becomes current, and after the next save the active one, so C is
            // the expected active sheet.
            QVERIFY(book.addSheet(QStringLiteral("C")));
            QVERIFY(book.write(5, 5, -1));
            QVERIFY(book.save());
            QVERIFY(book.save());  // an ordinary workbook can be saved again
        }
        WorkbookDump expected;
        expected.sheets = QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        expected.active = QStringLiteral("C");
        expected.cells[QStringLiteral("A")] = {{{1, 1}, QStringLiteral("RegisterName")}, {{1, 2}, QStringLiteral("value")}};
        expected.cells[QStringLiteral("B")] = {{{2, 2}, true}};
        expected.cells[QStringLiteral("C")] = {{{5, 5}, -1.0}};
        verifyFile(file, expected);
    }

    void badCalls()
    {
        ZirWorkbook book(path(QStringLiteral("bad.xlsx")), ZirWorkbook::ConstantMemory);
        QVERIFY(book.addSheet(QStringLiteral("S")));
        QVERIFY(!book.addSheet(QStringLiteral("s")));  // names compare without case
        // A slash in a sheet name is refused, and so is a name of 32 characters.
        QVERIFY(!book.addSheet(QStringLiteral("a/b")));
        QVERIFY(!book.addSheet(QString(32, QLatin1Char('x'))));
        QVERIFY(!book.selectSheet(QStringLiteral("missing")));
        // Rows run from 1 to 1048576 and columns from 1 to 16384; one past either end is refused.
        QVERIFY(!book.write(0, 1, 1));
        QVERIFY(!book.write(1, 16385, 1));
        QVERIFY(!book.write(1048577, 1, 1));
        // Text of 32768 characters is one character over what a cell accepts.
        QVERIFY(!book.write(1, 1, QString(32768, QLatin1Char('x'))));
        QVERIFY(book.write(5, 1, 1));
        QVERIFY(!book.write(3, 1, 1));  // constant memory: rows only go forward
        QVERIFY(book.errorString().contains(QLatin1String("ascending")));
        QVERIFY(!book.load());          // constant memory is write-only
        QVERIFY(book.save());
        QVERIFY(!book.write(6, 1, 1));  // finished
        QVERIFY(!book.save());
    }

    // A save that cannot complete reports it and leaves nothing under the target name.
    void failedSave_data()
    {
        QTest::addColumn<ZirWorkbook::Mode>("mode");
        QTest::newRow("ordinary") << ZirWorkbook::Ordinary;
        QTest::newRow("constant memory") << ZirWorkbook::ConstantMemory;
    }

    void failedSave()
    {
        QFETCH(ZirWorkbook::Mode, mode);
        // The folder does not exist, so neither the target nor its temporary can be created.
        const QString file = path(QStringLiteral("no-such-folder/out.xlsx"));
        ZirWorkbook book(file, mode);
        book.write(1, 1, 2.0);  // a streamed workbook already fails here
        QVERIFY(!book.save());
        QVERIFY(!book.errorString().isEmpty());
        QVERIFY(!QFile::exists(file));
        QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
    }

    // Shapes written by other producers: shared strings with rich-text and phonetic runs, inline
    // strings, cells and rows without references, booleans, formula results, error values, text
    // escapes, a chart sheet that holds no cells, and the active sheet.
    void readsOtherProducers()
    {
        // The second item joins two rich-text runs into "rich text" and leaves out the phonetic
        // run. The third decodes _x000D_ to a carriage return.
        const QByteArray shared =
            "<si><t>plain</t></si>"
            "<si><r><rPr><b/></rPr><t>rich </t></r><r><t xml:space=\"preserve\">text</t></r><rPh sb=\"0\" eb=\"1\"><t>PH</t></rPh></si>"
            "<si><t>a_x000D_b</t></si>";
        // The third row has no r attribute and its cells have no references, so it becomes row 3
        // and its cells take columns 1 to 5 in order. The cell with only s="1" is present but
        // empty. AA7 is column 27, and the unreferenced cell after it takes column 28.
        const QByteArray sheet1 =
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>inline</t></is></c>"
            "<c r=\"B2\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line-rich</t></r></is></c>"
            "<c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\" t=\"b\"><v>0</v></c></row>"
            "<row><c><v>1.5</v></c><c><v>-3</v></c><c s=\"1\"/><c t=\"str\"><f>A1</f><v>calc</v></c><c t=\"e\"><v>#DIV/0!</v></c></row>"
            "<row r=\"7\"><c r=\"AA7\"><v>2.5E-3</v></c><c><v>7</v></c></row>";
        // Active index 2 counts the chart sheet, so the active sheet is Second even though only
        // two sheets are listed.
        auto parts = xlsxParts({QStringLiteral("First"), QStringLiteral("Chart"), QStringLiteral("Second")},
                               {sheet1, QByteArray(), "<row r=\"1\"><c r=\"A1\"><v>9</v></c></row>"}, shared, 2);
        // Sheet 2 becomes a chart sheet: no cells, not listed.
        for (auto &p : parts) {
            // Changing the relationship type and target of sheet 2 makes it a chart sheet.
            if (p.first == QLatin1String("xl/_rels/workbook.xml.rels"))
                p.second.replace("relationships/worksheet\" Target=\"worksheets/sheet2.xml",
                                 "relationships/chartsheet\" Target=\"chartsheets/sheet2.xml");
        }
        const QString file = path(QStringLiteral("others.xlsx"));
        QVERIFY(writeFile(file, makeZip(parts)));

        ZirWorkbook book(file);
        QVERIFY2(book.load(), qPrintable(book.errorString()));
        QCOMPARE(book.sheetNames(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
        QCOMPARE(book.currentSheetName(), QStringLiteral("Second"));
        QCOMPARE(book.read(1, 1), QVariant(9.0));
        QVERIFY(book.selectSheet(QStringLiteral("First")));
        QCOMPARE(book.read(1, 1), QVariant(QStringLiteral("plain")));
        QCOMPARE(book.read(1, 2), QVariant(QStringLiteral("rich text")));
        QCOMPARE(book.read(1, 3), QVariant(QStringLiteral("a\rb")));
        QCOMPARE(book.read(2, 1), QVariant(QStringLiteral("inline")));
        QCOMPARE(book.read(2, 2), QVariant(QStringLiteral("inline-rich")));
        QCOMPARE(book.read(2, 3), QVariant(true));
        QCOMPARE(book.read(2, 4), QVariant(false));
        QCOMPARE(book.read(3, 1), QVariant(1.5));
        QCOMPARE(book.read(3, 2), QVariant(-3.0));
        QVERIFY(book.hasCell(3, 3));
        QVERIFY(!book.read(3, 3).isValid());
        QCOMPARE(book.read(3, 4), QVariant(QStringLiteral("calc")));
        QCOMPARE(book.read(3, 5), QVariant(QStringLiteral("#DIV/0!")));
        QCOMPARE(book.read(7, 27), QVariant(0.0025));
        QCOMPARE(book.read(7, 28), QVariant(7.0));
        QVERIFY(!book.hasCell(4, 1));
    }

    void readsZip64_data()
    {
        QTest::addColumn<bool>("deflate");
        QTest::addColumn<bool>("dataDescriptor");
        QTest::addColumn<bool>("descriptorSignature");
        QTest::addColumn<int>("padding");
        // Each data row is one combination of ZirZipBuilder options; the last one also puts 6
        // bytes of padding between the local parts.
        QTest::newRow("deflated") << true << false << true << 0;
        QTest::newRow("stored") << false << false << true << 0;
        QTest::newRow("data descriptors") << true << true << true << 0;
        QTest::newRow("descriptors without signature, padding") << false << true << false << 6;
    }

    // ZIP64 records wherever they may stand (every size and offset in extra fields, the end record and
    // its locator) read back like classic ones; Python's zipfile, when there, reads the same archive.
    void readsZip64()
    {
        QFETCH(bool, deflate);
        QFETCH(bool, dataDescriptor);
        QFETCH(bool, descriptorSignature);
        QFETCH(int, padding);
        WorkbookDump expected;
        const auto parts = smallPackage(&expected);
        ZirZipBuilder zip;
        zip.zip64 = true;
        zip.dataDescriptor = dataDescriptor;
        zip.descriptorSignature = descriptorSignature;
        zip.localPadding = padding;
        const QString file = path(QStringLiteral("zip64.xlsx"));
        QVERIFY(writeFile(file, zip.build(zipEntries(parts, deflate))));

        WorkbookDump ours;
        QString error;
        QVERIFY2(dumpWithOurReader(file, &ours, &error), qPrintable(error));
        const QString diff = compareDumps(expected, ours);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        if (python3().isEmpty())
            QSKIP("python3 is not installed: independent reading skipped");
        // testzip returns None only when every entry's CRC checks out. The printed names must then
        // match the parts in order.
        const QByteArray listed = runPython("import sys, zipfile\n"
                                            "z = zipfile.ZipFile(sys.argv[1])\n"
                                            "assert z.testzip() is None\n"
                                            "print(' '.join(i.filename for i in z.infolist()))\n",
                                            {file}, &error);
        QVERIFY2(!listed.isNull(), qPrintable(error));
        QStringList names;
        for (const auto &p : parts)
            names << p.first;
        QCOMPARE(QString::fromUtf8(listed).trimmed(), names.join(QLatin1Char(' ')));
    }

    void readsZip64FromPython_data()
    {
        QTest::addColumn<int>("method");  // as zipfile names it
        QTest::newRow("stored") << 0;
        QTest::newRow("deflated") << 8;
    }

    // An independent producer: Python's zipfile made to write ZIP64 extra fields for every size and
    // offset past the first, and the ZIP64 end records.
    void readsZip64FromPython()
    {
        QFETCH(int, method);
        if (python3().isEmpty())
            QSKIP("python3 is not installed");
        WorkbookDump expected;
        const auto parts = smallPackage(&expected);
        QTemporaryDir source;
        // The arguments are the output path, the compression method, the source folder, and then
        // each part's relative name.
        QStringList arguments{path(QStringLiteral("python_zip64.xlsx")), QString::number(method), source.path()};
        for (const auto &p : parts) {
            // The script reads the parts from files, so they are written out as a folder tree
            // first.
            QVERIFY(QDir().mkpath(QFileInfo(source.filePath(p.first)).path()));
            QVERIFY(writeFile(source.filePath(p.first), p.second));
            arguments << p.first;
        }
        QString error;
        // With the module limits set to 0 and force_zip64 set, zipfile writes ZIP64 records for
        // every entry; the two checks after the run confirm that it did.
        const QByteArray done = runPython("import os, sys, zipfile\n"
                                          "zipfile.ZIP64_LIMIT = 0\n"
                                          "zipfile.ZIP_FILECOUNT_LIMIT = 0\n"
                                          "out, method, source = sys.argv[1], int(sys.argv[2]), sys.argv[3]\n"
                                          "with zipfile.ZipFile(out, 'w', compression=method, allowZip64=True) as z:\n"
                                          "    for name in sys.argv[4:]:\n"
                                          "        with open(os.path.join(source, name), 'rb') as f, z.open(name, 'w', force_zip64=True) as e:\n"
                                          "            e.write(f.read())\n",
                                          arguments, &error);
        QVERIFY2(!done.isNull(), qPrintable(error));
        QFile written(arguments.first());
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray zip = written.readAll();
        // The 20-byte ZIP64 locator precedes the 22-byte end record, so it starts 42 bytes from
        // the end.
        QVERIFY2(zip.mid(zip.size() - 42, 4) == QByteArray("PK\x06\x07", 4), "python3 wrote no ZIP64 locator");
        QVERIFY2(zip.contains(QByteArray("\x01\x00\x10\x00", 4)), "python3 wrote no ZIP64 extra field");

        WorkbookDump ours;
        QVERIFY2(dumpWithOurReader(arguments.first(), &ours, &error), qPrintable(error));
        const QString diff = compareDumps(expected, ours);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // An archive past 4 GiB, mostly a stored run of zeros left as a hole of a sparse file: the entry
    // after it has a 64-bit offset and is read from the mapped file; the run's 64-bit size is kept
    // whole, and refused where a byte array would have to hold it.
    void zip64BeyondFourGiB()
    {
        const QString file = path(QStringLiteral("beyond_4GiB.zip"));
        // 9 << 29 is 4831838208 bytes, or 4.5 GiB, which is past the 32-bit range.
        const qint64 zeros = qint64(9) << 29;
        ZirZipBuilder builder;
        builder.zip64 = true;
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The zeros entry is stored, not deflated, with its size given apart from any data, so
            // most of the file is a hole.
            QVERIFY(builder.write(&out, {{QStringLiteral("first.txt"), "first"},
                                         {QStringLiteral("zeros.bin"), QByteArray(), false, -1, zeros},
                                         {QStringLiteral("last.txt"), "the last entry"}}));
        }
        // Removes the 4.5 GiB file on any exit from this point on.
        const auto removeFile = qScopeGuard([&file] { QFile::remove(file); });
        // The file must end exactly with the 22-byte end record.
        QCOMPARE(QFileInfo(file).size(), builder.endRecord + 22);
        QCOMPARE(zipLayoutProblem(file), QString());

        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Mapping lets ZirZipReader work on the file without reading 4.5 GiB into memory.
        const uchar *mapped = in.map(0, in.size());
        QVERIFY(mapped);
        ZirZipLimits limits;
        // These limits admit the zeros entry when the directory is opened, so the refusal below
        // comes from reading it.
        limits.maxEntrySize = zeros;
        limits.maxTotalSize = 2 * zeros;
        ZirZipReader zip(reinterpret_cast<const char *>(mapped), in.size(), limits);
        QString error;
        QVERIFY2(zip.open(&error), qPrintable(error));
        QCOMPARE(zip.entries().size(), 3);
        QCOMPARE(zip.entries().at(1).size, quint64(zeros));
        QCOMPARE(zip.entries().at(1).compressedSize, quint64(zeros));
        QCOMPARE(zip.entries().at(2).localOffset, quint64(builder.localOffsets.at(2)));
        // last.txt lies past 4 GiB, so its offset only fits in the ZIP64 field.
        QVERIFY(zip.entries().at(2).localOffset > 0xFFFFFFFFu);
        QByteArray data;
        QVERIFY2(zip.read(QStringLiteral("last.txt"), &data, &error), qPrintable(error));
        QCOMPARE(data, QByteArray("the last entry"));
        QVERIFY2(zip.read(QStringLiteral("first.txt"), &data, &error), qPrintable(error));
        QCOMPARE(data, QByteArray("first"));
        // Reading zeros.bin into a QByteArray is refused: 4831838208 bytes exceed the limit named
        // in the message.
        QVERIFY(!zip.read(QStringLiteral("zeros.bin"), &data, &error));
        QVERIFY2(error.contains(QLatin1String("declares 4831838208 bytes, more than the limit of 2147483646")), qPrintable(error));
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");

        // good is a sound one-sheet package; each case below breaks one thing in it or in its zip.
        const auto good = xlsxParts({QStringLiteral("S")}, {"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"});
        const QByteArray goodZip = makeZip(good);
        // Rebuilds the zip with the named part left out.
        auto without = [&](const QString &name) {
            auto parts = good;
            for (int i = 0; i < parts.size(); ++i) {
                if (parts.at(i).first == name)
                    parts.removeAt(i--);
            }
            return makeZip(parts);
        };
        auto withSheet = [&](const QByteArray &rows) { return makeZip(xlsxParts({QStringLiteral("S")}, {rows})); };

        QTest::newRow("empty file") << QByteArray() << "too short";
        QTest::newRow("not a zip") << QByteArray(5000, 'x') << "not a zip";
        QTest::newRow("truncated") << goodZip.left(goodZip.size() / 2) << "not a zip file or truncated";
        QTest::newRow("no package relationships") << without(QStringLiteral("_rels/.rels")) << "missing part _rels/.rels";
        QTest::newRow("no workbook") << without(QStringLiteral("xl/workbook.xml")) << "missing part xl/workbook.xml";
        QTest::newRow("no sheet part") << without(QStringLiteral("xl/worksheets/sheet1.xml")) << "missing part xl/worksheets/sheet1.xml";

        QByteArray huge = goodZip;
        // Offset 24 of a central header is the uncompressed size, and 0xFFFFFFF0 is far past the
        // entry limit.
        QVERIFY(patchCentralEntry(&huge, QStringLiteral("xl/worksheets/sheet1.xml"), 24, 0xFFFFFFF0u));
        QTest::newRow("huge declared entry") << huge << "more than the limit";

        QByteArray badCrc = goodZip;
        // Offset 16 is the CRC-32; overwriting it makes the checksum test fail.
        QVERIFY(patchCentralEntry(&badCrc, QStringLiteral("xl/worksheets/sheet1.xml"), 16, 0x12345678u));
        QTest::newRow("bad checksum") << badCrc << "checksum mismatch";

        QByteArray encrypted = goodZip;
        // Bit 0 of the general purpose flags, at offset 8 of the first central header, marks that
        // entry encrypted.
        const int flagsAt = encrypted.indexOf(QByteArray("PK\x01\x02", 4)) + 8;
        encrypted[flagsAt] = char(encrypted.at(flagsAt) | 1);
        QTest::newRow("encrypted") << encrypted << "encrypted";

        // 8 MiB of one repeated row that says it is only 1000 bytes: inflated only up to the claim.
        QByteArray bomb = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
        bomb += QByteArray(8 << 20, ' ');
        QByteArray lying = withSheet(bomb);
        // A declared size of 1000 against data that inflates to more than 8 MiB.
        QVERIFY(patchCentralEntry(&lying, QStringLiteral("xl/worksheets/sheet1.xml"), 24, 1000));
        QTest::newRow("more data than declared") << lying << "more data than it declares";

        QTest::newRow("bad xml") << withSheet("<row r=\"1\"><c r=\"A1\"><v>1</c></row>") << "XML error";
        auto entityParts = xlsxParts({QStringLiteral("S")}, {"<row><c t=\"inlineStr\"><is><t>&lol3;</t></is></c></row>"});
        // Nested entities multiply: lol3 expands to 8 × 10 copies of lol. The QCOMPARE after this
        // confirms that the patched part is the sheet.
        entityParts[3].second.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                      "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY lol \"lol\">"
                                      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                                      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>");
        QCOMPARE(entityParts[3].first, QStringLiteral("xl/worksheets/sheet1.xml"));
        QTest::newRow("entity expansion") << makeZip(entityParts) << "document type declarations";
        // XFE is one column past the last, and row 1048577 is one past the last row.
        QTest::newRow("column beyond XFD") << withSheet("<row><c r=\"XFE1\"><v>1</v></c></row>") << "bad cell reference";
        QTest::newRow("row beyond limit") << withSheet("<row><c r=\"A1048577\"><v>1</v></c></row>") << "bad cell reference";
        QTest::newRow("bad row number") << withSheet("<row r=\"-4\"><c><v>1</v></c></row>") << "bad row number";
        // Row 1048576 is the last, so an unnumbered row after it would be row 1048577.
        QTest::newRow("unnumbered row after the last")
            << withSheet("<row r=\"1048576\"/><row><c><v>1</v></c></row>") << "bad row number";
        QTest::newRow("bad number") << withSheet("<row><c><v>12abc</v></c></row>") << "bad number";
        // Index 3 refers into a table that holds only one shared string.
        QTest::newRow("shared string out of range")
            << makeZip(xlsxParts({QStringLiteral("S")}, {"<row><c t=\"s\"><v>3</v></c></row>"}, "<si><t>x</t></si>"))
            << "out of range";
        QTest::newRow("sheet cut short") << withSheet("<row><c><v>1</v></c>") << "XML error";

        // ZIP64 records: damaged end records and extra fields, 64-bit sizes and offsets beyond any data.
        ZirZipBuilder builder;
        builder.zip64 = true;
        const QByteArray zip64 = builder.build(zipEntries(good));
        QCOMPARE(good.at(3).first, QStringLiteral("xl/worksheets/sheet1.xml"));
        // The sheet entry's ZIP64 data in the directory: the 8-byte size, packed size and offset
        // start at field, field + 8 and field + 16.
        const qint64 field = builder.centralZip64Fields.at(3);  // its size, packed size and offset follow
        const qint64 record = builder.zip64End;
        const qint64 locator = builder.zip64Locator;
        // Returns a copy of the ZIP64 archive with one little-endian field overwritten.
        auto damaged = [&](qint64 at, quint64 value, int bytes) {
            QByteArray d = zip64;
            ZirZipBuilder::set(&d, at, value, bytes);
            return d;
        };
        const QString badEnd = QStringLiteral("damaged zip file (ZIP64 end of central directory)");
        // Locator + 8 holds the ZIP64 end record's offset. Pointing it at the file's end, at the
        // locator itself or at 2^64 - 1 must each be refused.
        QTest::newRow("ZIP64 locator pointing outside") << damaged(locator + 8, quint64(zip64.size()), 8) << badEnd;
        QTest::newRow("ZIP64 locator pointing at itself") << damaged(locator + 8, quint64(locator), 8) << badEnd;
        QTest::newRow("ZIP64 locator pointing at 2^64 - 1") << damaged(locator + 8, ~quint64(0), 8) << badEnd;
        QTest::newRow("ZIP64 end record with wrong signature") << damaged(record, 0x06064b51u, 4) << badEnd;
        // Record + 4 is its size, 44 in a sound record; 45 makes the record overrun its locator.
        QTest::newRow("ZIP64 end record longer than its place") << damaged(record + 4, 45, 8) << badEnd;
        // Clearing the locator's signature leaves no ZIP64 end record to find.
        QTest::newRow("ZIP64 end record missing") << damaged(locator, 0, 4) << "no ZIP64 end of central directory";
        // Locator + 16 holds the total number of disks.
        QTest::newRow("ZIP64 archive on two disks") << damaged(locator + 16, 2, 4) << "split over several disks";
        // Record + 48 is the directory offset and record + 40 its size. Values near 2^64 are
        // reported out of bounds rather than wrapped.
        QTest::newRow("ZIP64 directory offset near 2^64")
            << damaged(record + 48, ~quint64(0) - 8, 8) << "damaged zip file (central directory out of bounds)";
        QTest::newRow("ZIP64 directory size near 2^64")
            << damaged(record + 40, ~quint64(0), 8) << "damaged zip file (central directory out of bounds)";
        // Record + 32 is the total entry count. 2^40 is refused outright, and 1000 because that
        // many 46-byte headers cannot fit in the directory.
        QTest::newRow("ZIP64 entry count 2^40") << damaged(record + 32, quint64(1) << 40, 8) << "too many zip entries (1099511627776)";
        QTest::newRow("ZIP64 more entries than the directory holds")
            << damaged(record + 32, 1000, 8) << "1000 entries do not fit in the central directory";
        QTest::newRow("ZIP64 size near 2^64")
            << damaged(field, ~quint64(0), 8) << "declares 18446744073709551615 bytes, more than the limit";
        // 10 bytes is less than the sheet's inflated data.
        QTest::newRow("ZIP64 size below the data") << damaged(field, 10, 8) << "holds more data than it declares";
        QTest::newRow("ZIP64 packed size near 2^64")
            << damaged(field + 8, ~quint64(0) - 1, 8) << "damaged or truncated zip file (data of xl/worksheets/sheet1.xml)";
        QTest::newRow("ZIP64 offset near 2^64")
            << damaged(field + 16, ~quint64(0) - 15, 8) << "damaged zip file (local header of xl/worksheets/sheet1.xml)";
        // An offset 20 bytes before the file's end leaves no room for a 30-byte local header.
        QTest::newRow("ZIP64 offset past the data")
            << damaged(field + 16, quint64(zip64.size() - 20), 8) << "damaged zip file (local header of xl/worksheets/sheet1.xml)";
        // field - 2 is the ZIP64 block's data length, and 32 runs past the end of the extra field.
        QTest::newRow("ZIP64 extra block past the extra field")
            << damaged(field - 2, 32, 2) << "damaged zip file (ZIP64 extra field of xl/worksheets/sheet1.xml)";
        // Builders writing two ZIP64 fields, then none, leave the first entry's offset out of its
        // block.
        builder.zip64CentralFields = 2;
        QTest::newRow("ZIP64 extra field without the offset")
            << builder.build(zipEntries(good)) << "damaged zip file (ZIP64 extra field of _rels/.rels)";
        builder.zip64CentralFields = 0;
        QTest::newRow("ZIP64 extra field empty") << builder.build(zipEntries(good)) << "damaged zip file (ZIP64 extra field of _rels/.rels)";
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        const QString file = path(QStringLiteral("damaged.xlsx"));
        QVERIFY(writeFile(file, data));
        ZirWorkbook book(file);
        // Every damaged file must fail to load with its reason and leave no sheets and no cells.
        QVERIFY(!book.load());
        QVERIFY2(book.errorString().contains(reason), qPrintable(book.errorString()));
        QVERIFY(book.sheetNames().isEmpty());
        QVERIFY(!book.hasCell(1, 1));
    }

    // Random damage to the archive or to the XML inside it gives a clean result or a clean error.
    void randomDamage()
    {
        // Each row mixes a shared string, a number, rich inline text and an unreferenced boolean,
        // so damage can hit every kind of cell.
        QByteArray rows;
        for (int r = 1; r <= 20; ++r)
            rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"s\"><v>%2</v></c><c r=\"B%1\"><v>%1.5</v></c>"
                                   "<c r=\"C%1\" t=\"inlineStr\"><is><r><t>x%1</t></r></is></c><c t=\"b\"><v>1</v></c></row>")
                        .arg(r).arg(r % 3).toUtf8();
        const QByteArray shared = "<si><t>a</t></si><si><r><t>b</t></r><rPh><t>c</t></rPh></si><si><t>_x0041_</t></si>";
        const auto parts = xlsxParts({QStringLiteral("S"), QStringLiteral("T")}, {rows, rows}, shared);
        const QByteArray zip = makeZip(parts);
        const QString file = path(QStringLiteral("random.xlsx"));
        QRandomGenerator random(20261214);
        int failures = 0;
        for (int i = 0; i < 400; ++i) {
            QByteArray data;
            // Even rounds overwrite 1 to 4 bytes of the archive itself. Odd rounds damage one
            // part's XML and zip it again, so the damage passes the checksums and reaches the XML
            // parser.
            if (i % 2 == 0) {
                data = zip;
                for (int k = 0; k < 1 + i % 4; ++k)
                    data[int(random.bounded(data.size()))] = char(random.bounded(256));
            } else {
                auto damaged = parts;
                QByteArray &xml = damaged[int(random.bounded(damaged.size()))].second;
                // Replacement bytes come from a small set meant to break markup, references,
                // numbers and UTF-8.
                for (int k = 0; k < 1 + i % 4; ++k)
                    xml[int(random.bounded(xml.size()))] = "<>/\"&=x0 \xff"[random.bounded(10)];
                data = makeZip(damaged, i % 4 == 1);
            }
            QVERIFY(writeFile(file, data));
            ZirWorkbook book(file);
            // Harmless damage may still load. A failed load must give a reason and hold no sheets.
            if (!book.load()) {
                ++failures;
                QVERIFY(!book.errorString().isEmpty());
                QVERIFY(book.sheetNames().isEmpty());
            }
        }
        // More than a quarter of the 400 rounds must fail, which shows the damage reaches the
        // reader.
        QVERIFY(failures > 100);
    }

    void limits_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("reason");
        QTest::newRow("file size") << 0 << "larger than the limit";
        QTest::newRow("cells") << 1 << "more than 5 cells";
        QTest::newRow("sheets") << 2 << "more than 1 sheets";
        QTest::newRow("shared strings") << 3 << "more than 1 shared strings";
        QTest::newRow("all parts") << 4 << "exceed the limit";
    }

    void limits()
    {
        QFETCH(int, which);
        QFETCH(QString, reason);
        QByteArray rows;
        // Two sheets of 3 rows with 2 cells each make 12 cells and 2 shared strings, over each
        // lowered limit below.
        for (int r = 1; r <= 3; ++r)
            rows += QStringLiteral("<row r=\"%1\"><c><v>1</v></c><c><v>2</v></c></row>").arg(r).toUtf8();
        const QString file = path(QStringLiteral("limits.xlsx"));
        QVERIFY(writeFile(file, makeZip(xlsxParts({QStringLiteral("S"), QStringLiteral("T")}, {rows, rows},
                                                  "<si><t>a</t></si><si><t>b</t></si>"))));
        ZirWorkbookLimits limits;
        switch (which) {
        case 0: limits.maxFileSize = 100; break;
        case 1: limits.maxCells = 5; break;
        case 2: limits.maxSheets = 1; break;
        case 3: limits.maxSharedStrings = 1; break;
        case 4: limits.maxTotalSize = 1000; break;
        }
        ZirWorkbook book(file);
        // The same file loads under the default limits, so only the lowered limit causes the
        // refusal.
        QVERIFY(book.load());  // within the default limits
        QVERIFY(!book.load(limits));
        QVERIFY2(book.errorString().contains(reason), qPrintable(book.errorString()));
    }

    // Sheets that name one part: it is inflated and parsed once, so the parts read stay within a
    // total that holds each part once.
    void sheetsSharingOnePart()
    {
        QByteArray rows;
        for (int r = 1; r <= 50; ++r)
            rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c></row>").arg(r).toUtf8();
        const QStringList names{"A", "B", "C", "D", "E", "F", "G", "H"};
        auto parts = xlsxParts(names, {rows});
        qint64 total = 0;
        // Drops sheet parts 2 to 8 and points every relationship at sheet1.xml. total sums the
        // bytes of the parts that remain.
        for (int i = 0; i < parts.size(); ++i) {
            if (parts.at(i).first.startsWith(QLatin1String("xl/worksheets/sheet"))
                && parts.at(i).first != QLatin1String("xl/worksheets/sheet1.xml")) {
                parts.removeAt(i--);
                continue;
            }
            if (parts.at(i).first == QLatin1String("xl/_rels/workbook.xml.rels"))
                parts[i].second = QString::fromUtf8(parts.at(i).second)
                                      .replace(QRegularExpression(QStringLiteral("sheet[2-8]\\.xml")), QStringLiteral("sheet1.xml"))
                                      .toUtf8();
            total += parts.at(i).second.size();
        }
        // Index 2 is the workbook relationships part here, and all 8 of its targets now name
        // sheet1.xml.
        QCOMPARE(parts.at(2).second.count("sheet1.xml"), 8);
        const QString file = path(QStringLiteral("shared_part.xlsx"));
        QVERIFY(writeFile(file, makeZip(parts)));
        ZirWorkbookLimits limits;
        // A total that holds each part once passes only if the shared part is inflated once, not
        // eight times.
        limits.maxTotalSize = total;
        ZirWorkbook book(file);
        QVERIFY2(book.load(limits), qPrintable(book.errorString()));
        QCOMPARE(book.sheetNames(), names);
        QVERIFY(book.selectSheet(QStringLiteral("H")));
        // Sheet H reads the shared part's last row.
        QCOMPARE(book.read(50, 1), QVariant(50.0));
    }

    // The file that took seconds: 256 sheets that all name one 1 MB part.
    void hostile256SheetsOnePart()
    {
        ZirWorkbookLimits limits;
        // 4 MiB is far below 256 copies of a 1 MB part, so the load passes only if the part is
        // read once.
        limits.maxTotalSize = 4 << 20;
        ZirWorkbook book(QFINDTESTDATA("data/xlsx_256sheets_same_part.xlsx"));
        QVERIFY2(book.load(limits), qPrintable(book.errorString()));
        QCOMPARE(book.sheetNames().size(), 256);
    }

    // A formula whose result was never computed (openpyxl writes <v></v>) is an empty cell.
    void formulaWithoutCachedValue()
    {
        const QString file = path(QStringLiteral("formula.xlsx"));
        QVERIFY(writeFile(file, makeZip(xlsxParts(
                                    {QStringLiteral("S")},
                                    {"<row r=\"1\"><c r=\"A1\"><f>B1*2</f><v></v></c><c r=\"B1\"><v>3</v></c>"
                                     "<c r=\"C1\" t=\"s\"><f>D1</f><v/></c><c r=\"D1\" t=\"b\"><f>1=1</f><v> </v></c>"
                                     "<c r=\"E1\"><f>B1</f><v>3</v></c></row>"},
                                    "<si><t>x</t></si>"))));
        ZirWorkbook book(file);
        QVERIFY2(book.load(), qPrintable(book.errorString()));
        // An empty <v></v>, a <v/> and a whitespace-only <v> </v> each leave a cell that is
        // present but empty, whatever its type.
        for (int column : {1, 3, 4}) {
            QVERIFY(book.hasCell(1, column));
            QVERIFY(!book.read(1, column).isValid());
        }
        QCOMPARE(book.read(1, 2), QVariant(3.0));
        // A formula that has a cached value reads as that value.
        QCOMPARE(book.read(1, 5), QVariant(3.0));
    }

    void zipLayoutCheck_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("problem");  // empty: sound

        // b.bin is stored rather than deflated; the other two are deflated.
        const QList<ZirZipBuilder::Entry> entries{{QStringLiteral("a.txt"), QByteArray(300, 'a')},
                                                  {QStringLiteral("b.bin"), "bee", false},
                                                  {QStringLiteral("c/d.txt"), "deep"}};
        ZirZipBuilder plain;
        const QByteArray classic = plain.build(entries);
        ZirZipBuilder wide;
        wide.zip64 = true;
        const QByteArray zip64 = wide.build(entries);
        ZirZipBuilder described;
        described.dataDescriptor = true;
        // Puts 12 bytes of padding after each local part.
        described.localPadding = 12;
        const QByteArray descriptors = described.build(entries);
        ZirZipBuilder wideDescribed;
        wideDescribed.zip64 = true;
        wideDescribed.dataDescriptor = true;
        wideDescribed.descriptorSignature = false;
        QTest::newRow("classic") << classic << QString();
        QTest::newRow("Qt's writer") << makeZip({{QStringLiteral("a.txt"), "alpha"}, {QStringLiteral("b.txt"), "beta"}}) << QString();
        QTest::newRow("ZIP64") << zip64 << QString();
        QTest::newRow("data descriptors, padding") << descriptors << QString();
        QTest::newRow("ZIP64 descriptors without signature") << wideDescribed.build(entries) << QString();

        auto patched = [](QByteArray data, qint64 at, quint64 value, int bytes) {
            ZirZipBuilder::set(&data, at, value, bytes);
            return data;
        };
        // In a local header, offset 14 holds the CRC, 22 the uncompressed size, 30 the name's
        // first byte, 6 the flags and 8 the method.
        QTest::newRow("local CRC 0") << patched(classic, plain.localOffsets.at(1) + 14, 0, 4)
                                     << "b.bin: local CRC 0x00000000, central 0x";
        QTest::newRow("local size differs") << patched(classic, plain.localOffsets.at(0) + 22, 301, 4) << "a.txt: local sizes";
        QTest::newRow("local name differs") << patched(classic, plain.localOffsets.at(2) + 30, 'C', 1)
                                            << "c/d.txt: the local header names C/d.txt";
        // 0x800 is the UTF-8 name flag, set here only in the local header.
        QTest::newRow("local flags differ") << patched(classic, plain.localOffsets.at(0) + 6, 0x800, 2) << "a.txt: local flags";
        QTest::newRow("local method differs") << patched(classic, plain.localOffsets.at(1) + 8, 8, 2) << "b.bin: local method";
        // In a ZIP64 local header the sizes sit in the extra field, after 30 fixed bytes, the
        // 5-byte name and the 4-byte block header.
        QTest::newRow("ZIP64 local size differs") << patched(zip64, wide.localOffsets.at(0) + 30 + 5 + 4, 299, 8) << "a.txt: local sizes";
        // A block data length of 8 with an extra length of 12 leaves room for one size only.
        QByteArray oneSize = patched(zip64, wide.localOffsets.at(0) + 30 + 5 + 2, 8, 2);
        ZirZipBuilder::set(&oneSize, wide.localOffsets.at(0) + 28, 12, 2);
        QTest::newRow("ZIP64 local extra with one size") << oneSize << "a.txt: local ZIP64 extra field without both sizes";
        const qint64 descriptor = described.localOffsets.at(1) + 30 + 5 + 4 + 12 + 3;
        QTest::newRow("descriptor CRC differs") << patched(descriptors, descriptor + 4, 0, 4) << "b.bin: no data descriptor";

        // LibreOffice opens an archive with up to 512 bytes after its end record, and none with more.
        QTest::newRow("512 bytes after the end record") << classic + QByteArray(512, '\0') << QString();
        // The search window is 512 trailing bytes plus the 22-byte end record, 534 in all.
        QTest::newRow("513 bytes after the end record") << classic + QByteArray(513, '\0')
                                                        << "no end of central directory record in the last 534 bytes";
        // A declared archive comment is reported even when its bytes are present.
        QTest::newRow("archive comment") << patched(classic + "note", plain.endRecord + 20, 4, 2)
                                         << "the end record declares a comment of 4 bytes";
        QTest::newRow("comment length without a comment") << patched(classic, plain.endRecord + 20, 4, 2)
                                                          << "declares a comment of 4 bytes";
        ZirZipBuilder twice;
        // A second a.txt that the builder places over the first entry's data.
        QTest::newRow("entries sharing data")
            << twice.build(entries + QList<ZirZipBuilder::Entry>{{QStringLiteral("a.txt"), QByteArray(300, 'a'), true, 0}})
            << "a.txt and a.txt overlap";
        QByteArray intoDirectory = classic;
        // The room for c/d.txt's data runs from the end of its local header (30 bytes plus the
        // 7-byte name) to the directory. Five more bytes make the data run into the directory.
        const quint32 packed = quint32(plain.centralDirectory - plain.localOffsets.at(2) - 30 - 7) + 5;
        // The packed size at offset 18 of the local header and at offset 20 of the central header
        // is set alike, so the overlap is the only problem.
        ZirZipBuilder::set(&intoDirectory, plain.localOffsets.at(2) + 18, packed, 4);
        ZirZipBuilder::set(&intoDirectory, plain.centralOffsets.at(2) + 20, packed, 4);
        QTest::newRow("data running into the directory") << intoDirectory << "c/d.txt overlaps the central directory";
        QTest::newRow("ZIP64 end record longer than its place") << patched(zip64, wide.zip64End + 4, 45, 8)
                                                                << "the ZIP64 end record does not end right before its locator";
        QTest::newRow("ZIP64 locator pointing elsewhere") << patched(zip64, wide.zip64Locator + 8, 0, 8)
                                                          << "no ZIP64 end record where the locator points (0)";
        // End record + 8 holds the two 16-bit entry counts; setting both to 2 contradicts the
        // ZIP64 record's count of 3.
        QTest::newRow("end records disagree") << patched(zip64, wide.endRecord + 8, 0x00020002u, 4)
                                              << "the end record and the ZIP64 end record disagree";
    }

    // The layout check of the workbooks the tests keep finds what a reader walking the local headers
    // would trip over.
    void zipLayoutCheck()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, problem);
        const QString file = path(QStringLiteral("layout.zip"));
        QVERIFY(writeFile(file, data));
        // An empty expected problem means the layout must pass the check.
        const QString found = zipLayoutProblem(file);
        if (problem.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found));
        else
            QVERIFY2(found.contains(problem), qPrintable(found));
    }

    void zipLayoutOfWrittenWorkbooks_data() { roundTrip_data(); }

    // Workbooks as both modes write them pass the layout check, which sees a local header of theirs
    // that names another part.
    void zipLayoutOfWrittenWorkbooks()
    {
        QFETCH(ZirWorkbook::Mode, mode);
        const QString file = path(QStringLiteral("layout_%1.xlsx").arg(int(mode)));
        {
            ZirWorkbook book(file, mode);
            QVERIFY(book.addSheet(QStringLiteral("A")));
            QVERIFY(book.addSheet(QStringLiteral("B")));
            for (int r = 1; r <= 200; ++r) {
                QVERIFY(book.selectSheet(QStringLiteral("A")));
                QVERIFY(book.write(r, 1, r * 0.5));
                QVERIFY(book.write(r, 2, QStringLiteral("text %1").arg(r % 7)));
                QVERIFY(book.selectSheet(QStringLiteral("B")));
                // Sheets alternate on every row, so both modes must keep two sheets in progress at
                // once.
                QVERIFY(book.write(r, 3, r % 2 == 0));
            }
            QVERIFY2(book.save(), qPrintable(book.errorString()));
        }
        // The written file passes the check before it is damaged.
        QCOMPARE(zipLayoutProblem(file), QString());

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Byte 30 is the first character of the first local header's name. Flipping bit 0x20
        // changes it, so the local name no longer matches the directory's.
        QVERIFY(f.seek(30));
        char first = 0;
        QVERIFY(f.getChar(&first));
        QVERIFY(f.seek(30));
        QVERIFY(f.putChar(char(first ^ 0x20)));
        f.close();
        QVERIFY2(zipLayoutProblem(file).contains(QLatin1String("the local header names")), qPrintable(zipLayoutProblem(file)));
    }

    void missingFile()
    {
        ZirWorkbook book(path(QStringLiteral("nothing-here.xlsx")));
        QVERIFY(!book.load());
        // Unlike open(), which starts empty on a missing file, load() fails with a "cannot open"
        // reason.
        QVERIFY(book.errorString().contains(QLatin1String("cannot open")));
    }
};

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
