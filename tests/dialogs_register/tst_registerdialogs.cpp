// The register tools against the simulated module's register file: the register configuration dialog
// with its workbook export and import, the SPAD-unit dialog, the KXS2265 preferences, the trim and
// SPAD-voltage actions and the KXS2265 register routines. Dialogs are opened from their menu actions.
#include "ZirDialogDriver.h"
#include "tests/ui/ZirMessageBoxAnswerer.h"
#include "tests/ui/ZirWindowFixture.h"

#include "app/ZirConfig.h"
#include "app/ZirWorkbook.h"
#include "bll/ZirDataSaveWorker.h"
#include "dialogs/Zir2265PreferencesDialog.h"
#include "dialogs/ZirKxs2265Routines.h"
#include "dialogs/ZirKxs2265SpadUnitSetDlg.h"
#include "dialogs/ZirRegisterConfDlg.h"
#include "dialogs/ZirSpadGrid.h"
#include "register/RegisterBase.h"
#include "register/ZirRegisterFactory.h"
#include "tests/support/ZirFullDisk.h"

#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QSpinBox>
#include <QStatusBar>
#include <QInputDialog>
#include <QLineEdit>
#include <QTextBrowser>
#include <QtTest>

#include <cerrno>

using namespace zirui;

namespace {

// Module address that answers for the LQR8843 product. `init` scripts its stop and version replies
// here, and the LQR tests read and write its registers through it.
constexpr quint8 kLqrAddress = 2;

// Only commands 0x03 and 0x04 count as register traffic. `describe` reads 0x04 as a read and the
// other as a write, so connect, stop and version frames are dropped from every comparison.
bool isRegisterFrame(const zirsim::Request &r)
{
    return r.cmd == 0x03 || r.cmd == 0x04;
}

// "r:9a:2" for a read of 2 bytes at 0x9a, "w:9a:652e" for a write (value as sent, little-endian decoded).
QString describe(const zirsim::Request &r)
{
    // The payload holds the register address in byte 0 and the byte count in byte 1, so it needs
    // at least those two bytes. For a write, the value bytes start at byte 2.
    const QByteArray &p = r.payload;
    if (r.cmd == 0x04)
        return QStringLiteral("r:%1:%2").arg(quint8(p.at(0)), 2, 16, QLatin1Char('0')).arg(quint8(p.at(1)));
    // Write bytes are assembled little-endian. Payload 9a 02 2e 65 gives 0x2e | 0x65 << 8 =
    // 0x652e.
    quint32 v = 0;
    const int n = quint8(p.at(1));
    // The cap at 4 keeps the shift within 32 bits. A longer write would show only its first four
    // bytes.
    for (int i = 0; i < n && i < 4; ++i)
        v |= quint32(quint8(p.at(2 + i))) << (8 * i);
    // The value is unpadded hex while the address stays two digits. Writing 0x11 to 0x0a shows as
    // "w:0a:11".
    return QStringLiteral("w:%1:%2").arg(quint8(p.at(0)), 2, 16, QLatin1Char('0')).arg(v, 0, 16);
}

// `from` is an index taken from `requestCount()` before the action under test. Everything sent
// earlier, such as the connect sequence, is skipped, and only register frames are kept.
QStringList registerTraffic(const ZirSimModule &sim, int from)
{
    QStringList out;
    const QVector<zirsim::Request> requests = sim.requests();
    for (int i = from; i < requests.size(); ++i) {
        if (isRegisterFrame(requests[i]))
            out << describe(requests[i]);
    }
    return out;
}

// Applies the same filter as `registerTraffic` but keeps whole requests, so tests can compare the
// raw frame bytes.
QVector<zirsim::Request> registerRequests(const ZirSimModule &sim, int from)
{
    QVector<zirsim::Request> out;
    const QVector<zirsim::Request> requests = sim.requests();
    for (int i = from; i < requests.size(); ++i) {
        if (isRegisterFrame(requests[i]))
            out << requests[i];
    }
    return out;
}

// Looks the action up by object name. A name with no match yields null, which the callers trigger
// without checking.
QAction *action(QWidget *window, const char *name)
{
    return window->findChild<QAction *>(QString::fromLatin1(name));
}

// Opens Qt's own file dialog at folder, types `typed` (a name, or a path relative to folder or absolute) and
// accepts it.
void typeFileName(QFileDialog *f, const QString &folder, const QString &typed)
{
    // The folder is set first so that a relative typed name resolves against it. The line edit
    // named "fileNameEdit" belongs to Qt's widget-based dialog, which `initTestCase` forces.
    f->setDirectory(folder);
    f->findChild<QLineEdit *>("fileNameEdit")->setText(typed);
    // `accept` is virtual, so even through the `QDialog` pointer, `QFileDialog`'s own `accept`
    // runs. That is what turns the typed text into the selected file.
    static_cast<QDialog *>(f)->accept();
}

// Types the path's file name into Qt's own file dialog, open at the path's folder, and accepts it.
void chooseFile(QFileDialog *f, const QString &path)
{
    // Splits the path so the dialog opens at its folder with only the file name typed.
    typeFileName(f, QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
}

// Rejects every input dialog that opens while it lives (one the test does not expect), and counts them.
class ZirInputDialogRefuser : public QObject
{
public:
    // Polls every 5 ms, like the driver. It rejects at once rather than deferring, because it
    // never needs to act after a nested loop.
    ZirInputDialogRefuser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *in = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
                // The count lets a test assert that no input dialog was offered at all. Rejecting
                // keeps an unexpected dialog from blocking the test.
                ++m_seen;
                in->reject();
            }
        });
        // The timer is a member, so polling stops when a stack-held refuser goes out of scope at
        // the end of the test function.
        m_timer.start(5);
    }
    int seen() const { return m_seen; }

private:
    QTimer m_timer;
    int m_seen = 0;
};

// Returns the register dialog's log as plain text, so tests can match lines without markup.
QString browserText(ZirRegisterConfDlg *d)
{
    return d->findChild<QTextBrowser *>("textBrowser")->toPlainText();
}

} // namespace

// Each test connects a product, scripts the simulated registers, and records the request count. It
// then drives dialogs through `m_driver` steps queued before the menu action is triggered, and
// finally compares the register traffic, register values and message boxes.
class TstRegisterDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void configureSubFix_data();
    void configureSubFix();
    void configureStopsOnAFailedRead();
    void exportImportRoundTrip();
    void exportImportWritesReservedBitRegistersBack();
    void importLeavesOutBitsNoFieldCovers();
    void exportAddsTheSuffix_data();
    void exportAddsTheSuffix();
    void exportAsksBeforeReplacingTheCompletedName_data();
    void exportAsksBeforeReplacingTheCompletedName();
    void exportStopsAtASilentRegister();
    void importStopsAtASilentRegister();
    void exportReplacesAnOlderFile();
    void exportReportsAFailedSave();
    void exportKeptUnderItsTemporaryName_data();
    void exportKeptUnderItsTemporaryName();
    void importValueCells_data();
    void importValueCells();

    void spadUnitsLoadAndWrite();
    void spadUnitsCancelWritesNothing();
    void spadUnitsFailedReadBlocksEditing();
    void spadUnitsFailedModeWriteReverts();
    void spadUnitsOkStaysOpenOnAFailedWrite();

    void preferencesShowTheChip();
    void preferencesWrites_data();
    void preferencesWrites();
    void preferencesWideValuesOpen();

    void spadVoltageSequence();
    void trimExchangeCount();
    void trimStopsAtARefusedRead();
    void kxs2265ActionsRefusedOnAnotherChip();

    void routineMaskedWrite();
    void routineTableAndWidth();
    void routineLaserFreqFps();
    void routineSpadUnits();
    void routineReadChecksTheReply();
    void routineLaserDriverTakesBothValues();
    void routineAutoTrimReadyOnTheLastPoll();
    void routineDelayRunsNoEvents();

private:
    void connectProduct(const QString &product);
    void runConfDialog(const std::function<void(ZirRegisterConfDlg *)> &act);
    QString runFileButton(const char *button, const QString &folder, const QString &typed);
    QString exportTo(const QString &path);
    QString exportTyping(const QString &folder, const QString &typed);
    QString importFrom(const QString &path);

    // Holds the exported workbooks. `m_oldDir` keeps the working folder to restore in
    // `cleanupTestCase`.
    QTemporaryDir m_dir;
    QString m_oldDir;
    // One simulator serves every test function. Failure settings a test makes are therefore
    // switched back to `RegisterOk` before the test ends, or the next test would inherit them.
    ZirSimModule m_sim;
    // Created in `init` and released in `cleanup`, once per test function and data row, together
    // with the box answerer and the dialog driver.
    MainWindow *m_window = nullptr;
    ZirMessageBoxAnswerer *m_boxes = nullptr;
    ZirDialogDriver *m_driver = nullptr;
};

void TstRegisterDialogs::initTestCase()
{
    // Must be set before any dialog opens. Qt's own file dialog is a widget that
    // `activeModalWidget` returns and whose "fileNameEdit" child `typeFileName` fills.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QVERIFY(startWindowTestCase(m_dir, &m_oldDir, m_sim));
}

void TstRegisterDialogs::cleanupTestCase()
{
    QDir::setCurrent(m_oldDir);
}

void TstRegisterDialogs::init()
{
    setHistChartDataSave(false);
    // Every test starts from the KXS1307M module script plus LQR8843 replies at `kLqrAddress`, so
    // either product can connect.
    scriptModule(m_sim, "KXS1307M_V1.0.0");
    m_sim.setReply(kLqrAddress, kCmdStop, QByteArray(1, '\0'));
    m_sim.setReply(kLqrAddress, kCmdVersion, "LQR8843_V1.0.0");
    // Clearing the log makes request indices start from zero for each test function.
    m_sim.clearRequests();
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Selects the simulator's port so that the connect button in `connectProduct` opens it.
    child<QComboBox>(m_window, "cmb_serial_port")->setCurrentText(m_sim.portName());
    m_boxes = new ZirMessageBoxAnswerer;
    // Created after the window, so its queue starts empty for each test function.
    m_driver = new ZirDialogDriver;
}

void TstRegisterDialogs::cleanup()
{
    // The driver goes first. Its timer stops and pending steps are dropped before the window, and
    // any dialog left open by a failed step, goes away.
    delete m_driver;
    m_driver = nullptr;
    delete m_boxes;
    m_boxes = nullptr;
    dropWindow(m_window);
    // Resets the count of register requests still due to fail. A test that set one and sent fewer
    // requests than expected leaves nothing behind.
    m_sim.failNextRegisterRequests(0);
}

void TstRegisterDialogs::connectProduct(const QString &product)
{
    // The product must be chosen before connect is clicked. Chart type 0 is selected for every
    // connection.
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText(product);
    child<QComboBox>(m_window, "cmb_chart_type")->setCurrentIndex(0);
    connectButton(m_window)->click();
    // On failure, `QVERIFY` only returns from this helper. The calling test is marked failed but
    // keeps running.
    QVERIFY(ZirBll::instance()->isConnected());
}

// Opens the register dialog from its menu action, runs `act` on it, then closes it.
void TstRegisterDialogs::runConfDialog(const std::function<void(ZirRegisterConfDlg *)> &act)
{
    // `trigger` runs the dialog's modal loop before it returns. `ran` can only be set inside that
    // loop, since nothing waits afterwards, so false means the dialog never became the active
    // modal widget.
    bool ran = false;
    m_driver->on<ZirRegisterConfDlg>([&](ZirRegisterConfDlg *d) {
        act(d);
        ran = true;
        // Closing inside the step ends the modal loop, which lets `trigger` return.
        d->reject();
    });
    action(m_window, "actionRegisterConf")->trigger();
    QVERIFY(ran);
    // `finished` is checked too, so a step that found no dialog cannot pass unnoticed.
    QVERIFY(m_driver->finished());
}

void TstRegisterDialogs::configureSubFix_data()
{
    QTest::addColumn<QString>("entered");
    // Rows give the text typed into the input dialog. From register 0x9a = 0x642e, "edit" sets the
    // high field to 0x65 and keeps the low 0x2e, giving 0x652e.
    QTest::addColumn<QString>("write");    // expected write frame, empty for none
    QTest::addColumn<QString>("message");  // expected message box, empty for none
    QTest::newRow("edit") << "0x2e,0x65" << "w:9a:652e" << "";
    // 0x1ff needs 9 bits and does not fit its field. The row expects no write and one message.
    QTest::newRow("over-wide") << "0x2e,0x1ff" << "" << "参数输入有误，tdc_sub_fix 超出字段位宽。";
    QTest::newRow("negative") << "-1,0" << "" << "参数输入有误，请输入16进制数值。";
    // One value for two fields is refused as a wrong count.
    QTest::newRow("count") << "0x2e" << "" << "参数输入有误,请重新输入。";
}

void TstRegisterDialogs::configureSubFix()
{
    QFETCH(QString, entered);
    QFETCH(QString, write);
    QFETCH(QString, message);
    connectProduct("KXS1307M");
    // Register 0x9a holds two fields with the low byte first. The dialog later offers 0x642e as
    // "0x002e,0x0064".
    m_sim.setRegister(kAddress, 0x9a, 0x642e);
    const int from = m_sim.requestCount();
    QString label;
    QString offered;
    // Clicking configure opens the input dialog from inside this step. The driver runs `act` after
    // dropping its running count, so the next step can find the input dialog while this `click` is
    // still blocked.
    m_driver->on<ZirRegisterConfDlg>([](ZirRegisterConfDlg *d) {
        d->findChild<QLineEdit *>("writeLineEdit")->setText("sub_fix.tdc_sub_fix");
        d->findChild<QPushButton *>("btnRgConf")->click();
    });
    m_driver->on<QInputDialog>([&](QInputDialog *in) {
        label = in->labelText();
        offered = in->textValue();
        in->setTextValue(entered);
        in->accept();
    });
    // Runs once the input dialog has closed and the register dialog is the active modal widget
    // again, ending the outer loop.
    m_driver->on<ZirRegisterConfDlg>([](ZirRegisterConfDlg *d) { d->reject(); });
    action(m_window, "actionRegisterConf")->trigger();
    QVERIFY(m_driver->finished());

    QCOMPARE(label, QString("cop_va_fix_scale,tdc_sub_fix"));
    // Each current field value is offered as four hex digits, in the same order as the label's
    // names.
    QCOMPARE(offered, QString("0x002e,0x0064"));
    const QVector<zirsim::Request> regs = registerRequests(m_sim, from);
    QVERIFY(!regs.isEmpty());
    // The first register frame must match these bytes exactly, pinning the read frame's layout.
    QCOMPARE(regs.first().raw.toHex(' '), QByteArray("a5 03 20 04 00 00 02 9a 02 00 00"));
    QStringList expected{"r:9a:2"};
    if (!write.isEmpty())
        expected << write;
    // The read always comes first. A write follows only when the entered text passes every check.
    QCOMPARE(registerTraffic(m_sim, from), expected);
    // A refused entry must leave the register at its starting 0x642e.
    QCOMPARE(m_sim.registerValue(kAddress, 0x9a), write.isEmpty() ? 0x642eu : 0x652eu);
    QCOMPARE(m_boxes->texts(), message.isEmpty() ? QStringList() : QStringList{message});
}

void TstRegisterDialogs::configureStopsOnAFailedRead()
{
    connectProduct("KXS1307M");
    // Reads of 0x9a are refused from here on. This is switched back after the dialog closes,
    // because the simulator outlives the test.
    m_sim.failRegister(kAddress, 0x9a, ZirSimModule::RegisterStatus);
    const int from = m_sim.requestCount();
    QString log;
    ZirInputDialogRefuser inputs;
    // The log is taken inside the step, after the click has returned. No input dialog appeared to
    // block it.
    runConfDialog([&](ZirRegisterConfDlg *d) {
        d->findChild<QLineEdit *>("writeLineEdit")->setText("sub_fix");
        d->findChild<QPushButton *>("btnRgConf")->click();
        log = browserText(d);
    });
    m_sim.failRegister(kAddress, 0x9a, ZirSimModule::RegisterOk);
    // No input dialog was offered, no write was sent.
    QCOMPARE(inputs.seen(), 0);
    QCOMPARE(registerTraffic(m_sim, from), QStringList{"r:9a:2"});
    QVERIFY2(log.contains("read register sub_fix failed (refused), nothing configured."), qPrintable(log));
    // The refused read must not show up as an all-ones value in the log.
    QVERIFY(!log.contains("ffffffff"));
}

// Presses the export or import button of the register dialog, types `typed` into the file dialog open at
// folder and returns the dialog's log.
QString TstRegisterDialogs::runFileButton(const char *button, const QString &folder, const QString &typed)
{
    // Three steps: press the button, answer the file dialog, then read the log and close. The
    // third step runs only after the file dialog's loop and the export or import have returned.
    QString log;
    m_driver->on<ZirRegisterConfDlg>([button](ZirRegisterConfDlg *d) { d->findChild<QPushButton *>(button)->click(); });
    m_driver->on<QFileDialog>([folder, typed](QFileDialog *f) {
        // Qt's dialog is told not to confirm overwrites. Any replace question therefore comes from
        // the program itself, as `exportAsksBeforeReplacingTheCompletedName` relies on.
        f->setOption(QFileDialog::DontConfirmOverwrite);
        typeFileName(f, folder, typed);
    });
    m_driver->on<ZirRegisterConfDlg>([&log](ZirRegisterConfDlg *d) {
        log = browserText(d);
        d->reject();
    });
    action(m_window, "actionRegisterConf")->trigger();
    // Callers check `m_driver->finished()` to see that all three steps ran.
    return log;
}

QString TstRegisterDialogs::exportTo(const QString &path)
{
    // Splits the path so the dialog opens at the path's folder with only the name typed.
    return exportTyping(QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
}

QString TstRegisterDialogs::exportTyping(const QString &folder, const QString &typed)
{
    return runFileButton("btnRgExport", folder, typed);
}

QString TstRegisterDialogs::importFrom(const QString &path)
{
    // Same as `exportTo` but presses the import button with an existing file.
    return runFileButton("btnRgImport", QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
}

void TstRegisterDialogs::exportImportRoundTrip()
{
    connectProduct("LQR8843");
    m_sim.setRegister(kLqrAddress, 0x0a, 0x80000001); // rst_dly_ctl
    m_sim.setRegister(kLqrAddress, 0x0e, 0xFFFFFFFF); // trig_timer
    // Holds a value that the export can never read, because its read is refused on the next line.
    m_sim.setRegister(kLqrAddress, 0x12, 0x0003);     // trig_gen_ctl, whose read is refused
    m_sim.failRegister(kLqrAddress, 0x12, ZirSimModule::RegisterStatus);
    const QString path = m_dir.filePath("lqr.xlsx");
    const QString exportLog = exportTo(path);
    m_sim.failRegister(kLqrAddress, 0x12, ZirSimModule::RegisterOk);
    QVERIFY(m_driver->finished());
    // One refused read does not stop the export. The file is still written, and the log counts the
    // failure instead of reporting success.
    QVERIFY2(exportLog.contains("export register finished, 1 register(s) failed, output file: " + path),
             qPrintable(exportLog));
    QVERIFY(!exportLog.contains("export register success"));

    ZirWorkbook book(path);
    QVERIFY(book.load());
    QCOMPARE(book.read(1, 1).toString(), QString("RegisterName"));
    QCOMPARE(book.read(1, 2).toString(), QString("value"));
    QMap<QString, QString> rows;
    int row = 2;
    // Row 1 is the header, so stopping at the first empty name cell leaves row - 2 data rows: one
    // per register of the LQR8843 map.
    for (; book.read(row, 1).isValid(); ++row)
        rows.insert(book.read(row, 1).toString(), book.read(row, 2).toString());
    QCOMPARE(row - 2, 57);
    // Values are written as 0x plus 16 hex digits, whatever the register's width.
    QCOMPARE(rows.value("rst_dly_ctl"), QString("0x0000000080000001"));
    QCOMPARE(rows.value("trig_timer"), QString("0x00000000ffffffff"));
    QCOMPARE(rows.value("trig_gen_ctl"), QString("read failed"));

    // Values differ from the exported ones so that the import's writes are visible.
    m_sim.setRegister(kLqrAddress, 0x0a, 0);
    m_sim.setRegister(kLqrAddress, 0x0e, 0);
    m_sim.setRegister(kLqrAddress, 0x12, 0x1f);
    const int from = m_sim.requestCount();
    const QString importLog = importFrom(path);
    QVERIFY(m_driver->finished());
    QCOMPARE(m_sim.registerValue(kLqrAddress, 0x0a), 0x80000001u);
    QCOMPARE(m_sim.registerValue(kLqrAddress, 0x0e), 0xFFFFFFFFu);
    // 0x1f is kept because the row marked "read failed" sends no write.
    QCOMPARE(m_sim.registerValue(kLqrAddress, 0x12), 0x1fu); // the marked row wrote nothing
    QVERIFY2(importLog.contains("import register trig_gen_ctl refused, val : read failed"), qPrintable(importLog));
    QVERIFY(importLog.contains("import register rst_dly_ctl success, val : 0x0000000080000001"));
    QVERIFY(importLog.contains("finished."));
    // 57 rows minus the marked one gives 56 frames, all writes. The import sends no reads before
    // writing.
    QCOMPARE(registerTraffic(m_sim, from).size(), 56); // every row but the marked one, writes only
    QVERIFY(!registerTraffic(m_sim, from).join(' ').contains("w:12:"));
}

// Registers whose bits outside every field read 1 (reserved bits of a real chip): an export followed by an
// import of the same file writes every exported register back, each with its fields packed, and the
// row's line says which bits were left out.
void TstRegisterDialogs::exportImportWritesReservedBitRegistersBack()
{
    // Each register is filled with all bits of its width, exported, zeroed, then imported back.
    connectProduct("LQR8843");
    ZirRegisterFactory *factory = ZirRegisterFactory::Instance(RegisterTypeLqr8843);
    const QStringList names = factory->getRegisterNames();
    QCOMPARE(names.size(), 57);
    QMap<QString, RegisterBase *> registers;
    for (const QString &name : names)
        registers.insert(name, factory->getRegister(name));
    for (RegisterBase *r : registers)
        m_sim.setRegister(kLqrAddress, quint16(r->m_address), r->widthMask());
    const QString path = m_dir.filePath("reserved.xlsx");
    const QString exportLog = exportTo(path);
    QVERIFY(m_driver->finished());
    QVERIFY2(exportLog.contains("export register success, output file: " + path), qPrintable(exportLog));

    for (RegisterBase *r : registers)
        m_sim.setRegister(kLqrAddress, quint16(r->m_address), 0);
    const int from = m_sim.requestCount();
    const QString importLog = importFrom(path);
    QVERIFY(m_driver->finished());
    QVERIFY2(importLog.contains("finished."), qPrintable(importLog));
    QVERIFY2(!importLog.contains("refused"), qPrintable(importLog));
    // Exactly one write per register: a reserved bit does not cause a row to be refused or
    // retried.
    QCOMPARE(registerTraffic(m_sim, from).size(), 57); // one write per exported register, nothing else

    int withReservedBits = 0;
    for (const QString &name : names) {
        RegisterBase *r = registers.value(name);
        // After the import, the register holds only its field bits. Reserved bits are packed out
        // of the written value.
        QCOMPARE(m_sim.registerValue(kLqrAddress, quint16(r->m_address)), r->valueMask());
        // Hex digits for the register width: a 16-bit register gives 4, so a left-out mask of 0x8e
        // prints as 0x008e.
        const int digits = int(r->m_units) * r->m_unitBytes * 2;
        QString line = QStringLiteral("import register %1 success, val : %2")
                           .arg(name, ZirRegisterConfDlg::exportValueText(r->widthMask()));
        // For the `boost` register of the next test, width 0xffff with fields 0x0371 leaves 0xffff
        // & ~0x0371 = 0xfc8e.
        const quint32 leftOut = r->widthMask() & ~r->valueMask();
        if (leftOut != 0) {
            ++withReservedBits;
            line += QStringLiteral(" (bits 0x%1 left out: no field covers them)").arg(leftOut, digits, 16, QLatin1Char('0'));
        }
        // The trailing newline makes the expected text the whole line, so no further note may
        // follow it.
        QVERIFY2(importLog.contains(line + "\n"), qPrintable(line));
    }
    QCOMPARE(withReservedBits, 41); // registers of the map with bits outside their fields
}

// A value with bits outside the register's width is refused; bits inside it that no field covers are left out.
void TstRegisterDialogs::importLeavesOutBitsNoFieldCovers()
{
    // The workbook is built by hand with the same header as an export, and its rows are imported
    // in order.
    const QString path = m_dir.filePath("leftout.xlsx");
    {
        ZirWorkbook book(path);
        book.write(1, 1, "RegisterName");
        book.write(1, 2, "value");
        book.write(2, 1, "boost"); // 16 bits, fields 0x0371
        // 0x10371 has bit 16 set, beyond boost's 16 bits, so the row is refused and nothing is
        // sent.
        book.write(2, 2, "0x10371");
        book.write(3, 1, "boost");
        book.write(3, 2, "0xffff");
        book.write(4, 1, "lqrint"); // fields 0x1f1f
        book.write(4, 2, "0x1f1f");
        book.write(5, 1, "rst_dly_ctl"); // 32 bits, all in fields
        book.write(5, 2, "0xFFFFFFFF");
        QVERIFY(book.save());
    }
    connectProduct("LQR8843");
    const int from = m_sim.requestCount();
    const QString log = importFrom(path);
    QVERIFY(m_driver->finished());
    // 0xffff goes out as 0x371, its field bits only. Full-width values of field-only registers go
    // out unchanged.
    QCOMPARE(registerTraffic(m_sim, from), (QStringList{"w:7a:371", "w:7e:1f1f", "w:0a:ffffffff"}));
    const QStringList lines = log.split('\n');
    QVERIFY2(lines.size() >= 4, qPrintable(log));
    // Log lines follow row order and echo the cell text as written, so 0xFFFFFFFF keeps its
    // capitals.
    QCOMPARE(lines.at(0), QString("import register boost refused, val : 0x10371 (wider than the register)"));
    QCOMPARE(lines.at(1), QString("import register boost success, val : 0xffff (bits 0xfc8e left out: no field covers them)"));
    QCOMPARE(lines.at(2), QString("import register lqrint success, val : 0x1f1f"));
    QCOMPARE(lines.at(3), QString("import register rst_dly_ctl success, val : 0xFFFFFFFF"));
}

void TstRegisterDialogs::exportAddsTheSuffix_data()
{
    QTest::addColumn<QString>("open");  // folder the dialog is open at, in the test's folder
    // A leading '/' makes the typed text absolute: "/a.b/regs" becomes the row folder's path
    // followed by "/a.b/regs".
    QTest::addColumn<QString>("typed"); // relative to that folder; with a leading '/', the test's folder's
                                        // path is typed before it
    QTest::addColumn<QString>("saved"); // in the test's folder
    QTest::newRow("no suffix") << "" << "typed_without_suffix" << "typed_without_suffix.xlsx";
    // The dot in the folder name must not count as the file's suffix.
    QTest::newRow("no suffix, open at a folder with a dot") << "a.b" << "regs" << "a.b/regs.xlsx";
    QTest::newRow("no suffix, typed into a folder with a dot") << "" << "a.b/regs" << "a.b/regs.xlsx";
    QTest::newRow("no suffix, whole path with a dot typed") << "" << "/a.b/regs" << "a.b/regs.xlsx";
    // Only ".xlsx" counts as the suffix: "regs.txt" gains it and becomes "regs.txt.xlsx".
    QTest::newRow("another suffix") << "" << "regs.txt" << "regs.txt.xlsx";
    // The suffix check ignores case, so "REGS.XLSX" is kept as typed.
    QTest::newRow("upper-case suffix") << "" << "REGS.XLSX" << "REGS.XLSX";
}

// A name typed into Qt's own dialog is saved with ".xlsx", which the import's filter lists, whatever dots the
// folders hold; nothing else is written.
void TstRegisterDialogs::exportAddsTheSuffix()
{
    QFETCH(QString, open);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    // Each data row gets a fresh folder under `m_dir`. The file listing below then sees only this
    // row's output.
    QTemporaryDir folder(m_dir.filePath("suffix-XXXXXX"));
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    // Made for every row, so both the open-at and typed-into cases have a dotted folder to use.
    QVERIFY(dir.mkdir("a.b"));
    connectProduct("KXS1307M");
    const QString log = exportTyping(dir.filePath(open), typed.startsWith('/') ? dir.path() + typed : typed);
    QVERIFY(m_driver->finished());
    QVERIFY2(log.contains("export register success, output file: " + dir.filePath(saved)), qPrintable(log));
    QStringList written;
    // Hidden and system files are listed too, so a leftover temporary file would make the list
    // differ from `saved`.
    for (QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();)
        written << dir.relativeFilePath(it.next());
    QCOMPARE(written, QStringList{saved});
    // `QDir` name filters ignore case unless `QDir::CaseSensitive` is given, so "REGS.XLSX" also
    // matches "*.xlsx".
    QVERIFY(QDir(QFileInfo(dir.filePath(saved)).path()).entryList({"*.xlsx"}).contains(QFileInfo(saved).fileName()));
    QVERIFY(m_boxes->texts().isEmpty());
}

void TstRegisterDialogs::exportAsksBeforeReplacingTheCompletedName_data()
{
    QTest::addColumn<QString>("typed");
    // The answer is carried as an int and cast back to a button before it is handed to the box
    // answerer.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("no suffix, answered No") << "regs" << int(QMessageBox::No) << true << false;
    QTest::newRow("no suffix, answered Yes") << "regs" << int(QMessageBox::Yes) << true << true;
    // The name the dialog returned is the dialog's to ask about.
    QTest::newRow("suffix typed") << "regs.xlsx" << int(QMessageBox::No) << false << true;
}

// regs.xlsx exists and the file dialog confirms nothing (runFileButton), as a platform dialog that asked only
// about the name it returned: the program asks before it replaces the file under the name it completed.
void TstRegisterDialogs::exportAsksBeforeReplacingTheCompletedName()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, replaced);
    // A fresh folder per row holds only `regs.xlsx`, so the final listing shows whether any other
    // file was left.
    QTemporaryDir folder(m_dir.filePath("replace-XXXXXX"));
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("regs.xlsx");
    {
        ZirWorkbook older(path);
        older.write(1, 1, "stale");
        QVERIFY(older.save());
    }
    // Reads the file's bytes, or returns empty when it cannot be opened. Comparing before and
    // after shows an untouched file byte for byte.
    const auto bytes = [&path]() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray older = bytes();
    // Without a non-empty older file, the unchanged-bytes check below would prove nothing.
    QVERIFY(!older.isEmpty());
    connectProduct("KXS1307M");
    // Every message box in this test gets this answer.
    m_boxes->setAnswer(QMessageBox::StandardButton(answer));
    const QString log = exportTo(folder.filePath(typed));
    QVERIFY(m_driver->finished());

    if (asked) {
        QCOMPARE(m_boxes->seen().size(), 1);
        const ZirMessageBoxAnswerer::Seen &box = m_boxes->seen().first();
        // The question names the completed file. It is plain text with Yes and No, and No is the
        // default.
        QCOMPARE(box.text, QString("文件 regs.xlsx 已存在，是否替换？"));
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(int(box.buttons), int(QMessageBox::Yes | QMessageBox::No));
        QCOMPARE(box.defaultButton, QMessageBox::No);
    } else {
        QCOMPARE(m_boxes->texts(), QStringList());
    }
    // Whether or not it replaced the file, the export leaves no other file in the folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"regs.xlsx"});
    if (replaced) {
        QVERIFY2(log.contains("export register success, output file: " + path), qPrintable(log));
        ZirWorkbook book(path);
        QVERIFY(book.load());
        QCOMPARE(book.read(1, 1).toString(), QString("RegisterName"));
    } else {
        QVERIFY2(!log.contains("output file"), qPrintable(log));
        // Answering No leaves the older bytes exactly as they were.
        QCOMPARE(bytes(), older);
    }
}

void TstRegisterDialogs::exportStopsAtASilentRegister()
{
    connectProduct("LQR8843");
    // Reads of trig_timer at 0x0e now get no reply at all, unlike a refusal, which does not stop
    // the export.
    m_sim.failRegister(kLqrAddress, 0x0e, ZirSimModule::RegisterNoReply);
    const QString path = m_dir.filePath("silent.xlsx");
    // Removing any earlier file makes the check below prove that nothing was written.
    QFile::remove(path);
    const int from = m_sim.requestCount();
    const QString log = exportTo(path);
    m_sim.failRegister(kLqrAddress, 0x0e, ZirSimModule::RegisterOk);
    QVERIFY2(log.contains("export register stopped: register trig_timer gave no reply, no file written."),
             qPrintable(log));
    QVERIFY(!QFile::exists(path));
    const QStringList traffic = registerTraffic(m_sim, from);
    // The export ends at the first silent register. The read of 0x0e is the last frame and is not
    // repeated.
    QCOMPARE(traffic.last(), QString("r:0e:4")); // nothing after the silent register
    QCOMPARE(traffic.count("r:0e:4"), 1);
}

void TstRegisterDialogs::importStopsAtASilentRegister()
{
    // The three rows are written in this order: a normal register, the silent one, then one that
    // must not be reached.
    const QString path = m_dir.filePath("three.xlsx");
    {
        ZirWorkbook book(path);
        book.write(1, 1, "RegisterName");
        book.write(1, 2, "value");
        book.write(2, 1, "rst_dly_ctl");
        book.write(2, 2, "0x11");
        book.write(3, 1, "trig_timer");
        book.write(3, 2, "0x22");
        book.write(4, 1, "boost");
        book.write(4, 2, "0x1");
        QVERIFY(book.save());
    }
    connectProduct("LQR8843");
    m_sim.failRegister(kLqrAddress, 0x0e, ZirSimModule::RegisterNoReply);
    const int from = m_sim.requestCount();
    const QString log = importFrom(path);
    m_sim.failRegister(kLqrAddress, 0x0e, ZirSimModule::RegisterOk);
    QVERIFY2(log.contains("import register stopped: register trig_timer gave no reply."), qPrintable(log));
    // The write to 0x0e is sent and gets no reply. The import stops there, so boost is never
    // written.
    QCOMPARE(registerTraffic(m_sim, from), (QStringList{"w:0a:11", "w:0e:22"}));
}

void TstRegisterDialogs::exportReplacesAnOlderFile()
{
    // 120 rows and a third column, more than the export will write, to show the old content is
    // replaced and not overlaid.
    const QString path = m_dir.filePath("older.xlsx");
    {
        ZirWorkbook older(path);
        for (int row = 1; row <= 120; ++row) {
            older.write(row, 1, QString("stale_%1").arg(row));
            older.write(row, 2, "0x1");
            older.write(row, 3, "extra");
        }
        QVERIFY(older.save());
    }
    connectProduct("KXS1307M");
    const QString log = exportTo(path);
    QVERIFY2(log.contains("export register success, output file: " + path), qPrintable(log));
    ZirWorkbook book(path);
    QVERIFY(book.load());
    // The KXS1307M product exports the Kxs2265 register map, so the new file ends at row count +
    // 1, after its header.
    const int count = ZirRegisterFactory::Instance(RegisterTypeKxs2265)->getRegisterNames().size();
    QVERIFY(book.read(count + 1, 1).isValid());
    QVERIFY(!book.hasCell(count + 2, 1));
    QVERIFY(!book.hasCell(120, 1));
    // The old third column is gone as well.
    QVERIFY(!book.hasCell(1, 3));
}

// A workbook that cannot be written (its folder gone before the save) is not kept, and the log says why.
void TstRegisterDialogs::exportReportsAFailedSave()
{
    connectProduct("KXS1307M");
    // A folder of its own is created so it can be deleted while the file dialog closes.
    const QString folder = m_dir.filePath(QStringLiteral("failing_folder_gone"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/regs.xlsx";
    QString log;
    m_driver->on<ZirRegisterConfDlg>([](ZirRegisterConfDlg *d) { d->findChild<QPushButton *>("btnRgExport")->click(); });
    m_driver->on<QFileDialog>([&](QFileDialog *f) {
        chooseFile(f, path);
        // Runs inside the file dialog's step, after `accept` and before the export continues past
        // the dialog, so the chosen folder no longer exists when the export saves.
        QDir(folder).removeRecursively(); // gone before the export saves
    });
    m_driver->on<ZirRegisterConfDlg>([&log](ZirRegisterConfDlg *d) {
        log = browserText(d);
        d->reject();
    });
    action(m_window, "actionRegisterConf")->trigger();
    QVERIFY(m_driver->finished());
    QVERIFY2(log.contains("export register failed, cannot save file: " + path), qPrintable(log));
    QVERIFY(!log.contains("output file"));
    QVERIFY(!QFile::exists(path));
    // `entryList` of the removed folder is empty. No file was recreated under the chosen name or
    // any other.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A workbook written whole that cannot be put on the device or whose rename is refused stays under its
// temporary name, which the log names with the reason.
void TstRegisterDialogs::exportKeptUnderItsTemporaryName_data()
{
    QTest::addColumn<int>("syncError");
    QTest::addColumn<int>("closeError");
    QTest::addColumn<int>("renameError");
    // Each row makes exactly one step fail: the flush to the device, the close, or the rename over
    // the final name.
    QTest::newRow("flush fails") << int(EIO) << 0 << 0;
    QTest::newRow("close fails") << 0 << int(EDQUOT) << 0;
    QTest::newRow("rename refused") << 0 << 0 << int(EACCES);
}

void TstRegisterDialogs::exportKeptUnderItsTemporaryName()
{
    QFETCH(int, syncError);
    QFETCH(int, closeError);
    QFETCH(int, renameError);
    connectProduct("KXS1307M");
    // The data tag names the folder, with spaces replaced, for example "kept_flush_fails".
    const QString folder = m_dir.filePath(QStringLiteral("kept_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/regs.xlsx";
    // `disk` holds the three errors for the export below. Each row sets one of them, and the
    // others stay 0.
    ZirFullDisk disk;
    disk.setSyncError(syncError);
    disk.setCloseError(closeError);
    disk.setRenameError(renameError);
    QString log;
    m_driver->on<ZirRegisterConfDlg>([](ZirRegisterConfDlg *d) { d->findChild<QPushButton *>("btnRgExport")->click(); });
    m_driver->on<QFileDialog>([&](QFileDialog *f) { chooseFile(f, path); });
    m_driver->on<ZirRegisterConfDlg>([&log](ZirRegisterConfDlg *d) {
        log = browserText(d);
        d->reject();
    });
    action(m_window, "actionRegisterConf")->trigger();
    QVERIFY(m_driver->finished());
    QVERIFY2(log.contains("export register incomplete, file saved as: " + path + ".part"), qPrintable(log));
    // With two of the three codes zero, the OR is the row's own error, whose text the log must
    // quote.
    QVERIFY2(log.contains(qt_error_string(syncError | closeError | renameError)), qPrintable(log));
    QVERIFY(!log.contains("output file"));
    // Only the temporary ".part" file is left, under the chosen name plus that suffix.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("regs.xlsx.part")});
    ZirWorkbook kept(path + ".part");
    // The kept file is complete: it loads, and it starts with the export's header.
    QVERIFY2(kept.load(), qPrintable(kept.errorString()));
    QCOMPARE(kept.read(1, 1).toString(), QStringLiteral("RegisterName"));
}

void TstRegisterDialogs::importValueCells_data()
{
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<quint32>("value");
    // Cells are parsed as hex. An exported cell reads back to the value it came from.
    QTest::newRow("exported") << QVariant("0x0000000080000001") << true << 0x80000001u;
    QTest::newRow("bit 31 and all") << QVariant("0xFFFFFFFF") << true << 0xFFFFFFFFu;
    QTest::newRow("no prefix") << QVariant("80000001") << true << 0x80000001u;
    QTest::newRow("blanks around") << QVariant(" 0x12ab ") << true << 0x12abu;
    // A number cell's decimal digits are read as hex digits, so 1234.0 gives 0x1234.
    QTest::newRow("number cell") << QVariant(1234.0) << true << 0x1234u;
    QTest::newRow("empty") << QVariant("") << false << 0u;
    QTest::newRow("missing") << QVariant() << false << 0u;
    QTest::newRow("prefix only") << QVariant("0x") << false << 0u;
    QTest::newRow("negative") << QVariant("-1") << false << 0u;
    QTest::newRow("negative hex") << QVariant("-0x1") << false << 0u;
    // Values must fit 32 bits. Nine significant hex digits are refused.
    QTest::newRow("33 bits") << QVariant("0x1FFFFFFFF") << false << 0u;
    QTest::newRow("malformed") << QVariant("0x12zz") << false << 0u;
    // A number cell with a fraction, or a negative one, is refused rather than rounded.
    QTest::newRow("fraction number") << QVariant(12.5) << false << 0u;
    QTest::newRow("negative number") << QVariant(-3.0) << false << 0u;
}

void TstRegisterDialogs::importValueCells()
{
    QFETCH(QVariant, cell);
    QFETCH(bool, accepted);
    QFETCH(quint32, value);
    // Starts from a value no row expects, so an accepted row must overwrite it.
    quint32 v = 0xdeadbeef;
    QString reason;
    QCOMPARE(ZirRegisterConfDlg::parseImportValue(cell, &v, &reason), accepted);
    if (accepted)
        QCOMPARE(v, value);
    else
        QVERIFY(!reason.isEmpty());
}

// ---- SPAD units ----

namespace {

// Opening the SPAD dialog reads eight 2-byte masks from 0x3e to 0x4c, two addresses apart, then
// the 1-byte mode at 0x12.
const QStringList kSpadReads{"r:3e:2", "r:40:2", "r:42:2", "r:44:2", "r:46:2", "r:48:2", "r:4a:2", "r:4c:2", "r:12:1"};

// Mask k goes to 0x3e + 2k, so k = 7 lands at 0x4c. `masks.value(k)` gives 0 past the vector's
// end, so {} clears all eight.
void setSpadRegisters(ZirSimModule &sim, const QVector<quint16> &masks, quint16 mode)
{
    for (int k = 0; k < 8; ++k)
        sim.setRegister(kAddress, quint16(0x3e + 2 * k), masks.value(k));
    sim.setRegister(kAddress, 0x12, mode);
}

// Buttons are addressed by grid row and column. The grid has 8 rows of 16.
QPushButton *unitButton(ZirKxs2265SpadUnitSetDlg *d, int row, int column)
{
    return d->grid()->button(row, column);
}

} // namespace

void TstRegisterDialogs::spadUnitsLoadAndWrite()
{
    connectProduct("KXS1307M");
    // Only mask 2, at 0x42, has a bit set (0x0400). Mode 1 is also set.
    setSpadRegisters(m_sim, {0, 0, 0x0400, 0, 0, 0, 0, 0}, 1);
    const int from = m_sim.requestCount();
    QStringList afterLoad;
    QStringList afterMode;
    bool checked42 = false;
    int checkedCount = -1;
    bool andMode = true;
    QString label;
    m_driver->on<ZirKxs2265SpadUnitSetDlg>([&](ZirKxs2265SpadUnitSetDlg *d) {
        // Taken inside the step, so it holds exactly what the dialog read while opening.
        afterLoad = registerTraffic(m_sim, from);
        label = unitButton(d, 0, 0)->text();
        checked42 = unitButton(d, 0, 0)->isChecked();
        checkedCount = 0;
        // All 128 buttons are counted, so the single set bit must show as exactly one checked
        // button.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 16; ++c)
                checkedCount += unitButton(d, r, c)->isChecked() ? 1 : 0;
        andMode = d->findChild<QCheckBox *>("checkBox_Mode")->isChecked();
        // Traffic is counted from here, so the mode change must produce its own write at once, not
        // when OK is pressed.
        const int before = m_sim.requestCount();
        d->findChild<QCheckBox *>("checkBox_Mode")->click();
        afterMode = registerTraffic(m_sim, before);
        unitButton(d, 7, 15)->click(); // unit 85: bit 5 of mask 5
        // OK writes all eight masks, and the modal loop ends.
        d->findChild<QPushButton *>("pushButton_OK")->click();
    });
    action(m_window, "actionSpadSetUnit")->trigger();
    QVERIFY(m_driver->finished());
    QCOMPARE(afterLoad, kSpadReads);
    QCOMPARE(label, QString("42"));
    QVERIFY(checked42);
    QCOMPARE(checkedCount, 1);
    QVERIFY(!andMode); // mode 1 is not AndMode
    QCOMPARE(afterMode, QStringList{"w:12:0"});
    const QVector<zirsim::Request> regs = registerRequests(m_sim, from);
    // Index 9 follows the nine opening reads and is the mode write. Its raw bytes pin the 1-byte
    // write frame.
    QCOMPARE(regs.at(9).raw.toHex(' '), QByteArray("a5 03 20 03 00 00 03 12 01 00 00 00"));
    // Mask 2 keeps 0x400. Mask 5 at 0x48 gains bit 5 (0x20) from the clicked button, and masks are
    // written in address order.
    QCOMPARE(registerTraffic(m_sim, from).mid(10), (QStringList{"w:3e:0", "w:40:0", "w:42:400", "w:44:0", "w:46:0",
                                                                "w:48:20", "w:4a:0", "w:4c:0"}));
    QVERIFY(m_boxes->texts().isEmpty());
}

void TstRegisterDialogs::spadUnitsCancelWritesNothing()
{
    connectProduct("KXS1307M");
    // All masks are full, so select-all starts checked.
    setSpadRegisters(m_sim, {0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff}, 0);
    const int from = m_sim.requestCount();
    bool allBox = false;
    bool allBoxAfterClick = true;
    m_driver->on<ZirKxs2265SpadUnitSetDlg>([&](ZirKxs2265SpadUnitSetDlg *d) {
        allBox = d->findChild<QCheckBox *>("checkBox_selectAll")->isChecked();
        unitButton(d, 3, 3)->click();
        // Unchecking any one unit must clear select-all.
        allBoxAfterClick = d->findChild<QCheckBox *>("checkBox_selectAll")->isChecked();
        d->findChild<QPushButton *>("pushButton_Cancel")->click();
    });
    action(m_window, "actionSpadSetUnit")->trigger();
    QVERIFY(m_driver->finished());
    QVERIFY(allBox);
    QVERIFY(!allBoxAfterClick);
    // Cancel writes nothing: the traffic is only the opening reads.
    QCOMPARE(registerTraffic(m_sim, from), kSpadReads);
}

void TstRegisterDialogs::spadUnitsFailedReadBlocksEditing()
{
    connectProduct("KXS1307M");
    setSpadRegisters(m_sim, {1, 2, 3, 4, 5, 6, 7, 8}, 1);
    // The third mask read is refused, so reading stops there and the dialog opens for viewing
    // only.
    m_sim.failRegister(kAddress, 0x42, ZirSimModule::RegisterStatus);
    const int from = m_sim.requestCount();
    bool gridEnabled = true, okEnabled = true, modeEnabled = true, allEnabled = true;
    m_driver->on<ZirKxs2265SpadUnitSetDlg>([&](ZirKxs2265SpadUnitSetDlg *d) {
        gridEnabled = unitButton(d, 0, 0)->isEnabled();
        okEnabled = d->findChild<QPushButton *>("pushButton_OK")->isEnabled();
        modeEnabled = d->findChild<QCheckBox *>("checkBox_Mode")->isEnabled();
        allEnabled = d->findChild<QCheckBox *>("checkBox_selectAll")->isEnabled();
        // `click` does nothing on a disabled button, so no write may follow.
        d->findChild<QPushButton *>("pushButton_OK")->click(); // disabled: nothing happens
        d->findChild<QPushButton *>("pushButton_Cancel")->click();
    });
    action(m_window, "actionSpadSetUnit")->trigger();
    m_sim.failRegister(kAddress, 0x42, ZirSimModule::RegisterOk);
    QVERIFY(m_driver->finished());
    QVERIFY(!gridEnabled);
    QVERIFY(!okEnabled);
    QVERIFY(!modeEnabled);
    QVERIFY(!allEnabled);
    QCOMPARE(registerTraffic(m_sim, from), (QStringList{"r:3e:2", "r:40:2", "r:42:2"}));
    // One message tells the user that the settings could not be read.
    QCOMPARE(m_boxes->texts(), QStringList{"读取SPAD设置失败，不能修改。"});
}

void TstRegisterDialogs::spadUnitsFailedModeWriteReverts()
{
    connectProduct("KXS1307M");
    // Empty masks and mode 1, so the mode box starts unchecked.
    setSpadRegisters(m_sim, {}, 1);
    bool before = true, after = true;
    m_driver->on<ZirKxs2265SpadUnitSetDlg>([&](ZirKxs2265SpadUnitSetDlg *d) {
        auto *mode = d->findChild<QCheckBox *>("checkBox_Mode");
        before = mode->isChecked();
        // Only the mode write the click sends is refused.
        m_sim.failNextRegisterRequests(1, ZirSimModule::RegisterStatus);
        mode->click();
        after = mode->isChecked();
        d->findChild<QPushButton *>("pushButton_Cancel")->click();
    });
    action(m_window, "actionSpadSetUnit")->trigger();
    QVERIFY(m_driver->finished());
    // The box is unchecked both before and after: after the refused write it shows the register's
    // unchanged mode 1 again.
    QVERIFY(!before);
    QVERIFY(!after);
    QCOMPARE(m_sim.registerValue(kAddress, 0x12), 1u);
    QCOMPARE(m_boxes->texts(), QStringList{"设置失败"});
}

void TstRegisterDialogs::spadUnitsOkStaysOpenOnAFailedWrite()
{
    connectProduct("KXS1307M");
    setSpadRegisters(m_sim, {}, 1);
    bool stillOpen = false;
    int result = -1;
    m_driver->on<ZirKxs2265SpadUnitSetDlg>([&](ZirKxs2265SpadUnitSetDlg *d) {
        // Every unit is checked, so each mask write is 0xffff.
        d->grid()->setAllChecked(true);
        m_sim.failNextRegisterRequests(1, ZirSimModule::RegisterStatus);
        // The first write is refused. The dialog shows the failure and stays open instead of
        // accepting.
        d->findChild<QPushButton *>("pushButton_OK")->click();
        stillOpen = d->isVisible();
        // A second OK writes all eight again and closes.
        d->findChild<QPushButton *>("pushButton_OK")->click();
        // `result` is read while the dialog still exists. 1 is `QDialog::Accepted`.
        result = d->result();
    });
    action(m_window, "actionSpadSetUnit")->trigger();
    QVERIFY(m_driver->finished());
    QVERIFY(stillOpen);
    QCOMPARE(result, 1);
    QCOMPARE(m_boxes->texts(), QStringList{"设置失败"});
    // All eight masks hold 0xffff: the second OK rewrote every one, including the first.
    for (int k = 0; k < 8; ++k)
        QCOMPARE(m_sim.registerValue(kAddress, quint16(0x3e + 2 * k)), 0xffffu);
}

// ---- preferences ----

void TstRegisterDialogs::preferencesShowTheChip()
{
    connectProduct("KXS1307M");
    // The shown values are derived from a 100000000 count: 100000000 / 250 = 400000 Hz, and
    // 100000000 / (13333 × 250) ≈ 30.0008, shown as 30 FPS.
    m_sim.setRegister(kAddress, 0x08, 250);
    m_sim.setRegister(kAddress, 0x0c, 13333);
    // The dialog shows the high byte of 0x642e, 0x64 = 100, as the sub-fix value.
    m_sim.setRegister(kAddress, 0x9a, 0x642e);
    m_sim.setRegister(kAddress, 0x98, 63);
    QString freq, fps, subfix, calNum, title;
    bool frameHidden = false;
    m_driver->on<Zir2265PreferencesDialog>([&](Zir2265PreferencesDialog *d) {
        freq = d->findChild<QComboBox *>("m_laserFreqComboBox")->currentText();
        fps = d->findChild<QLineEdit *>("m_fpsLineEdit")->text();
        subfix = d->findChild<QLineEdit *>("m_tdcSubfixLineEdit")->text();
        calNum = d->findChild<QLineEdit *>("m_calNumLineEdit")->text();
        frameHidden = !d->findChild<QFrame *>("m_frame")->isVisible();
        title = d->windowTitle();
        d->reject();
    });
    action(m_window, "PerferencesActrion")->trigger();
    QVERIFY(m_driver->finished());
    QCOMPARE(freq, QString("400000"));
    QCOMPARE(fps, QString("30"));
    QCOMPARE(subfix, QString("100"));
    QCOMPARE(calNum, QString("63"));
    QVERIFY(frameHidden);
    QCOMPARE(title, QString("KXS1307M参数设置"));
}

void TstRegisterDialogs::preferencesWrites_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("writes");  // register write frames
    QTest::addColumn<QString>("message");
    // 100000000 / 400000 = 250 = 0xfa.
    QTest::newRow("400 kHz") << "m_laserFreqComboBox" << "m_setLaserFreqPushButton" << "400000" << "w:08:fa" << "设置成功";
    // 100000000 / 3000000 = 33.33, written as 33 = 0x21.
    QTest::newRow("3 MHz") << "m_laserFreqComboBox" << "m_setLaserFreqPushButton" << "3000000" << "w:08:21" << "设置成功";
    QTest::newRow("1000 Hz") << "m_laserFreqComboBox" << "m_setLaserFreqPushButton" << "1000" << "" << "参数错误";
    // 100000000 / 1525 = 65573 does not fit 16 bits, while 1526 gives 65530 = 0xfffa.
    QTest::newRow("1525 Hz") << "m_laserFreqComboBox" << "m_setLaserFreqPushButton" << "1525" << "" << "参数错误";
    QTest::newRow("1526 Hz") << "m_laserFreqComboBox" << "m_setLaserFreqPushButton" << "1526" << "w:08:fffa" << "设置成功";
    // Above 100 MHz the count falls below 1, so the value is refused, as is 0 Hz.
    QTest::newRow("above 100 MHz") << "m_laserFreqComboBox" << "m_setLaserFreqPushButton" << "100000001" << "" << "参数错误";
    QTest::newRow("0 Hz") << "m_laserFreqComboBox" << "m_setLaserFreqPushButton" << "0" << "" << "参数错误";
    // With 250 from register 0x08, 100000000 / 30 / 250 = 13333 = 0x3415.
    QTest::newRow("30 FPS") << "m_fpsLineEdit" << "m_setFpsPushButton" << "30" << "w:0c:3415" << "设置成功";
    QTest::newRow("0 FPS") << "m_fpsLineEdit" << "m_setFpsPushButton" << "0" << "" << "参数错误";
    QTest::newRow("empty FPS") << "m_fpsLineEdit" << "m_setFpsPushButton" << "" << "" << "参数错误";
    // 100000000 / 1 / 250 = 400000 pulses do not fit the 18-bit count.
    QTest::newRow("1 FPS") << "m_fpsLineEdit" << "m_setFpsPushButton" << "1" << "" << "参数错误";
    // The new value replaces the high byte only, so 255 with the kept 0x2e gives 0xff2e. 256 needs
    // 9 bits and is refused.
    QTest::newRow("sub-fix 0xff") << "m_tdcSubfixLineEdit" << "m_setTdcSubfixPushButton" << "255" << "w:9a:ff2e" << "设置成功";
    QTest::newRow("sub-fix 256") << "m_tdcSubfixLineEdit" << "m_setTdcSubfixPushButton" << "256" << "" << "参数错误";
    QTest::newRow("cal num 128") << "m_calNumLineEdit" << "m_setCalNumPushButton" << "128" << "" << "参数错误";
    QTest::newRow("cal num -1") << "m_calNumLineEdit" << "m_setCalNumPushButton" << "-1" << "" << "参数错误";
}

void TstRegisterDialogs::preferencesWrites()
{
    QFETCH(QString, widget);
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(QString, writes);
    QFETCH(QString, message);
    connectProduct("KXS1307M");
    m_sim.setRegister(kAddress, 0x08, 250);
    m_sim.setRegister(kAddress, 0x0c, 13333);
    m_sim.setRegister(kAddress, 0x9a, 0x642e);
    int from = 0;
    m_driver->on<Zir2265PreferencesDialog>([&](Zir2265PreferencesDialog *d) {
        // Counted from inside the step, so the reads made while the dialog opened are excluded.
        from = m_sim.requestCount();
        QWidget *w = d->findChild<QWidget *>(widget);
        // The frequency is chosen from a combo box. The other values are typed into line edits.
        if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->setCurrentText(text);
        else
            qobject_cast<QLineEdit *>(w)->setText(text);
        d->findChild<QPushButton *>(button)->click();
        d->reject();
    });
    action(m_window, "PerferencesActrion")->trigger();
    QVERIFY(m_driver->finished());
    QStringList written;
    for (const QString &t : registerTraffic(m_sim, from)) {
        if (t.startsWith("w:"))
            written << t;
    }
    // Only writes are compared. A refused row expects none and the error message.
    QCOMPARE(written.join(' '), writes);
    QCOMPARE(m_boxes->texts(), QStringList{message});
}

void TstRegisterDialogs::preferencesWideValuesOpen()
{
    connectProduct("KXS1307M");
    // 100000000 / 32768 = 3051.76, shown as 3051.
    m_sim.setRegister(kAddress, 0x08, 32768);
    m_sim.setRegister(kAddress, 0x0c, 131072);
    QString freq, fps;
    m_driver->on<Zir2265PreferencesDialog>([&](Zir2265PreferencesDialog *d) {
        freq = d->findChild<QComboBox *>("m_laserFreqComboBox")->currentText();
        fps = d->findChild<QLineEdit *>("m_fpsLineEdit")->text();
        d->reject();
    });
    action(m_window, "PerferencesActrion")->trigger();
    QVERIFY(m_driver->finished());
    QCOMPARE(freq, QString("3051"));
    // 131072 × 32768 is 2^32, which overflows 32 bits. The quotient 100000000 / 2^32 gives 0.
    QCOMPARE(fps, QString("0")); // 100000000 / (131072 x 32768), in 64 bits
}

// ---- trim and SPAD voltage ----

void TstRegisterDialogs::spadVoltageSequence()
{
    connectProduct("KXS1307M");
    // The sequence reads each of these and writes it back changed: 0x0ff0 becomes 0x0ff3, and
    // 0x4000 becomes 0x4001.
    m_sim.setRegister(kAddress, 0x78, 0x0ff0);
    m_sim.setRegister(kAddress, 0x7a, 0x4000);
    const int from = m_sim.requestCount();
    action(m_window, "actionManualSpadVol")->trigger();
    QVERIFY(child<QGroupBox>(m_window, "groupBox_volconf")->isVisible());
    // The group is shown with 572 in the spin box, which the last write, 0x23c, carries to 0x66.
    QCOMPARE(child<QSpinBox>(m_window, "spinBox_vol")->value(), 572);
    // Created before the click, so it records the result message the click shows.
    QSignalSpy messages(m_window->statusBar(), &QStatusBar::messageChanged);
    child<QPushButton>(m_window, "pushButton_volConfig")->click();
    QCOMPARE(registerTraffic(m_sim, from),
             (QStringList{"r:78:2", "w:78:ff3", "r:7a:2", "w:7a:4001", "w:64:27b", "w:66:23c"}));
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.first().first().toString(), QString("KXS2265_ManualConSpadVol result: 0"));
}

void TstRegisterDialogs::trimExchangeCount()
{
    connectProduct("KXS1307M");
    m_sim.setRegister(kAddress, 0xaa, 0);
    const int from = m_sim.requestCount();
    // The input dialog asks for a count, and 5 is entered.
    m_driver->on<QInputDialog>([](QInputDialog *in) {
        in->setIntValue(5);
        in->accept();
    });
    action(m_window, "actionTrim")->trigger();
    QVERIFY(m_driver->finished());
    const QStringList traffic = registerTraffic(m_sim, from);
    // The total number of frames pins the whole sequence that follows the count of 5.
    QCOMPARE(traffic.size(), 268);
    QCOMPARE(traffic.mid(0, 4), (QStringList{"r:aa:2", "w:aa:42", "r:d4:2", "w:d4:2"}));
    QCOMPARE(traffic.mid(4, 6), (QStringList{"r:aa:2", "w:aa:42", "w:bc:0", "r:ae:2", "w:ae:2", "r:b4:4"}));
    // The sequence ends on a 4-byte read at 0xb4, and result 0 is shown in the status bar.
    QCOMPARE(traffic.last(), QString("r:b4:4"));
    QCOMPARE(m_window->statusBar()->currentMessage(), QString("KXS2265_TdcManual_Trim result: 0"));
}

void TstRegisterDialogs::trimStopsAtARefusedRead()
{
    connectProduct("KXS1307M");
    const int from = m_sim.requestCount();
    // Accepts the count the dialog offers.
    m_driver->on<QInputDialog>([](QInputDialog *in) { in->accept(); });
    m_sim.failNextRegisterRequests(1, ZirSimModule::RegisterStatus);
    action(m_window, "actionTrim")->trigger();
    // The first read is refused, so the routine stops after one frame and reports -1.
    QCOMPARE(registerTraffic(m_sim, from), QStringList{"r:aa:2"});
    QCOMPARE(m_window->statusBar()->currentMessage(), QString("KXS2265_TdcManual_Trim result: -1"));
}

void TstRegisterDialogs::kxs2265ActionsRefusedOnAnotherChip()
{
    connectProduct("LQR8843");
    const int from = m_sim.requestCount();
    // Shows that none of these actions opens an input dialog on the LQR8843.
    ZirInputDialogRefuser inputs;
    action(m_window, "actionTrim")->trigger();
    action(m_window, "actionManualSpadVol")->trigger();
    child<QPushButton>(m_window, "pushButton_volConfig")->click();
    action(m_window, "actionSpadSetUnit")->trigger();
    action(m_window, "PerferencesActrion")->trigger();
    QCOMPARE(inputs.seen(), 0);
    // Nothing is sent for any of the five actions.
    QVERIFY(registerTraffic(m_sim, from).isEmpty());
    // Three messages, in trigger order, are all the user sees for the five actions.
    QCOMPARE(m_boxes->texts(), (QStringList{"当前产品型号不支持Trim功能！", "当前产品型号不支持SPAD电压配置功能！",
                                            "此型号spadUnit set功能暂未实现!"}));
}

// ---- routines ----

void TstRegisterDialogs::routineMaskedWrite()
{
    connectProduct("KXS1307M");
    m_sim.setRegister(kAddress, 0x02, 0x1234);
    int from = m_sim.requestCount();
    // The masked write reads first: (0x1234 & ~0x0101) | (0x0101 & 0x0101) = 0x1335.
    QCOMPARE(KXS2265_WriteReg(0x02, 2, 0x0101, 0x0101), 0);
    QCOMPARE(registerTraffic(m_sim, from), (QStringList{"r:02:2", "w:02:1335"}));
    from = m_sim.requestCount();
    // `KXS2265_PlainMask` writes the value as given, without reading first.
    QCOMPARE(KXS2265_WriteReg(0x02, 2, 0x0101, KXS2265_PlainMask), 0);
    QCOMPARE(registerTraffic(m_sim, from), QStringList{"w:02:101"});
    // A failed read before a masked write writes nothing.
    from = m_sim.requestCount();
    m_sim.failNextRegisterRequests(1, ZirSimModule::RegisterStatus);
    QCOMPARE(KXS2265_WriteReg(0x02, 2, 0x0101, 0x0001), -1);
    QCOMPARE(registerTraffic(m_sim, from), QStringList{"r:02:2"});
    // A refused write is a failure.
    m_sim.failNextRegisterRequests(1, ZirSimModule::RegisterStatus);
    QCOMPARE(KXS2265_WriteReg(0x02, 2, 0, KXS2265_PlainMask), -1);
    // The example frames.
    from = m_sim.requestCount();
    const quint8 mode[2] = {0x01, 0x00};
    // Sends two value bytes to 0x12, and the raw frame below must match.
    QCOMPARE(i2c_master_Send(0x12, mode, 2), 0);
    quint8 buf[4];
    // Reads 4 bytes at 0xB4 with a 50 argument.
    QCOMPARE(i2c_master_Rev(0xB4, buf, 4, 50), 0);
    const QVector<zirsim::Request> regs = registerRequests(m_sim, from);
    QCOMPARE(regs.at(0).raw.toHex(' '), QByteArray("a5 03 20 03 00 00 04 12 02 01 00 00 00"));
    QCOMPARE(regs.at(1).raw.toHex(' '), QByteArray("a5 03 20 04 00 00 02 b4 04 00 00"));
}

void TstRegisterDialogs::routineTableAndWidth()
{
    connectProduct("KXS1307M");
    int from = m_sim.requestCount();
    // Width 3 is refused before anything is sent.
    QCOMPARE(KXS2265_WriteReg(0x02, 3, 1, KXS2265_PlainMask), -1);
    // A table whose only entry is this one writes nothing and succeeds.
    const KXS2265_RegTableEntry empty[] = {{0xFF, 0xFF, 0xFFFFFFFF, 0}};
    QCOMPARE(KXS2265_WriteRegTable(empty), 0);
    QVERIFY(registerTraffic(m_sim, from).isEmpty());
    m_sim.setRegister(kAddress, 0x1e, 0xff);
    m_sim.setRegister(kAddress, 0x02, 0);
    m_sim.setRegister(kAddress, 0x00, 0x100);
    from = m_sim.requestCount();
    QCOMPARE(KXS2265_Init(), 0);
    // `KXS2265_Init` writes 0x1e outright and masks bits into 0x02 and 0x00: 0 becomes 0x101, and
    // 0x100 becomes 0x101.
    QCOMPARE(registerTraffic(m_sim, from), (QStringList{"w:1e:0", "r:02:2", "w:02:101", "r:00:2", "w:00:101"}));
    // A table stops at its first failure.
    from = m_sim.requestCount();
    m_sim.failRegister(kAddress, 0x02, ZirSimModule::RegisterStatus);
    QCOMPARE(KXS2265_Init(), -1);
    m_sim.failRegister(kAddress, 0x02, ZirSimModule::RegisterOk);
    // The refused read of 0x02 ends the table, so 0x00 is never touched.
    QCOMPARE(registerTraffic(m_sim, from), (QStringList{"w:1e:0", "r:02:2"}));
}

void TstRegisterDialogs::routineLaserFreqFps()
{
    connectProduct("KXS1307M");
    int from = m_sim.requestCount();
    QCOMPARE(KXS2265_SetLaserFreqFps(30, 1000000), 0);
    // 100000000 / 1000000 = 100 = 0x64 cycles, and 100000000 / 30 / 100 = 33333 = 0x8235 pulses.
    QCOMPARE(registerTraffic(m_sim, from), (QStringList{"w:08:64", "w:0c:8235"}));
    from = m_sim.requestCount();
    QCOMPARE(KXS2265_SetLaserFreqFps(30, 1000), -1);      // 100000 cycles do not fit 16 bits
    QCOMPARE(KXS2265_SetLaserFreqFps(1, 1000000), -1);    // 1000000 pulses do not fit 18 bits
    QCOMPARE(KXS2265_SetLaserFreqFps(0, 1000000), -1);
    QCOMPARE(KXS2265_SetLaserFreqFps(30, 0), -1);
    // Each refused argument pair sends nothing.
    QVERIFY(registerTraffic(m_sim, from).isEmpty());
}

void TstRegisterDialogs::routineSpadUnits()
{
    connectProduct("KXS1307M");
    // `set[0]` is the mode, then two bytes per row, low byte first: `set[1 + 2r]` and `set[2 +
    // 2r]`.
    quint8 set[17] = {};
    set[0] = 1;
    // Row 7's low byte is 0x01, so row 7 = 0x0001.
    set[1 + 14] = 0x01; // row 7 = 0x0001
    // `set[2]` is row 0's high byte, so row 0 = 0x8000.
    set[1 + 1] = 0x80;  // row 0 = 0x8000
    const int from = m_sim.requestCount();
    QCOMPARE(KXS2265_SetSpadUnits(set), 0);
    // Rows are written in reverse: row 7 goes to 0x3e and row 0 to 0x4c, then the mode to 0x12.
    QCOMPARE(registerTraffic(m_sim, from), (QStringList{"w:3e:1", "w:40:0", "w:42:0", "w:44:0", "w:46:0", "w:48:0",
                                                        "w:4a:0", "w:4c:8000", "w:12:1"}));
}

void TstRegisterDialogs::routineReadChecksTheReply()
{
    connectProduct("KXS1307M");
    m_sim.setRegister(kAddress, 0x9e, 0xbeef);
    // Every read below fails, so these bytes must survive to the final check.
    quint8 buf[4] = {0x11, 0x22, 0x33, 0x44};
    m_sim.failNextRegisterRequests(1, ZirSimModule::RegisterStatus);
    QCOMPARE(i2c_master_Rev(0x9e, buf, 2, 50), -1);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 4).toHex(), QByteArray("11223344"));
    quint16 out = 7;
    m_sim.failNextRegisterRequests(1, ZirSimModule::RegisterStatus);
    // A failed read leaves the output at its old value, 7.
    QCOMPARE(KXS2265_ReadHistoutTrigger(&out), -1);
    QCOMPARE(out, quint16(7));
    QCOMPARE(KXS2265_ReadHistoutTrigger(&out), 0);
    QCOMPARE(out, quint16(0xbeef));
    // A reply of another width than asked is no value.
    m_sim.setReply(kAddress, 0x04, QByteArray::fromHex("000101"));
    QCOMPARE(i2c_master_Rev(0x9e, buf, 2, 50), -1);
    // A width of 4 is refused as well.
    m_sim.setReply(kAddress, 0x04, QByteArray::fromHex("000405060708"));
    QCOMPARE(i2c_master_Rev(0x9e, buf, 2, 50), -1);
    // A refusal is one whatever bytes follow its status: a complete value of the asked width included.
    for (const char *status : {"01", "80", "ff"}) {
        m_sim.setReply(kAddress, 0x04, QByteArray::fromHex(QByteArray(status) + "02efbe"));
        QCOMPARE(i2c_master_Rev(0x9e, buf, 2, 50), -1);
        out = 7;
        QCOMPARE(KXS2265_ReadHistoutTrigger(&out), -1);
        QCOMPARE(out, quint16(7));
    }
    // Status 0, width 2, and the value 0xbeef sent low byte first is accepted.
    m_sim.setReply(kAddress, 0x04, QByteArray::fromHex("0002efbe"));
    QCOMPARE(KXS2265_ReadHistoutTrigger(&out), 0);
    QCOMPARE(out, quint16(0xbeef));
    // Removes the override, so later reads come from the register file again.
    m_sim.clearReply(kAddress, 0x04);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 4).toHex(), QByteArray("11223344"));
}

void TstRegisterDialogs::routineLaserDriverTakesBothValues()
{
    connectProduct("KXS1307M");
    m_sim.setRegister(kAddress, 0x7c, 0xff00);
    // The high byte 0xff is kept and only the low byte changes. Swapping the arguments gives
    // 0xff0d and then 0xff03, so both values reach the register.
    QCOMPARE(KXS2265_LaserDriverConfig(0, 3), 0);
    QCOMPARE(m_sim.registerValue(kAddress, 0x7c), 0xff0du);
    QCOMPARE(KXS2265_LaserDriverConfig(1, 0), 0);
    QCOMPARE(m_sim.registerValue(kAddress, 0x7c), 0xff03u);
}

void TstRegisterDialogs::routineAutoTrimReadyOnTheLastPoll()
{
    connectProduct("KXS1307M");
    m_sim.setRegister(kAddress, 0xb0, 0x1);
    // Polls 1 to 499 are refused (not ready); the 500th sees the bit.
    m_sim.failRegister(kAddress, 0xb0, ZirSimModule::RegisterStatus, 499);
    const int from = m_sim.requestCount();
    QCOMPARE(KXS2265_TdcAutoTrim(), 0);
    const QStringList traffic = registerTraffic(m_sim, from);
    QCOMPARE(traffic.count("r:b0:1"), 500);
    // Once the ready bit is seen, the routine ends by writing 0 to 0xd4.
    QCOMPARE(traffic.last(), QString("w:d4:0"));
    // Never ready: 500 polls, tdc_mode back to 0, failure.
    m_sim.setRegister(kAddress, 0xb0, 0x0);
    QCOMPARE(KXS2265_TdcAutoTrim(), -1);
    // When never ready, 0xd4 is back at 0 and the routine returns -1.
    QCOMPARE(m_sim.registerValue(kAddress, 0xd4), 0u);
}

void TstRegisterDialogs::routineDelayRunsNoEvents()
{
    bool ran = false;
    // Queued for the event loop's next pass.
    QTimer::singleShot(0, this, [&ran] { ran = true; });
    KXS2265_Delay(20);
    // The delay must not process events, or the queued lambda would already have run.
    QVERIFY(!ran);
    // `QTRY_VERIFY` spins the event loop, so the lambda does run afterwards.
    QTRY_VERIFY(ran);
}

// Creates the application and runs each private slot in declaration order, each `_data` slot
// supplying the rows for the slot of the same name.
QTEST_MAIN(TstRegisterDialogs)
#include "tst_registerdialogs.moc"
