// Result workbooks that cannot be saved as they should, seen in the window: a result folder that cannot
// be made, a disk that fills during a recording, a workbook whose rename is refused, histograms wider than a
// sheet. The status bar and the system log window say so at once and the status bar keeps it.
#include "ZirMessageBoxAnswerer.h"
#include "ZirWindowFixture.h"

#include "app/ZirConfig.h"
#include "app/ZirXlsxReader.h"
#include "dialogs/ZirSysLogDialog.h"
#include "tests/support/ZirFullDisk.h"
#include "tests/support/ZirSimFrames.h"

#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <cerrno>

using namespace zirui;

namespace {

constexpr quint8 kLqrAddress = 2;

// The bytes after the last end record of the zip archive at path (-1 without one in its last 64 KiB).
qint64 bytesAfterLastEndRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray tail = file.readAll().right(65536 + 22);
    const int at = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    return at < 0 ? -1 : tail.size() - at - 22;
}

QString logWindowText()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<ZirSysLogDialog *>(w))
            return d->logText();
    }
    return QString();
}

// Runs a call on the save thread and waits for it: everything queued there before has run.
void syncWithSaveThread()
{
    ZirDataSaveWorker *worker = ZirBll::instance()->saveWorker();
    QVERIFY(QMetaObject::invokeMethod(worker, [] {}, Qt::BlockingQueuedConnection));
}

} // namespace

class TstSaveFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void refusedFolderStaysShown();
    void diskFillsDuringRecording_data();
    void diskFillsDuringRecording();
    void keptUnderItsTemporaryName_data();
    void keptUnderItsTemporaryName();
    void histogramWiderThanASheet();

private:
    void connectTo(const QString &product, const QString &chart);
    // A KXS1307M line recording at 1000 frames a second, FPS 300, its line data saved.
    void startLineRecording();
    QStatusBar *statusBar() const { return child<QStatusBar>(m_window, "statusBar"); }
    // Each test's own, and each row's.
    QString resultFolder() const
    {
        QString name = QStringLiteral("result_%1_%2").arg(QString::fromLatin1(QTest::currentTestFunction()),
                                                          QString::fromLatin1(QTest::currentDataTag()));
        return m_dir.filePath(name.replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_")));
    }

    QTemporaryDir m_dir;
    QString m_oldDir;
    ZirSimModule m_sim;
    MainWindow *m_window = nullptr;
    ZirMessageBoxAnswerer *m_boxes = nullptr;
};

void TstSaveFailures::initTestCase()
{
    QVERIFY(startWindowTestCase(m_dir, &m_oldDir, m_sim));
}

void TstSaveFailures::cleanupTestCase()
{
    QDir::setCurrent(m_oldDir);
}

void TstSaveFailures::init()
{
    ZirBll::instance()->saveWorker()->setResultFolder(resultFolder());
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_boxes = new ZirMessageBoxAnswerer;
}

void TstSaveFailures::cleanup()
{
    dropWindow(m_window);
    delete m_boxes;
    m_boxes = nullptr;
}

void TstSaveFailures::connectTo(const QString &product, const QString &chart)
{
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText(product);
    child<QComboBox>(m_window, "cmb_chart_type")->setCurrentText(chart);
    child<QComboBox>(m_window, "cmb_serial_port")->setCurrentText(m_sim.portName());
    connectButton(m_window)->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->linkState(), MainWindow::LinkState::Connected, 10000);
}

void TstSaveFailures::startLineRecording()
{
    scriptModule(m_sim, "KXS1307M_V1.0.0", 1000);
    setLineChartDataSaveStrategy(1);
    setLineChartFPS(300);
    connectTo(QStringLiteral("KXS1307M"), QStringLiteral("折线图"));
}

// The folder is refused at the start of the recording; the module's calibration message passes over
// it and it comes back; it goes when the next recording starts, and when the port closes.
void TstSaveFailures::refusedFolderStaysShown()
{
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    ZirBll::instance()->saveWorker()->setResultFolder(blocked + QStringLiteral("/result/"));
    scriptModule(m_sim, "KXS1307M_V1.0.0", 100);
    setLineChartDataSaveStrategy(1);
    QSignalSpy messages(statusBar(), &QStatusBar::messageChanged);
    connectTo(QStringLiteral("KXS1307M"), QStringLiteral("折线图"));

    const QRegularExpression refused(QStringLiteral("^结果文件无法创建：%1/result/[^/]+_\\d{6}_\\d{9}_LineData\\.xlsx（%2）$")
                                         .arg(QRegularExpression::escape(blocked),
                                              QRegularExpression::escape(qt_error_string(ENOTDIR))));
    QTRY_VERIFY_WITH_TIMEOUT(refused.match(statusBar()->currentMessage()).hasMatch(), 10000);
    const QString text = statusBar()->currentMessage();
    QVERIFY2(logWindowText().contains(text), qPrintable(logWindowText()));

    // A message of two seconds (the calibration at connect) shows, and when it ends the refusal is back.
    messages.clear();
    BoardInfo info;
    info.k = 2.0f;
    info.b = 5.0f;
    emit ZirBll::instance()->sigGetBoardInfo(info);
    QCOMPARE(statusBar()->currentMessage(), QStringLiteral("标定参数k=2, b=5"));
    QTRY_COMPARE_WITH_TIMEOUT(statusBar()->currentMessage(), text, 10000);

    // The next recording starts in a folder that works: the refusal goes.
    ZirBll::instance()->saveWorker()->setResultFolder(resultFolder());
    ZirBll::instance()->stopStream(false);
    QCOMPARE(statusBar()->currentMessage(), text);
    ZirBll::instance()->startStream();
    QTRY_VERIFY_WITH_TIMEOUT(statusBar()->currentMessage().isEmpty(), 10000);

    // Refused again, then the port closes: it goes.
    ZirBll::instance()->saveWorker()->setResultFolder(blocked + QStringLiteral("/result/"));
    ZirBll::instance()->stopStream(false);
    ZirBll::instance()->startStream();
    QTRY_VERIFY_WITH_TIMEOUT(refused.match(statusBar()->currentMessage()).hasMatch(), 10000);
    connectButton(m_window)->click();
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Idle);
    QVERIFY(statusBar()->currentMessage().isEmpty());
    setLineChartDataSaveStrategy(0);
}

void TstSaveFailures::diskFillsDuringRecording_data()
{
    QTest::addColumn<bool>("spaceBack");
    QTest::addColumn<bool>("copyOnWrite");
    QTest::newRow("space back before the stop") << true << false;
    QTest::newRow("still full at the stop") << false << false;
    QTest::newRow("still full at the stop, copy-on-write") << false << true;
}

// A line recording at 1000 frames a second and FPS 300 fills the disk: said at once; the recording goes
// on without touching the disk; at the stop, whether space came back or not, the workbook is saved whole
// with the ticks up to the failure, which the window says; nothing else is left in the folder.
void TstSaveFailures::diskFillsDuringRecording()
{
    QFETCH(bool, spaceBack);
    QFETCH(bool, copyOnWrite);
    ZirFullDisk disk(100000);
    disk.setCopyOnWrite(copyOnWrite);
    QSignalSpy ticks(ZirBll::instance(), &ZirBll::sigGetLineData);
    startLineRecording();

    const QRegularExpression failed(QStringLiteral("^结果文件写入失败：(.*_LineData\\.xlsx)（%1），此后的数据不再保存$")
                                        .arg(QRegularExpression::escape(qt_error_string(ENOSPC))));
    QTRY_VERIFY_WITH_TIMEOUT(failed.match(statusBar()->currentMessage()).hasMatch(), 60000);
    const QString text = statusBar()->currentMessage();
    const QString workbook = failed.match(text).captured(1);
    QVERIFY2(logWindowText().contains(text), qPrintable(logWindowText()));

    // Ticks go on; those handed to the save thread cost it no disk work.
    syncWithSaveThread();
    const qint64 tries = disk.writesTried();
    const int seen = ticks.size();
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= seen + 300, 20000);
    syncWithSaveThread();
    QCOMPARE(disk.writesTried(), tries);
    QCOMPARE(statusBar()->currentMessage(), text);

    disk.setFree(spaceBack ? ZirFullDisk::Unlimited : 0);
    connectButton(m_window)->click();
    const QString saved = QStringLiteral("结果文件已保存，只含写入失败前的数据：%1（%2）").arg(workbook, qt_error_string(ENOSPC));
    QTRY_COMPARE_WITH_TIMEOUT(statusBar()->currentMessage(), saved, 10000);
    QVERIFY2(logWindowText().contains(saved), qPrintable(logWindowText()));
    QCOMPARE(QDir(resultFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(workbook).fileName()});
    ZirXlsxContent content;
    QString error;
    QVERIFY2(zirReadXlsx(workbook, ZirWorkbookLimits(), &content, &error), qPrintable(error));
    QCOMPARE(content.sheets.size(), 2);
    QVERIFY(content.sheets.at(0).cells.size() > 100);
    // Both sheets end with the same tick: every tick has a "FullData" row (one a frame) with its time.
    const ZirCellMap &dist = content.sheets.at(0).cells;
    const ZirCellMap &full = content.sheets.at(1).cells;
    int distRows = 1;
    while (dist.contains(zirCellKey(distRows + 1, 1)))
        ++distRows;
    int fullRows = 1;
    while (full.contains(zirCellKey(fullRows + 1, 1)))
        ++fullRows;
    QVERIFY(fullRows >= distRows);
    QCOMPARE(full.value(zirCellKey(fullRows, 1)), dist.value(zirCellKey(distRows, 1)));
    QVERIFY(QFile::remove(workbook));
    setLineChartDataSaveStrategy(0);
    setLineChartFPS(10);
}

// A line recording whose workbook, written whole at the stop, cannot be cut to its size, put on the device or
// take its name: the window says the name it is kept under and why, last, so that the status bar keeps it. Not
// cut, it opens as it is (in LibreOffice too: no more than 512 bytes follow its last end record); where its
// directory could not be written again at its end either, the same text says where to cut it.
void TstSaveFailures::keptUnderItsTemporaryName_data()
{
    QTest::addColumn<int>("trimError");
    QTest::addColumn<bool>("writesFail");  // every write after the refused cut
    QTest::addColumn<int>("syncError");
    QTest::addColumn<int>("renameError");
    QTest::newRow("cut refused") << int(EIO) << false << 0 << 0;
    QTest::newRow("cut refused, then every write") << int(EIO) << true << 0 << 0;
    QTest::newRow("flush fails") << 0 << false << int(EIO) << 0;
    QTest::newRow("rename refused") << 0 << false << 0 << int(ENOSPC);
}

void TstSaveFailures::keptUnderItsTemporaryName()
{
    QFETCH(int, trimError);
    QFETCH(bool, writesFail);
    QFETCH(int, syncError);
    QFETCH(int, renameError);
    ZirFullDisk disk;
    disk.setBlockSize(65536);  // more zeros after the workbook than LibreOffice reads past
    disk.setTrimError(trimError);
    disk.setWritesFailAfterRefusedCut(writesFail);
    disk.setSyncError(syncError);
    disk.setRenameError(renameError);
    QSignalSpy ticks(ZirBll::instance(), &ZirBll::sigGetLineData);
    QSignalSpy problems(ZirBll::instance(), &ZirBll::sigSaveProblem);
    startLineRecording();
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 100, 20000);
    connectButton(m_window)->click();
    const QRegularExpression kept(QStringLiteral("^结果文件保存未完成，已保存为：(.*_LineData\\.xlsx\\.part)（%1）(.*)$")
                                      .arg(QRegularExpression::escape(qt_error_string(trimError | syncError | renameError))));
    QTRY_VERIFY_WITH_TIMEOUT(problems.size() == 1, 10000);
    const QString text = problems.first().first().toString();
    const QRegularExpressionMatch m = kept.match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    const QString part = m.captured(1);
    QVERIFY2(logWindowText().contains(text), qPrintable(logWindowText()));
    QTRY_COMPARE_WITH_TIMEOUT(statusBar()->currentMessage(), text, 5000);
    QCOMPARE(QDir(resultFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(part).fileName()});
    if (writesFail) {
        const QRegularExpression cut(QStringLiteral("^；文件末尾多出(\\d+)字节的空白，须截短为(\\d+)字节才能在LibreOffice中打开$"));
        const QRegularExpressionMatch c = cut.match(m.captured(2));
        QVERIFY2(c.hasMatch(), qPrintable(text));
        QVERIFY(bytesAfterLastEndRecord(part) > 512);
        QCOMPARE(c.captured(1).toLongLong() + c.captured(2).toLongLong(), QFileInfo(part).size());
        QVERIFY(QFile::resize(part, c.captured(2).toLongLong()));
    } else {
        QCOMPARE(m.captured(2), QString());
    }
    const qint64 after = bytesAfterLastEndRecord(part);
    QVERIFY2(after >= 0 && after <= 512, qPrintable(QString::number(after)));
    ZirXlsxContent content;
    QString error;
    QVERIFY2(zirReadXlsx(part, ZirWorkbookLimits(), &content, &error), qPrintable(error));
    QVERIFY(content.sheets.at(0).cells.size() > 100);
    QVERIFY(QFile::remove(part));
    setLineChartDataSaveStrategy(0);
    setLineChartFPS(10);
}

// LQR8843 histograms of 20000 bins with saving on: the workbook keeps the first 16384 of each, and the
// window says so once, naming both counts.
void TstSaveFailures::histogramWiderThanASheet()
{
    m_sim.setReply(kLqrAddress, kCmdStop, QByteArray(1, '\0'));
    m_sim.setReply(kLqrAddress, kCmdVersion, "LQR8843_V1.0.0");
    m_sim.scriptStream(kLqrAddress, kCmdHistogram,
                       {zirsim::frame(kLqrAddress, kCmdHistogram, zirsim::lqr8843HistPayload(20000, 7))}, 30);
    setHistChartDataSave(true);
    QSignalSpy histograms(ZirBll::instance(), &ZirBll::sigGetHistogramData);
    QSignalSpy problems(ZirBll::instance(), &ZirBll::sigSaveProblem);
    connectTo(QStringLiteral("LQR8843"), QStringLiteral("直方图"));
    QTRY_VERIFY_WITH_TIMEOUT(histograms.size() >= 5, 20000);
    const QRegularExpression cut(QStringLiteral("^直方图有20000个bin，结果文件只保存前16384个：(.*_rawHisData\\.xlsx)$"));
    QTRY_VERIFY_WITH_TIMEOUT(cut.match(statusBar()->currentMessage()).hasMatch(), 10000);
    const QString text = statusBar()->currentMessage();
    QVERIFY2(logWindowText().contains(text), qPrintable(logWindowText()));
    connectButton(m_window)->click();
    syncWithSaveThread();
    QCoreApplication::processEvents();
    QCOMPARE(problems.size(), 1);
    const QString workbook = cut.match(text).captured(1);
    ZirXlsxContent content;
    QString error;
    QVERIFY2(zirReadXlsx(workbook, ZirWorkbookLimits(), &content, &error), qPrintable(error));
    const ZirCellMap &cells = content.sheets.at(0).cells;
    QVERIFY(cells.size() >= 5 * 16384);
    QCOMPARE(cells.size() % 16384, 0);
    QVERIFY(cells.contains(zirCellKey(1, 16384)));
    QVERIFY(!cells.contains(zirCellKey(1, 16385)));
    setHistChartDataSave(false);
}

QTEST_MAIN(TstSaveFailures)
#include "tst_savefailures.moc"
