// Widget tests of the display settings, baud-rate and login dialogs and of the menu actions that open
// them, on the offscreen platform: the real business layer, communication thread and serial transport
// talking to a simulated module on a pseudo-terminal.
#include "tests/ui/ZirMessageBoxAnswerer.h"
#include "tests/ui/ZirModalDriver.h"
#include "tests/ui/ZirWindowFixture.h"

#include "app/ZirConfig.h"
#include "bll/ZirDataSaveWorker.h"
#include "charts/ZirHistogramChart.h"
#include "dialogs/BaudRateAndI2cAddrSetDlg.h"
#include "dialogs/ZirDataSettingDlg.h"
#include "dialogs/ZirLoginDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <qcustomplot.h>

using namespace zirui;

namespace {

// Bus address the LQR8843 tests script and expect frames on; scriptLqr8843 sets its replies
// alongside those at kAddress, so one simulator serves both products.
constexpr quint8 kLqrAddress = 2;
// Command bytes compared with zirsim::Request::cmd by indexOfCmd and used as keys for the
// simulator's scripted replies.
constexpr quint8 kCmdSetExposure = 0x09;
constexpr quint8 kCmdGetExposure = 0x0B;
constexpr quint8 kCmdSetBaud = 0x10;
constexpr quint8 kCmdGetBaud = 0x11;
constexpr quint8 kCmdSetI2c = 0x12;
constexpr quint8 kCmdGetI2c = 0x13;
constexpr quint8 kCmdFirmwarePacket = 0xF0;
constexpr quint8 kCmdFirmwareReady = 0xF1;

// Builds expected frames and reply payloads from hex text, so a request compares byte for byte
// with Request::raw or Request::payload.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// zirDriveModal for a dialog class: `drive` gets the dialog as that class.
template <typename T> bool driveModal(const std::function<void()> &trigger, const std::function<void(T *)> &drive)
{
    // zirDriveModal is given T's class name from its meta-object and hands back a QDialog; the
    // static_cast to T assumes the dialog it passes is of that class.
    return zirDriveModal(trigger, T::staticMetaObject.className(),
                         [&](QDialog *d) { drive(static_cast<T *>(d)); });
}

// An empty reply stands for a module that does not answer.
void scriptReply(ZirSimModule &sim, quint8 address, quint8 cmd, const QByteArray &reply)
{
    // Lets a data row mean "no answer" with an empty QByteArray: the scripted reply is removed
    // rather than set to an empty payload.
    if (reply.isEmpty())
        sim.clearReply(address, cmd);
    else
        sim.setReply(address, cmd, reply);
}

// Passes "<unset>" as the fallback, so a key that was never written shows up as that text in a
// failing comparison instead of as an empty value.
QByteArray stored(const char *section, const char *key) { return configIni().getString(section, key, "<unset>"); }

// Lists the method signatures a class declares itself, so metaObjects can pin a dialog's exact
// slots.
QStringList slotsOf(const QMetaObject &mo)
{
    QStringList list;
    // Starting at methodOffset skips every method inherited from QDialog and QObject; signals and
    // invokables the class declares would still appear, so an exact list also rules those out. A
    // signature reads like "on_buttonBox_accepted()".
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        list << QString::fromLatin1(mo.method(i).methodSignature());
    return list;
}

// Chooses a file in Qt's own file dialog and accepts it. The name is typed into the dialog's file-name
// field: selectFile leaves that field alone once it has the keyboard focus, which it may have by then.
void chooseFile(QFileDialog *dialog, const QString &path)
{
    // Pointing the dialog at the file's folder lets the bare file name typed below resolve there:
    // for ".../tmp/image.bin" the directory becomes ".../tmp" and the name "image.bin".
    dialog->setDirectory(QFileInfo(path).absolutePath());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    // On failure QVERIFY returns from this helper only; the failure is still recorded against the
    // running test, which then fails.
    QVERIFY(name);
    name->setText(QFileInfo(path).fileName());
    // accept is virtual, so QFileDialog's own accept still runs through the QDialog pointer and
    // takes the typed name as the selection.
    static_cast<QDialog *>(dialog)->accept();
}

// `from` is a count taken earlier with requestCount, so the slice holds only what the module
// received since then; a `from` past the end gives an empty list.
QVector<zirsim::Request> requestsFrom(const ZirSimModule &sim, int from)
{
    return sim.requests().mid(from);
}

// Linear search from `from`; -1 when the command is absent. Tests compare the returned indices to
// check the order in which commands reached the module.
int indexOfCmd(const QVector<zirsim::Request> &requests, quint8 cmd, int from = 0)
{
    for (int i = from; i < requests.size(); ++i) {
        if (requests[i].cmd == cmd)
            return i;
    }
    return -1;
}

// The restart after a stop is queued: on a loaded machine it can take longer than any fixed wait.
// Waits (up to 5 s) until a line-stream start follows the last stop sent since `from`.
bool waitForRestart(const ZirSimModule &sim, int from)
{
    // qWaitFor keeps processing events while it polls, so the queued restart can actually be sent;
    // it returns false if the condition is still unmet after the timeout.
    return QTest::qWaitFor(
        [&] {
            const QVector<zirsim::Request> requests = requestsFrom(sim, from);
            // -1 means no stop seen yet; the check below then fails and the poll continues.
            int stop = -1;
            // Each search resumes one past the previous hit, so the loop ends on the last stop:
            // with stops at 2 and 7, stop ends as 7.
            for (int i = indexOfCmd(requests, kCmdStop); i >= 0; i = indexOfCmd(requests, kCmdStop, i + 1))
                stop = i;
            // Searching from `stop` returns at least `stop`, and that slot holds a stop, so only a
            // later line request makes this true; -1 (no line request yet) fails the comparison.
            return stop >= 0 && indexOfCmd(requests, kCmdLine, stop) > stop;
        },
        5000);
}

QPushButton *okButton(QWidget *dialog)
{
    // Both settings dialogs hold a button box named "buttonBox"; clicking its Ok button emits
    // accepted, which reaches the on_buttonBox_accepted slots that metaObjects pins.
    return dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
}

} // namespace

// Qt Test case: the simulator, temporary directory and communication thread live for the whole
// run, while each test function gets a fresh MainWindow and message-box answerer from init that
// cleanup removes.
class TstDialogsDisplay : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, then init and cleanup around every test function and every
    // data row, then cleanupTestCase once.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void metaObjects();
    // Data function: each row it adds runs dataSettingPages once, with init and cleanup around it.
    void dataSettingPages_data();
    void dataSettingPages();
    void refusedRangeKeepsTheDialogOpenAndTheStoreUnchanged();
    void untouchedValuesAreWrittenBackAsLoaded();
    void colourPickedInQtsOwnDialog();
    void validOkChangesIntervalAndRangeWhileStreaming();
    void histogramSavingChosenDuringALineRecording();

    void baudRateChangeDisconnects();
    void oddI2cAddressRefusedEvenOneSent();
    void baudRateNoChoiceSendsNothing_data();
    void baudRateNoChoiceSendsNothing();
    void baudDialogCancelRestartsTheStream();
    void baudRateRefusedForOtherProducts();
    void baudRateChangeInBootModeKeepsThePort();

    void exposure_data();
    void exposure();
    void versionText();
    void notConnectedActions_data();
    void notConnectedActions();
    void firmwareUpdateFromQtsFileDialog();
    void firmwareUpdateOfAnEmptyImage();
    void userSettingsRefusal();

    void login_data();
    void login();

private:
    // Selects product, chart and port, clicks connect, and returns only once the link is up and
    // the first stream start has reached the module.
    void connectProduct(const QString &product, const QString &chart, const QByteArray &version);
    void scriptLqr8843();
    // Opens the baud dialog from its menu action, lets `act` answer it, and returns the requests since.
    QVector<zirsim::Request> runBaudDialog(const std::function<void(BaudRateAndI2cAddrSetDlg *)> &act);
    // Looks a menu action up by object name; a wrong name gives nullptr.
    QAction *action(const char *name) { return m_window->findChild<QAction *>(name); }

    // Becomes the working directory, so config.ini and the result folders land inside it and are
    // removed with it.
    QTemporaryDir m_dir;
    QString m_oldDir;
    // One simulated module for the whole run; init re-scripts its replies and clears its request
    // log before each test.
    ZirSimModule m_sim;
    // Created in init and handed to dropWindow in cleanup.
    MainWindow *m_window = nullptr;
    // Answers the message boxes a test raises and records their texts and titles for the checks;
    // recreated per test so each starts with none seen.
    ZirMessageBoxAnswerer *m_boxes = nullptr;
};

void TstDialogsDisplay::initTestCase()
{
    // The temporary directory must exist before it becomes the working directory.
    QVERIFY(m_dir.isValid());
    m_oldDir = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    // Set before any dialog is created so file and colour dialogs are Qt's own widgets, which the
    // driver can find as top-level widgets and fill in through children such as "fileNameEdit".
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The relative path resolves inside the temporary directory because setCurrent ran first.
    loadConfig("./config.ini");
    QVERIFY(m_sim.start());
    // Set before any MainWindow exists; init later selects this same port name in the port combo
    // box.
    qputenv("ZIR_EXTRA_PORTS", m_sim.portName().toLocal8Bit());
    startCommunicationThread();
}

void TstDialogsDisplay::cleanupTestCase()
{
    // Restores the old directory before m_dir is destroyed and removes the temporary one.
    QDir::setCurrent(m_oldDir);
}

void TstDialogsDisplay::init()
{
    // Every test starts from the defaults: the previous window wrote its configuration on destruction.
    QFile::remove("config.ini");
    // Removing the file alone would leave the values already loaded in memory; clearing the store
    // too makes the reload start from defaults.
    configIni().clear();
    loadConfig("./config.ini");
    ZirBll *bll = ZirBll::instance();
    // One result folder per test function, so the file counts in
    // histogramSavingChosenDuringALineRecording see only that test's output.
    bll->saveWorker()->setResultFolder(m_dir.filePath(QString("result_%1").arg(QTest::currentTestFunction())));
    // Re-reads the line, histogram and heat settings into the business layer from the fresh
    // configuration, undoing any changes a previous test made there.
    bll->initLineSettings();
    bll->initHisSettings();
    bll->initHeatSettings();
    // Scripted before the window exists, so every reply is in place before a test connects.
    scriptModule(m_sim, "KXS1307M_V1.0.0");
    m_sim.setReply(kAddress, kCmdGetBaud, hex("000e1000")); // 921600
    m_sim.setReply(kAddress, kCmdGetI2c, hex("a2"));
    scriptLqr8843();
    // Zeroes the log, so notConnectedActions can expect a request count of 0 and indices in every
    // test count from this point.
    m_sim.clearRequests();
    m_window = new MainWindow;
    m_window->show();
    // The window must be exposed before its combo boxes and buttons are driven like a user's.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Defaults for tests that do not call connectProduct; connectProduct selects its own product,
    // chart and port.
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText("KXS1307M");
    child<QComboBox>(m_window, "cmb_chart_type")->setCurrentText("折线图");
    child<QComboBox>(m_window, "cmb_serial_port")->setCurrentText(m_sim.portName());
    // Created after the window, so boxes from constructing it are not recorded.
    m_boxes = new ZirMessageBoxAnswerer;
}

void TstDialogsDisplay::cleanup()
{
    // The answerer goes first; the window's destruction then writes its configuration, which init
    // removes before the next test.
    delete m_boxes;
    m_boxes = nullptr;
    dropWindow(m_window);
}

void TstDialogsDisplay::scriptLqr8843()
{
    // A single zero byte answers the stop command at the LQR8843 address.
    m_sim.setReply(kLqrAddress, kCmdStop, QByteArray(1, '\0'));
    m_sim.setReply(kLqrAddress, kCmdVersion, "LQR8843_V1.0.0");
    // Scripts the line stream at the LQR8843 address with the frame the simulator builds for that
    // product, so the exposure tests have a running stream to stop and restart.
    m_sim.scriptStream(kLqrAddress, kCmdLine,
                       {zirsim::frame(kLqrAddress, kCmdLine, zirsim::lqr8843LinePayload(100))}, 50);
    m_sim.setReply(kLqrAddress, kCmdGetExposure, hex("000003e8")); // 1000 us
    m_sim.setReply(kLqrAddress, kCmdSetExposure, hex("00"));
}

void TstDialogsDisplay::connectProduct(const QString &product, const QString &chart, const QByteArray &version)
{
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText(product);
    child<QComboBox>(m_window, "cmb_chart_type")->setCurrentText(chart);
    child<QComboBox>(m_window, "cmb_serial_port")->setCurrentText(m_sim.portName());
    // Scripted at whatever address the business layer reports after the product change, so the
    // version request is answered wherever it is sent.
    m_sim.setReply(ZirBll::instance()->getDeviceAddress(), kCmdVersion, version);
    // The start command a connect sends depends on the chart: a histogram stream for the histogram
    // chart, otherwise the line stream.
    const quint8 start = chart == ZirBll::ChartHistogram ? kCmdHistogram : kCmdLine;
    // Counted before the click so the wait below recognises a new start rather than one from an
    // earlier connection.
    const int starts = countRequests(m_sim, start);
    connectButton(m_window)->click();
    // QTRY_COMPARE keeps processing events until the state matches or its default timeout passes.
    QTRY_COMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    // The start request is queued: the module has it before a test counts what follows.
    QTRY_VERIFY(countRequests(m_sim, start) > starts);
}

// ---- meta-objects

void TstDialogsDisplay::metaObjects()
{
    // An exact list: one slot more or fewer, or a new signal, in the dialog class fails here.
    QCOMPARE(slotsOf(ZirDataSettingDlg::staticMetaObject), (QStringList{"on_buttonBox_accepted()", "on_buttonSetColor()"}));
    QCOMPARE(slotsOf(BaudRateAndI2cAddrSetDlg::staticMetaObject), QStringList{"on_buttonBox_accepted()"});
    QCOMPARE(slotsOf(ZirLoginDlg::staticMetaObject), QStringList{"accept()"});
    // Each dialog derives from QDialog directly, with no intermediate class.
    for (const QMetaObject *mo : {&ZirDataSettingDlg::staticMetaObject, &BaudRateAndI2cAddrSetDlg::staticMetaObject,
                                  &ZirLoginDlg::staticMetaObject})
        QCOMPARE(mo->superClass(), &QDialog::staticMetaObject);
}

// ---- display settings

void TstDialogsDisplay::dataSettingPages_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("KXS1307M, three charts") << "KXS1307M" << QStringList{"折线图", "直方图", "热力图"};
    QTest::newRow("LQR8843, two charts") << "LQR8843" << QStringList{"折线图", "直方图"};
    // The row expects the same three pages as KXS1307M.
    QTest::newRow("KXS1304M, projection gets no page") << "KXS1304M" << QStringList{"折线图", "直方图", "热力图"};
}

void TstDialogsDisplay::dataSettingPages()
{
    QFETCH(QString, product);
    QFETCH(QStringList, tabs);
    // Set before the dialog is constructed, since the pages are checked right after construction.
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText(product);
    // Constructed on the stack with the main window as parent; it is destroyed at the end of this
    // function.
    ZirDataSettingDlg dialog(m_window);
    QCOMPARE(dialog.objectName(), QString("DataSetting"));
    QCOMPARE(dialog.windowTitle(), QString("显示配置"));
    auto *tabWidget = dialog.findChild<QTabWidget *>("tabWidgetDataShow");
    QStringList shown;
    for (int i = 0; i < tabWidget->count(); ++i)
        shown << tabWidget->tabText(i);
    QCOMPARE(shown, tabs);
    QCOMPARE(okButton(&dialog)->text(), QString("确定"));

    // OK writes the keys of the pages shown, and only those.
    dialog.show();
    // The dialog is shown first so that the hidden state checked next proves the click closed it.
    okButton(&dialog)->click();
    QVERIFY(!dialog.isVisible());
    // Neither value was edited: these keys are written from what the dialog loaded after init
    // removed the configuration.
    QCOMPARE(stored("LineChart", "FPS"), QByteArray("10"));
    QCOMPARE(stored("HistChart", "MaxValue"), QByteArray("65535"));
    // The heat-chart section exists only when that page was shown, so its presence must match the
    // tab list.
    QCOMPARE(configIni().sections().contains("HeatChart"), tabs.contains("热力图"));
}

void TstDialogsDisplay::refusedRangeKeepsTheDialogOpenAndTheStoreUnchanged()
{
    // A stored range of 100 to 500; the edit below brings the maximum down to 100, equal to the
    // minimum.
    setHistChartMaxValue(500);
    setHistChartMinValue(100);
    // Snapshot of the sections, compared after the refused OK to prove nothing at all was written.
    const auto before = configIni().sections();
    ZirDataSettingDlg dialog(m_window);
    dialog.show();
    // A valid edit on the line page, a histogram range with the maximum equal to the minimum.
    dialog.findChild<QSpinBox *>("lineMaxSpinBox")->setValue(4000);
    dialog.findChild<QSpinBox *>("histMaxSpinBox")->setValue(100);
    okButton(&dialog)->click();
    // Exactly one box, the histogram-range refusal, was raised and answered.
    QCOMPARE(m_boxes->texts(), QStringList{"直方图最大值需大于最小值."});
    QVERIFY(dialog.isVisible());
    QCOMPARE(configIni().sections(), before); // not even the valid line page
    QCOMPARE(dialog.findChild<QSpinBox *>("lineMaxSpinBox")->value(), 4000);
    QCOMPARE(dialog.findChild<QSpinBox *>("histMaxSpinBox")->value(), 100);

    // Corrected, OK writes every page.
    dialog.findChild<QSpinBox *>("histMaxSpinBox")->setValue(200);
    okButton(&dialog)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(stored("LineChart", "MaxValue"), QByteArray("4000"));
    QCOMPARE(stored("HistChart", "MaxValue"), QByteArray("200"));
    // The successful OK adds no box to the one raised by the refusal.
    QCOMPARE(m_boxes->texts().size(), 1);
}

void TstDialogsDisplay::untouchedValuesAreWrittenBackAsLoaded()
{
    // Loaded texts the widgets cannot hold exactly: "0.8" shows as 0, "65535.9" as 65535, FPS "0"
    // as 1 and strategy "7" as index 0.
    configIni().setValue("LineChart", "MaxValue", "0.8");
    configIni().setValue("LineChart", "MinValue", "0.2");
    configIni().setValue("LineChart", "DataSaveStrategy", "7");
    configIni().setValue("HistChart", "MaxValue", "65535.9");
    configIni().setValue("HistChart", "FPS", "0");
    configIni().setValue("HeatChart", "MaxValue", "100000");
    configIni().setValue("HeatChart", "MaxColor", "#00A685");
    // Not a colour: the button shows the raw text but gets no style sheet.
    configIni().setValue("HeatChart", "MinColor", "red;background-image:url(x.png)");

    ZirDataSettingDlg dialog(m_window);
    dialog.show();
    QCOMPARE(dialog.findChild<QSpinBox *>("lineMaxSpinBox")->value(), 0);
    QCOMPARE(dialog.findChild<QSpinBox *>("histMaxSpinBox")->value(), 65535);
    QCOMPARE(dialog.findChild<QSpinBox *>("histFpsSpinBox")->value(), 1);
    QCOMPARE(dialog.findChild<QComboBox *>("lineSaveComboBox")->currentIndex(), 0);
    auto *valid = dialog.findChild<QPushButton *>("heatMaxColorButton");
    // Shown in lower case although "#00A685" is stored; the write-back below must still keep the
    // stored spelling.
    QCOMPARE(valid->text(), QString("#00a685"));
    QCOMPARE(valid->styleSheet(), QString("QPushButton{background-color: #00a685;}"));
    auto *invalid = dialog.findChild<QPushButton *>("heatMinColorButton");
    QCOMPARE(invalid->text(), QString("red;background-image:url(x.png)"));
    QCOMPARE(invalid->styleSheet(), QString()); // never reaches a style sheet

    okButton(&dialog)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(m_boxes->texts(), QStringList{}); // 0.8 above 0.2: not refused
    // Unedited range values come back exactly as loaded, while FPS and the save strategy below
    // come back as the widgets hold them.
    QCOMPARE(stored("LineChart", "MaxValue"), QByteArray("0.8"));
    QCOMPARE(stored("LineChart", "MinValue"), QByteArray("0.2"));
    QCOMPARE(stored("LineChart", "DataSaveStrategy"), QByteArray("0"));
    QCOMPARE(stored("HistChart", "MaxValue"), QByteArray("65535.9"));
    QCOMPARE(stored("HistChart", "FPS"), QByteArray("1"));
    QCOMPARE(stored("HeatChart", "MaxValue"), QByteArray("100000"));
    QCOMPARE(stored("HeatChart", "MaxColor"), QByteArray("#00A685"));
    QCOMPARE(stored("HeatChart", "MinColor"), QByteArray("red;background-image:url(x.png)"));
}

void TstDialogsDisplay::colourPickedInQtsOwnDialog()
{
    ZirDataSettingDlg dialog(m_window);
    dialog.show();
    auto *button = dialog.findChild<QPushButton *>("heatMediumColorButton");
    // The medium-colour button starts from its default colour, since init removed the
    // configuration.
    QCOMPARE(button->text(), QString("#00a685"));
    // Cancel in the picker keeps the colour; OK takes the new one.
    QVERIFY(driveModal<QColorDialog>([&] { button->click(); }, [](QColorDialog *d) { d->reject(); }));
    QCOMPARE(button->text(), QString("#00a685"));
    QVERIFY(driveModal<QColorDialog>([&] { button->click(); }, [](QColorDialog *d) {
        d->setCurrentColor(QColor("#123456"));
        d->accept();
    }));
    QCOMPARE(button->text(), QString("#123456"));
    QCOMPARE(button->styleSheet(), QString("QPushButton{background-color: #123456;}"));
    okButton(&dialog)->click();
    // Only the dialog's OK stores the picked colour; accepting the picker changes the button
    // alone.
    QCOMPARE(stored("HeatChart", "MediumColor"), QByteArray("#123456"));
}

void TstDialogsDisplay::validOkChangesIntervalAndRangeWhileStreaming()
{
    // Connects with the histogram chart, so the histogram timer drives the stream.
    connectProduct("KXS1307M", "直方图", "KXS1307M_V1.0.0");
    ZirBll *bll = ZirBll::instance();
    QVERIFY(bll->isHisTimerActive());
    // Interval read at connect from the default histogram settings.
    QCOMPARE(bll->getHisChartInterval(), 100);
    const int before = m_sim.requestCount();
    QVERIFY(driveModal<ZirDataSettingDlg>([&] { child<QPushButton>(m_window, "btn_dataSetting")->click(); },
                                          [](ZirDataSettingDlg *d) {
                                              d->findChild<QSpinBox *>("histFpsSpinBox")->setValue(20);
                                              d->findChild<QSpinBox *>("histMaxSpinBox")->setValue(3000);
                                              d->findChild<QSpinBox *>("histMinSpinBox")->setValue(100);
                                              okButton(d)->click();
                                          }));
    // Raising the rate to 20 halves the interval from 100 to 50.
    QCOMPARE(bll->getHisChartInterval(), 50);
    QVERIFY(bll->isHisTimerActive());
    // No stop since `before`: the new interval and range apply without interrupting the stream.
    QCOMPARE(countRequests(m_sim, kCmdStop, before), 0);
    auto *chart = m_window->findChild<ZirHistogramChart *>();
    QVERIFY(chart);
    // The chart's y-axis takes the minimum and maximum entered in the dialog.
    const QCPRange range = chart->findChild<QCustomPlot *>()->yAxis->range();
    QCOMPARE(range.lower, 100.0);
    QCOMPARE(range.upper, 3000.0);
    QVERIFY(m_boxes->texts().isEmpty());
}

void TstDialogsDisplay::histogramSavingChosenDuringALineRecording()
{
    // Strategy 1 for the line chart is the one this test expects to produce a line recording;
    // initLineSettings makes the business layer take it before connecting.
    setLineChartDataSaveStrategy(1);
    ZirBll::instance()->initLineSettings();
    connectProduct("KXS1307M", "折线图", "KXS1307M_V1.0.0");
    QTest::qWait(300); // a few recorded ticks
    QVERIFY(driveModal<ZirDataSettingDlg>([&] { child<QPushButton>(m_window, "btn_dataSetting")->click(); },
                                          [](ZirDataSettingDlg *d) {
                                              // Index 1 of the histogram save box is stored as
                                              // DataSave "true", as checked next.
                                              d->findChild<QComboBox *>("histSaveComboBox")->setCurrentIndex(1);
                                              okButton(d)->click();
                                          }));
    QCOMPARE(stored("HistChart", "DataSave"), QByteArray("true"));
    QTest::qWait(300);
    // The same button toggles: clicked while connected, it disconnects.
    connectButton(m_window)->click(); // disconnect: the line recording ends
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Idle);

    const QDir result(ZirBll::instance()->saveWorker()->resultFolder());
    // QTRY_COMPARE waits for the save thread to write the line file.
    QTRY_COMPARE(result.entryList({"*_LineData.xlsx"}, QDir::Files).size(), 1);
    QTest::qWait(300); // the save thread has had time for any late file
    // Histogram saving turned on during a line recording must produce no histogram file.
    QCOMPARE(result.entryList({"*_rawHisData.xlsx"}, QDir::Files), QStringList{});
    QCOMPARE(result.entryList({"*_LineData.xlsx"}, QDir::Files).size(), 1);
    // Puts the line and histogram settings back in the business layer to their defaults.
    setLineChartDataSaveStrategy(0);
    setHistChartDataSave(false);
    ZirBll::instance()->initLineSettings();
    ZirBll::instance()->initHisSettings();
}

// ---- baud rate and I2C address

QVector<zirsim::Request>
TstDialogsDisplay::runBaudDialog(const std::function<void(BaudRateAndI2cAddrSetDlg *)> &act)
{
    // Counted before the dialog, so the returned slice holds only what it caused.
    const int before = m_sim.requestCount();
    driveModal<BaudRateAndI2cAddrSetDlg>([&] { action("actionBaudRate_Setting")->trigger(); }, act);
    // Waits only when connected and something was sent: a refused product sends nothing, and
    // waiting would spend the full 5 s. The result is ignored because a baud change disconnects
    // and never restarts.
    if (m_window->linkState() == MainWindow::LinkState::Connected && requestsFrom(m_sim, before).size() > 0)
        waitForRestart(m_sim, before);
    // Gives queued set commands time to reach the module before the slice is taken.
    QTest::qWait(100); // queued set commands reach the module
    return requestsFrom(m_sim, before);
}

void TstDialogsDisplay::baudRateChangeDisconnects()
{
    // KXS1312M is a product for which this dialog opens; KXS1307M is refused in
    // baudRateRefusedForOtherProducts.
    connectProduct("KXS1312M", "折线图", "KXS1312M_V1.0.0");
    QString title, current, address;
    const QVector<zirsim::Request> requests = runBaudDialog([&](BaudRateAndI2cAddrSetDlg *d) {
        title = d->windowTitle();
        current = d->findChild<QComboBox *>("baudRateComboBox")->currentText();
        address = d->findChild<QSpinBox *>("i2CAddrSpinBox")->text();
        // Picking another rate is the only edit; the address stays as read.
        d->findChild<QComboBox *>("baudRateComboBox")->setCurrentText("115200");
        okButton(d)->click();
    });
    QCOMPARE(title, QString("波特率与IC地址设置"));
    QCOMPARE(current, QString("921600"));
    QCOMPARE(address, QString("0xa2"));
    const int getBaud = indexOfCmd(requests, kCmdGetBaud);
    const int getI2c = indexOfCmd(requests, kCmdGetI2c);
    // Both values are read, baud first, before the dialog is answered.
    QVERIFY(getBaud >= 0 && getI2c > getBaud);
    QCOMPARE(requests[getBaud].raw, hex("a5032011000000c26a"));
    QCOMPARE(requests[getI2c].raw, hex("a50320130000007a6b"));
    const int setBaud = indexOfCmd(requests, kCmdSetBaud);
    // The set follows the reads, so it comes from the user's OK.
    QVERIFY(setBaud > getI2c);
    QCOMPARE(requests[setBaud].raw, hex("a503201000000107bd3f"));
    QCOMPARE(indexOfCmd(requests, kCmdSetI2c), -1); // the address was left as read
    // After a baud change the stream is stopped, not restarted.
    QVERIFY(indexOfCmd(requests, kCmdStop, setBaud) > setBaud); // then stop ...
    QVERIFY(!ZirBll::instance()->isPortOpen());              // ... and close
    QCOMPARE(connectButton(m_window)->text(), QString("连接设备"));
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Idle);
}

void TstDialogsDisplay::oddI2cAddressRefusedEvenOneSent()
{
    connectProduct("KXS1312M", "折线图", "KXS1312M_V1.0.0");
    bool openAfterOdd = false;
    const QVector<zirsim::Request> requests = runBaudDialog([&](BaudRateAndI2cAddrSetDlg *d) {
        auto *spin = d->findChild<QSpinBox *>("i2CAddrSpinBox");
        // 0x51 is odd: OK must refuse it and keep the dialog open.
        spin->setValue(0x51);
        okButton(d)->click();
        openAfterOdd = d->isVisible();
        // 0x50 is even, so this second OK goes through.
        spin->setValue(0x50);
        okButton(d)->click();
    });
    QVERIFY(openAfterOdd);
    QCOMPARE(m_boxes->texts(), QStringList{"请设置偶数形式的iic Addr."});
    // The baud rate was left as read, so only the address is written.
    QCOMPARE(indexOfCmd(requests, kCmdSetBaud), -1);
    const int setI2c = indexOfCmd(requests, kCmdSetI2c);
    QVERIFY(setI2c >= 0);
    QCOMPARE(requests[setI2c].raw, hex("a5032012000001508307"));
    // Two OK clicks but only the accepted one sends a set.
    QCOMPARE(indexOfCmd(requests, kCmdSetI2c, setI2c + 1), -1); // one OK, one send
}

void TstDialogsDisplay::baudRateNoChoiceSendsNothing_data()
{
    QTest::addColumn<QByteArray>("baudReply");
    QTest::addColumn<QByteArray>("i2cReply");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<QString>("addressText");
    // A rate the module reports but the combo box has no item for: the value appears only as
    // placeholder text.
    QTest::newRow("3,000,000 baud") << hex("002dc6c0") << hex("a2") << "3000000" << "0xa2";
    // An unanswered query shows the failure text in place of a value.
    QTest::newRow("baud query unanswered") << QByteArray() << hex("a2") << "读取失败" << "0xa2";
    // A reply shorter than the one init scripts is treated like no reply.
    QTest::newRow("short baud reply") << hex("0e10") << hex("a2") << "读取失败" << "0xa2";
    // Here the address field shows the failure text while the rate reads normally.
    QTest::newRow("address query unanswered") << hex("002dc6c0") << QByteArray() << "3000000" << "读取失败";
}

void TstDialogsDisplay::baudRateNoChoiceSendsNothing()
{
    QFETCH(QByteArray, baudReply);
    QFETCH(QByteArray, i2cReply);
    QFETCH(QString, placeholder);
    QFETCH(QString, addressText);
    connectProduct("KXS1312M", "折线图", "KXS1312M_V1.0.0");
    scriptReply(m_sim, kAddress, kCmdGetBaud, baudReply);
    scriptReply(m_sim, kAddress, kCmdGetI2c, i2cReply);
    int index = 0;
    QString shownPlaceholder, shownAddress;
    const QVector<zirsim::Request> requests = runBaudDialog([&](BaudRateAndI2cAddrSetDlg *d) {
        auto *combo = d->findChild<QComboBox *>("baudRateComboBox");
        index = combo->currentIndex();
        shownPlaceholder = combo->placeholderText();
        shownAddress = d->findChild<QSpinBox *>("i2CAddrSpinBox")->text();
        okButton(d)->click();
    });
    // -1 means no item selected: the combo box shows only its placeholder.
    QCOMPARE(index, -1);
    QCOMPARE(shownPlaceholder, placeholder);
    QCOMPARE(shownAddress, addressText);
    // OK with no rate chosen and the address untouched sends neither set.
    QCOMPARE(indexOfCmd(requests, kCmdSetBaud), -1);
    QCOMPARE(indexOfCmd(requests, kCmdSetI2c), -1);
    // Puts back the replies init scripts, for the next row.
    m_sim.setReply(kAddress, kCmdGetBaud, hex("000e1000"));
    m_sim.setReply(kAddress, kCmdGetI2c, hex("a2"));
}

void TstDialogsDisplay::baudDialogCancelRestartsTheStream()
{
    connectProduct("KXS1312M", "折线图", "KXS1312M_V1.0.0");
    const QVector<zirsim::Request> requests = runBaudDialog([](BaudRateAndI2cAddrSetDlg *d) {
        // The edit before reject must not be sent.
        d->findChild<QComboBox *>("baudRateComboBox")->setCurrentText("9600");
        d->reject();
    });
    const int stop = indexOfCmd(requests, kCmdStop);
    // The reads follow a stop, so the stream is paused while the dialog is open.
    QVERIFY(stop >= 0 && indexOfCmd(requests, kCmdGetBaud) > stop);
    QVERIFY(indexOfCmd(requests, kCmdLine, stop) > stop); // started again
    QCOMPARE(indexOfCmd(requests, kCmdSetBaud), -1);
    // Cancel leaves the line stream running and the link connected.
    QVERIFY(ZirBll::instance()->isLineTimerActive());
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
}

void TstDialogsDisplay::baudRateRefusedForOtherProducts()
{
    connectProduct("KXS1307M", "折线图", "KXS1307M_V1.0.0");
    // The dialog is not expected to open; the product is refused with a box first.
    const QVector<zirsim::Request> requests = runBaudDialog([](BaudRateAndI2cAddrSetDlg *d) { d->reject(); });
    QCOMPARE(m_boxes->texts(), QStringList{"当前产品型号i2c地址与波特率配置功能暂未实现！"});
    // Empty, so runBaudDialog skipped its wait for a restart.
    QVERIFY(requests.isEmpty()); // the stream was not touched
    QVERIFY(ZirBll::instance()->isLineTimerActive());
}

void TstDialogsDisplay::baudRateChangeInBootModeKeepsThePort()
{
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText("KXS1312M");
    // A version reply in this form puts the window in boot mode instead of connecting.
    m_sim.setReply(kAddress, kCmdVersion, "KXS1312M_boot_1.0");
    connectButton(m_window)->click();
    QTRY_COMPARE(m_window->linkState(), MainWindow::LinkState::BootMode);
    // Drops the boxes raised while entering boot mode, so the final check sees only those from the
    // baud change.
    m_boxes->clear();
    const QVector<zirsim::Request> requests = runBaudDialog([](BaudRateAndI2cAddrSetDlg *d) {
        d->findChild<QComboBox *>("baudRateComboBox")->setCurrentText("115200");
        okButton(d)->click();
    });
    // In boot mode the new rate is still sent.
    QVERIFY(indexOfCmd(requests, kCmdSetBaud) >= 0);
    // The connect button reads "连接设备" in boot mode: pressing it would open the port again.
    QCOMPARE(indexOfCmd(requests, kCmdVersion), -1);
    QCOMPARE(indexOfCmd(requests, kCmdLine), -1);
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::BootMode);
    // The port stays open: no stop, close or reconnect follows the change.
    QVERIFY(ZirBll::instance()->isPortOpen());
    QVERIFY(m_boxes->texts().isEmpty());
}

// ---- exposure of the LQR8843

void TstDialogsDisplay::exposure_data()
{
    QTest::addColumn<QByteArray>("readReply");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QByteArray>("writeReply");
    QTest::addColumn<QByteArray>("writeFrame");
    QTest::addColumn<QStringList>("messages");
    // Expected frame for writing 2000, the value every accepting row enters.
    const QByteArray write2000 = hex("a5022009000004000007d0271f");
    QTest::newRow("2000 written") << hex("000003e8") << true << hex("00") << write2000 << QStringList{};
    // Cancel expects no write frame at all; an empty QByteArray stands for "not sent".
    QTest::newRow("cancel writes nothing") << hex("000003e8") << false << hex("00") << QByteArray() << QStringList{};
    // The module answers the write with status 1, which must show the failure message.
    QTest::newRow("status 1") << hex("000003e8") << true << hex("01") << write2000 << QStringList{"设置失败"};
    QTest::newRow("no reply to the write") << hex("000003e8") << true << QByteArray() << write2000
                                           << QStringList{"设置失败"};
    // Without a read reply no input dialog opens and nothing is written; only the warning remains.
    QTest::newRow("read unanswered") << QByteArray() << true << hex("00") << QByteArray()
                                     << QStringList{"获取曝光时间失败，请重试"};
}

void TstDialogsDisplay::exposure()
{
    QFETCH(QByteArray, readReply);
    QFETCH(bool, accept);
    QFETCH(QByteArray, writeReply);
    QFETCH(QByteArray, writeFrame);
    QFETCH(QStringList, messages);
    connectProduct("LQR8843", "折线图", "LQR8843_V1.0.0");
    scriptReply(m_sim, kLqrAddress, kCmdGetExposure, readReply);
    scriptReply(m_sim, kLqrAddress, kCmdSetExposure, writeReply);

    // Stays 0 when the input dialog never opens.
    int shownValue = 0;
    const int before = m_sim.requestCount();
    const bool asked = driveModal<QInputDialog>([&] { child<QPushButton>(m_window, "btn_setExposure")->click(); },
                                                [&](QInputDialog *d) {
                                                    shownValue = d->intValue();
                                                    d->setIntValue(2000);
                                                    if (accept)
                                                        d->accept();
                                                    else
                                                        d->reject();
                                                });
    // The input dialog is expected exactly when the read was answered.
    QCOMPARE(asked, !readReply.isEmpty());
    // The stream restarts whether the read fails, the user cancels or the write fails.
    QVERIFY(waitForRestart(m_sim, before)); // restarted in every case
    const QVector<zirsim::Request> requests = requestsFrom(m_sim, before);
    const int stop = indexOfCmd(requests, kCmdStop);
    const int read = indexOfCmd(requests, kCmdGetExposure);
    // The exposure is read only after the stream has stopped.
    QVERIFY(stop >= 0 && read > stop);
    QCOMPARE(requests[read].raw, hex("a502200b0000000b6c"));
    // The read value of 1000 us from scriptLqr8843 is what the input dialog shows first.
    QCOMPARE(shownValue, readReply.isEmpty() ? 0 : 1000);
    const int write = indexOfCmd(requests, kCmdSetExposure);
    // A missing write gives an empty array, matching the cancel and read-failure rows.
    QCOMPARE(write >= 0 ? requests[write].raw : QByteArray(), writeFrame);
    QCOMPARE(m_boxes->texts(), messages);
    QVERIFY(indexOfCmd(requests, kCmdLine, read) > read); // restarted in every case
    // Only the read failure's box is checked for its title.
    if (!messages.isEmpty() && messages.first() == "获取曝光时间失败，请重试")
        QCOMPARE(m_boxes->seen().first().title, QString("警告"));
    // Restores the read reply that scriptLqr8843 set, for the next row.
    m_sim.setReply(kLqrAddress, kCmdGetExposure, hex("000003e8"));
}

// ---- the other actions

void TstDialogsDisplay::versionText()
{
    connectProduct("KXS1307M", "折线图", "KXS1307M_V1.0.0");
    const int before = m_sim.requestCount();
    action("actionSoftwareVersion")->trigger();
    QCOMPARE(m_boxes->texts(), QStringList{"当前固件版本： KXS1307M_V1.0.0"});
    // The version comes from the connect-time reply; no new request is sent.
    QCOMPARE(m_sim.requestCount(), before); // the stream is not touched
}

void TstDialogsDisplay::notConnectedActions_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("firmware version") << "actionSoftwareVersion";
    QTest::newRow("firmware update") << "actionFirmwareUpdate";
    QTest::newRow("baud rate") << "actionBaudRate_Setting";
}

void TstDialogsDisplay::notConnectedActions()
{
    QFETCH(QString, name);
    // init never connects, so each action must refuse with the connect-first message.
    action(name.toLatin1().constData())->trigger();
    QCOMPARE(m_boxes->texts(), QStringList{"请先连接串口！"});
    // Zero because init cleared the request log and nothing was sent since.
    QCOMPARE(m_sim.requestCount(), 0);
    // In particular the firmware-update action must not open its file dialog.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QFileDialog *>(w) || !w->isVisible());
}

void TstDialogsDisplay::firmwareUpdateFromQtsFileDialog()
{
    // A 100-byte image of 0x5a bytes; the single packet expected below must carry all of it.
    const QString image = m_dir.filePath("image.bin");
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, '\x5a'));
    file.close();
    connectProduct("KXS1307M", "折线图", "KXS1307M_V1.0.0");
    // Each firmware packet is answered with status 00.
    m_sim.setReply(kAddress, kCmdFirmwarePacket, hex("00"));
    QString caption;
    const int before = m_sim.requestCount();
    QVERIFY(driveModal<QFileDialog>([&] { action("actionFirmwareUpdate")->trigger(); }, [&](QFileDialog *d) {
        caption = d->windowTitle();
        chooseFile(d, image);
    }));
    QCOMPARE(caption, QString("请选择固件bin文件"));
    // The update waits 500 ms before its first packet: on a loaded machine it can take seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!m_boxes->texts().isEmpty(), 20000);
    // Joining the texts makes a failure show every box raised, not just whether one matched.
    QCOMPARE(m_boxes->texts().join(" | "), QString("固件升级成功.")); // on failure, shows every box's text
    const QVector<zirsim::Request> requests = requestsFrom(m_sim, before);
    const int stop = indexOfCmd(requests, kCmdStop);
    const int ready = indexOfCmd(requests, kCmdFirmwareReady);
    const int packet = indexOfCmd(requests, kCmdFirmwarePacket);
    // Order: stop the stream, signal ready, then send packets.
    QVERIFY(stop >= 0 && ready > stop && packet > ready);
    // The packet payload is a two-byte prefix followed by the whole image.
    QCOMPARE(requests[packet].payload, hex("0000") + QByteArray(100, '\x5a'));
    // Removes the packet reply so later tests start without it.
    m_sim.clearReply(kAddress, kCmdFirmwarePacket);
}

void TstDialogsDisplay::firmwareUpdateOfAnEmptyImage()
{
    const QString image = m_dir.filePath("empty.bin");
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Closed without writing: an empty image.
    file.close();
    connectProduct("KXS1307M", "折线图", "KXS1307M_V1.0.0");
    const int before = m_sim.requestCount();
    QVERIFY(driveModal<QFileDialog>([&] { action("actionFirmwareUpdate")->trigger(); }, [&](QFileDialog *d) {
        chooseFile(d, image);
    }));
    QCOMPARE(m_boxes->texts(), QStringList{"固件文件为空, 请重新选择！"});
    QCOMPARE(m_boxes->seen().first().title, QString("警告"));
    // Refused before the (blocking) stop: nothing reached the module and the stream runs on.
    QCOMPARE(requestsFrom(m_sim, before).size(), 0);
    QVERIFY(ZirBll::instance()->isLineTimerActive());
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    // The update action never started.
    QVERIFY(!ZirBll::instance()->firmwareUpdateAction()->isRunning());
}

void TstDialogsDisplay::userSettingsRefusal()
{
    connectProduct("KXS1307M", "折线图", "KXS1307M_V1.0.0");
    const int before = m_sim.requestCount();
    action("actionUsrSetting")->trigger();
    // The refusal box for user settings on this product.
    QCOMPARE(m_boxes->texts(), QStringList{"当前产品型号用户配置功能暂未实现！"});
    const QVector<zirsim::Request> requests = requestsFrom(m_sim, before);
    // The action still stops the stream before refusing.
    const int stop = indexOfCmd(requests, kCmdStop);
    QVERIFY(stop >= 0);
    // QTRY_VERIFY waits for the stream to restart after the stop.
    QTRY_VERIFY(indexOfCmd(requestsFrom(m_sim, before), kCmdLine, stop) > stop);
}

// ---- login

namespace {
// Collects every log message while the OK click runs, one per line.
QString g_logged;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &text) { g_logged += text + '\n'; }
} // namespace

void TstDialogsDisplay::login_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("code unset, empty fields") << QByteArray() << "" << "" << false;
    QTest::newRow("code unset, any text") << QByteArray() << "admin" << "admin" << false;
    QTest::newRow("code set, both match") << QByteArray("Zir2024") << "Zir2024" << "Zir2024" << true;
    QTest::newRow("spaces ignored") << QByteArray("Zir2024") << "  Zir2024 " << "\tZir2024  " << true;
    QTest::newRow("wrong password") << QByteArray("Zir2024") << "Zir2024" << "Zir2025" << false;
    QTest::newRow("prefix of the code") << QByteArray("Zir2024") << "Zir202" << "Zir202" << false;
    QTest::newRow("case matters") << QByteArray("Zir2024") << "zir2024" << "zir2024" << false;
}

void TstDialogsDisplay::login()
{
    QFETCH(QByteArray, code);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    // With no code set, no user name and password are expected to pass, including empty ones.
    if (!code.isEmpty())
        configIni().setValue("General", "AccessCode", code);
    ZirLoginDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *userEdit = dialog.findChild<QLineEdit *>("m_userNameLineEdit");
    auto *passwordEdit = dialog.findChild<QLineEdit *>("m_passwordLineEdit");
    QCOMPARE(passwordEdit->echoMode(), QLineEdit::Password);
    // At most 12 characters fit in the user field; every row's text fits within that.
    QCOMPARE(userEdit->maxLength(), 12);
    userEdit->setText(user);
    passwordEdit->setText(password);
    // Focus starts on the password field, so a refused login must be seen moving it back to the
    // user field.
    passwordEdit->setFocus();
    g_logged.clear();
    // The handler is installed only around the click and the previous one restored, so other
    // tests' output is not captured.
    const QtMessageHandler old = qInstallMessageHandler(captureLog);
    dialog.findChild<QPushButton *>("m_okPushButton")->click();
    qInstallMessageHandler(old);
    // A refused click must leave the dialog open with a Rejected result; an accepted one closes
    // it.
    QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog.isVisible(), !accepted);
    if (accepted) {
        QVERIFY(m_boxes->seen().isEmpty());
    } else {
        QCOMPARE(m_boxes->texts(), QStringList{"用户名或密码错误!!!"});
        QCOMPARE(m_boxes->seen().first().title, QString("警告"));
        QCOMPARE(dialog.focusWidget(), userEdit);
    }
    // Whatever the result, the access code must never appear in the log output.
    if (!code.isEmpty())
        QVERIFY(!g_logged.contains(QString::fromUtf8(code)));
}

// QTEST_MAIN creates the application object and runs every private slot of the class as a test.
QTEST_MAIN(TstDialogsDisplay)
#include "tst_dialogs_display.moc"
