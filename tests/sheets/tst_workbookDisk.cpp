// A streamed workbook on a disk that fails it: a disk that fills at any point (one that overwrites in place
// and a copy-on-write one), that refuses to make, allocate, cut, flush, close or rename its files; what it
// takes on the disk. The disk is the test seam around the real file calls.
#include "SheetsTestSupport.h"

#include "app/ZirWorkbook.h"
#include "app/ZirWorkbookFiles.h"
#include "app/ZirXlsxReader.h"
#include "tests/support/ZirFullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

Q_DECLARE_METATYPE(ZirWorkbook::Mode)
Q_DECLARE_METATYPE(RecordShape)

class TestWorkbookDisk : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The current data row's name, as a file name takes it.
    static QString rowName()
    {
        return QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"));
    }

    // The workbook in file as our reader reads it against the cells accepted (its active sheet aside): the
    // first difference, empty when they agree.
    static QString differenceFromAccepted(const QString &file, WorkbookDump accepted)
    {
        WorkbookDump back;
        QString error;
        if (!dumpWithOurReader(file, &back, &error))
            return error;
        accepted.active = back.active;
        return compareDumps(accepted, back);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The disk fills at any point of a streamed recording or of its save, on a disk that overwrites in place
    // and on a copy-on-write one, with blocks of the sizes file systems have, in a workbook of two sheets and
    // of one. During the recording every later write is refused without touching the disk. The save keeps a
    // whole workbook: with space back, exactly the cells accepted before the failure; on a disk left without
    // a byte free after the failure (or that fills during the save), the ticks that reached it: the same
    // first ticks in both sheets, short of the accepted ones by at most the ticks of one chunk. Nothing else
    // is left in the folder. Only a disk full before the workbook could take its first room refuses it, and
    // leaves nothing. Every workbook reads in LibreOffice too (no local extra field of 32 KiB or more). Raw
    // histograms compress so little that a sheet's first chunk fills the first block past its header and more.
    void diskFillsAnywhere_data()
    {
        QTest::addColumn<bool>("copyOnWrite");
        QTest::addColumn<qint64>("block");
        QTest::addColumn<RecordShape>("shape");
        QTest::addColumn<int>("points");  // where the disk fills: that many places spread over the recording
        QTest::newRow("overwrites in place") << false << qint64(4096) << RecordShape::TwoSheets << 30;
        QTest::newRow("copy-on-write") << true << qint64(4096) << RecordShape::TwoSheets << 30;
        QTest::newRow("copy-on-write, 512-byte blocks") << true << qint64(512) << RecordShape::TwoSheets << 10;
        QTest::newRow("copy-on-write, 64 KiB blocks") << true << qint64(65536) << RecordShape::TwoSheets << 10;
        QTest::newRow("overwrites in place, one sheet") << false << qint64(4096) << RecordShape::FullOnly << 10;
        QTest::newRow("copy-on-write, 64 KiB blocks, histograms") << true << qint64(65536) << RecordShape::Histograms << 10;
    }

    void diskFillsAnywhere()
    {
        QFETCH(bool, copyOnWrite);
        QFETCH(qint64, block);
        QFETCH(RecordShape, shape);
        QFETCH(int, points);
        const bool oneSheet = shape != RecordShape::TwoSheets;
        const QString kind = rowName();
        const int ticks = shape == RecordShape::Histograms ? 20 : 3000;
        // A chunk holds 256 KiB of one sheet's XML; a tick writes more than 1000 bytes into "Full".
        const int ticksPerChunk = 256 * 1024 / 1000 + 1;
        qint64 recorded = 0;
        qint64 total = 0;
        qint64 created = 0;  // the room a workbook takes with its sheets, before its first row
        {
            ZirFullDisk disk;
            disk.setCopyOnWrite(copyOnWrite);
            disk.setBlockSize(block);
            const QString folder = path(QStringLiteral("fills_reference_") + kind);
            QVERIFY(QDir().mkpath(folder));
            ZirWorkbook book(folder + QStringLiteral("/out.xlsx"), ZirWorkbook::ConstantMemory);
            WorkbookDump accepted;
            QVERIFY(book.open());
            record(book, ticks, &accepted, 0, 0, shape);
            recorded = disk.bytesTaken();
            // The larger sheet is in the workbook's own file, the smaller has filled a file of its own.
            QCOMPARE(disk.temporariesMade(), oneSheet ? 0 : 1);
            QVERIFY2(book.save(), qPrintable(book.errorString()));
            total = disk.bytesTaken();
            const QString diff = differenceFromAccepted(book.fileName(), accepted);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
        {
            ZirFullDisk disk;
            disk.setCopyOnWrite(copyOnWrite);
            disk.setBlockSize(block);
            ZirWorkbook book(path(QStringLiteral("fills_created_%1.xlsx").arg(kind)), ZirWorkbook::ConstantMemory);
            WorkbookDump none;
            QVERIFY(book.open());
            record(book, 0, &none, 0, 0, shape);
            created = disk.bytesTaken();
        }
        QVERIFY(recorded > 1000000);  // several chunks of each sheet
        // No room at all; the disk filled right after the workbook was made; then spread over the recording.
        QVector<qint64> frees{0, created};
        for (int i = 1; i < points; ++i)
            frees << total * i / points + 7 * i;
        int cut = 0;
        int duringRecording = 0;
        for (int i = 0; i < frees.size(); ++i) {
            for (const bool spaceBack : {true, false}) {
                const qint64 free = frees.at(i);
                const QString label = QStringLiteral("%1 bytes free, space %2").arg(free).arg(spaceBack ? "back" : "not back");
                const QString folder = path(QStringLiteral("fills_%1_%2_%3").arg(i).arg(spaceBack).arg(kind));
                QVERIFY(QDir().mkpath(folder));
                const QString file = folder + QStringLiteral("/out.xlsx");
                ZirFullDisk disk(free);
                disk.setCopyOnWrite(copyOnWrite);
                disk.setBlockSize(block);
                ZirWorkbook book(file, ZirWorkbook::ConstantMemory);
                const bool opened = book.open();
                WorkbookDump accepted;
                record(book, ticks, &accepted, 0, 0, shape);
                if (!opened) {
                    QVERIFY2(free < qMax<qint64>(8192, 2 * block), qPrintable(label));  // no room for even an empty package
                    QCOMPARE(book.systemReason(), qt_error_string(ENOSPC));
                    QVERIFY(!book.save());
                    QVERIFY2(filesIn(folder).isEmpty(), qPrintable(label + ": " + filesIn(folder).join(' ')));
                    continue;
                }
                const bool failed = book.writeFailed();
                QCOMPARE(failed, free < recorded);
                if (failed) {
                    ++duringRecording;
                    QCOMPARE(book.systemReason(), qt_error_string(ENOSPC));
                    // Once failed, writes cost nothing on the disk.
                    const qint64 tries = disk.writesTried();
                    WorkbookDump more;
                    QCOMPARE(record(book, ticks, &more, 5000, ticks, shape), 5000);
                    QVERIFY2(!more.cells.contains(QStringLiteral("accepted after refusal")), qPrintable(label));
                    QCOMPARE(disk.writesTried(), tries);
                    // The room held back closes the workbook without another byte.
                    disk.setFree(spaceBack ? ZirFullDisk::Unlimited : 0);
                }
                QVERIFY2(book.save(), qPrintable(label + ": " + book.errorString()));
                QVERIFY2(book.errorString().isEmpty(), qPrintable(label + ": " + book.errorString()));
                QCOMPARE(filesIn(folder), QStringList{QStringLiteral("out.xlsx")});
                WorkbookDump back;
                QString error;
                QVERIFY2(dumpWithOurReader(file, &back, &error), qPrintable(label + ": " + error));
                accepted.active = back.active;
                const int acceptedTicks = ticksIn(accepted);
                const int kept = ticksIn(back);
                // Whole unless the disk was full when the save needed room: then cut between ticks.
                const bool whole = !book.writeFailed() || (failed && spaceBack);
                QVERIFY2(whole ? kept == acceptedTicks : acceptedTicks - kept <= ticksPerChunk,
                         qPrintable(QStringLiteral("%1: %2 of %3 ticks kept").arg(label).arg(kept).arg(acceptedTicks)));
                cut += !whole;
                const QString diff = compareDumps(firstTicks(accepted, kept), back);
                QVERIFY2(diff.isEmpty(), qPrintable(label + ": " + diff));
            }
        }
        QVERIFY(duringRecording > points * 2 / 3 && cut > points * 2 / 3);  // the points cover both
    }

    // A recording that fails part way reads back in another reader too, whether the save found space again
    // or not.
    void diskFilledWorkbookReadsElsewhere_data()
    {
        QTest::addColumn<bool>("spaceBack");
        QTest::addColumn<bool>("copyOnWrite");
        QTest::newRow("space back") << true << false;
        QTest::newRow("still full") << false << false;
        QTest::newRow("still full, copy-on-write") << false << true;
    }

    void diskFilledWorkbookReadsElsewhere()
    {
        const QString file = path(QStringLiteral("filled_elsewhere_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        QFETCH(bool, spaceBack);
        QFETCH(bool, copyOnWrite);
        ZirFullDisk disk(250000);
        disk.setCopyOnWrite(copyOnWrite);
        ZirWorkbook book(file, ZirWorkbook::ConstantMemory);
        QVERIFY(book.open());
        WorkbookDump accepted;
        record(book, 1500, &accepted);
        QVERIFY(book.writeFailed());
        if (spaceBack)
            disk.setFree(ZirFullDisk::Unlimited);
        QVERIFY2(book.save(), qPrintable(book.errorString()));
        WorkbookDump ours;
        QString error;
        QVERIFY2(dumpWithOurReader(file, &ours, &error), qPrintable(error));
        const int kept = ticksIn(ours);
        QVERIFY(kept > 100 && kept <= ticksIn(accepted));
        WorkbookDump expected = firstTicks(accepted, kept);
        expected.active = QStringLiteral("Full");
        verifyFile(file, expected);
    }

    // A workbook takes its name only once it is on the device. Written whole, but not cut to its size, put on
    // the device or closed, it is kept under its temporary name, which save() names with the system's reason.
    // A file not cut to its size ends in the zeros of the room it took ahead, and its directory and end records
    // are written again at their end: it opens as it is, in LibreOffice too, and no byte of the workbook before
    // them changed. Where that write fails, the file keeps its zeros: save() tells how many, and where the
    // workbook ends; cut there, the file is exactly the workbook.
    void keptWhenNotPutOnTheDevice_data()
    {
        QTest::addColumn<ZirWorkbook::Mode>("mode");
        QTest::addColumn<int>("trimError");
        QTest::addColumn<int>("syncError");
        QTest::addColumn<int>("closeError");
        QTest::addColumn<qint64>("block");
        QTest::addColumn<bool>("zip64");
        QTest::addColumn<bool>("writesFail");  // the disk fails every write after the refused cut
        for (const auto mode : {ZirWorkbook::Ordinary, ZirWorkbook::ConstantMemory}) {
            const char *name = mode == ZirWorkbook::Ordinary ? "ordinary" : "constant memory";
            QTest::addRow("%s, flush fails", name) << mode << 0 << int(EIO) << 0 << qint64(4096) << false << false;
            QTest::addRow("%s, close fails", name) << mode << 0 << 0 << int(EDQUOT) << qint64(4096) << false << false;
        }
        const auto memory = ZirWorkbook::ConstantMemory;
        QTest::addRow("cut refused") << memory << int(EIO) << 0 << 0 << qint64(4096) << false << false;
        QTest::addRow("cut refused and flush fails") << memory << int(EIO) << int(ENOSPC) << 0 << qint64(4096) << false << false;
        // Blocks of 64 KiB leave many more zeros than LibreOffice reads past.
        QTest::addRow("cut refused, 64 KiB blocks") << memory << int(EIO) << 0 << 0 << qint64(65536) << false << false;
        QTest::addRow("cut refused, 64 KiB blocks, ZIP64") << memory << int(EIO) << 0 << 0 << qint64(65536) << true << false;
        QTest::addRow("cut refused, then every write") << memory << int(EIO) << 0 << 0 << qint64(65536) << false << true;
    }

    void keptWhenNotPutOnTheDevice()
    {
        QFETCH(ZirWorkbook::Mode, mode);
        QFETCH(int, trimError);
        QFETCH(int, syncError);
        QFETCH(int, closeError);
        QFETCH(qint64, block);
        QFETCH(bool, zip64);
        QFETCH(bool, writesFail);
        const QString tag = rowName();
        const QString folder = path(QStringLiteral("device_") + tag);
        QVERIFY(QDir().mkpath(folder));
        const QString part = folder + QStringLiteral("/out.xlsx.part");
        // Every size and offset past the first bytes in a ZIP64 record.
        const ScopedZip64Threshold threshold(zip64 ? 100 : 0xFFFFFFFFu);
        ZirFullDisk disk;
        disk.setBlockSize(block);
        disk.setTrimError(trimError);
        disk.setWritesFailAfterRefusedCut(writesFail);
        disk.setSyncError(syncError);
        disk.setCloseError(closeError);
        ZirWorkbook book(folder + QStringLiteral("/out.xlsx"), mode);
        QVERIFY(book.open());
        WorkbookDump accepted;
        record(book, 2000, &accepted);
        QVERIFY(!book.save());
        QVERIFY(!book.writeFailed());
        const QString reason = qt_error_string(trimError ? trimError : syncError ? syncError : closeError);
        QCOMPARE(book.keptFileName(), part);
        QCOMPARE(book.systemReason(), reason);
        QVERIFY2(book.errorString().contains(reason) && book.errorString().contains(part), qPrintable(book.errorString()));
        if (syncError)
            QVERIFY2(book.errorString().contains(qt_error_string(syncError)), qPrintable(book.errorString()));
        // Put on the device as far as the system let it, never renamed.
        QCOMPARE(disk.events(), QStringList{QStringLiteral("sync ") + part});
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("out.xlsx.part")});
        QFile file(part);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QString problem;
        const qint64 workbook = zipArchiveSize(part, &problem);
        if (!writesFail)
            QCOMPARE(book.keptTrailingBytes(), 0);
        QString readable = part;
        if (writesFail) {
            // More zeros after the workbook than LibreOffice reads past: save() tells where to cut it.
            QVERIFY2(!problem.isEmpty(), "the file should not open as it is");
            QVERIFY2(book.keptTrailingBytes() > 512, qPrintable(QString::number(book.keptTrailingBytes())));
            QCOMPARE(book.keptWorkbookSize() + book.keptTrailingBytes(), qint64(bytes.size()));
            QCOMPARE(bytes.mid(int(book.keptWorkbookSize())), QByteArray(int(book.keptTrailingBytes()), '\0'));
            readable = path(QStringLiteral("cut_%1.xlsx").arg(tag));
            QVERIFY(writeFile(readable, bytes.left(int(book.keptWorkbookSize()))));
            QCOMPARE(zipArchiveSize(readable, &problem), book.keptWorkbookSize());
        } else if (trimError) {
            // The workbook is whole, as written, before its zeros; where more of them follow it than LibreOffice
            // reads past, its directory written again ends the file.
            QVERIFY2(workbook > 0, qPrintable(problem));
            const qint64 after = bytes.size() - workbook;
            QVERIFY2(block < 65536 || after > 512, qPrintable(QString::number(after)));
            if (after > 512)
                QCOMPARE(bytes.mid(bytes.size() - 22, 4), QByteArray("PK\x05\x06", 4));
        } else {
            QCOMPARE(workbook, qint64(bytes.size()));
        }
        // Read as it is by our reader and by openpyxl (which takes no other name than .xlsx: a copy).
        const QString diff = differenceFromAccepted(readable, accepted);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        if (!openpyxlPython().isEmpty()) {
            const QString copy = path(QStringLiteral("copy_%1.xlsx").arg(tag));
            QVERIFY(QFile::copy(readable, copy));
            WorkbookDump theirs;
            QString error;
            QVERIFY2(dumpWithOpenpyxl(copy, &theirs, &error), qPrintable(error));
            WorkbookDump expected = accepted;
            expected.active = theirs.active;
            const QString diff2 = compareDumps(expected, theirs);
            QVERIFY2(diff2.isEmpty(), qPrintable(QStringLiteral("openpyxl: ") + diff2));
        }
    }

    // A write refused during the save, even into the room the workbook took ahead for it, by a disk that is
    // full from then on (as btrfs may be once its own metadata took the last room): the save falls back to the
    // checkpoints and keeps every tick they hold, with the system's reason. The save that failed has not written
    // the first block yet (it goes last), so a copy-on-write disk need not take it twice.
    void writeRefusedAtTheSave_data()
    {
        QTest::addColumn<bool>("copyOnWrite");
        QTest::addColumn<qint64>("block");
        QTest::addColumn<RecordShape>("shape");
        QTest::addColumn<int>("ticks");
        for (const int ticks : {300, 500, 700, 1000}) {
            QTest::addRow("copy-on-write, 64 KiB blocks, one sheet, %d ticks", ticks)
                << true << qint64(65536) << RecordShape::FullOnly << ticks;
        }
        QTest::addRow("overwrites in place, two sheets") << false << qint64(4096) << RecordShape::TwoSheets << 1000;
    }

    void writeRefusedAtTheSave()
    {
        QFETCH(bool, copyOnWrite);
        QFETCH(qint64, block);
        QFETCH(RecordShape, shape);
        QFETCH(int, ticks);
        const QString tag = rowName();
        const QString folder = path(QStringLiteral("refused_") + tag);
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/out.xlsx");
        ZirFullDisk disk;
        disk.setCopyOnWrite(copyOnWrite);
        disk.setBlockSize(block);
        ZirWorkbook book(file, ZirWorkbook::ConstantMemory);
        QVERIFY(book.open());
        WorkbookDump accepted;
        record(book, ticks, &accepted, 0, 0, shape);
        QVERIFY(!book.writeFailed());
        disk.refuseOneWrite(block, ENOSPC);
        QVERIFY2(book.save(), qPrintable(book.errorString()));
        QVERIFY(book.writeFailed());
        QCOMPARE(book.writeFailureReason(), qt_error_string(ENOSPC));
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("out.xlsx")});
        WorkbookDump back;
        QString error;
        QVERIFY2(dumpWithOurReader(file, &back, &error), qPrintable(error));
        accepted.active = back.active;
        const int kept = ticksIn(back);
        QVERIFY2(kept > 0 && kept <= ticksIn(accepted), qPrintable(QStringLiteral("%1 of %2 ticks").arg(kept).arg(ticksIn(accepted))));
        const QString diff = compareDumps(firstTicks(accepted, kept), back);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Where the system gives temporary files a name (no unnamed ones: Windows, vfat, NFS), the sheets waiting
    // apart lie next to the workbook while it is written, and none outlives its save, whatever the save's
    // outcome, nor the workbook dropped unsaved.
    void temporariesDoNotOutliveTheSave_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<int>("syncError");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("left");
        const QStringList saved{QStringLiteral("out.xlsx")};
        QTest::newRow("saved") << ZirFullDisk::Unlimited << 0 << true << saved;
        QTest::newRow("saved on a disk that stays full") << qint64(400000) << 0 << true << saved;
        QTest::newRow("kept under its temporary name") << ZirFullDisk::Unlimited << int(EIO) << true
                                                        << QStringList{QStringLiteral("out.xlsx.part")};
        QTest::newRow("dropped unsaved") << ZirFullDisk::Unlimited << 0 << false << QStringList();
    }

    void temporariesDoNotOutliveTheSave()
    {
        QFETCH(qint64, free);
        QFETCH(int, syncError);
        QFETCH(bool, save);
        QFETCH(QStringList, left);
        const QString folder = path(QStringLiteral("named_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(QDir().mkpath(folder));
        ZirFullDisk disk(free);
        disk.setNamedTemporaries(true);
        disk.setSyncError(syncError);
        {
            ZirWorkbook book(folder + QStringLiteral("/out.xlsx"), ZirWorkbook::ConstantMemory);
            QVERIFY(book.open());
            WorkbookDump accepted;
            record(book, 3000, &accepted);
            QCOMPARE(book.writeFailed(), free != ZirFullDisk::Unlimited);
            QCOMPARE(disk.temporariesMade(), 1);
            const QStringList during = filesIn(folder);
            QCOMPARE(during.size(), 2);
            QVERIFY2(during.contains(QStringLiteral("out.xlsx.part")), qPrintable(during.join(' ')));
            if (save)
                QCOMPARE(book.save(), syncError == 0);
        }
        QCOMPARE(filesIn(folder), left);
    }

    // A failed file operation keeps the system's reason: a seek in a temporary file that fails, or a flush
    // that fails after the disk had filled.
    void failuresKeepTheSystemsReason()
    {
        {
            const QString file = path(QStringLiteral("seek_fails.xlsx"));
            ZirFullDisk disk;
            disk.setTemporarySeeksFail(true);
            ZirWorkbook book(file, ZirWorkbook::ConstantMemory);
            QVERIFY(book.open());
            WorkbookDump accepted;
            record(book, 1000, &accepted);
            QVERIFY(book.writeFailed());
            QCOMPARE(book.systemReason(), qt_error_string(EIO));
            QVERIFY(book.save());
            QVERIFY(book.writeFailed());
        }
        {
            const QString file = path(QStringLiteral("full_then_flush_fails.xlsx"));
            ZirFullDisk disk(300000);
            ZirWorkbook book(file, ZirWorkbook::ConstantMemory);
            QVERIFY(book.open());
            WorkbookDump accepted;
            record(book, 3000, &accepted);
            QCOMPARE(book.systemReason(), qt_error_string(ENOSPC));
            disk.setSyncError(EIO);
            QVERIFY(!book.save());
            QCOMPARE(book.systemReason(), qt_error_string(EIO));
            QVERIFY(!QFileInfo::exists(file));
            QCOMPARE(book.keptFileName(), file + QStringLiteral(".part"));
        }
    }

    // A workbook whole and on the device whose rename the system refuses (a full folder, a share, another
    // program holding the name) stays under its temporary name, which save() names with the reason; a file
    // already under the workbook's name is left as it was.
    void refusedRenameKeepsTheWorkbook_data()
    {
        QTest::addColumn<ZirWorkbook::Mode>("mode");
        QTest::addColumn<int>("renameError");
        for (const auto mode : {ZirWorkbook::Ordinary, ZirWorkbook::ConstantMemory}) {
            const char *name = mode == ZirWorkbook::Ordinary ? "ordinary" : "constant memory";
            QTest::addRow("%s, no room for the name", name) << mode << int(ENOSPC);
            QTest::addRow("%s, name held", name) << mode << int(EACCES);
        }
    }

    void refusedRenameKeepsTheWorkbook()
    {
        QFETCH(ZirWorkbook::Mode, mode);
        QFETCH(int, renameError);
        const QString folder = path(QStringLiteral("rename_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/out.xlsx");
        const QString part = file + QStringLiteral(".part");
        QVERIFY(writeFile(file, "an older file"));
        ZirFullDisk disk;
        disk.setRenameError(renameError);
        ZirWorkbook book(file, mode);
        QVERIFY(mode == ZirWorkbook::Ordinary || book.open());
        WorkbookDump accepted;
        record(book, 300, &accepted);
        QVERIFY(!book.save());
        const QString reason = qt_error_string(renameError);
        QCOMPARE(book.keptFileName(), part);
        QCOMPARE(book.systemReason(), reason);
        QVERIFY2(book.errorString().contains(part) && book.errorString().contains(reason), qPrintable(book.errorString()));
        QCOMPARE(filesIn(folder), (QStringList{QStringLiteral("out.xlsx"), QStringLiteral("out.xlsx.part")}));
        QFile older(file);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("an older file"));
        const QString diff = differenceFromAccepted(part, accepted);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // A workbook is on the device before it takes its name, and its folder after: a power cut finds it
    // whole under its name. A folder that cannot be put on the device fails the save, with the workbook under
    // its name.
    void onTheDeviceBeforeItsNameAndFolderAfter_data()
    {
        QTest::addColumn<ZirWorkbook::Mode>("mode");
        QTest::addColumn<int>("folderError");
        for (const auto mode : {ZirWorkbook::Ordinary, ZirWorkbook::ConstantMemory}) {
            const char *name = mode == ZirWorkbook::Ordinary ? "ordinary" : "constant memory";
            QTest::addRow("%s", name) << mode << 0;
            QTest::addRow("%s, folder fails", name) << mode << int(EIO);
        }
    }

    void onTheDeviceBeforeItsNameAndFolderAfter()
    {
        QFETCH(ZirWorkbook::Mode, mode);
        QFETCH(int, folderError);
        const QString folder = path(QStringLiteral("order_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/out.xlsx");
        const QString part = file + QStringLiteral(".part");
        ZirFullDisk disk;
        disk.setFolderSyncError(folderError);
        ZirWorkbook book(file, mode);
        QVERIFY(mode == ZirWorkbook::Ordinary || book.open());
        WorkbookDump accepted;
        record(book, 600, &accepted);  // a streamed sheet in the file and one apart
        QCOMPARE(book.save(), folderError == 0);
        QCOMPARE(disk.events(), (QStringList{QStringLiteral("sync ") + part, QStringLiteral("rename %1 %2").arg(part, file),
                                             QStringLiteral("sync folder ") + QFileInfo(file).absolutePath()}));
        QCOMPARE(book.keptFileName(), file);
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("out.xlsx")});
        if (folderError) {
            QCOMPARE(book.systemReason(), qt_error_string(folderError));
            QVERIFY2(book.errorString().contains(qt_error_string(folderError)), qPrintable(book.errorString()));
        }
    }

    // Only a full disk (or quota) refuses the room a streamed workbook takes ahead. A file system that refuses
    // to allocate for another reason (FAT through FUSE: EPERM) gets the room written as zeros, which take it
    // on the disk all the same.
    void allocationRefused_data()
    {
        QTest::addColumn<int>("allocateError");
        QTest::addColumn<bool>("created");
        QTest::newRow("not permitted") << int(EPERM) << true;
        QTest::newRow("not supported") << int(EOPNOTSUPP) << true;
        QTest::newRow("no room") << int(ENOSPC) << false;
        QTest::newRow("over quota") << int(EDQUOT) << false;
    }

    void allocationRefused()
    {
        QFETCH(int, allocateError);
        QFETCH(bool, created);
        const QString folder = path(QStringLiteral("allocation_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/out.xlsx");
        ZirFullDisk disk;
        disk.setAllocateError(allocateError);
        ZirWorkbook book(file, ZirWorkbook::ConstantMemory);
        QCOMPARE(book.open(), created);
        if (!created) {
            QCOMPARE(book.systemReason(), qt_error_string(allocateError));
            QVERIFY(!book.save());
            QVERIFY(filesIn(folder).isEmpty());
            return;
        }
        WorkbookDump accepted;
        record(book, 600, &accepted);
        QVERIFY(!book.writeFailed());
#ifdef Q_OS_UNIX
        struct stat st {};
        QCOMPARE(stat(QFile::encodeName(file + QStringLiteral(".part")).constData(), &st), 0);
        QVERIFY2(qint64(st.st_blocks) * 512 >= qint64(st.st_size) && st.st_size > 100000,
                 qPrintable(QStringLiteral("%1 bytes on the disk for %2").arg(qint64(st.st_blocks) * 512).arg(st.st_size)));
#endif
        QVERIFY2(book.save(), qPrintable(book.errorString()));
        const QString diff = differenceFromAccepted(file, accepted);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The real calls: room taken ahead is taken on the disk, in blocks of the file system's size.
    void realAllocationTakesTheDisk()
    {
        const QString file = path(QStringLiteral("allocated"));
        ZirWorkbookFiles *files = ZirWorkbookFiles::current();
        QString reason;
        const std::unique_ptr<QFile> f = files->create(file, &reason);
        QVERIFY2(f, qPrintable(reason));
        const qint64 block = files->blockSize(*f);
        QVERIFY(block >= 512 && block <= 65536 && (block & (block - 1)) == 0);
        const qint64 size = 3 * 1024 * 1024 + 123;
        QVERIFY2(files->allocate(*f, size, &reason), qPrintable(reason));
        QCOMPARE(f->size(), (size + block - 1) / block * block);  // to the end of a block
#ifdef Q_OS_UNIX
        struct stat st {};
        QCOMPARE(fstat(f->handle(), &st), 0);
        QVERIFY2(qint64(st.st_blocks) * 512 >= size, qPrintable(QString::number(qint64(st.st_blocks) * 512)));
#endif
        QVERIFY2(files->flushAndClose(*f, &reason), qPrintable(reason));
    }

    // A sheet that the disk has no room to close the workbook with is refused as a failed write, with the
    // system's reason; the workbook is saved with the sheets it took.
    void sheetRefusedForWantOfRoom()
    {
        const QString folder = path(QStringLiteral("sheet_room"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/out.xlsx");
        ZirFullDisk disk(8192);
        ZirWorkbook book(file, ZirWorkbook::ConstantMemory);
        QVERIFY(book.open());
        QStringList added;
        while (added.size() < 100 && book.addSheet(QStringLiteral("Sheet %1").arg(added.size() + 1)))
            added << QStringLiteral("Sheet %1").arg(added.size() + 1);
        QVERIFY2(added.size() >= 2 && added.size() < 100, qPrintable(QString::number(added.size())));
        QVERIFY(book.writeFailed());
        QCOMPARE(book.systemReason(), qt_error_string(ENOSPC));
        QVERIFY2(book.errorString().contains(qt_error_string(ENOSPC)), qPrintable(book.errorString()));
        QCOMPARE(book.sheetNames(), added);
        QVERIFY(!book.write(1, 1, 1.0));
        QVERIFY2(book.save(), qPrintable(book.errorString()));
        WorkbookDump back;
        QString error;
        QVERIFY2(dumpWithOurReader(file, &back, &error), qPrintable(error));
        QCOMPARE(back.sheets, added);
    }

    // Saving needs the workbook's size free about once: the sheet that grows fastest goes straight into
    // the file, only the smaller one waits apart.
    void saveWritesTheWorkbookOnce_data()
    {
        QTest::addColumn<bool>("twoSheets");
        QTest::newRow("one sheet") << false;
        QTest::newRow("a large and a small sheet") << true;
    }

    void saveWritesTheWorkbookOnce()
    {
        QFETCH(bool, twoSheets);
        const QString file = path(QStringLiteral("once_%1.xlsx").arg(twoSheets));
        ZirFullDisk disk;
        ZirWorkbook book(file, ZirWorkbook::ConstantMemory);
        QVERIFY(book.open());
        qint64 distBytes = 0;
        if (twoSheets) {
            WorkbookDump accepted;
            record(book, 6000, &accepted);
        } else {
            QRandomGenerator random(5);
            for (int r = 1; r <= 20000; ++r) {
                for (int c = 1; c <= 30; ++c)
                    QVERIFY(book.write(r, c, random.bounded(100000) / 4.0));
            }
        }
        QVERIFY2(book.save(), qPrintable(book.errorString()));
        const qint64 size = QFileInfo(file).size();
        QVERIFY(size > 1000000);
        if (twoSheets)
            distBytes = size / 5;  // the small sheet, well under a fifth, is written twice: apart, then in

        QVERIFY2(disk.bytesTaken() <= size + distBytes + 4096,
                 qPrintable(QStringLiteral("%1 bytes taken for a workbook of %2").arg(disk.bytesTaken()).arg(size)));
    }

    // A folder that does not let the workbook be made is known when it is opened, with the system's reason;
    // nothing is written and nothing is left.
    void streamedWorkbookRefused_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder is a file") << "a_file/out.xlsx" << false << qt_error_string(ENOTDIR);
        QTest::newRow("no such folder") << "missing/out.xlsx" << false << qt_error_string(ENOENT);
        QTest::newRow("read-only file system") << "readonly/out.xlsx" << true << qt_error_string(EROFS);
    }

    void streamedWorkbookRefused()
    {
        QFETCH(QString, where);
        QFETCH(bool, readOnly);
        QFETCH(QString, reason);
        QVERIFY(writeFile(path(QStringLiteral("a_file")), "not a folder"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("readonly"))));
        ZirFullDisk disk;
        disk.setReadOnly(readOnly);
        ZirWorkbook book(path(where), ZirWorkbook::ConstantMemory);
        QVERIFY(!book.open());
        QVERIFY(book.writeFailed());
        QCOMPARE(book.systemReason(), reason);
        QVERIFY2(book.errorString().contains(reason), qPrintable(book.errorString()));
        QVERIFY(!book.write(1, 1, 1.0));
        QVERIFY(!book.save());
        QCOMPARE(disk.writesTried(), 0);
        QVERIFY(filesIn(path(QStringLiteral("readonly"))).isEmpty());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("missing"))));
    }
};

QTEST_GUILESS_MAIN(TestWorkbookDisk)
#include "tst_workbookDisk.moc"
