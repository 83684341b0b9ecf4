// The system-settings dialog of the KXS1332M and KXM4417-587 modules, opened from its menu action in the
// main window on the offscreen platform, with the real business layer and communication thread talking to
// the simulated module at address 4.
#include "tests/ui/ZirMessageBoxAnswerer.h"
#include "tests/ui/ZirModalDriver.h"
#include "tests/ui/ZirWindowFixture.h"

#include "app/ZirConfig.h"
#include "bll/ZirDataSaveWorker.h"
#include "device/Zir4417Data.h"
#include "dialogs/ZirKxs1332SystemSettingDlg.h"
#include "dialogs/ZirSpadGrid.h"
#include "registers/kxm4417/Kxm4417EnumType.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <cstring>
#include <functional>

using namespace zirui;

namespace {

// Module address shared by KXS1332M and KXM4417-587 here; every reply is scripted at it and the
// recorded requests are checked against it.
constexpr quint8 Address = 4;
// Command codes as the simulator records them: the three stream starts (line, histogram, heat),
// stop, board write and read, version, and settings write and read. requestsOf filters on them.
constexpr quint8 CmdLine = 0x01;
constexpr quint8 CmdStop = 0x02;
constexpr quint8 CmdSetBoard = 0x05;
constexpr quint8 CmdBoardInfo = 0x06;
constexpr quint8 CmdHistogram = 0x07;
constexpr quint8 CmdHeat = 0x09;
constexpr quint8 CmdVersion = 0x0A;
constexpr quint8 CmdSetSettings = 0x0C;
constexpr quint8 CmdGetSettings = 0x0D;
// Marker text written into the config before each test; MarkerValue is the same number, which the
// dialog puts into config_boot when permanent saving is switched on.
const QString Marker = QStringLiteral("0x5AA5C33C");
constexpr quint32 MarkerValue = 0x5AA5C33C;

QByteArray hex(const char *text)
{
    // Removes the blanks from texts such as "A5 04 20" and decodes the remaining hex pairs into
    // bytes.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A record with values every editor has trouble with: one-byte fields at 127 and 255, fields above their
// editors' ranges, an erased config_boot, a ldd_mode that is neither 0 nor 1, mask bits beyond the grid.
kxs1332_par_config awkwardRecord(float volRefOffset)
{
    kxs1332_par_config c;
    // Zeroes every byte, padding included, so two records built alike give identical bytesOf
    // output and whole payloads can be compared.
    std::memset(&c, 0, sizeof(c));
    // With the marker set, this erased value shows the permanent-save box unchecked and goes back
    // unchanged unless the box is toggled.
    c.config_boot = 0xFFFFFFFF;
    // 127 lies above cscalSpinBox's 0..31 range: the box shows 31, yet an untouched OK must still
    // send 127.
    c.cscal = 127;
    c.cal_num = 127;
    // Shown as an unchecked ldd_modeCheckBox; untouched it comes back as 2, and one click writes
    // 1.
    c.ldd_mode = 2;
    c.ldd_pw = 127;
    c.ldd_drv = 127;
    c.ldd_trim = 255;
    c.laser_cyc_act = 0xBEEF;
    c.sa_sub_fix0 = 127;
    c.sa_sub_fix1 = 255;
    // Above sa_sub_fix_rangeSpinBox's maximum of 10000, like 40000 for cop_csum_min is not, so the
    // record keeps a value its editor cannot show.
    c.sa_sub_fix_range = 60000;
    c.sa_sub_avg_num = 127;
    c.cop_sa_range = 0xFFFF;
    c.sa_sub_scale = 127;
    c.sa_fpt_range = 127;
    c.sa_bgf_range = 200;
    c.tdc_sub_fix = 127;
    c.va_fix_scale = 127;
    // Shown in tdc_enLineEdit as "0x03ff".
    c.tdc_en = 0x03ff;
    c.va_scale = 127;
    c.stop_gate_mode = 127;
    c.stop_gate = 127;
    c.stop_gate_max = 127;
    c.laser_rand_period = 127;
    c.zone_sel = 127;
    c.cop_csum_min = 40000;
    c.cop_sp_peak_min = 100;
    c.va_mod_range = 1023;
    c.spad_vol_integer = 127;
    // Shown as the text "65535" in m_spadVolFractionLineEdit.
    c.spad_vol_fraction = 65535;
    // Taken from the caller, so rows can check that both 1.2345 and 150.5 come back byte for byte
    // from the double spin box.
    c.vol_ref_offset = volRefOffset;
    // fps 100000 exceeds fpsSpinBox's 65535 and fre 0xFFFFFFFF exceeds freSpinBox's 2000000000;
    // both must survive an untouched OK.
    c.fps = 100000;
    c.fre = 0xFFFFFFFF;
    c.spad_set.spad_mode = 7;
    // Each row gets a different value with bits above bit 9, the grid's last column: row 0 gives
    // 0x8001, row 1 0x9112, and row 8 wraps in quint16 from 0x10889 to 0x0889.
    for (int r = 0; r < 10; ++r)
        c.spad_set.spad_uint_deal[r] = quint16(0x1111 * r + 0x8001);
    return c;
}

QByteArray bytesOf(const kxs1332_par_config &c)
{
    // The whole-payload comparisons in this file all use the byte layout of zirRecordBytes.
    return zirRecordBytes(c);
}

// The 523-byte board-information block the line and heat starts ask the KXM4417-family modules for.
QByteArray kxm4417Block()
{
    // Nine text bytes, then the bytes 9 and 0, then zeros up to 523: 523 - 11 = 512 zero bytes.
    QByteArray block("KXM000001", 9);
    block.append(char(9)).append(char(0));
    block.append(QByteArray(523 - block.size(), '\0'));
    return block;
}

template <typename T> T *in(QWidget *dialog, const char *name)
{
    // On a miss this warns with the name and returns null, so a renamed widget can be traced from
    // the test log.
    T *w = dialog->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

QPushButton *okButton(QWidget *dlg)
{
    // The box's standard Ok button; formAndWidgetTree checks its label and that the box holds only
    // Ok and Cancel.
    return in<QDialogButtonBox>(dlg, "buttonBox")->button(QDialogButtonBox::Ok);
}

QPushButton *cancelButton(QWidget *dlg)
{
    return in<QDialogButtonBox>(dlg, "buttonBox")->button(QDialogButtonBox::Cancel);
}

// Types a text into a line edit and leaves it, as the user does.
void type(QWidget *dlg, const char *edit, const QString &text)
{
    QLineEdit *e = in<QLineEdit>(dlg, edit);
    e->setText(text);
    // setText alone does not emit editingFinished; emitting it runs the dialog's
    // on_heat_maskLineEdit_editingFinished handler as leaving the field would.
    emit e->editingFinished();
}

quint16 checkedResultTypes(QWidget *dlg)
{
    // Rebuilds the mask from the heat group's check boxes: each key of result_acc_mask names a box
    // and its value is that box's bit. For example, four checked boxes whose bits are 0x8000,
    // 0x0800, 0x0400 and 0x0200 give 0x8e00.
    quint16 mask = 0;
    const QMetaEnum types = QMetaEnum::fromType<Kxm4417EnumType::result_acc_mask>();
    for (int j = 0; j < types.keyCount(); ++j) {
        if (in<QCheckBox>(in<QGroupBox>(dlg, "groupBox_heatMask"), types.key(j))->isChecked())
            mask |= quint16(types.value(j));
    }
    return mask;
}

QStringList comboTexts(QComboBox *combo)
{
    // Item texts in list order, so a whole combo's contents and their order can be compared in one
    // check.
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

// Each test gets a new main window in init and loses it in cleanup. The simulator, config,
// communication thread and business layer state live across all tests, so each test rescripts the
// replies it needs and connectAs clears the recorded requests; values a test applies stay in force
// for the tests that follow.
class TstKxs1332Dialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openSendsStopThenGet();
    void formAndWidgetTree();
    void contentScrollsOnASmallScreen_data();
    void contentScrollsOnASmallScreen();
    void untouchedRecordComesBackIdentical_data();
    void untouchedRecordComesBackIdentical();
    void oneEditChangesItsBytes_data();
    void oneEditChangesItsBytes();
    void badTextIsRefused_data();
    void badTextIsRefused();
    void failedLoadDisablesOk_data();
    void failedLoadDisablesOk();
    void noReplyToOkKeepsTheDialog();
    void settleWaitIgnoresButtons();
    void persistMarker_data();
    void persistMarker();
    void spadGrid();
    void heatMaskApplied();
    void heatMaskOfFiveTypes();
    void heatMaskClicksAndBadText();
    void lineSettingsApplied();
    void lineZoneRefused_data();
    void lineZoneRefused();
    void hist587SettingsApplied();
    void hist587Refused_data();
    void hist587Refused();
    void kbQuery();
    void kbWrite_data();
    void kbWrite();

private:
    void connectAs(const QString &product, const QString &chart);
    // Opens the dialog from its menu action and runs `body` on it; a dialog still open afterwards is
    // cancelled.
    void runDialog(const std::function<void(ZirKxs1332SystemSettingDlg *)> &body);
    QVector<zirsim::Request> requestsOf(quint8 cmd) const;

    QTemporaryDir m_dir;
    ZirSimModule m_sim;
    // Created and shown in init and deleted in cleanup, so each test connects a new window.
    MainWindow *m_window = nullptr;
    // Records the text of each message box shown while it exists; connectAs clears it, so the
    // tests see only the texts of their own dialog.
    ZirMessageBoxAnswerer *m_boxes = nullptr;
    // The code the dialog finished with; -1 means it has not finished.
    int m_dialogResult = -1;
};

// The simulator is started before its port name goes into ZIR_EXTRA_PORTS, which is set before any
// main window exists; connectAs later picks that name in the window's port combo.
void TstKxs1332Dialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir::setCurrent(m_dir.path());
    loadConfig("./config.ini");
    QVERIFY(m_sim.start());
    qputenv("ZIR_EXTRA_PORTS", m_sim.portName().toLocal8Bit());
    startCommunicationThread();
    // Sends result files into the temporary folder.
    ZirBll::instance()->saveWorker()->setResultFolder(m_dir.filePath("result"));
}

// Every test starts with the marker set and the default replies: stop and both writes acknowledged
// with one zero byte, board info as the 523-byte block, settings as the awkward record with offset
// 1.2345. A test overrides a reply before connectAs or runDialog.
void TstKxs1332Dialog::init()
{
    setGeneralPersistMarker(Marker);
    m_sim.setReply(Address, CmdStop, QByteArray(1, '\0'));
    m_sim.setReply(Address, CmdBoardInfo, kxm4417Block());
    m_sim.setReply(Address, CmdGetSettings, bytesOf(awkwardRecord(1.2345f)));
    m_sim.setReply(Address, CmdSetSettings, QByteArray(1, '\0'));
    m_sim.setReply(Address, CmdSetBoard, QByteArray(1, '\0'));
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Created fresh for each test and deleted first in cleanup.
    m_boxes = new ZirMessageBoxAnswerer;
}

void TstKxs1332Dialog::cleanup()
{
    delete m_boxes;
    m_boxes = nullptr;
    m_window->close();
    // Leaves the port closed, so the next test's connect starts from the same state.
    if (ZirBll::instance()->isPortOpen())
        ZirBll::instance()->closeSerial();
    delete m_window;
    m_window = nullptr;
}

void TstKxs1332Dialog::connectAs(const QString &product, const QString &chart)
{
    child<QComboBox>(m_window, "comboBox_product")->setCurrentText(product);
    child<QComboBox>(m_window, "cmb_chart_type")->setCurrentText(chart);
    child<QComboBox>(m_window, "cmb_serial_port")->setCurrentText(m_sim.portName());
    // The version reply names the product, for example "KXS1332M_V1.0", so the connection runs as
    // that product.
    m_sim.setReply(Address, CmdVersion, product.toLatin1() + "_V1.0");
    // The start commands of earlier tests (the restart after their dialog) are on record too: only this
    // connection's own start may end the wait below, or it would reach the module after the clearing.
    m_sim.clearRequests();
    connectButton(m_window)->click();
    QCOMPARE(m_window->linkState(), MainWindow::LinkState::Connected);
    QCOMPARE(ZirBll::instance()->getCurrentChart(), chart);
    // The stream of the chart has started.
    const quint8 start = chart == "热力图" ? CmdHeat : chart == "直方图" ? CmdHistogram : CmdLine;
    // Waits until the connection's own start reaches the simulator.
    QVERIFY(QTest::qWaitFor([&] { return !requestsOf(start).isEmpty(); }));
    // Cleared again, so a test sees only requests and message texts from the dialog onwards.
    m_sim.clearRequests();
    m_boxes->clear();
}

void TstKxs1332Dialog::runDialog(const std::function<void(ZirKxs1332SystemSettingDlg *)> &body)
{
    m_dialogResult = -1;
    // The finished connection is made before body runs, so a close inside body still records its
    // result in m_dialogResult.
    const bool ran = zirDriveModal([this] { child<QAction>(m_window, "actionSystemCfg")->trigger(); },
                                   "ZirKxs1332SystemSettingDlg", [&](QDialog *d) {
                                       connect(d, &QDialog::finished, this, [this](int r) { m_dialogResult = r; });
                                       body(qobject_cast<ZirKxs1332SystemSettingDlg *>(d));
                                   });
    // Fails the test when no dialog of that class was driven.
    QVERIFY(ran);
}

QVector<zirsim::Request> TstKxs1332Dialog::requestsOf(quint8 cmd) const
{
    // Keeps every recorded request of the given command, in the order recorded.
    QVector<zirsim::Request> out;
    for (const zirsim::Request &r : m_sim.requests())
        if (r.cmd == cmd)
            out.append(r);
    return out;
}

// Opening the dialog stops the stream and then reads the settings: exactly two requests, the stop
// at Address first, then the read frame.
void TstKxs1332Dialog::openSendsStopThenGet()
{
    connectAs("KXS1332M", "折线图");
    runDialog([this](ZirKxs1332SystemSettingDlg *dlg) {
        QCOMPARE(dlg->windowTitle(), QString("4417参数设置"));
        const QVector<zirsim::Request> r = m_sim.requests();
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].cmd, CmdStop);
        QCOMPARE(r[0].address, Address);
        // The whole frame is compared, its trailing bytes included.
        QCOMPARE(r[1].raw, hex("A5 04 20 0D 00 00 4A 12 ED"));
        QVERIFY(dlg->isLoaded());
        QVERIFY(okButton(dlg)->isEnabled());
    });
    // runDialog cancelled it after body, so nothing was written.
    QCOMPARE(m_dialogResult, int(QDialog::Rejected));
    QVERIFY(requestsOf(CmdSetSettings).isEmpty());
    // Cancelled: the line stream of the window starts again.
    QTRY_COMPARE(requestsOf(CmdLine).size(), 1);
    QVERIFY(m_boxes->texts().isEmpty());
}

// Pins the dialog's structure: its slots, its two buttons, the rows and ranges of the form, the
// group boxes in each column, three fixed geometries, the heat grid, combo sizes and the keyboard
// order.
void TstKxs1332Dialog::formAndWidgetTree()
{
    connectAs("KXM4417-587", "折线图");
    runDialog([](ZirKxs1332SystemSettingDlg *dlg) {
        // The slots moc sees, in order.
        const QMetaObject *mo = dlg->metaObject();
        QStringList slotList;
        // methodOffset skips the inherited methods, so the list holds only this class's own slots.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            slotList << QString::fromLatin1(mo->method(i).methodSignature());
        QCOMPARE(slotList, (QStringList{"on_modeCheckBox_clicked(bool)", "on_selectAllCheckBox_clicked(bool)",
                                     "checkIsAllSelected()", "on_buttonBox_clicked(QAbstractButton*)",
                                     "on_heat_maskLineEdit_editingFinished()", "on_m_587HistConfirmPushButton_clicked()",
                                     "on_m_4417LineConfirmPushButton_clicked()",
                                     "on_m_4417HeatDataPushButton_clicked()", "on_m_kbQueryPushButton_clicked()",
                                     "on_m_kbWritePushButton_clicked()", "on_maskCheckBox_clicked(bool)"}));
        QCOMPARE(okButton(dlg)->text(), QString("确定"));
        QCOMPARE(cancelButton(dlg)->text(), QString("取消"));
        QCOMPARE(in<QDialogButtonBox>(dlg, "buttonBox")->buttons().size(), 2);

        // The middle column: row, label text, editor, and the range of every spin box.
        struct Row
        {
            // min and max are checked only for QSpinBox editors; the other rows carry 0, 0.
            int row;
            const char *label;
            const char *labelText;
            const char *editor;
            int min, max;
        };
        const QVector<Row> rows = {
            {0, "cscalLabel", "cscale:", "cscalSpinBox", 0, 31},
            {1, "cal_numLabel", "cal_num:", "cal_numSpinBox", 0, 255},
            {2, "ldd_modeLabel", "ldd_mode:", "ldd_modeCheckBox", 0, 0},
            {3, "ldd_pwLabel", "ldd_pw:", "ldd_pwSpinBox", 0, 255},
            {4, "ldd_drvLabel", "ldd_drv:", "ldd_drvSpinBox", 0, 255},
            {5, "ldd_trimLabel", "ldd_trim:", "ldd_trimSpinBox", 0, 255},
            {6, "lase_cyc_actLabel", "lase_cyc_act:", "lase_cyc_actSpinBox", 0, 65535},
            {7, "sa_sub_fix0Label", "sa_sub_fix0:", "sa_sub_fix0SpinBox", 0, 255},
            {8, "sa_sub_fix1Label", "sa_sub_fix1:", "sa_sub_fix1SpinBox", 0, 255},
            {9, "sa_sub_fix_rangeLabel", "sa_sub_fix_range:", "sa_sub_fix_rangeSpinBox", 0, 10000},
            {10, "sa_sub_avg_numLabel", "sa_sub_avg_num:", "sa_sub_avg_numSpinBox", 0, 255},
            {11, "cop_sa_rangeLabel", "cop_sa_range:", "cop_sa_rangeSpinBox", 0, 65535},
            {13, "sa_sub_scaleLabel", "sa_sub_scale:", "sa_sub_scaleSpinBox", 0, 255},
            {14, "sa_fpt_rangeLabel", "sa_fpt_range:", "sa_fpt_rangeSpinBox", 0, 255},
            {15, "sa_bgf_rangeLabel", "sa_bgf_range:", "sa_bgf_rangeSpinBox", 0, 255},
            {16, "tdc_sub_fixLabel", "tdc_sub_fix:", "tdc_sub_fixSpinBox", 0, 255},
            {17, "va_fix_scaleLabel", "va_fix_scale:", "va_fix_scaleSpinBox", 0, 255},
            {18, "tdc_enLabel", "tdc_en(16进制):", "tdc_enLineEdit", 0, 0},
            {19, "va_scaleLabel", "va_scale:", "va_scaleSpinBox", 0, 255},
            {20, "stop_gate_modeLabel", "stop_gate_mode:", "stop_gate_modeSpinBox", 0, 255},
            {21, "stop_gateLabel", "stop_gate:", "stop_gateSpinBox", 0, 255},
            {22, "stop_gate_maxLabel", "stop_gate_max:", "stop_gate_maxSpinBox", 0, 255},
            {23, "laser_rand_periodLabel", "laser_rand_period:", "laser_rand_periodSpinBox", 0, 255},
            {24, "zone_selLabel", "zone_sel:", "zone_selSpinBox", 0, 255},
            {25, "cop_csum_minLabel", "cop_csum_min:", "cop_csum_minSpinBox", 0, 65535},
            {26, "cop_sp_peak_minLabel", "cop_sp_peak_min:", "cop_sp_peak_minSpinBox", 0, 65535},
            {28, "va_mod_rangeLabel", "va_mod_range:", "va_mod_rangeSpinBox", 0, 65535},
            {29, "fpsLabel", "fps:", "fpsSpinBox", 0, 65535},
            {30, "freLabel", "fre:", "freSpinBox", 0, 2000000000},
            {31, "label_7", "spad_vol_integer:", "m_spadVolIntegerLineEdit", 0, 0},
            {32, "label_8", "spad_vol_fraction(mv):", "m_spadVolFractionLineEdit", 0, 0},
            {33, "vol_ref_offsetLabel", "vol_ref_offset", "vol_ref_offsetDoubleSpinBox", 0, 0},
            {34, "persistent_storeLabel", "永久保存:", "persistent_storeCheckBox", 0, 0},
        };
        auto *form = in<QFormLayout>(dlg, "formLayout");
        QVERIFY(form);
        // 35 rows, 0 to 34, of which 12 and 27 stay empty.
        QCOMPARE(form->rowCount(), 35);
        for (const Row &r : rows) {
            auto *label = in<QLabel>(dlg, r.label);
            QWidget *editor = in<QWidget>(dlg, r.editor);
            QVERIFY2(label && editor, r.editor);
            QCOMPARE(label->text(), QString(r.labelText));
            // The label and its editor share a parent widget.
            QCOMPARE(label->parentWidget(), editor->parentWidget());
            int row = -1;
            QFormLayout::ItemRole role;
            form->getWidgetPosition(label, &row, &role);
            QCOMPARE(row, r.row);
            QCOMPARE(role, QFormLayout::LabelRole);
            form->getWidgetPosition(editor, &row, &role);
            QCOMPARE(row, r.row);
            QCOMPARE(role, QFormLayout::FieldRole);
            if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
                QCOMPARE(spin->minimum(), r.min);
                QCOMPARE(spin->maximum(), r.max);
            }
        }
        for (int row : {12, 27}) {
            // The two gaps in the row numbers have neither a label nor a field.
            QVERIFY(!form->itemAt(row, QFormLayout::LabelRole));
            QVERIFY(!form->itemAt(row, QFormLayout::FieldRole));
        }
        QCOMPARE(in<QLineEdit>(dlg, "tdc_enLineEdit")->maxLength(), 16);
        // The awkward record's tdc_en 0x03ff, shown with four digits.
        QCOMPARE(in<QLineEdit>(dlg, "tdc_enLineEdit")->text(), QString("0x03ff"));

        // The columns and group boxes.
        const QVector<QPair<const char *, const char *>> columns = {
            {"groupBox_heatMask", "verticalLayout_3"}, {"groupBox", "verticalLayout_3"},
            {"groupBox_3", "verticalLayout_3"},        {"groupBox_2", "verticalLayout_3"},
            {"groupBox_4", "verticalLayout_3"},        {"groupBox_params", "verticalLayout_2"},
            {"groupBox_spadUnits", "verticalLayout_4"}, {"buttonBox", "verticalLayout_4"}};
        for (const auto &c : columns) {
            auto *column = in<QBoxLayout>(dlg, c.second);
            QVERIFY2(column && column->indexOf(in<QWidget>(dlg, c.first)) >= 0, c.first);
        }
        for (const char *name : {"m_4417LineSpadModeComboBox", "m_lineMaskComboBox", "m_4417LineZoneLineEdit",
                                 "m_4417LineConfirmPushButton"})
            QCOMPARE(in<QWidget>(dlg, name)->parentWidget(), in<QWidget>(dlg, "groupBox_3"));
        // Fixed positions within their group boxes, so these three must not move.
        QCOMPARE(in<QWidget>(dlg, "m_4417LineConfirmPushButton")->geometry(), QRect(230, 100, 61, 30));
        QCOMPARE(in<QWidget>(dlg, "m_587SumCountLineEdit")->geometry(), QRect(80, 100, 131, 30));
        QCOMPARE(in<QWidget>(dlg, "m_kbQueryPushButton")->geometry(), QRect(240, 20, 61, 30));

        // Sixteen result types in two columns; the top one is always on.
        auto *heatGrid = qobject_cast<QGridLayout *>(in<QGroupBox>(dlg, "groupBox_heatMask")->layout());
        QVERIFY(heatGrid);
        const QMetaEnum types = QMetaEnum::fromType<Kxm4417EnumType::result_acc_mask>();
        QCOMPARE(heatGrid->count(), types.keyCount());
        for (int j = 0; j < types.keyCount(); ++j) {
            auto *box = in<QCheckBox>(dlg, types.key(j));
            QCOMPARE(box->text(), QString(types.key(j)));
            int row, col, rs, cs;
            heatGrid->getItemPosition(heatGrid->indexOf(box), &row, &col, &rs, &cs);
            // Key j sits at row j / 2, column j % 2: key 5 is in row 2, column 1.
            QCOMPARE(QPoint(col, row), QPoint(j % 2, j / 2));
            // Only the last key, the always-on type, is disabled.
            QCOMPARE(box->isEnabled(), j != types.keyCount() - 1);
        }
        QCOMPARE(in<QComboBox>(dlg, "heatmap_spad_modeComboBox")->count(), 14);
        // Item 9 carries data 9, so item index and mode value agree there.
        QCOMPARE(in<QComboBox>(dlg, "m_587SpadModeComboBox")->itemData(9).toInt(), 9);
        // One mask entry for each of the sixteen result types.
        QCOMPARE(in<QComboBox>(dlg, "m_lineMaskComboBox")->count(), 16);

        // Keyboard order: the left column as the form creates it.
        const QStringList left = {"heatmap_spad_modeComboBox", "heat_maskLineEdit", "heat_main_valueComboBox",
                                  "m_4417HeatDataPushButton", "m_4417LineSpadModeComboBox", "m_4417LineZoneLineEdit",
                                  "m_4417LineConfirmPushButton", "m_lineMaskComboBox", "m_587SpadModeComboBox",
                                  "m_587ZoneLineEdit", "m_587HistConfirmPushButton", "m_587SumCountLineEdit",
                                  "m_kLineEdit", "m_bLineEdit", "m_kbWritePushButton", "m_kbQueryPushButton",
                                  "cscalSpinBox"};
        QStringList chain;
        QWidget *w = in<QWidget>(dlg, "heatmap_spad_modeComboBox");
        // Collects only the listed names as it walks; the 2000-step guard ends the loop if the
        // chain cycles without reaching them all.
        for (int guard = 0; chain.size() < left.size() && guard < 2000; ++guard) {
            if (left.contains(w->objectName()))
                chain << w->objectName();
            w = w->nextInFocusChain();
        }
        QCOMPARE(chain, left);
        QWidget *persist = in<QWidget>(dlg, "persistent_storeCheckBox");
        QWidget *afterFre = in<QWidget>(dlg, "freSpinBox");
        QStringList tail;
        w = afterFre->nextInFocusChain();
        // From freSpinBox on, only focusable widgets sharing the check box's parent are kept, so
        // the permanent-save box (row 34) comes before vol_ref_offset (row 33).
        for (int guard = 0; tail.size() < 4 && guard < 2000; ++guard, w = w->nextInFocusChain())
            if (w->focusPolicy() != Qt::NoFocus && w->parentWidget() == persist->parentWidget())
                tail << w->objectName();
        QCOMPARE(tail, (QStringList{"m_spadVolIntegerLineEdit", "m_spadVolFractionLineEdit",
                                    "persistent_storeCheckBox", "vol_ref_offsetDoubleSpinBox"}));
    });
}

void TstKxs1332Dialog::contentScrollsOnASmallScreen_data()
{
    // The form is 1920 x 900: an area at least that large shows the fixed-size form, and one pixel
    // less in either direction puts it on a scrolling page.
    QTest::addColumn<QSize>("area"); // the screen's available area
    QTest::addColumn<bool>("fitted");
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << false;
    QTest::newRow("exactly the form") << QSize(1920, 900) << false;
    QTest::newRow("one pixel narrower") << QSize(1919, 1080) << true;
    QTest::newRow("one pixel lower") << QSize(1920, 899) << true;
    QTest::newRow("800 x 600") << QSize(800, 600) << true;
}

void TstKxs1332Dialog::contentScrollsOnASmallScreen()
{
    QFETCH(QSize, area);
    QFETCH(bool, fitted);
    // The screen (the offscreen platform's one) offers the row's available area while the dialog opens.
    QScreen *screen = m_window->screen();
    const QRect geometry = screen->geometry();
    const QRect available = screen->availableGeometry();
    // Restores the screen's geometry even when a check returns early, so the following tests see
    // the original screen.
    const auto restore = qScopeGuard([&] {
        QWindowSystemInterface::handleScreenGeometryChange(screen, geometry, available);
        QWindowSystemInterface::flushWindowSystemEvents();
    });
    // The full geometry is at least 1920 x 1080 while the available area is the row's own; for 800
    // x 600 that gives a 1920 x 1080 screen with 800 x 600 available.
    QWindowSystemInterface::handleScreenGeometryChange(screen, QRect(QPoint(0, 0), area.expandedTo(QSize(1920, 1080))),
                                                       QRect(QPoint(0, 0), area));
    // Flushed so the change applies before the check and before the dialog opens.
    QWindowSystemInterface::flushWindowSystemEvents();
    QCOMPARE(screen->availableGeometry().size(), area);

    connectAs("KXS1332M", "折线图");
    runDialog([&](ZirKxs1332SystemSettingDlg *dlg) {
        QCOMPARE(dlg->screen(), screen);
        if (!fitted) {
            // The form as it is: its fixed size, no scrolling page.
            QVERIFY(!dlg->findChild<QScrollArea *>());
            QCOMPARE(dlg->size(), QSize(1920, 900));
            QCOMPARE(dlg->minimumSize(), QSize(1920, 900));
            QCOMPARE(dlg->maximumSize(), QSize(1920, 900));
            // The OK button's rectangle in dialog coordinates, which must lie inside the dialog.
            const QRect ok(okButton(dlg)->mapTo(dlg, QPoint(0, 0)), okButton(dlg)->size());
            QVERIFY(dlg->rect().contains(ok));
            QTest::mouseClick(cancelButton(dlg), Qt::LeftButton);
            QVERIFY(!dlg->isVisible());
            return;
        }
        // The dialog fits the screen; its columns keep their layouts and sizes on a page that scrolls.
        QVERIFY(dlg->width() <= area.width() && dlg->height() <= area.height());
        auto *scroll = dlg->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QVERIFY(scroll->widget()->isAncestorOf(in<QWidget>(dlg, "groupBox_params")));
        // The parameter group keeps its size on the page.
        QCOMPARE(in<QWidget>(dlg, "groupBox_params")->size(), QSize(340, 770));
        // QTRY because the scroll range is set only after the page's layout settles.
        QTRY_VERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The dialog's top layout is still horizontalLayout, the page being placed inside it.
        QCOMPARE(dlg->layout(), in<QLayout>(dlg, "horizontalLayout"));
        // Every part can be brought into view and used.
        const auto okInView = [&] {
            return scroll->viewport()->rect().contains(
                okButton(dlg)->mapTo(scroll->viewport(), okButton(dlg)->rect().center()));
        };
        // Noted before scrolling; if OK was out of view, ensureWidgetVisible must have moved one
        // of the bars.
        const bool inViewAtFirst = okInView();
        scroll->ensureWidgetVisible(okButton(dlg));
        if (!inViewAtFirst)
            QVERIFY(scroll->horizontalScrollBar()->value() > 0 || scroll->verticalScrollBar()->value() > 0);
        if (area.width() < 1000) // the OK button lies beyond the right edge of an 800-pixel screen
            QVERIFY(!inViewAtFirst);
        QVERIFY(okInView());
        QTest::mouseClick(cancelButton(dlg), Qt::LeftButton);
        QVERIFY(!dlg->isVisible());
    });
    QCOMPARE(m_dialogResult, int(QDialog::Rejected));
}

void TstKxs1332Dialog::untouchedRecordComesBackIdentical_data()
{
    QTest::addColumn<float>("volRefOffset");
    // Two offsets, both of which must come back byte for byte through the double spin box.
    QTest::newRow("vol_ref_offset 1.2345") << 1.2345f;
    QTest::newRow("vol_ref_offset 150.5") << 150.5f;
}

// An untouched OK sends back exactly the loaded bytes, although editors such as cscal show clipped
// values.
void TstKxs1332Dialog::untouchedRecordComesBackIdentical()
{
    QFETCH(float, volRefOffset);
    const QByteArray loaded = bytesOf(awkwardRecord(volRefOffset));
    m_sim.setReply(Address, CmdGetSettings, loaded);
    connectAs("KXS1332M", "折线图");
    runDialog([](ZirKxs1332SystemSettingDlg *dlg) {
        // Unchecked because config_boot is erased and differs from the marker.
        QVERIFY(!in<QCheckBox>(dlg, "persistent_storeCheckBox")->isChecked());
        QVERIFY(!in<QCheckBox>(dlg, "ldd_modeCheckBox")->isChecked());
        QCOMPARE(in<QSpinBox>(dlg, "cscalSpinBox")->value(), 31);
        QCOMPARE(in<QSpinBox>(dlg, "sa_fpt_rangeSpinBox")->value(), 127);
        QCOMPARE(in<QSpinBox>(dlg, "sa_sub_fix1SpinBox")->value(), 255);
        QCOMPARE(in<QLineEdit>(dlg, "m_spadVolFractionLineEdit")->text(), QString("65535"));
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);
    });
    QCOMPARE(m_dialogResult, int(QDialog::Accepted));
    const QVector<zirsim::Request> sets = requestsOf(CmdSetSettings);
    QCOMPARE(sets.size(), 1);
    // Compared as spaced hex, so a failure shows which byte differs.
    QCOMPARE(sets[0].payload.toHex(' '), loaded.toHex(' '));
    QVERIFY(m_boxes->texts().isEmpty());
}

void TstKxs1332Dialog::oneEditChangesItsBytes_data()
{
    // Each row names an editor, the value to put in, and the payload offset and bytes expected
    // there; every other byte must match the loaded record.
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cscal") << "cscalSpinBox" << QVariant(5) << 4 << hex("05");
    // 127 shows as the maximum 31; typing 31 means 31.
    QTest::newRow("cscal typed as shown") << "cscalSpinBox" << QVariant("typed 31") << 4 << hex("1f");
    // 200 becomes the single byte c8 at offset 7.
    QTest::newRow("ldd_pw") << "ldd_pwSpinBox" << QVariant(200) << 7 << hex("c8");
    QTest::newRow("sa_sub_fix_range") << "sa_sub_fix_rangeSpinBox" << QVariant(20) << 14 << hex("1400");
    // Multi-byte fields are little-endian: 0x1234 goes out as 34 12.
    QTest::newRow("cop_sa_range") << "cop_sa_rangeSpinBox" << QVariant(0x1234) << 17 << hex("3412");
    QTest::newRow("va_fix_scale") << "va_fix_scaleSpinBox" << QVariant(3) << 23 << hex("03");
    // 50 is 0x32, written as four bytes.
    QTest::newRow("fps") << "fpsSpinBox" << QVariant(50) << 45 << hex("32000000");
    // 5000000 is 0x004C4B40, sent as 40 4b 4c 00.
    QTest::newRow("fre") << "freSpinBox" << QVariant(5000000) << 49 << hex("404b4c00");
    // The loaded ldd_mode 2 shows unchecked; one click makes the byte 1.
    QTest::newRow("ldd_mode") << "ldd_modeCheckBox" << QVariant(true) << 6 << hex("01");
    QTest::newRow("tdc_en") << "tdc_enLineEdit" << QVariant("0x1234") << 24 << hex("3412");
    // Text without the 0x prefix is read as hexadecimal too.
    QTest::newRow("tdc_en without prefix") << "tdc_enLineEdit" << QVariant("ffff") << 24 << hex("ffff");
    QTest::newRow("spad_vol_integer") << "m_spadVolIntegerLineEdit" << QVariant("200") << 38 << hex("c8");
    QTest::newRow("spad_vol_fraction") << "m_spadVolFractionLineEdit" << QVariant("1") << 39 << hex("0100");
    // 3.5 as a little-endian float.
    QTest::newRow("vol_ref_offset") << "vol_ref_offsetDoubleSpinBox" << QVariant(3.5) << 41 << hex("00006040");
    // The loaded spad_mode 7 becomes 0 after one click on modeCheckBox.
    QTest::newRow("AndMode") << "modeCheckBox" << QVariant(true) << 53 << hex("00");
}

void TstKxs1332Dialog::oneEditChangesItsBytes()
{
    QFETCH(QString, editor);
    QFETCH(QVariant, value);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    const QByteArray loaded = bytesOf(awkwardRecord(150.5f));
    m_sim.setReply(Address, CmdGetSettings, loaded);
    connectAs("KXS1332M", "折线图");
    runDialog([&](ZirKxs1332SystemSettingDlg *dlg) {
        QWidget *w = in<QWidget>(dlg, editor.toLatin1().constData());
        auto *spin = qobject_cast<QSpinBox *>(w);
        // A "typed " value is entered as key presses after selecting all, so it goes through the
        // spin box's text; a plain value uses setValue.
        if (spin && value.toString().startsWith("typed ")) {
            spin->selectAll();
            QTest::keyClicks(spin, value.toString().mid(6));
        } else if (spin)
            spin->setValue(value.toInt());
        else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(w))
            dspin->setValue(value.toDouble());
        else if (auto *box = qobject_cast<QCheckBox *>(w))
            box->click();
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setText(value.toString());
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);
    });
    QCOMPARE(m_dialogResult, int(QDialog::Accepted));
    QByteArray expected = loaded;
    // The expected payload is the loaded record with only the row's bytes replaced.
    expected.replace(offset, bytes.size(), bytes);
    const QVector<zirsim::Request> sets = requestsOf(CmdSetSettings);
    QCOMPARE(sets.size(), 1);
    QCOMPARE(sets[0].payload.toHex(' '), expected.toHex(' '));
}

void TstKxs1332Dialog::badTextIsRefused_data()
{
    // Each row puts text its field cannot hold: tdc_en must be hexadecimal up to 0xffff,
    // spad_vol_integer a decimal 0 to 255, spad_vol_fraction a decimal integer up to 65535.
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("text");
    QTest::newRow("tdc_en zz") << "tdc_enLineEdit" << "zz";
    QTest::newRow("tdc_en above 0xffff") << "tdc_enLineEdit" << "0x10000";
    QTest::newRow("tdc_en empty") << "tdc_enLineEdit" << "";
    QTest::newRow("tdc_en prefix only") << "tdc_enLineEdit" << "0x";
    QTest::newRow("spad_vol_integer 300") << "m_spadVolIntegerLineEdit" << "300";
    QTest::newRow("spad_vol_integer -1") << "m_spadVolIntegerLineEdit" << "-1";
    QTest::newRow("spad_vol_integer x") << "m_spadVolIntegerLineEdit" << "x";
    QTest::newRow("spad_vol_integer empty") << "m_spadVolIntegerLineEdit" << "";
    QTest::newRow("spad_vol_fraction 70000") << "m_spadVolFractionLineEdit" << "70000";
    QTest::newRow("spad_vol_fraction x") << "m_spadVolFractionLineEdit" << "x";
    QTest::newRow("spad_vol_fraction 1.5") << "m_spadVolFractionLineEdit" << "1.5";
}

void TstKxs1332Dialog::badTextIsRefused()
{
    QFETCH(QString, editor);
    QFETCH(QString, text);
    connectAs("KXS1332M", "折线图");
    runDialog([&](ZirKxs1332SystemSettingDlg *dlg) {
        // Only the text is set; it is judged when OK is pressed.
        in<QLineEdit>(dlg, editor.toLatin1().constData())->setText(text);
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);
        // A single message box; the dialog stays open with OK still enabled.
        QCOMPARE(m_boxes->texts(), QStringList{"参数错误"});
        QVERIFY(dlg->isVisible());
        QVERIFY(okButton(dlg)->isEnabled());
    });
    // runDialog then cancels the dialog, and no settings write was sent.
    QCOMPARE(m_dialogResult, int(QDialog::Rejected));
    QVERIFY(requestsOf(CmdSetSettings).isEmpty());
}

void TstKxs1332Dialog::failedLoadDisablesOk_data()
{
    // No reply and a reply cut to 40 bytes both count as a failed load.
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("no reply") << QByteArray();
    QTest::newRow("short reply") << bytesOf(awkwardRecord(1.0f)).left(40);
}

void TstKxs1332Dialog::failedLoadDisablesOk()
{
    QFETCH(QByteArray, reply);
    if (reply.isEmpty())
        m_sim.clearReply(Address, CmdGetSettings);
    else
        m_sim.setReply(Address, CmdGetSettings, reply);
    connectAs("KXS1332M", "折线图");
    runDialog([this](ZirKxs1332SystemSettingDlg *dlg) {
        // The one message box of the failed load.
        QCOMPARE(m_boxes->texts(), QStringList{"获取模组系统配置失败, 界面加载默认数据."});
        QVERIFY(!dlg->isLoaded());
        QVERIFY(!okButton(dlg)->isEnabled());
        QVERIFY(cancelButton(dlg)->isEnabled());
        // The defaults are shown.
        QCOMPARE(in<QSpinBox>(dlg, "cscalSpinBox")->value(), 31);
        QCOMPARE(in<QLineEdit>(dlg, "tdc_enLineEdit")->text(), QString("0x0001"));
        // Even when asked directly, nothing overwrites the module's settings.
        okButton(dlg)->setEnabled(true);
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);
        // The OK handler itself refuses when nothing was loaded, so the dialog stays open.
        QVERIFY(dlg->isVisible());
        QTest::mouseClick(cancelButton(dlg), Qt::LeftButton);
    });
    QCOMPARE(m_dialogResult, int(QDialog::Rejected));
    QVERIFY(requestsOf(CmdSetSettings).isEmpty());
}

void TstKxs1332Dialog::noReplyToOkKeepsTheDialog()
{
    // OK without an acknowledgement: a failure message, the dialog stays open and one write is on
    // record.
    m_sim.clearReply(Address, CmdSetSettings);
    connectAs("KXS1332M", "折线图");
    runDialog([this](ZirKxs1332SystemSettingDlg *dlg) {
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);
        QCOMPARE(m_boxes->texts(), QStringList{"设置失败"});
        QVERIFY(dlg->isVisible());
        QCOMPARE(requestsOf(CmdSetSettings).size(), 1);
        // Answered the second time: the dialog closes.
        m_sim.setReply(Address, CmdSetSettings, QByteArray(1, '\0'));
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);
        QVERIFY(!dlg->isVisible());
    });
    QCOMPARE(m_dialogResult, int(QDialog::Accepted));
    // The failed write plus the acknowledged one.
    QCOMPARE(requestsOf(CmdSetSettings).size(), 2);
}

// After OK the dialog waits with its buttons disabled. The timer, scheduled before the click,
// fires 300 ms into that wait, records which buttons are enabled and tries every way to close the
// dialog; none takes effect, and the dialog then closes as accepted after one write.
void TstKxs1332Dialog::settleWaitIgnoresButtons()
{
    connectAs("KXS1332M", "折线图");
    QStringList during;
    runDialog([&](ZirKxs1332SystemSettingDlg *dlg) {
        // Owned by the dialog, so it cannot fire after the dialog is gone.
        QTimer::singleShot(300, dlg, [&, dlg] {
            for (const char *name : {"buttonBox", "m_4417HeatDataPushButton", "m_4417LineConfirmPushButton",
                                     "m_587HistConfirmPushButton", "m_kbQueryPushButton", "m_kbWritePushButton"})
                during << QString("%1:%2").arg(name).arg(in<QWidget>(dlg, name)->isEnabled());
            QTest::mouseClick(okButton(dlg), Qt::LeftButton);
            QTest::mouseClick(cancelButton(dlg), Qt::LeftButton);
            QTest::keyClick(dlg, Qt::Key_Escape);
            dlg->reject();
            during << QString("visible:%1").arg(dlg->isVisible());
        });
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);
    });
    // All six controls disabled and the dialog still visible after the four close attempts.
    QCOMPARE(during, (QStringList{"buttonBox:0", "m_4417HeatDataPushButton:0", "m_4417LineConfirmPushButton:0",
                                  "m_587HistConfirmPushButton:0", "m_kbQueryPushButton:0", "m_kbWritePushButton:0",
                                  "visible:1"}));
    QCOMPARE(m_dialogResult, int(QDialog::Accepted));
    QCOMPARE(requestsOf(CmdSetSettings).size(), 1);
}

void TstKxs1332Dialog::persistMarker_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<quint32>("loaded");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("shownChecked");
    QTest::addColumn<quint32>("sent");
    // Marker set: a loaded 0 shows unchecked and a click sends the marker; a loaded marker shows
    // checked and a click sends 0; an erased value stays erased untouched or clicked twice. With
    // no marker or a non-hex one, the box is disabled and config_boot goes out as loaded.
    QTest::newRow("set, 0, toggled on") << Marker << 0u << "click" << true << false << MarkerValue;
    QTest::newRow("set, marker, toggled off") << Marker << MarkerValue << "click" << true << true << 0u;
    QTest::newRow("set, marker, untouched") << Marker << MarkerValue << "" << true << true << MarkerValue;
    QTest::newRow("set, erased, untouched") << Marker << 0xFFFFFFFFu << "" << true << false << 0xFFFFFFFFu;
    QTest::newRow("set, erased, on and off") << Marker << 0xFFFFFFFFu << "click,click" << true << false << 0xFFFFFFFFu;
    QTest::newRow("unset") << QString() << 0x12345678u << "" << false << false << 0x12345678u;
    QTest::newRow("not hexadecimal") << QString("marker") << MarkerValue << "" << false << false << MarkerValue;
}

void TstKxs1332Dialog::persistMarker()
{
    QFETCH(QString, marker);
    QFETCH(quint32, loaded);
    QFETCH(QString, action);
    QFETCH(bool, enabled);
    QFETCH(bool, shownChecked);
    QFETCH(quint32, sent);
    setGeneralPersistMarker(marker);
    kxs1332_par_config record = awkwardRecord(1.0f);
    record.config_boot = loaded;
    m_sim.setReply(Address, CmdGetSettings, bytesOf(record));
    connectAs("KXS1332M", "折线图");
    runDialog([&](ZirKxs1332SystemSettingDlg *dlg) {
        auto *box = in<QCheckBox>(dlg, "persistent_storeCheckBox");
        QCOMPARE(box->isEnabled(), enabled);
        QCOMPARE(box->isChecked(), shownChecked);
        // Each comma-separated item of the action text is one click.
        for (const QString &a : action.split(',', Qt::SkipEmptyParts)) {
            Q_UNUSED(a)
            box->click();
        }
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);
    });
    const QVector<zirsim::Request> sets = requestsOf(CmdSetSettings);
    QCOMPARE(sets.size(), 1);
    // The expected payload differs from the loaded one only in config_boot.
    record.config_boot = sent;
    QCOMPARE(sets[0].payload.toHex(' '), bytesOf(record).toHex(' '));
}

void TstKxs1332Dialog::spadGrid()
{
    kxs1332_par_config record = awkwardRecord(1.0f);
    for (int r = 0; r < 10; ++r)
        record.spad_set.spad_uint_deal[r] = r == 4 ? 0x8040 : 0; // bit 15: no button, kept as loaded
    record.spad_set.spad_mode = 1;
    m_sim.setReply(Address, CmdGetSettings, bytesOf(record));
    connectAs("KXS1332M", "折线图");
    runDialog([](ZirKxs1332SystemSettingDlg *dlg) {
        ZirSpadGrid *grid = dlg->spadGrid();
        QVERIFY(grid && in<QWidget>(dlg, "widget_btns")->isAncestorOf(grid));
        QCOMPARE(grid->rows(), 10);
        QCOMPARE(grid->columns(), 10);
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c) {
                // Buttons are numbered 10 * r + c, so (4, 6) reads 46.
                QCOMPARE(grid->button(r, c)->text(), QString::number(10 * r + c));
                QCOMPARE(grid->button(r, c)->isChecked(), r == 4 && c == 6);
            }
        }
        auto *all = in<QCheckBox>(dlg, "selectAllCheckBox");
        QVERIFY(!all->isChecked());
        QVERIFY(!in<QCheckBox>(dlg, "modeCheckBox")->isChecked());

        // A drag from margin to margin turns every button on.
        QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseMove(grid, QPoint(grid->width() - 2, grid->height() - 2));
        QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(grid->width() - 2, grid->height() - 2));
        QVERIFY(all->isChecked());
        bool allSelected = false;
        // The slot is called through the meta-object and must report true.
        QVERIFY(QMetaObject::invokeMethod(dlg, "checkIsAllSelected", Q_RETURN_ARG(bool, allSelected)));
        QVERIFY(allSelected);
        // Unchecking one button clears select-all, and select-all checks it again.
        grid->button(0, 0)->click();
        QVERIFY(!all->isChecked());
        all->click();
        QVERIFY(grid->button(0, 0)->isChecked());
        // Turns modeCheckBox on, which sends spad_mode 0 where 1 was loaded.
        in<QCheckBox>(dlg, "modeCheckBox")->click();
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);
    });
    QCOMPARE(m_dialogResult, int(QDialog::Accepted));
    // All ten column bits on gives 0x03FF in every row, and row 4 keeps its bit 15: 0x83FF.
    for (int r = 0; r < 10; ++r)
        record.spad_set.spad_uint_deal[r] = r == 4 ? 0x83FF : 0x03FF;
    record.spad_set.spad_mode = 0;
    QCOMPARE(requestsOf(CmdSetSettings).value(0).payload.toHex(' '), bytesOf(record).toHex(' '));
}

void TstKxs1332Dialog::heatMaskApplied()
{
    connectAs("KXS1332M", "热力图");
    runDialog([](ZirKxs1332SystemSettingDlg *dlg) {
        // The typed 0x0e00 gains the always-on bit 0x8000 and shows as 0x8e00.
        type(dlg, "heat_maskLineEdit", "0x0e00");
        QCOMPARE(in<QLineEdit>(dlg, "heat_maskLineEdit")->text(), QString("0x8e00"));
        QCOMPARE(checkedResultTypes(dlg), quint16(0x8e00));
        auto *main = in<QComboBox>(dlg, "heat_main_valueComboBox");
        // Only the four checked types are offered as the main value.
        QCOMPARE(comboTexts(main), (QStringList{"recal_cal_mp_sp_wt_fraction", "recal_cal_mp_wt_integer",
                                                "recal_cal_mp_va", "recal_cal_mp_intensity"}));
        main->setCurrentText("recal_cal_mp_wt_integer");
        in<QComboBox>(dlg, "heatmap_spad_modeComboBox")->setCurrentText("mat8x8_4to4mod_seg");
        QTest::mouseClick(in<QPushButton>(dlg, "m_4417HeatDataPushButton"), Qt::LeftButton);
    });
    QVERIFY(m_boxes->texts().isEmpty());
    // 36352 is 0x8e00.
    QCOMPARE(get4417HeatChartMask(), 36352);
    QCOMPARE(get4417HeatChartMainValue(), 0x0800);
    QCOMPARE(int(Zir4417HeatData::getCfg().m_mask), 0x8e00);
    QTRY_COMPARE(requestsOf(CmdHeat).size(), 1);
    // The heat start frame is compared as a whole.
    QCOMPARE(requestsOf(CmdHeat)[0].raw, hex("A5 04 20 09 00 00 03 09 8E 00 AB 7A"));
}

void TstKxs1332Dialog::heatMaskOfFiveTypes()
{
    connectAs("KXS1332M", "热力图");
    runDialog([this](ZirKxs1332SystemSettingDlg *dlg) {
        // 0x0f0f together with the always-on bit selects more than four types.
        type(dlg, "heat_maskLineEdit", "0x0f0f");
        QCOMPARE(m_boxes->texts(), QStringList{"mask设置错误，最多选择4项."});
        // The text returns to 0x8e00, the heat mask heatMaskApplied left in the shared business
        // layer, so this test depends on running after it.
        QCOMPARE(in<QLineEdit>(dlg, "heat_maskLineEdit")->text(), QString("0x8e00"));
        QCOMPARE(checkedResultTypes(dlg), quint16(0x8e00));
        QCOMPARE(comboTexts(in<QComboBox>(dlg, "heat_main_valueComboBox")),
                 (QStringList{"recal_cal_mp_sp_wt_fraction", "recal_cal_mp_wt_integer", "recal_cal_mp_va",
                              "recal_cal_mp_intensity"}));
        // Applied, it is that mask that the business layer holds.
        QTest::mouseClick(in<QPushButton>(dlg, "m_4417HeatDataPushButton"), Qt::LeftButton);
        QCOMPARE(get4417HeatChartMask(), 0x8e00);
    });
}

void TstKxs1332Dialog::heatMaskClicksAndBadText()
{
    // Applied before the window connects, so the dialog opens showing mask 0x8800 with main value
    // recal_cal_mp_wt_integer.
    QVERIFY(ZirBll::instance()->set4417HeatDataCfg(9, 0x8800, 0x0800));
    connectAs("KXS1332M", "热力图");
    runDialog([this](ZirKxs1332SystemSettingDlg *dlg) {
        auto *text = in<QLineEdit>(dlg, "heat_maskLineEdit");
        QCOMPARE(text->text(), QString("0x8800"));
        QCOMPARE(checkedResultTypes(dlg), quint16(0x8800));
        QCOMPARE(in<QComboBox>(dlg, "heat_main_valueComboBox")->currentText(), QString("recal_cal_mp_wt_integer"));

        in<QCheckBox>(dlg, "cal_sunbase")->click();
        // 0x8800 | 0x0001 = 0x8801, and the next click adds 0x0004 to give 0x8805: bits 15, 11, 2
        // and 0, four types.
        QCOMPARE(text->text(), QString("0x8801"));
        in<QCheckBox>(dlg, "cal_mp_va")->click();
        QCOMPARE(text->text(), QString("0x8805"));
        // A fifth type is refused: box and text as before the click.
        auto *fifth = in<QCheckBox>(dlg, "cal_sp_va");
        fifth->click();
        QVERIFY(!fifth->isChecked());
        QCOMPARE(text->text(), QString("0x8805"));
        QCOMPARE(checkedResultTypes(dlg), quint16(0x8805));
        // The always-on type can not be switched off.
        in<QCheckBox>(dlg, "recal_cal_mp_sp_wt_fraction")->click();
        QCOMPARE(checkedResultTypes(dlg), quint16(0x8805));
        in<QCheckBox>(dlg, "recal_cal_mp_wt_integer")->click();
        // Removing 0x0800 leaves 0x8005, and the main value list drops that type.
        QCOMPARE(text->text(), QString("0x8005"));
        QCOMPARE(comboTexts(in<QComboBox>(dlg, "heat_main_valueComboBox")),
                 (QStringList{"recal_cal_mp_sp_wt_fraction", "cal_mp_va", "cal_sunbase"}));

        // Text that is no 16-bit hexadecimal number changes nothing.
        for (const char *bad : {"0xzz", "0x10000", "", "12 34"}) {
            type(dlg, "heat_maskLineEdit", bad);
            QCOMPARE(text->text(), QString("0x8005"));
            QCOMPARE(checkedResultTypes(dlg), quint16(0x8005));
        }
        QVERIFY(m_boxes->texts().isEmpty());
    });
    // Nothing was applied.
    QCOMPARE(get4417HeatChartMask(), 0x8800);
}

void TstKxs1332Dialog::lineSettingsApplied()
{
    connectAs("KXS1332M", "折线图");
    runDialog([](ZirKxs1332SystemSettingDlg *dlg) {
        in<QComboBox>(dlg, "m_4417LineSpadModeComboBox")->setCurrentText("mat8x8_4to4mod_seg");
        in<QComboBox>(dlg, "m_lineMaskComboBox")->setCurrentText("recal_cal_mp_wt_integer");
        // Zone 63 is the last of the 64 zones of the mode this text selects; the 587 combo maps
        // the same text to 9 in hist587SettingsApplied.
        in<QLineEdit>(dlg, "m_4417LineZoneLineEdit")->setText("63");
        QTest::mouseClick(in<QPushButton>(dlg, "m_4417LineConfirmPushButton"), Qt::LeftButton);
    });
    QVERIFY(m_boxes->texts().isEmpty());
    QCOMPARE(int(ZirKxs1332LineData::getLineDataCfg().zone), 63);
    QCOMPARE(get4417LineChartZone(), 63);
    QTRY_COMPARE(requestsOf(CmdLine).size(), 1);
    // The line start frame is compared as a whole.
    QCOMPARE(requestsOf(CmdLine)[0].raw, hex("A5 04 20 01 00 00 03 09 08 00 0B 91"));
}

void TstKxs1332Dialog::lineZoneRefused_data()
{
    QTest::addColumn<QString>("zone");
    // Refused zone texts: past the last zone, negative, not a number, empty, above a byte, or a
    // fraction.
    for (const char *zone : {"64", "-1", "x", "", "256", "1.5"})
        QTest::newRow(zone) << QString::fromLatin1(zone);
}

void TstKxs1332Dialog::lineZoneRefused()
{
    QFETCH(QString, zone);
    // Baseline mode 1, mask 0x0400, zone 3, which the dialog must show before it is edited.
    QVERIFY(ZirBll::instance()->set4417LineDataCfg(1, 0x0400, 3));
    connectAs("KXS1332M", "折线图");
    runDialog([&](ZirKxs1332SystemSettingDlg *dlg) {
        QCOMPARE(in<QLineEdit>(dlg, "m_4417LineZoneLineEdit")->text(), QString("3"));
        QCOMPARE(in<QComboBox>(dlg, "m_4417LineSpadModeComboBox")->currentText(), QString("mat2x2_4to4mod_glob"));
        QCOMPARE(in<QComboBox>(dlg, "m_lineMaskComboBox")->currentText(), QString("recal_cal_mp_va"));
        in<QComboBox>(dlg, "m_4417LineSpadModeComboBox")->setCurrentText("mat8x8_4to4mod_seg");
        in<QLineEdit>(dlg, "m_4417LineZoneLineEdit")->setText(zone);
        QTest::mouseClick(in<QPushButton>(dlg, "m_4417LineConfirmPushButton"), Qt::LeftButton);
        QCOMPARE(m_boxes->texts(), QStringList{"参数有误,保存失败"});
    });
    // The refusal also left the mode at 1, although the combo had changed.
    const Kxs1332LineDataCfg cfg = ZirKxs1332LineData::getLineDataCfg();
    QCOMPARE(int(cfg.spadMode), 1);
    QCOMPARE(int(cfg.zone), 3);
    QCOMPARE(get4417LineChartSpadMode(), 1);
    QCOMPARE(get4417LineChartZone(), 3);
}

void TstKxs1332Dialog::hist587SettingsApplied()
{
    connectAs("KXM4417-587", "直方图");
    runDialog([](ZirKxs1332SystemSettingDlg *dlg) {
        in<QComboBox>(dlg, "m_587SpadModeComboBox")->setCurrentText("mat8x8_4to4mod_seg");
        in<QLineEdit>(dlg, "m_587ZoneLineEdit")->setText("5");
        in<QLineEdit>(dlg, "m_587SumCountLineEdit")->setText("4");
        QTest::mouseClick(in<QPushButton>(dlg, "m_587HistConfirmPushButton"), Qt::LeftButton);
    });
    QVERIFY(m_boxes->texts().isEmpty());
    QCOMPARE(get587HistChartSpadMode(), 9);
    QCOMPARE(get587HistChartZone(), 5);
    QCOMPARE(get587HistChartSumCount(), 4);
    QTRY_COMPARE(requestsOf(CmdHistogram).size(), 1);
    // The histogram start frame is compared as a whole.
    QCOMPARE(requestsOf(CmdHistogram)[0].raw, hex("A5 04 20 07 00 00 01 09 BA BC"));
}

void TstKxs1332Dialog::hist587Refused_data()
{
    // Each row makes one of mode, zone or sum count invalid while the other two stay valid.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("sum");
    QTest::newRow("zone 64 of mode 9") << "mat8x8_4to4mod_seg" << "64" << "8";
    QTest::newRow("zone 1 of mode 0") << "mat1x1_16mod_glob" << "1" << "8";
    QTest::newRow("negative zone") << "mat8x8_4to4mod_seg" << "-1" << "8";
    QTest::newRow("zone not a number") << "mat8x8_4to4mod_seg" << "x" << "8";
    QTest::newRow("sum count 0") << "mat8x8_4to4mod_seg" << "6" << "0";
    QTest::newRow("sum count not a number") << "mat8x8_4to4mod_seg" << "6" << "y";
    QTest::newRow("sum count too large") << "mat8x8_4to4mod_seg" << "6" << "100000000";
}

void TstKxs1332Dialog::hist587Refused()
{
    QFETCH(QString, mode);
    QFETCH(QString, zone);
    QFETCH(QString, sum);
    // Baseline mode 3, zone 2, sum count 4, shown by the dialog before it is edited.
    QVERIFY(ZirBll::instance()->set587HistCfg(3, 2, 4));
    connectAs("KXM4417-587", "直方图");
    runDialog([&](ZirKxs1332SystemSettingDlg *dlg) {
        QCOMPARE(in<QComboBox>(dlg, "m_587SpadModeComboBox")->currentText(), QString("mat4x4_4to4mod_glob"));
        QCOMPARE(in<QLineEdit>(dlg, "m_587ZoneLineEdit")->text(), QString("2"));
        QCOMPARE(in<QLineEdit>(dlg, "m_587SumCountLineEdit")->text(), QString("4"));
        in<QComboBox>(dlg, "m_587SpadModeComboBox")->setCurrentText(mode);
        in<QLineEdit>(dlg, "m_587ZoneLineEdit")->setText(zone);
        in<QLineEdit>(dlg, "m_587SumCountLineEdit")->setText(sum);
        QTest::mouseClick(in<QPushButton>(dlg, "m_587HistConfirmPushButton"), Qt::LeftButton);
        QCOMPARE(m_boxes->texts(), QStringList{"参数有误，保存失败"});
    });
    // Nothing of the three was taken.
    QCOMPARE(get587HistChartSpadMode(), 3);
    QCOMPARE(get587HistChartZone(), 2);
    QCOMPARE(get587HistChartSumCount(), 4);
    QCOMPARE(Zir587HistData::getSumCount(), 4);
    // The stream restarts with the old mode, 03.
    QTRY_COMPARE(requestsOf(CmdHistogram).size(), 1);
    QCOMPARE(requestsOf(CmdHistogram)[0].payload, hex("03"));
}

void TstKxs1332Dialog::kbQuery()
{
    connectAs("KXM4417-587", "直方图");
    // Replaces the 523-byte block from init with K 1 and B 2, the values the query must show.
    m_sim.setReply(Address, CmdBoardInfo, hex("3F 80 00 00 40 00 00 00"));
    runDialog([this](ZirKxs1332SystemSettingDlg *dlg) {
        auto *k = in<QLineEdit>(dlg, "m_kLineEdit");
        auto *b = in<QLineEdit>(dlg, "m_bLineEdit");
        QVERIFY(k->text().isEmpty() && b->text().isEmpty());
        QTest::mouseClick(in<QPushButton>(dlg, "m_kbQueryPushButton"), Qt::LeftButton);
        QCOMPARE(requestsOf(CmdBoardInfo).size(), 1);
        // The board-info read frame is compared as a whole.
        QCOMPARE(requestsOf(CmdBoardInfo)[0].raw, hex("A5 04 20 06 00 00 08 07 6F"));
        QCOMPARE(k->text(), QString("1"));
        QCOMPARE(b->text(), QString("2"));
        QVERIFY(m_boxes->texts().isEmpty());

        // No answer: said so, and the fields keep what they showed.
        m_sim.clearReply(Address, CmdBoardInfo);
        k->setText("7.5");
        b->setText("-3");
        QTest::mouseClick(in<QPushButton>(dlg, "m_kbQueryPushButton"), Qt::LeftButton);
        QCOMPARE(m_boxes->texts(), QStringList{"查询失败"});
        QCOMPARE(k->text(), QString("7.5"));
        QCOMPARE(b->text(), QString("-3"));
    });
}

void TstKxs1332Dialog::kbWrite_data()
{
    // " 1 " and "2.0" are taken as 1 and 2 and give the same frame. A reply of 01 counts as
    // refused and no reply as failed. Text that is not a finite float fails before anything is
    // sent, so those rows expect no frame.
    QTest::addColumn<QString>("k");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("frame");
    const QByteArray frame = hex("A5 04 20 05 00 00 08 3F 80 00 00 40 00 00 00 F0 E3");
    QTest::newRow("written") << "1" << "2" << hex("00") << "保存成功" << frame;
    QTest::newRow("refused by the module") << "1" << "2" << hex("01") << "保存失败" << frame;
    QTest::newRow("no reply") << " 1 " << "2.0" << QByteArray() << "保存失败" << frame;
    QTest::newRow("K abc") << "abc" << "2" << hex("00") << "参数错误" << QByteArray();
    QTest::newRow("B nan") << "1" << "nan" << hex("00") << "参数错误" << QByteArray();
    QTest::newRow("K inf") << "inf" << "2" << hex("00") << "参数错误" << QByteArray();
    QTest::newRow("K beyond a float") << "1e39" << "2" << hex("00") << "参数错误" << QByteArray();
    QTest::newRow("B empty") << "1" << "" << hex("00") << "参数错误" << QByteArray();
}

void TstKxs1332Dialog::kbWrite()
{
    QFETCH(QString, k);
    QFETCH(QString, b);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    QFETCH(QByteArray, frame);
    if (reply.isEmpty())
        m_sim.clearReply(Address, CmdSetBoard);
    else
        m_sim.setReply(Address, CmdSetBoard, reply);
    connectAs("KXS1332M", "折线图");
    runDialog([&](ZirKxs1332SystemSettingDlg *dlg) {
        in<QLineEdit>(dlg, "m_kLineEdit")->setText(k);
        in<QLineEdit>(dlg, "m_bLineEdit")->setText(b);
        QTest::mouseClick(in<QPushButton>(dlg, "m_kbWritePushButton"), Qt::LeftButton);
        QCOMPARE(m_boxes->texts(), QStringList{message});
    });
    const QVector<zirsim::Request> writes = requestsOf(CmdSetBoard);
    // One write for the rows that send a frame, none for refused input.
    QCOMPARE(writes.size(), frame.isEmpty() ? 0 : 1);
    if (!frame.isEmpty())
        QCOMPARE(writes[0].raw, frame);
}

QTEST_MAIN(TstKxs1332Dialog)
#include "tst_kxs1332_dialog.moc"
