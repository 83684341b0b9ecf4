/*
 * Edits the module's system-setting record plus four separate configurations: heat data, line
 * data, histogram settings and the k/b board values. The constructor reads the record and shows
 * it, builds the SPAD grid and the other sections, and finally moves the form into a scroll area
 * when the screen is too small. Spin boxes map to record fields through one offset-and-width
 * table, and only boxes the user touched are written back, so clamped or unusual loaded values
 * survive. OK validates and sends the record, then waits a second with the actions disabled.
 * done() keeps the dialog open until a write has returned a reply, and each other section sends
 * its own settings through ZirBll from its own button.
 */
#include "dialogs/ZirKxs1332SystemSettingDlg.h"
#include "ui_ZirKxs1332SystemSettingDlg.h"

#include "app/ZirConfig.h"
#include "app/ZirUtils.h"
#include "bll/ZirBll.h"
#include "device/Zir4417Data.h"
#include "dialogs/ZirMessageBox.h"
#include "dialogs/ZirSpadGrid.h"
#include "registers/kxm4417/Kxm4417EnumType.h"

#include <QCheckBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Offset and width of a record field, for the table of spin boxes.
#define ZIR_FIELD(name) int(offsetof(kxs1332_par_config, name)), int(sizeof(kxs1332_par_config::name))

// Room a window manager takes around the dialog.
const QSize WindowFrameAllowance(16, 48);

// Every field not set below starts at zero, including every SPAD row word except index 4. These
// values stay in the form when the module's record cannot be read.
kxs1332_par_config defaultConfig()
{
    kxs1332_par_config c;
    std::memset(&c, 0, sizeof(c));
    c.config_boot = 0;
    c.cscal = 31;
    c.cal_num = 10;
    c.ldd_mode = 0;
    c.ldd_pw = 2;
    c.ldd_drv = 1;
    c.ldd_trim = 3;
    c.laser_cyc_act = 15;
    c.cop_sa_range = 1023;
    c.sa_sub_scale = 7;
    c.sa_fpt_range = 127;
    c.tdc_sub_fix = 2;
    c.va_fix_scale = 46;
    c.tdc_en = 1;
    c.va_scale = 10;
    c.stop_gate_max = 17;
    c.cop_csum_min = 5;
    c.cop_sp_peak_min = 100;
    c.va_mod_range = 1023;
    c.spad_vol_integer = 28;
    c.spad_vol_fraction = 100;
    c.vol_ref_offset = 22.5f;
    c.fps = 30;
    c.fre = 5000000;
    c.spad_set.spad_mode = 1;
    c.spad_set.spad_uint_deal[4] = 64;
    return c;
}

// Little-endian unsigned field of `width` bytes at `offset` of the record.
quint32 fieldValue(const kxs1332_par_config &c, int offset, int width)
{
    // v starts at zero, so the bytes beyond width stay clear. On a little-endian host a two-byte
    // field holding 0x1234 reads as 0x00001234. Width must be at most four.
    quint32 v = 0;
    std::memcpy(&v, reinterpret_cast<const char *>(&c) + offset, size_t(width));
    return v;
}

void setFieldValue(kxs1332_par_config &c, int offset, int width, quint32 v)
{
    // Only the low width bytes of v are stored, so an oversized value is cut: on a little-endian
    // host, 300 written to a one-byte field stores 44 (0x12C keeps 0x2C).
    std::memcpy(reinterpret_cast<char *>(&c) + offset, &v, size_t(width));
}

QString hex4(quint32 value)
{
    // At least four zero-padded hex digits are shown: 1 shows as 0x0001, while 0x12345 keeps all
    // five digits.
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

QMetaEnum spadModes()
{
    return QMetaEnum::fromType<Kxm4417EnumType::HeatMapSpadMode>();
}

QMetaEnum resultTypes()
{
    return QMetaEnum::fromType<Kxm4417EnumType::result_acc_mask>();
}

// The result type that every heat frame carries: the last key, whose box can not be switched off.
quint16 alwaysOnResultType()
{
    return quint16(resultTypes().value(resultTypes().keyCount() - 1));
}

// This cap on heat result types is kept both when the mask text is parsed and when a box is
// clicked.
constexpr int MaxHeatResultTypes = 4;
// The grid is 10 by 10, with one 16-bit mask word per row, copied to and from
// spad_uint_deal[0..9].
constexpr int SpadGridSize = 10;

// Every key of the enumeration, its value as item data; the item of `current` made current when there is one.
void fillCombo(QComboBox *combo, const QMetaEnum &e, int current)
{
    for (int i = 0; i < e.keyCount(); ++i)
        combo->addItem(QString::fromLatin1(e.key(i)), e.value(i));
    // When current matches no item value, the selection is left as it was after filling.
    const int index = combo->findData(current);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// A decimal number in the text (blanks around it allowed).
bool parseDecimal(const QString &text, int *value)
{
    // Base 10 only, so "0x10", values beyond int and empty text all fail.
    bool ok = false;
    *value = text.trimmed().toInt(&ok, 10);
    return ok;
}

bool parseFiniteFloat(const QString &text, float *value)
{
    bool ok = false;
    *value = text.trimmed().toFloat(&ok);
    // toFloat's own check is kept, and infinities and NaN are refused as well, so only a finite k
    // or b is sent.
    return ok && std::isfinite(*value);
}

} // namespace

// m_config holds the defaults before loadConfig runs, so a failed read leaves them to be shown.
ZirKxs1332SystemSettingDlg::ZirKxs1332SystemSettingDlg(QWidget *parent)
    : QDialog(parent, Qt::WindowCloseButtonHint)
    , m_ui(new Ui::ZirKxs1332SystemSettingDlg)
    , m_config(defaultConfig())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("4417参数设置"));
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // The marker is read before showConfig, which enables and checks the persist box from it.
    m_hasPersistMarker = getGeneralPersistMarker(&m_persistMarker);

    // Order matters here. The record is loaded before it is shown, the grid reads its SPAD words
    // from the loaded record, and fitToScreen runs last so it measures the completed form.
    loadConfig();
    showConfig();
    buildSpadGrid();
    buildHeatSettings();
    build587Settings();
    buildLineSettings();
    fitToScreen();
}

ZirKxs1332SystemSettingDlg::~ZirKxs1332SystemSettingDlg()
{
    delete m_ui;
}

// Every close path ends here, and nothing closes while settling. The button box emits clicked,
// which writes, before accepted. An OK close therefore succeeds only once a write has returned a
// reply, so a failed write keeps the dialog open. Other results close.
void ZirKxs1332SystemSettingDlg::done(int result)
{
    if (m_settling || (result == QDialog::Accepted && !m_written))
        return;
    QDialog::done(result);
}

void ZirKxs1332SystemSettingDlg::loadConfig()
{
    // Only a reply that zirRecordFromBytes accepts marks the record loaded. m_loaded also keeps
    // the OK handler from writing.
    const QByteArray reply = ZirBll::instance()->get4417SystemSetting();
    if (zirRecordFromBytes(m_config, reply)) {
        m_loaded = true;
        qDebug() << Q_FUNC_INFO << " loadSystemSetting success: ";
        m_config.debugPrint();
        return;
    }
    // No reply, or one too short for the record: the defaults are shown and never written over the
    // module's own settings.
    zirMessageBox(this, QStringLiteral("获取模组系统配置失败, 界面加载默认数据."));
    qDebug() << Q_FUNC_INFO << " loadSystemSetting failed." << "reply size:" << reply.size();
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
}

// One table serves both showConfig and readConfig, so each box, byte offset and width is named in
// a single place. Each width comes from the member's own size.
QVector<ZirKxs1332SystemSettingDlg::SpinField> ZirKxs1332SystemSettingDlg::spinFields() const
{
    const Ui::ZirKxs1332SystemSettingDlg *ui = m_ui;
    return {
        {ui->cscalSpinBox, ZIR_FIELD(cscal)},
        {ui->cal_numSpinBox, ZIR_FIELD(cal_num)},
        {ui->ldd_pwSpinBox, ZIR_FIELD(ldd_pw)},
        {ui->ldd_drvSpinBox, ZIR_FIELD(ldd_drv)},
        {ui->ldd_trimSpinBox, ZIR_FIELD(ldd_trim)},
        {ui->lase_cyc_actSpinBox, ZIR_FIELD(laser_cyc_act)},
        {ui->sa_sub_fix0SpinBox, ZIR_FIELD(sa_sub_fix0)},
        {ui->sa_sub_fix1SpinBox, ZIR_FIELD(sa_sub_fix1)},
        {ui->sa_sub_fix_rangeSpinBox, ZIR_FIELD(sa_sub_fix_range)},
        {ui->sa_sub_avg_numSpinBox, ZIR_FIELD(sa_sub_avg_num)},
        {ui->cop_sa_rangeSpinBox, ZIR_FIELD(cop_sa_range)},
        {ui->sa_sub_scaleSpinBox, ZIR_FIELD(sa_sub_scale)},
        {ui->sa_fpt_rangeSpinBox, ZIR_FIELD(sa_fpt_range)},
        {ui->sa_bgf_rangeSpinBox, ZIR_FIELD(sa_bgf_range)},
        {ui->tdc_sub_fixSpinBox, ZIR_FIELD(tdc_sub_fix)},
        {ui->va_fix_scaleSpinBox, ZIR_FIELD(va_fix_scale)},
        {ui->va_scaleSpinBox, ZIR_FIELD(va_scale)},
        {ui->stop_gate_modeSpinBox, ZIR_FIELD(stop_gate_mode)},
        {ui->stop_gateSpinBox, ZIR_FIELD(stop_gate)},
        {ui->stop_gate_maxSpinBox, ZIR_FIELD(stop_gate_max)},
        {ui->laser_rand_periodSpinBox, ZIR_FIELD(laser_rand_period)},
        {ui->zone_selSpinBox, ZIR_FIELD(zone_sel)},
        {ui->cop_csum_minSpinBox, ZIR_FIELD(cop_csum_min)},
        {ui->cop_sp_peak_minSpinBox, ZIR_FIELD(cop_sp_peak_min)},
        {ui->va_mod_rangeSpinBox, ZIR_FIELD(va_mod_range)},
        {ui->fpsSpinBox, ZIR_FIELD(fps)},
        {ui->freSpinBox, ZIR_FIELD(fre)},
    };
}

void ZirKxs1332SystemSettingDlg::showConfig()
{
    // A value beyond its editor's range is shown at the bound; the field keeps it until the editor is edited.
    for (const SpinField &f : spinFields()) {
        const qint64 v = fieldValue(m_config, f.offset, f.width);
        f.box->setValue(int(qBound<qint64>(f.box->minimum(), v, f.box->maximum())));
        // Connected after setValue, so filling the box does not count as an edit. showConfig runs
        // once, so each box is connected once.
        trackEdits(f.box);
    }
    // Only a stored 1 checks the box. The shown state is kept so readConfig rewrites ldd_mode only
    // when the box is toggled, leaving any other loaded value as it was.
    m_ui->ldd_modeCheckBox->setChecked(m_config.ldd_mode == 1);
    m_shownLddMode = m_ui->ldd_modeCheckBox->isChecked();
    m_ui->tdc_enLineEdit->setText(hex4(m_config.tdc_en));
    m_ui->m_spadVolIntegerLineEdit->setText(QString::number(m_config.spad_vol_integer));
    m_ui->m_spadVolFractionLineEdit->setText(QString::number(m_config.spad_vol_fraction));
    const float volRefOffset = m_config.vol_ref_offset;
    // A NaN or infinite offset leaves the box at its form value, and the record keeps the loaded
    // value unless the box is edited.
    if (std::isfinite(volRefOffset))
        m_ui->vol_ref_offsetDoubleSpinBox->setValue(double(volRefOffset));
    trackEdits(m_ui->vol_ref_offsetDoubleSpinBox);
    // Without a configured marker the module's own config_boot is never changed.
    m_ui->persistent_storeCheckBox->setEnabled(m_hasPersistMarker);
    // The box is checked only when config_boot equals the marker exactly. The shown state lets
    // readConfig change config_boot only on a toggle.
    m_ui->persistent_storeCheckBox->setChecked(m_hasPersistMarker && m_config.config_boot == m_persistMarker);
    m_shownPersist = m_ui->persistent_storeCheckBox->isChecked();
    // The mode box only reflects spad_mode here; a click writes it straight into the record.
    m_ui->modeCheckBox->setChecked(ZirSpadGrid::andModeFromSpadMode(m_config.spad_set.spad_mode));
}

void ZirKxs1332SystemSettingDlg::trackEdits(QAbstractSpinBox *box)
{
    // Typing counts even when it gives the value shown (a loaded value above the range shows as the
    // maximum, which the user may mean); the arrows and the wheel count when they change the value.
    const auto edited = [this, box] { m_editedSpins.insert(box); };
    if (auto *text = box->findChild<QLineEdit *>())
        connect(text, &QLineEdit::textEdited, this, edited);
    // A box may get both connections; the set ignores repeated inserts.
    if (auto *spin = qobject_cast<QSpinBox *>(box))
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, edited);
    else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(box))
        connect(dspin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, edited);
}

void ZirKxs1332SystemSettingDlg::buildSpadGrid()
{
    m_grid = new ZirSpadGrid(SpadGridSize, SpadGridSize, ZirSpadGrid::rowMajorLabels(SpadGridSize),
                             ZirSpadGrid::rowBits());
    m_grid->placeInto(m_ui->widget_btns);
    m_grid->bindSelectAllBox(m_ui->selectAllCheckBox);
    // Each of the ten row words goes to the grid as one row mask.
    QVector<quint16> words(SpadGridSize);
    for (int r = 0; r < SpadGridSize; ++r)
        words[r] = m_config.spad_set.spad_uint_deal[r];
    m_grid->setMasks(words);
}

bool ZirKxs1332SystemSettingDlg::readConfig()
{
    // All three text fields are checked before m_config is touched, so a refusal leaves the record
    // as it was. The ranges are tdc_en up to 0xFFFF, the integer part 0 to 255 and the fraction 0
    // to 65535.
    quint32 tdcEn = 0;
    int volInteger = 0;
    int volFraction = 0;
    if (!parseHexNumber(m_ui->tdc_enLineEdit->text(), &tdcEn) || tdcEn > 0xFFFF
        || !parseDecimal(m_ui->m_spadVolIntegerLineEdit->text(), &volInteger) || volInteger < 0 || volInteger > 0xFF
        || !parseDecimal(m_ui->m_spadVolFractionLineEdit->text(), &volFraction) || volFraction < 0
        || volFraction > 0xFFFF) {
        qCritical() << Q_FUNC_INFO << " config wrong, tdc_en:" << m_ui->tdc_enLineEdit->text()
                    << "spad_vol_integer:" << m_ui->m_spadVolIntegerLineEdit->text()
                    << "spad_vol_fraction:" << m_ui->m_spadVolFractionLineEdit->text();
        return false;
    }
    m_config.tdc_en = quint16(tdcEn);
    m_config.spad_vol_integer = quint8(volInteger);
    m_config.spad_vol_fraction = quint16(volFraction);
    // Only boxes the user edited are written, so a value clamped for display goes back unchanged.
    for (const SpinField &f : spinFields()) {
        if (m_editedSpins.contains(f.box))
            setFieldValue(m_config, f.offset, f.width, quint32(f.box->value()));
    }
    // masks.value(r) gives 0 for a row the grid did not return.
    const QVector<quint16> masks = m_grid->masks();
    for (int r = 0; r < SpadGridSize; ++r)
        m_config.spad_set.spad_uint_deal[r] = masks.value(r);
    if (m_ui->ldd_modeCheckBox->isChecked() != m_shownLddMode)
        m_config.ldd_mode = m_ui->ldd_modeCheckBox->isChecked() ? 1 : 0;
    if (m_editedSpins.contains(m_ui->vol_ref_offsetDoubleSpinBox))
        m_config.vol_ref_offset = float(m_ui->vol_ref_offsetDoubleSpinBox->value());
    // With a marker, a toggle stores the marker or 0. Without one, config_boot is left alone.
    if (m_hasPersistMarker && m_ui->persistent_storeCheckBox->isChecked() != m_shownPersist)
        m_config.config_boot = m_ui->persistent_storeCheckBox->isChecked() ? m_persistMarker : 0;
    return true;
}

void ZirKxs1332SystemSettingDlg::buildHeatSettings()
{
    // The heat settings come from the current heat-data configuration, not from the record.
    const Kxm4417HeatDataCfg cfg = Zir4417HeatData::getCfg();
    fillCombo(m_ui->heatmap_spad_modeComboBox, spadModes(), cfg.m_spadMode);

    auto *grid = new QGridLayout(m_ui->groupBox_heatMask);
    const QMetaEnum types = resultTypes();
    for (int j = 0; j < types.keyCount(); ++j) {
        auto *box = new QCheckBox(QString::fromLatin1(types.key(j)), m_ui->groupBox_heatMask);
        box->setObjectName(QString::fromLatin1(types.key(j)));
        // Boxes go two per row in key order: key j sits at row j / 2, column j % 2, so the fifth
        // key (j = 4) lands at row 2, column 0.
        grid->addWidget(box, j / 2, j % 2);
        connect(box, &QCheckBox::clicked, this, &ZirKxs1332SystemSettingDlg::on_maskCheckBox_clicked);
        m_heatMaskBoxes.append(box);
    }
    // The last box is the always-on type, so the user cannot clear it; setHeatMask still checks it
    // from the mask.
    m_heatMaskBoxes.last()->setEnabled(false);

    m_ui->heat_maskLineEdit->setText(hex4(cfg.m_mask));
    // Running the editing handler normalises the loaded mask, checks the boxes and fills the
    // main-value combo. The combo must be filled before the main value below can be found in it.
    on_heat_maskLineEdit_editingFinished();
    const int main = m_ui->heat_main_valueComboBox->findData(cfg.m_mainValue);
    if (main >= 0)
        m_ui->heat_main_valueComboBox->setCurrentIndex(main);
}

void ZirKxs1332SystemSettingDlg::build587Settings()
{
    ZirBll *bll = ZirBll::instance();
    // Each field is seeded from the histogram values ZirBll currently holds.
    fillCombo(m_ui->m_587SpadModeComboBox, spadModes(), bll->get587HistSpadMode());
    m_ui->m_587ZoneLineEdit->setText(QString::number(bll->get587HistZone()));
    m_ui->m_587SumCountLineEdit->setText(QString::number(bll->get587HistSumCount()));
}

void ZirKxs1332SystemSettingDlg::buildLineSettings()
{
    // The line section is seeded from the current line-data configuration, not from the record.
    const Kxs1332LineDataCfg cfg = ZirKxs1332LineData::getLineDataCfg();
    fillCombo(m_ui->m_lineMaskComboBox, resultTypes(), cfg.mask);
    fillCombo(m_ui->m_4417LineSpadModeComboBox, spadModes(), cfg.spadMode);
    m_ui->m_4417LineZoneLineEdit->setText(QString::number(cfg.zone));
}

void ZirKxs1332SystemSettingDlg::fitToScreen()
{
    // The parent's screen is used when there is a parent, otherwise the primary screen. With
    // neither, the dialog keeps its size.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The form keeps its fixed size wherever the screen's available area holds it (a 1920 x 1080 screen
    // does); only a smaller area has it fitted, leaving room for the window frame.
    const QSize full = size();
    const QSize area = screen->availableGeometry().size();
    if (area.width() >= full.width() && area.height() >= full.height())
        return;
    // Example: a 1600 x 900 form on a 1366 x 728 area gives 1350 x 680 available, and the dialog
    // is resized to that.
    const QSize available = area - WindowFrameAllowance;

    // The three columns move, with their own layouts, onto a page that scrolls inside the dialog. The
    // page belongs to the dialog's window from the start, so the keyboard focus order stays.
    QHBoxLayout *top = m_ui->horizontalLayout;
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("scrollPage"));
    auto *columns = new QHBoxLayout(page);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(top->spacing());
    // takeAt(0) empties the top layout item by item. A column layout is re-parented under the
    // page, and anything else moves as it is.
    while (QLayoutItem *item = top->takeAt(0)) {
        if (QLayout *column = item->layout())
            columns->addLayout(column);
        else
            columns->addItem(item);
    }
    // The page's minimum is the full form minus the top layout's margins, so the area scrolls
    // instead of squeezing the columns.
    page->setMinimumSize(full.shrunkBy(top->contentsMargins()));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    top->addWidget(scroll);
    // Without this, the form's own minimum would keep the dialog at full size.
    setMinimumSize(QSize(0, 0));
    resize(full.boundedTo(available));
}

void ZirKxs1332SystemSettingDlg::setHeatMask(quint16 mask)
{
    const QMetaEnum types = resultTypes();
    // m_heatMask, the boxes, the count, the main-value list and the text are all updated together
    // here. setChecked emits no clicked signal, so the box handler is not re-entered.
    m_heatMask = mask;
    m_heatMaskCount = 0;
    for (int j = 0; j < m_heatMaskBoxes.size(); ++j) {
        const bool on = (mask & types.value(j)) != 0;
        m_heatMaskBoxes[j]->setChecked(on);
        m_heatMaskCount += on ? 1 : 0;
    }
    // The main-value list holds the selected types, top type first; the chosen one stays when it can.
    QComboBox *main = m_ui->heat_main_valueComboBox;
    // The current choice is read before clear() so it can be restored.
    const QVariant chosen = main->currentData();
    main->clear();
    for (int j = types.keyCount() - 1; j >= 0; --j) {
        if (mask & types.value(j))
            main->addItem(QString::fromLatin1(types.key(j)), types.value(j));
    }
    const int index = main->findData(chosen);
    if (index >= 0)
        main->setCurrentIndex(index);
    m_ui->heat_maskLineEdit->setText(hex4(mask));
}

void ZirKxs1332SystemSettingDlg::setActionsEnabled(bool enabled)
{
    // Every button that sends to the module, the button box included, is switched together.
    m_ui->buttonBox->setEnabled(enabled);
    for (QPushButton *button : {m_ui->m_4417HeatDataPushButton, m_ui->m_4417LineConfirmPushButton,
                                m_ui->m_587HistConfirmPushButton, m_ui->m_kbQueryPushButton,
                                m_ui->m_kbWritePushButton})
        button->setEnabled(enabled);
}

void ZirKxs1332SystemSettingDlg::on_modeCheckBox_clicked(bool checked)
{
    // Unlike the other fields, the SPAD mode goes into the record at once rather than in
    // readConfig.
    m_config.spad_set.spad_mode = ZirSpadGrid::spadModeFromAndMode(checked);
}

void ZirKxs1332SystemSettingDlg::on_selectAllCheckBox_clicked(bool checked)
{
    m_grid->setAllChecked(checked);
}

bool ZirKxs1332SystemSettingDlg::checkIsAllSelected()
{
    return m_grid->isAllSelected();
}

void ZirKxs1332SystemSettingDlg::on_buttonBox_clicked(QAbstractButton *button)
{
    // Only OK is handled here; Cancel goes straight to done(). Nothing is written while settling
    // or when the record was never loaded.
    if (button != m_ui->buttonBox->button(QDialogButtonBox::Ok) || m_settling || !m_loaded)
        return;
    if (!readConfig()) {
        zirMessageBox(this, QStringLiteral("参数错误"));
        return;
    }
    m_config.debugPrint();
    // Only an empty reply counts as failure; the reply's content is logged but not inspected.
    const QByteArray reply = ZirBll::instance()->set4417SystemSetting(m_config);
    if (reply.isEmpty()) {
        qDebug() << Q_FUNC_INFO << "no reply to the system setting";
        zirMessageBox(this, QStringLiteral("设置失败"));
        return;
    }
    qDebug() << Q_FUNC_INFO << reply.toHex(' ');
    // The module stores the record; nothing else is sent, and nothing closes the dialog, meanwhile.
    m_settling = true;
    setActionsEnabled(false);
    // m_settling is raised for the wait so done() refuses to close. m_written, set afterwards,
    // lets the accepted signal that follows close the dialog.
    delayMs(1000);
    m_settling = false;
    m_written = true;
}

void ZirKxs1332SystemSettingDlg::on_heat_maskLineEdit_editingFinished()
{
    quint32 value = 0;
    // Text that is not hex, or that exceeds 16 bits, is refused.
    if (!parseHexNumber(m_ui->heat_maskLineEdit->text(), &value) || value > 0xFFFF) {
        // Nothing changes: the text shows the mask again.
        m_ui->heat_maskLineEdit->setText(hex4(m_heatMask));
        return;
    }
    // The always-on type is added to any mask that lacks it.
    const quint16 alwaysOn = alwaysOnResultType();
    if (!(value & alwaysOn)) {
        qDebug() << Q_FUNC_INFO << "4417 HeatMask is lower than 0x8000, it will add 0x8000 automatically.";
        value |= alwaysOn;
    }
    // The highest result types are kept, at most four.
    const QMetaEnum types = resultTypes();
    quint16 kept = 0;
    int count = 0;
    bool tooMany = false;
    // Keys are walked from the last one down, and their bits are kept until four are taken. The
    // always-on type is the last key, so it is always among them, and bits matching no key are
    // dropped. With six types set, the last four in key order stay and a message follows.
    for (int j = types.keyCount() - 1; j >= 0; --j) {
        if (!(value & types.value(j)))
            continue;
        if (count == MaxHeatResultTypes) {
            tooMany = true;
            break;
        }
        kept |= quint16(types.value(j));
        ++count;
    }
    setHeatMask(kept);
    if (tooMany)
        zirMessageBox(this, QStringLiteral("mask设置错误，最多选择4项."));
}

void ZirKxs1332SystemSettingDlg::on_m_587HistConfirmPushButton_clicked()
{
    // An empty combo gives 0. ZirBll is called only when both numbers parse, and its refusal shows
    // the same message as bad input.
    const int spadMode = m_ui->m_587SpadModeComboBox->currentData().toInt();
    int zone = 0;
    int sumCount = 0;
    if (!parseDecimal(m_ui->m_587ZoneLineEdit->text(), &zone)
        || !parseDecimal(m_ui->m_587SumCountLineEdit->text(), &sumCount)
        || !ZirBll::instance()->set587HistCfg(spadMode, zone, sumCount))
        zirMessageBox(this, QStringLiteral("参数有误，保存失败"));
}

void ZirKxs1332SystemSettingDlg::on_m_4417LineConfirmPushButton_clicked()
{
    const int spadMode = m_ui->m_4417LineSpadModeComboBox->currentData().toInt();
    const int mask = m_ui->m_lineMaskComboBox->currentData().toInt();
    int zone = 0;
    // The zone must lie from 0 up to zoneCount(spadMode) minus one for the chosen mode, checked
    // before anything is sent.
    if (!parseDecimal(m_ui->m_4417LineZoneLineEdit->text(), &zone) || zone < 0 || zone >= ZirBll::zoneCount(spadMode)
        || !ZirBll::instance()->set4417LineDataCfg(quint8(spadMode), quint16(mask), quint8(zone)))
        zirMessageBox(this, QStringLiteral("参数有误,保存失败"));
}

void ZirKxs1332SystemSettingDlg::on_m_4417HeatDataPushButton_clicked()
{
    // A text still being typed is taken as if its editing had finished.
    if (m_ui->heat_maskLineEdit->text() != hex4(m_heatMask))
        on_heat_maskLineEdit_editingFinished();
    const int spadMode = m_ui->heatmap_spad_modeComboBox->currentData().toInt();
    const int mainValue = m_ui->heat_main_valueComboBox->currentData().toInt();
    // The mask sent is m_heatMask, the normalised value, not the raw text.
    if (!ZirBll::instance()->set4417HeatDataCfg(spadMode, m_heatMask, mainValue))
        zirMessageBox(this, QStringLiteral("参数有误,保存失败"));
}

void ZirKxs1332SystemSettingDlg::on_m_kbQueryPushButton_clicked()
{
    bool ok = false;
    const BoardInfo587 kb = ZirBll::instance()->get587BoardInfo(&ok);
    if (!ok) {
        zirMessageBox(this, QStringLiteral("查询失败"));
        return;
    }
    // Six significant digits are shown, so 1.2345678 shows as 1.23457.
    m_ui->m_kLineEdit->setText(QString::number(double(kb.k), 'g', 6));
    m_ui->m_bLineEdit->setText(QString::number(double(kb.b), 'g', 6));
}

void ZirKxs1332SystemSettingDlg::on_m_kbWritePushButton_clicked()
{
    float k = 0.0f;
    float b = 0.0f;
    if (!parseFiniteFloat(m_ui->m_kLineEdit->text(), &k) || !parseFiniteFloat(m_ui->m_bLineEdit->text(), &b)) {
        zirMessageBox(this, QStringLiteral("参数错误"));
        return;
    }
    // Only a parsed, finite pair reaches ZirBll, and its result picks the message.
    zirMessageBox(this, ZirBll::instance()->setBoardInfo(k, b) ? QStringLiteral("保存成功") : QStringLiteral("保存失败"));
}

void ZirKxs1332SystemSettingDlg::on_maskCheckBox_clicked(bool checked)
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    // A sender that is not one of the heat boxes is ignored.
    const int j = m_heatMaskBoxes.indexOf(box);
    if (j < 0)
        return;
    const quint16 type = quint16(resultTypes().value(j));
    // A fifth box is unchecked again and the mask stays; unchecking is always allowed.
    if (checked && m_heatMaskCount >= MaxHeatResultTypes) {
        box->setChecked(false);
        return;
    }
    setHeatMask(checked ? quint16(m_heatMask | type) : quint16(m_heatMask & ~type));
}
