// The KXS1307M and KXS1312M system-settings dialogs, opened from "系统配置" of a main window connected to
// a simulated module: the frames the module receives, what the dialogs show, and the stream around them.
#define QTEST_QPA_MOUSE_HANDLING
#include "tests/ui/ZirMessageBoxAnswerer.h"
#include "tests/ui/ZirModalDriver.h"
#include "tests/ui/ZirWindowFixture.h"

#include "app/ZirConfig.h"
#include "bll/ZirDataSaveWorker.h"
#include "device/ZirDeviceRecords.h"
#include "dialogs/ZirSpadGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSpinBox>
#include <QtTest>

#include <cstring>
#include <functional>

using namespace zirui;

namespace {

// Command codes the simulated module answers. The tests filter recorded requests by these codes.
constexpr quint8 kCmdSetSetting = 0x0C;
constexpr quint8 kCmdGetSetting = 0x0D;
constexpr quint8 kCmdReset = 0x0E;

// Maps a product to the dialog class name zirDriveModal waits for. Any product other than KXS1312M
// maps to the KXS1307M dialog.
const char *dialogClass(const QString &product)
{
    return product == "KXS1312M" ? "ZirKxs1312SystemSettingDlg" : "ZirKxs1307SystemSettingDlg";
}

// A KXS1307M record that no editor can show as it is: 127 in every byte (above the ranges of cscal,
// fps and fre, ldd_mode and spad_mode neither 0 nor 1), a fractional zoom and a tdc_en of 2.
kxs1307_par_config record1307()
{
    kxs1307_par_config c;
    std::memset(&c, 0x7F, sizeof(c));
    c.zoom_cscal_deno = 2.9f;
    c.tdc_en = 2;
    return c;
}

// The same for the KXS1312M, with a full fit table, the NaN bytes FF FF FF FF in res9, address 0xA2 and
// a baud rate above its editor's range.
kxs1312_par_config record1312()
{
    kxs1312_par_config c;
    std::memset(&c, 0x7F, sizeof(c));
    c.zoom_cscal_deno = 2.9f;
    c.tdc_en = 2;
    for (int i = 0; i < 10; ++i)
        c.kxs1312_fit_par[i] = {quint16(100 * i + 1), quint16(100 * i + 99), 1.5f + i, -0.25f * i};
    std::memset(&c.res9, 0xFF, sizeof(c.res9));
    c.iic_devaddr = 0xA2;
    // 2000000000 is above the baudrate spin box's maximum of 1000000000, so the editor cannot hold
    // this value.
    c.baudrate = 2000000000;
    return c;
}

QByteArray recordBytes(const QString &product)
{
    return product == "KXS1312M" ? zirRecordBytes(record1312()) : zirRecordBytes(record1307());
}

// The four raw bytes of a float in host byte order. These are compared directly against the record
// bytes at a field's offset.
QByteArray floatBytes(float v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

// Object name of the widget that has the dialog's focus after Tab is pressed in `from`.
QString tabFrom(QDialog *dialog, const char *from)
{
    QWidget *start = dialog->findChild<QWidget *>(from);
    // Focus is set first, so that Tab moves from the named widget rather than from wherever focus
    // was. The result is empty if the dialog ends up with no focus widget.
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key_Tab);
    return dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
}

QPushButton *boxButton(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    // Returns null if the box has no button of that standard kind.
    return dialog->findChild<QDialogButtonBox *>("buttonBox")->button(which);
}

} // namespace

class TstSystemSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void notConnected();
    void metaObjects_data();
    void metaObjects();
    void form();
    void tabOrder_data();
    void tabOrder();
    void openSendsStopThenGet_data();
    void openSendsStopThenGet();
    void roundTripKeepsEveryByte_data();
    void roundTripKeepsEveryByte();
    void shownValues();
    void oneEditChangesItsBytes_data();
    void oneEditChangesItsBytes();
    void selectAllSetsEveryMaskByte();
    void dragSelects_data();
    void dragSelects();
    void failedLoad_data();
    void failedLoad();
    void restoreDefaults_data();
    void restoreDefaults();
    void noReplyToOk();
    void clicksDuringSettleWait();
    void addressText_data();
    void addressText();
    void baudRate_data();
    void baudRate();
    void otherProductsRefused();
    void bootModeGetsNoRestart();
    void farEndClosedWhileOpen();

private:
    void connectAs(const QString &product, const QString &chart = ZirBll::ChartLine, ZirSimModule *sim = nullptr);
    // Triggers "系统配置"; once the product's dialog is shown runs `drive` on it and afterwards rejects it
    // if it is still open. False when no dialog appeared.
    bool runSystemCfg(const QString &product, const std::function<void(QDialog *)> &drive);
    QVector<zirsim::Request> requestsOf(quint8 cmd) const;
    QByteArray lastSetPayload() const;

    QTemporaryDir m_dir;
    QString m_oldDir;
    ZirSimModule m_sim;
    ZirSimModule m_farSim; // closed by the last test
    MainWindow *m_window = nullptr;
    ZirMessageBoxAnswerer *m_boxes = nullptr;
};

void TstSystemSettings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_oldDir = QDir::currentPath();
    // The temporary folder becomes the current directory before loadConfig, so ./config.ini and
    // anything written by relative path land inside it.
    QDir::setCurrent(m_dir.path());
    loadConfig("./config.ini");
    QVERIFY(m_sim.start());
    QVERIFY(m_farSim.start());
    // Both simulated ports are joined with ':' into ZIR_EXTRA_PORTS. This happens before the
    // communication thread starts.
    qputenv("ZIR_EXTRA_PORTS", (m_sim.portName() + ":" + m_farSim.portName()).toLocal8Bit());
    startCommunicationThread();
    ZirBll::instance()->saveWorker()->setResultFolder(m_dir.filePath("result"));
}

void TstSystemSettings::init()
{
    setHistChartDataSave(false);
    // Each test starts from a module that reports KXS1307M. Set and reset both answer with a
    // single zero byte, which restoreDefaults treats as success.
    scriptModule(m_sim, "KXS1307M_V1.0.0");
    m_sim.setReply(kAddress, kCmdSetSetting, QByteArray(1, '\0'));
    m_sim.setReply(kAddress, kCmdReset, QByteArray(1, '\0'));
    // Requests are cleared here, so every count and index a test reads covers only that test's
    // traffic.
    m_sim.clearRequests();
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_boxes = new ZirMessageBoxAnswerer;
}

void TstSystemSettings::cleanup()
{
    delete m_boxes;
    m_boxes = nullptr;
    // The answerer is deleted before the window is dropped, so no message box raised during
    // teardown is answered by a stale helper.
    dropWindow(m_window);
}

void TstSystemSettings::connectAs(const QString &product, const QString &chart, ZirSimModule *sim)
{
    sim = sim ? sim : &m_sim;
    // The version reply is what the window reads on connecting, so it decides which product the
    // link reports.
    m_sim.setReply(kAddress, kCmdVersion, (product + "_V1.0.0").toLatin1());
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText(product);
    child<QComboBox>(m_window, "cmb_chart_type")->setCurrentText(chart);
    child<QComboBox>(m_window, "cmb_serial_port")->setCurrentText(sim->portName());
    // Confirms the combo actually selected the simulated port, since setCurrentText leaves the old
    // text if the port is not listed.
    QCOMPARE(child<QComboBox>(m_window, "cmb_serial_port")->currentText(), sim->portName());
    connectButton(m_window)->click();
    // Waits for the connection to finish before any dialog is opened.
    QTRY_COMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
}

bool TstSystemSettings::runSystemCfg(const QString &product, const std::function<void(QDialog *)> &drive)
{
    return zirDriveModal([this]() { child<QAction>(m_window, "actionSystemCfg")->trigger(); }, dialogClass(product),
                         drive);
}

QVector<zirsim::Request> TstSystemSettings::requestsOf(quint8 cmd) const
{
    QVector<zirsim::Request> found;
    // Keeps the module's receive order, so last() is the most recent request of that command.
    for (const zirsim::Request &r : m_sim.requests()) {
        if (r.cmd == cmd)
            found << r;
    }
    return found;
}

QByteArray TstSystemSettings::lastSetPayload() const
{
    const QVector<zirsim::Request> sets = requestsOf(kCmdSetSetting);
    // An empty array stands for "no set command was sent". It compares unequal to any real record.
    return sets.isEmpty() ? QByteArray() : sets.last().payload;
}

void TstSystemSettings::notConnected()
{
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText("KXS1307M");
    // Without a connection no dialog appears; the warning box is the only result.
    QVERIFY(!runSystemCfg("KXS1307M", [](QDialog *) {}));
    QCOMPARE(m_boxes->texts(), QStringList{"请先连接串口！"});
    // A short wait lets any stray request reach the simulator before proving that none was sent.
    QTest::qWait(50);
    QCOMPARE(m_sim.requestCount(), 0);
}

void TstSystemSettings::metaObjects_data()
{
    QTest::addColumn<QString>("product");
    QTest::newRow("KXS1307M") << "KXS1307M";
    QTest::newRow("KXS1312M") << "KXS1312M";
}

void TstSystemSettings::metaObjects()
{
    QFETCH(QString, product);
    connectAs(product);
    m_sim.setReply(kAddress, kCmdGetSetting, recordBytes(product));
    QVERIFY(runSystemCfg(product, [&](QDialog *dialog) {
        const QMetaObject *mo = dialog->metaObject();
        QCOMPARE(mo->className(), dialogClass(product));
        QCOMPARE(mo->superClass(), &QDialog::staticMetaObject);
        QStringList methods;
        // Starting at methodOffset skips QDialog's inherited methods, so only the dialog's own
        // slots are listed. Their order is the order of declaration.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            QCOMPARE(m.methodType(), QMetaMethod::Slot);
            QCOMPARE(m.access(), QMetaMethod::Private);
            methods << QString("%1 %2 %3").arg(m.typeName(), m.methodSignature(), m.parameterNames().join(','));
        }
        QCOMPARE(methods, (QStringList{"void on_modeCheckBox_clicked(bool) checked",
                                       "void on_selectAllCheckBox_clicked(bool) checked",
                                       "bool checkIsAllSelected() ",
                                       "void on_buttonBox_clicked(QAbstractButton*) button"}));
        QCOMPARE(dialog->qt_metacast(dialogClass(product)), static_cast<void *>(dialog));
        QVERIFY(dialog->qt_metacast("QDialog"));
        QVERIFY(!dialog->qt_metacast(product == "KXS1312M" ? "ZirKxs1307SystemSettingDlg" : "ZirKxs1312SystemSettingDlg"));
        bool all = true;
        QVERIFY(QMetaObject::invokeMethod(dialog, "checkIsAllSelected", Q_RETURN_ARG(bool, all)));
        // checkIsAllSelected is called through the meta-object with a return argument. It reports
        // false because no mask word is 0xFFFF.
        QVERIFY(!all); // 0x7F7F in every word
    }));
}

void TstSystemSettings::form()
{
    connectAs("KXS1312M");
    m_sim.setReply(kAddress, kCmdGetSetting, recordBytes("KXS1312M"));
    QVERIFY(runSystemCfg("KXS1312M", [&](QDialog *dialog) {
        QCOMPARE(dialog->objectName(), QString("ZirKxs1312ParamsSettingDlg"));
        QCOMPARE(dialog->windowTitle(), QString("SystemParamsSetting"));
        QVERIFY(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(boxButton(dialog, QDialogButtonBox::Ok)->text(), QString("确定"));
        QCOMPARE(boxButton(dialog, QDialogButtonBox::Cancel)->text(), QString("取消"));
        QCOMPARE(boxButton(dialog, QDialogButtonBox::RestoreDefaults)->text(), QString("恢复默认"));
        QVERIFY(dialog->findChild<QDialogButtonBox *>("buttonBox")->centerButtons());
        QCOMPARE(dialog->findChild<QWidget *>("groupBox_params")->width(), 300);
        QCOMPARE(child<QLabel>(dialog, "cscalLabel")->text(), QString("cscale:"));
        QCOMPARE(child<QLabel>(dialog, "iic_addrLabel")->text(), QString("iic_addr(高7bit):"));
        QCOMPARE(child<QLabel>(dialog, "nVRAKLabel")->text(), QString("NVRA-K"));
        // Every range fits its field.
        const QList<QPair<const char *, int>> maxima = {
            {"cscalSpinBox", 31},          {"cal_numSpinBox", 255},         {"lase_cyc_actSpinBox", 255},
            {"sa_fpt_rangeSpinBox", 255},  {"va_fix_scaleSpinBox", 255},    {"stop_gateSpinBox", 255},
            {"zone_selSpinBox", 255},      {"cop_sa_rangeSpinBox", 65535},  {"va_mod_rangeSpinBox", 65535},
            {"fpsSpinBox", 65535},         {"freSpinBox", 2000000000},      {"vol_ref_offsetSpinBox", 65535},
            {"light_car_Inf_pointSpinBox", 65535}, {"dis_cal_Inf_pointSpinBox", 65535},
            {"baudrateSpinBox", 1000000000}};
        for (const auto &m : maxima) {
            auto *spin = child<QSpinBox>(dialog, m.first);
            QVERIFY2(spin, m.first);
            QCOMPARE(spin->minimum(), 0);
            // QVERIFY2 with the name pinpoints which spin box has the wrong maximum.
            QVERIFY2(spin->maximum() == m.second, m.first);
        }
        ZirSpadGrid *grid = dialog->findChild<ZirSpadGrid *>();
        QVERIFY(grid);
        QCOMPARE(grid->parentWidget(), child<QWidget>(dialog, "widget_btns"));
        // The dialog's grid uses the unit labels: 42 at the top left and 85 at the bottom right,
        // as in the SpadUnit layout.
        QCOMPARE(grid->button(0, 0)->text(), QString("42"));
        QCOMPARE(grid->button(7, 15)->text(), QString("85"));
    }));
}

void TstSystemSettings::tabOrder_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("chain"); // Tab from each to the next
    // The KXS1307M form creates its rows in an order of its own, so Tab jumps; the KXS1312M one follows them.
    QTest::newRow("KXS1307M") << "KXS1307M"
                              << QStringList{"cscalSpinBox", "cal_numSpinBox", "ldd_modeCheckBox", "ldd_pwSpinBox"};
    QTest::newRow("KXS1307M jumps") << "KXS1307M"
                                    << QStringList{"freSpinBox", "laser_rand_periodSpinBox"};
    QTest::newRow("KXS1307M last row") << "KXS1307M"
                                       << QStringList{"stop_gateSpinBox", "zoom_cscal_denoSpinBox"};
    QTest::newRow("KXS1312M") << "KXS1312M"
                              << QStringList{"cscalSpinBox", "zoom_cscal_denoSpinBox", "cal_numSpinBox"};
    QTest::newRow("KXS1312M new rows") << "KXS1312M"
                                       << QStringList{"freSpinBox", "vol_ref_offsetSpinBox", "iic_addrLineEdit"};
}

void TstSystemSettings::tabOrder()
{
    QFETCH(QString, product);
    QFETCH(QStringList, chain);
    connectAs(product);
    m_sim.setReply(kAddress, kCmdGetSetting, recordBytes(product));
    QVERIFY(runSystemCfg(product, [&](QDialog *dialog) {
        // Each consecutive pair in the chain is one Tab step, checked from a freshly focused start
        // widget.
        for (int i = 0; i + 1 < chain.size(); ++i)
            QCOMPARE(tabFrom(dialog, qPrintable(chain.at(i))), chain.at(i + 1));
    }));
}

void TstSystemSettings::openSendsStopThenGet_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("KXS1307M") << "KXS1307M" << QByteArray::fromHex("A503200D00003940AD");
    QTest::newRow("KXS1312M") << "KXS1312M" << QByteArray::fromHex("A503200D0000D8086D");
}

void TstSystemSettings::openSendsStopThenGet()
{
    QFETCH(QString, product);
    QFETCH(QByteArray, frame);
    connectAs(product);
    // The first line request shows the stream is running before the dialog stops it.
    QTRY_COMPARE(countRequests(m_sim, kCmdLine), 1);
    m_sim.setReply(kAddress, kCmdGetSetting, recordBytes(product));
    // Requests are counted from here, so the dialog's own traffic can be sliced off with mid().
    const int before = m_sim.requestCount();
    QVERIFY(runSystemCfg(product, [&](QDialog *) {
        const QVector<zirsim::Request> requests = m_sim.requests().mid(before);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).cmd, kCmdStop);
        // The get frame is compared as spaced hex, so a mismatch prints readable bytes.
        QCOMPARE(requests.at(1).raw.toHex(' '), frame.toHex(' '));
    }));
    // Cancel sent nothing, and the stream of the chart started again.
    QTRY_COMPARE(countRequests(m_sim, kCmdLine), 2);
    QCOMPARE(requestsOf(kCmdSetSetting).size(), 0);
    QVERIFY(ZirBll::instance()->isLineTimerActive());
    QVERIFY(m_boxes->texts().isEmpty());
}

void TstSystemSettings::roundTripKeepsEveryByte_data()
{
    metaObjects_data();
}

void TstSystemSettings::roundTripKeepsEveryByte()
{
    QFETCH(QString, product);
    connectAs(product);
    const QByteArray record = recordBytes(product);
    m_sim.setReply(kAddress, kCmdGetSetting, record);
    bool accepted = false;
    QVERIFY(runSystemCfg(product, [&](QDialog *dialog) {
        boxButton(dialog, QDialogButtonBox::Ok)->click();
        accepted = !dialog->isVisible() && dialog->result() == QDialog::Accepted;
    }));
    QVERIFY(accepted);
    QCOMPARE(requestsOf(kCmdSetSetting).size(), 1);
    // Ok without edits sends back every byte as loaded. This includes values no editor can show,
    // such as cscal's 127 above its maximum of 31.
    QCOMPARE(lastSetPayload().toHex(' '), record.toHex(' '));
    QVERIFY(m_boxes->texts().isEmpty());
    QTRY_COMPARE(countRequests(m_sim, kCmdLine), 2); // the stream runs again
}

void TstSystemSettings::shownValues()
{
    connectAs("KXS1312M");
    m_sim.setReply(kAddress, kCmdGetSetting, recordBytes("KXS1312M"));
    QVERIFY(runSystemCfg("KXS1312M", [&](QDialog *dialog) {
        QCOMPARE(float(child<QDoubleSpinBox>(dialog, "zoom_cscal_denoSpinBox")->value()), 2.9f);
        QCOMPARE(child<QComboBox>(dialog, "tdc_enComboBox")->currentText(), QString("0x02"));
        // The loaded 0x02 is shown although the list's own items differ from it: item 3 is 0x0f.
        QCOMPARE(child<QComboBox>(dialog, "tdc_enComboBox")->itemText(3), QString("0x0f"));
        QCOMPARE(child<QSpinBox>(dialog, "sa_fpt_rangeSpinBox")->value(), 127);
        // The editor clamps 127 to 31, but roundTripKeepsEveryByte shows the stored byte still
        // goes back as 127.
        QCOMPARE(child<QSpinBox>(dialog, "cscalSpinBox")->value(), 31); // 127 clamped in the editor only
        QCOMPARE(child<QLineEdit>(dialog, "iic_addrLineEdit")->text(), QString("0xa2"));
        QVERIFY(!child<QCheckBox>(dialog, "ldd_modeCheckBox")->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, "modeCheckBox")->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, "selectAllCheckBox")->isChecked());
        ZirSpadGrid *grid = dialog->findChild<ZirSpadGrid *>();
        // Word 0 of the KXS1307M-style layout is 0x7F7F. Bit 0 is set, so (0, 0) is on, and bit 7
        // is clear, so (0, 7) is off.
        QVERIFY(grid->button(0, 0)->isChecked());  // bit 0 of 0x7F7F
        QVERIFY(!grid->button(0, 7)->isChecked()); // bit 7
        QVERIFY(boxButton(dialog, QDialogButtonBox::Ok)->isEnabled());
    }));
}

void TstSystemSettings::oneEditChangesItsBytes_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("editor"); // object name, or "grid r c"
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cscal") << "KXS1307M" << "cscalSpinBox" << QVariant(5) << 0 << QByteArray::fromHex("05");
    QTest::newRow("zoom") << "KXS1307M" << "zoom_cscal_denoSpinBox" << QVariant(3.5) << 1 << floatBytes(3.5f);
    QTest::newRow("ldd_mode") << "KXS1307M" << "ldd_modeCheckBox" << QVariant() << 6 << QByteArray::fromHex("01");
    QTest::newRow("sa_fpt_range 200") << "KXS1307M" << "sa_fpt_rangeSpinBox" << QVariant(200) << 13
                                      << QByteArray::fromHex("c8");
    QTest::newRow("va_fix_scale") << "KXS1307M" << "va_fix_scaleSpinBox" << QVariant(9) << 16 << QByteArray::fromHex("09");
    QTest::newRow("tdc_en") << "KXS1307M" << "tdc_enComboBox" << QVariant("0x0f") << 17 << QByteArray::fromHex("0f");
    // 1234 is 0x04D2, written little-endian as d2 04 at offset 24. In the same way, 300 becomes 2c
    // 01 and 115200 (0x0001C200) becomes 00 c2 01 00.
    QTest::newRow("cop_csum_min") << "KXS1307M" << "cop_csum_minSpinBox" << QVariant(1234) << 24
                                  << QByteArray::fromHex("d204");
    QTest::newRow("fps") << "KXS1307M" << "fpsSpinBox" << QVariant(100) << 32 << QByteArray::fromHex("64000000");
    // spad_mode 0x7F reads as not AND, so the box starts unchecked. One click turns on AND mode,
    // which writes 0.
    QTest::newRow("AndMode") << "KXS1307M" << "modeCheckBox" << QVariant() << 40 << QByteArray::fromHex("00");
    // Masks start at byte 41, so word 2's low byte is byte 45. Cell (2, 5) clears bit 5 of 0x7F,
    // giving 0x5F.
    QTest::newRow("grid cell") << "KXS1307M" << "grid 2 5" << QVariant() << 45 << QByteArray::fromHex("5f");
    QTest::newRow("1312 stop_gate") << "KXS1312M" << "stop_gateSpinBox" << QVariant(255) << 20 << QByteArray::fromHex("ff");
    QTest::newRow("1312 vol_ref_offset") << "KXS1312M" << "vol_ref_offsetSpinBox" << QVariant(300) << 181
                                         << QByteArray::fromHex("2c01");
    QTest::newRow("1312 address") << "KXS1312M" << "iic_addrLineEdit" << QVariant("0x51") << 183
                                  << QByteArray::fromHex("51");
    QTest::newRow("1312 baudrate") << "KXS1312M" << "baudrateSpinBox" << QVariant(115200) << 184
                                   << QByteArray::fromHex("00c20100");
    QTest::newRow("1312 NVRA-K") << "KXS1312M" << "nVRAKDoubleSpinBox" << QVariant(1.25) << 200 << floatBytes(1.25f);
}

void TstSystemSettings::oneEditChangesItsBytes()
{
    QFETCH(QString, product);
    QFETCH(QString, editor);
    QFETCH(QVariant, value);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    connectAs(product);
    const QByteArray record = recordBytes(product);
    m_sim.setReply(kAddress, kCmdGetSetting, record);
    QVERIFY(runSystemCfg(product, [&](QDialog *dialog) {
        // The lookup is by object name. For a "grid r c" editor w is null, and the grid branch
        // below uses the split text instead.
        QWidget *w = dialog->findChild<QWidget *>(editor);
        if (editor.startsWith("grid")) {
            const QStringList rc = editor.split(' ');
            dialog->findChild<ZirSpadGrid *>()->button(rc.at(1).toInt(), rc.at(2).toInt())->click();
        } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
            spin->setValue(value.toInt());
        } else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(w)) {
            dspin->setValue(value.toDouble());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            combo->setCurrentText(value.toString());
        } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
            line->setText(value.toString());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            button->click();
        } else {
            QFAIL(qPrintable("no editor " + editor));
        }
        boxButton(dialog, QDialogButtonBox::Ok)->click();
        QVERIFY(!dialog->isVisible());
    }));
    QByteArray expected = record;
    // Only the edited field's bytes may change. Every other byte must match the loaded record
    // exactly.
    expected.replace(offset, bytes.size(), bytes);
    QCOMPARE(lastSetPayload().toHex(' '), expected.toHex(' '));
}

void TstSystemSettings::selectAllSetsEveryMaskByte()
{
    connectAs("KXS1307M");
    const QByteArray record = recordBytes("KXS1307M");
    m_sim.setReply(kAddress, kCmdGetSetting, record);
    QVERIFY(runSystemCfg("KXS1307M", [&](QDialog *dialog) {
        auto *selectAll = child<QCheckBox>(dialog, "selectAllCheckBox");
        selectAll->click();
        QVERIFY(selectAll->isChecked());
        auto *grid = dialog->findChild<ZirSpadGrid *>();
        // Taking one cell off unchecks the box, and putting it back re-checks it. The sent masks
        // are therefore all ones.
        grid->button(3, 3)->click(); // one off: the box follows
        QVERIFY(!selectAll->isChecked());
        grid->button(3, 3)->click();
        QVERIFY(selectAll->isChecked());
        boxButton(dialog, QDialogButtonBox::Ok)->click();
    }));
    QByteArray expected = record;
    // Bytes 41..56 are the eight 16-bit mask words. With everything selected, they all become
    // 0xFF.
    expected.replace(41, 16, QByteArray(16, char(0xFF)));
    QCOMPARE(lastSetPayload().toHex(' '), expected.toHex(' '));
}

void TstSystemSettings::dragSelects_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("releaseInside");
    QTest::newRow("KXS1307M margin to margin") << "KXS1307M" << true;
    QTest::newRow("KXS1312M margin to margin") << "KXS1312M" << true;
    QTest::newRow("KXS1307M released outside") << "KXS1307M" << false;
}

void TstSystemSettings::dragSelects()
{
    QFETCH(QString, product);
    QFETCH(bool, releaseInside);
    connectAs(product);
    QByteArray record = recordBytes(product);
    // Clearing the 16 mask bytes means anything selected afterwards comes only from the drag.
    record.replace(41, 16, QByteArray(16, '\0')); // nothing selected
    m_sim.setReply(kAddress, kCmdGetSetting, record);
    QVERIFY(runSystemCfg(product, [&](QDialog *dialog) {
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *grid = dialog->findChild<ZirSpadGrid *>();
        const QPoint to(grid->width() - 2, grid->height() - 2);
        QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseMove(grid, to);
        QTest::mouseRelease(grid, Qt::LeftButton, {},
                            releaseInside ? to : grid->mapFrom(dialog, QPoint(dialog->width() / 2, dialog->height() - 3)));
        QCOMPARE(child<QCheckBox>(dialog, "selectAllCheckBox")->isChecked(), releaseInside);
        boxButton(dialog, QDialogButtonBox::Ok)->click();
    }));
    QByteArray expected = record;
    if (releaseInside)
        expected.replace(41, 16, QByteArray(16, char(0xFF)));
    QCOMPARE(lastSetPayload().toHex(' '), expected.toHex(' '));
}

void TstSystemSettings::failedLoad_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("replySize"); // -1: no reply
    QTest::newRow("KXS1307M no reply") << "KXS1307M" << -1;
    QTest::newRow("KXS1307M short reply") << "KXS1307M" << 56;
    QTest::newRow("KXS1312M no reply") << "KXS1312M" << -1;
    QTest::newRow("KXS1312M short reply") << "KXS1312M" << 57;
}

void TstSystemSettings::failedLoad()
{
    QFETCH(QString, product);
    QFETCH(int, replySize);
    connectAs(product);
    // No reply and a reply shorter than the record, 56 or 57 bytes, both count as a failed load.
    if (replySize < 0)
        m_sim.clearReply(kAddress, kCmdGetSetting);
    else
        m_sim.setReply(kAddress, kCmdGetSetting, recordBytes(product).left(replySize));
    QVERIFY(runSystemCfg(product, [&](QDialog *dialog) {
        QCOMPARE(m_boxes->texts(), QStringList{"获取模组系统配置失败, 界面加载默认数据."});
        // Ok stays disabled after a failed load, so defaults can never be written back to the
        // module.
        QVERIFY(!boxButton(dialog, QDialogButtonBox::Ok)->isEnabled());
        // The defaults are shown.
        QCOMPARE(child<QSpinBox>(dialog, "cscalSpinBox")->value(), 16);
        QCOMPARE(child<QSpinBox>(dialog, "sa_fpt_rangeSpinBox")->value(), 127);
        QCOMPARE(child<QSpinBox>(dialog, "freSpinBox")->value(), 5000000);
        QCOMPARE(child<QComboBox>(dialog, "tdc_enComboBox")->currentText(), QString("0x01"));
        QVERIFY(dialog->findChild<ZirSpadGrid *>()->button(4, 6)->isChecked());
        if (product == "KXS1312M")
            QCOMPARE(child<QLineEdit>(dialog, "iic_addrLineEdit")->text(), QString("0xa2"));
        QTest::keyClick(dialog, Qt::Key_Return); // the default button is disabled: nothing happens
        QVERIFY(dialog->isVisible());
        boxButton(dialog, QDialogButtonBox::Cancel)->click();
        QVERIFY(!dialog->isVisible());
    }));
    // The wait gives any late set command time to arrive before the check.
    QTest::qWait(50);
    QCOMPARE(requestsOf(kCmdSetSetting).size(), 0);
}

void TstSystemSettings::restoreDefaults_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("status"); // -1: no reply
    QTest::addColumn<bool>("closes");
    QTest::newRow("KXS1307M status 0") << "KXS1307M" << 0 << true;
    QTest::newRow("KXS1307M status 1") << "KXS1307M" << 1 << false;
    QTest::newRow("KXS1307M no reply") << "KXS1307M" << -1 << false;
    QTest::newRow("KXS1312M status 0") << "KXS1312M" << 0 << true;
    QTest::newRow("KXS1312M status 2") << "KXS1312M" << 2 << false;
}

void TstSystemSettings::restoreDefaults()
{
    QFETCH(QString, product);
    QFETCH(int, status);
    QFETCH(bool, closes);
    connectAs(product);
    m_sim.setReply(kAddress, kCmdGetSetting, recordBytes(product));
    if (status < 0)
        m_sim.clearReply(kAddress, kCmdReset);
    else
        m_sim.setReply(kAddress, kCmdReset, QByteArray(1, char(status)));
    QVERIFY(runSystemCfg(product, [&](QDialog *dialog) {
        boxButton(dialog, QDialogButtonBox::RestoreDefaults)->click();
        // Only status 0 closes the dialog. Any other status, or no reply, shows "设置失败" and keeps
        // it open.
        QCOMPARE(!dialog->isVisible(), closes);
        QCOMPARE(m_boxes->texts(), closes ? QStringList() : QStringList{"设置失败"});
    }));
    // Restore sends exactly one reset and never a set, whatever the outcome.
    QCOMPARE(requestsOf(kCmdReset).size(), 1);
    QCOMPARE(requestsOf(kCmdSetSetting).size(), 0);
}

void TstSystemSettings::noReplyToOk()
{
    connectAs("KXS1312M");
    const QByteArray record = recordBytes("KXS1312M");
    m_sim.setReply(kAddress, kCmdGetSetting, record);
    m_sim.clearReply(kAddress, kCmdSetSetting);
    QVERIFY(runSystemCfg("KXS1312M", [&](QDialog *dialog) {
        boxButton(dialog, QDialogButtonBox::Ok)->click();
        // A set with no reply keeps the dialog open with the failure message. Ok can then be tried
        // again with the same values.
        QVERIFY(dialog->isVisible());
        QCOMPARE(m_boxes->texts(), QStringList{"设置失败"});
        // Answered the second time: the dialog closes.
        m_sim.setReply(kAddress, kCmdSetSetting, QByteArray(1, '\0'));
        boxButton(dialog, QDialogButtonBox::Ok)->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }));
    QCOMPARE(requestsOf(kCmdSetSetting).size(), 2);
    // Both attempts send the same unchanged record.
    QCOMPARE(lastSetPayload().toHex(' '), record.toHex(' '));
}

void TstSystemSettings::clicksDuringSettleWait()
{
    connectAs("KXS1307M");
    m_sim.setReply(kAddress, kCmdGetSetting, recordBytes("KXS1307M"));
    QStringList during;
    QVERIFY(runSystemCfg("KXS1307M", [&](QDialog *dialog) {
        // The timer fires 300 ms in, while the Ok click below is still waiting. During that wait
        // both buttons are disabled, and clicks, Escape and reject() all leave the dialog open.
        QTimer::singleShot(300, dialog, [&, dialog]() {
            during << QString("ok %1").arg(boxButton(dialog, QDialogButtonBox::Ok)->isEnabled())
                   << QString("cancel %1").arg(boxButton(dialog, QDialogButtonBox::Cancel)->isEnabled());
            boxButton(dialog, QDialogButtonBox::Ok)->click();
            boxButton(dialog, QDialogButtonBox::Cancel)->click();
            QTest::keyClick(dialog, Qt::Key_Escape);
            dialog->reject();
            during << QString("visible %1").arg(dialog->isVisible());
        });
        boxButton(dialog, QDialogButtonBox::Ok)->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }));
    QCOMPARE(during, (QStringList{"ok 0", "cancel 0", "visible 1"}));
    // The clicks made during the wait sent no second set command.
    QCOMPARE(requestsOf(kCmdSetSetting).size(), 1);
}

void TstSystemSettings::addressText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sent"); // -1: refused
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("0x alone") << "0x" << -1;
    QTest::newRow("not hex") << "zz" << -1;
    // The address is the high 7 bits, so any value above 0x7F is refused, including 0xfe.
    QTest::newRow("above 127") << "0x80" << -1;
    QTest::newRow("0xfe") << "0xfe" << -1;
    QTest::newRow("trailing junk") << "0x51g" << -1;
    QTest::newRow("0x51") << "0x51" << 0x51;
    // Surrounding spaces are ignored and the 0x prefix is optional. Case does not matter.
    QTest::newRow("no prefix, capitals") << " 7F " << 0x7F;
    QTest::newRow("zero") << "0X0" << 0;
}

void TstSystemSettings::addressText()
{
    QFETCH(QString, text);
    QFETCH(int, sent);
    connectAs("KXS1312M");
    m_sim.setReply(kAddress, kCmdGetSetting, recordBytes("KXS1312M"));
    QVERIFY(runSystemCfg("KXS1312M", [&](QDialog *dialog) {
        child<QLineEdit>(dialog, "iic_addrLineEdit")->setText(text);
        boxButton(dialog, QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog->isVisible(), sent < 0);
        QCOMPARE(m_boxes->texts(), sent < 0 ? QStringList{"参数错误"} : QStringList());
    }));
    if (sent < 0) {
        QCOMPARE(requestsOf(kCmdSetSetting).size(), 0);
    } else {
        QCOMPARE(requestsOf(kCmdSetSetting).size(), 1);
        // Byte 183 holds the address in the KXS1312M record.
        QCOMPARE(int(quint8(lastSetPayload().at(183))), sent);
    }
}

void TstSystemSettings::baudRate_data()
{
    QTest::addColumn<quint32>("loaded");
    QTest::addColumn<int>("typed"); // -1: left as shown
    QTest::addColumn<qint64>("sent"); // -1: refused
    QTest::newRow("typed 0") << quint32(921600) << 0 << qint64(-1);
    // A baud rate of 0 is refused whether it was typed or merely loaded and left in place. 1 is
    // the smallest accepted value.
    QTest::newRow("loaded 0, left as shown") << quint32(0) << -1 << qint64(-1);
    QTest::newRow("loaded 0, typed 115200") << quint32(0) << 115200 << qint64(115200);
    QTest::newRow("typed 1") << quint32(921600) << 1 << qint64(1);
}

void TstSystemSettings::baudRate()
{
    QFETCH(quint32, loaded);
    QFETCH(int, typed);
    QFETCH(qint64, sent);
    connectAs("KXS1312M");
    kxs1312_par_config record = record1312();
    record.baudrate = loaded;
    m_sim.setReply(kAddress, kCmdGetSetting, zirRecordBytes(record));
    QVERIFY(runSystemCfg("KXS1312M", [&](QDialog *dialog) {
        if (typed >= 0)
            child<QSpinBox>(dialog, "baudrateSpinBox")->setValue(typed);
        boxButton(dialog, QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog->isVisible(), sent < 0);
        QCOMPARE(m_boxes->texts(), sent < 0 ? QStringList{"参数错误"} : QStringList());
    }));
    if (sent < 0) {
        QCOMPARE(requestsOf(kCmdSetSetting).size(), 0);
    } else {
        QCOMPARE(requestsOf(kCmdSetSetting).size(), 1);
        quint32 baud = 0;
        // The baud rate is read as four bytes from offset 184 with memcpy, which avoids an
        // unaligned read.
        std::memcpy(&baud, lastSetPayload().constData() + 184, sizeof(baud));
        QCOMPARE(qint64(baud), sent);
    }
}

void TstSystemSettings::otherProductsRefused()
{
    connectAs("KXS1304M");
    QTRY_COMPARE(countRequests(m_sim, kCmdLine), 1);
    const int before = m_sim.requestCount();
    child<QAction>(m_window, "actionSystemCfg")->trigger();
    // Products without a dialog get only this message.
    QCOMPARE(m_boxes->texts(), QStringList{"当前产品型号系统配置功能暂未实现！"});
    // Stopped and started again around the message; nothing else reached the module.
    QTRY_COMPARE(countRequests(m_sim, kCmdLine), 2);
    const QVector<zirsim::Request> requests = m_sim.requests().mid(before);
    QVERIFY(requests.size() >= 2);
    // The first request after the trigger is a stop, and no get follows. The later line request
    // shows the stream was restarted.
    QCOMPARE(requests.first().cmd, kCmdStop);
    QCOMPARE(countRequests(m_sim, kCmdGetSetting), 0);
}

void TstSystemSettings::bootModeGetsNoRestart()
{
    m_sim.setReply(kAddress, kCmdVersion, "KXS1307M_boot_1.0");
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText("KXS1307M");
    child<QComboBox>(m_window, "cmb_serial_port")->setCurrentText(m_sim.portName());
    connectButton(m_window)->click();
    QTRY_COMPARE(m_window->linkState(), MainWindow::LinkState::BootMode);
    // Messages raised while connecting in boot mode are cleared, so they are not mistaken for the
    // dialog's.
    m_boxes->clear();
    m_sim.setReply(kAddress, kCmdGetSetting, recordBytes("KXS1307M"));
    QVERIFY(runSystemCfg("KXS1307M", [](QDialog *) {}));
    QTest::qWait(100);
    // After the dialog closes in boot mode no line stream is started and the link stays in
    // BootMode.
    QCOMPARE(countRequests(m_sim, kCmdLine), 0);
    QVERIFY(!ZirBll::instance()->isLineTimerActive());
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::BootMode);
}

void TstSystemSettings::farEndClosedWhileOpen()
{
    setHistChartDataSave(true);
    scriptModule(m_farSim, "KXS1307M_V1.0.0");
    m_farSim.setReply(kAddress, kCmdGetSetting, recordBytes("KXS1307M"));
    connectAs("KXS1307M", ZirBll::ChartHistogram, &m_farSim);
    ZirDataSaveWorker *worker = ZirBll::instance()->saveWorker();
    // The histogram chart with saving on has a workbook open before the dialog stops the stream.
    QTRY_VERIFY(!worker->openFileName().isEmpty()); // streaming into a workbook
    QVERIFY(runSystemCfg("KXS1307M", [&](QDialog *) {
        m_farSim.closeFarEnd();
        // The port watcher sees the path go through its folder; a loaded machine may take long.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->linkState(), MainWindow::LinkState::Idle, 60000);
    }));
    // The pause gives a restart a chance to happen. The checks then show the link stayed idle, no
    // timer resumed and no new workbook was opened.
    QTest::qWait(200);
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Idle);
    QVERIFY(!ZirBll::instance()->isConnected());
    QVERIFY(!ZirBll::instance()->isHisTimerActive());
    QCOMPARE(worker->openFileName(), QString()); // no new, empty workbook
    QVERIFY(m_boxes->texts().isEmpty());
}

QTEST_MAIN(TstSystemSettings)
#include "tst_systemsettings.moc"
