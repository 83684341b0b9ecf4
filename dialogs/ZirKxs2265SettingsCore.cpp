/*
 * Implements the settings flow shared by the KXS1307M and KXS1312M dialogs. init labels the
 * buttons and places an 8 x 16 SPAD grid; showRecord and collectRecord move data between the bound
 * record and the editors and grid. ok and restoreDefaults talk to the module and grant a one-shot
 * close permission that the dialog takes with takeCloseAllowed. ok does nothing until loadFinished
 * has recorded a successful load.
 */
#include "dialogs/ZirKxs2265SettingsCore.h"

#include "app/ZirUtils.h"
#include "bll/ZirBll.h"
#include "dialogs/ZirMessageBox.h"

#include <QDebug>
#include <QPushButton>

void ZirKxs2265SettingsCore::setDefaults(kxs2265_par_common &r)
{
    r.cscal = 16;
    r.zoom_cscal_deno = 1.0f;
    r.cal_num = 10;
    r.ldd_mode = 0;
    r.ldd_pw = 2;
    r.ldd_drv = 1;
    r.ldd_trim = 3;
    r.laser_cyc_act = 15;
    r.sa_sub_fix = 0;
    r.sa_sub_scale = 7;
    r.sa_fpt_range = 127;
    r.sa_bgf_range = 0;
    r.tdc_sub_fix = 2;
    r.va_fix_scale = 46;
    r.tdc_en = 1;
    r.va_scale = 0;
    r.stop_gate_mode = 0;
    r.stop_gate = 0;
    r.stop_gate_max = 17;
    r.laser_rand_period = 0;
    r.zone_sel = 0;
    r.cop_csum_min = 5;
    r.cop_sp_peak_min = 100;
    r.va_mod_range = 1023;
    r.cop_sa_range = 1023;
    r.fps = 30;
    r.fre = 5000000;
    r.spad_set.spad_mode = 1;
    for (int i = 0; i < 8; ++i)
        r.spad_set.spad_uint_deal[i] = i == 4 ? 64 : 0;
}

void ZirKxs2265SettingsCore::init(QDialog *dialog, QDialogButtonBox *box, QWidget *gridContainer,
                                  QCheckBox *selectAll, QCheckBox *mode)
{
    m_dialog = dialog;
    m_box = box;
    m_modeBox = mode;
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    box->button(QDialogButtonBox::RestoreDefaults)->setText(QStringLiteral("恢复默认"));

    // Grid bits follow row and column (rowBits), while the button labels come from
    // mortonLabels(8).
    m_grid = new ZirSpadGrid(8, 16, ZirSpadGrid::mortonLabels(8), ZirSpadGrid::rowBits());
    m_grid->placeInto(gridContainer);
    m_grid->bindSelectAllBox(selectAll);
}

void ZirKxs2265SettingsCore::loadFinished(bool loaded, const char *function)
{
    m_loaded = loaded;
    if (loaded) {
        qDebug() << function << " loadSystemSetting success: ";
        return;
    }
    zirMessageBox(m_dialog, QStringLiteral("获取模组系统配置失败, 界面加载默认数据."));
    qDebug() << function << " loadSystemSetting failed.";
    // The shown values are defaults; with OK disabled they cannot replace the module's record.
    m_box->button(QDialogButtonBox::Ok)->setEnabled(false);
}

void ZirKxs2265SettingsCore::showRecord()
{
    m_editors.showAll();
    QVector<quint16> words;
    for (int i = 0; i < 8; ++i) {
        const quint16 word = m_record.spad_set.spad_uint_deal[i]; // a copy: the packed words are unaligned
        words.append(word);
    }
    m_grid->setMasks(words);
    m_modeBox->setChecked(ZirSpadGrid::andModeFromSpadMode(m_record.spad_set.spad_mode));
}

void ZirKxs2265SettingsCore::collectRecord()
{
    m_editors.storeEdited();
    const QVector<quint16> words = m_grid->masks();
    // Copies as many words as the grid returns, which must be at most the record's 8.
    for (int i = 0; i < words.size(); ++i)
        m_record.spad_set.spad_uint_deal[i] = words.at(i);
}

void ZirKxs2265SettingsCore::modeClicked(bool checked)
{
    m_record.spad_set.spad_mode = ZirSpadGrid::spadModeFromAndMode(checked);
}

void ZirKxs2265SettingsCore::ok(const std::function<QByteArray()> &send, const char *function, int settleMs)
{
    if (!m_loaded)
        return;
    const QByteArray reply = send();
    if (reply.isEmpty()) {
        qDebug() << function << " setSystemSetting failed: no reply.";
        zirMessageBox(m_dialog, QStringLiteral("设置失败"));
        return;
    }
    qDebug() << function << " setSystemSetting reply: " << reply.toHex().toUpper();
    if (settleMs > 0) {
        // The module applies the record; nothing may be sent or cancelled meanwhile.
        m_settling = true;
        m_box->setEnabled(false);
        // delayMs blocks for settleMs; m_settling lets the dialog refuse to reject meanwhile.
        delayMs(settleMs);
        m_box->setEnabled(true);
        m_settling = false;
    }
    // Only a reply grants the close; the dialog still has to accept.
    m_closeAllowed = true;
}

void ZirKxs2265SettingsCore::restoreDefaults(const char *function)
{
    if (!ZirBll::instance()->resetSystemSetting()) {
        qDebug() << function << "resetSystemSetting failed: ";
        zirMessageBox(m_dialog, QStringLiteral("设置失败"));
        return;
    }
    qDebug() << function << " resetSystemSetting success: ";
    // Granted before accept so the dialog's accept override finds it set.
    m_closeAllowed = true;
    m_dialog->accept();
}

bool ZirKxs2265SettingsCore::takeCloseAllowed()
{
    const bool allowed = m_closeAllowed;
    // Reset on read, so each close needs its own success.
    m_closeAllowed = false;
    return allowed;
}
