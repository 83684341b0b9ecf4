#pragma once

// What the KXS1307M and KXS1312M system-settings dialogs share: the editors of the 57 bytes their records
// have in common, the 8 x 16 SPAD grid with its "全选" and "AndMode" boxes, the outcome of the load, and
// the OK and restore-defaults flow with its failure messages.
//
// The dialog owns its form and record; the core binds them. A load that failed or came back short keeps
// the defaults on screen and disables OK, so defaults never overwrite the module's real record. OK and
// restore defaults close the dialog only when the module answered; while a write is settling the
// buttons are disabled and the dialog cannot be rejected.

#include "device/ZirDeviceRecords.h"
#include "dialogs/ZirRecordEditors.h"
#include "dialogs/ZirSpadGrid.h"

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <functional>

class ZirKxs2265SettingsCore
{
public:
    // The defaults shown when the load fails.
    static void setDefaults(kxs2265_par_common &record);

    // `form` is the dialog's form (after setupUi); `record` the dialog's record, which must outlive the core.
    // `tdcEnItems` lists the tdc_en choices ("0x01", ...).
    template <class Form>
    ZirKxs2265SettingsCore(QDialog *dialog, Form *form, kxs2265_par_common &record, const QStringList &tdcEnItems);

    ZirRecordEditors &editors() { return m_editors; }
    ZirSpadGrid *grid() const { return m_grid; }

    // Records the outcome of the load: logged with `function`, or the failure message shown (parent the
    // dialog) and OK disabled.
    void loadFinished(bool loaded, const char *function);
    bool isLoaded() const { return m_loaded; }

    // Fills the editors, the grid and the two SPAD boxes from the record.
    void showRecord();
    // Writes the edited editors and the grid back into the record.
    void collectRecord();

    // Slots of the dialogs.
    void modeClicked(bool checked);
    void selectAllClicked(bool checked) { m_grid->setAllChecked(checked); }

    // OK: `send` writes the record and returns the reply. No reply shows "设置失败" and keeps the dialog
    // open; a reply lets it close, after `settleMs` with every button disabled.
    void ok(const std::function<QByteArray()> &send, const char *function, int settleMs);
    // Restore defaults: the module's status decides; failure shows "设置失败" and keeps the dialog open.
    void restoreDefaults(const char *function);

    // For the dialog's accept() and reject() overrides.
    bool takeCloseAllowed();
    bool isSettling() const { return m_settling; }

private:
    void init(QDialog *dialog, QDialogButtonBox *box, QWidget *gridContainer, QCheckBox *selectAll, QCheckBox *mode);

    QDialog *m_dialog = nullptr;
    QDialogButtonBox *m_box = nullptr;
    QCheckBox *m_modeBox = nullptr;
    kxs2265_par_common &m_record;
    ZirRecordEditors m_editors;
    ZirSpadGrid *m_grid = nullptr;
    bool m_loaded = false;
    bool m_closeAllowed = false;
    bool m_settling = false;
};

template <class Form>
ZirKxs2265SettingsCore::ZirKxs2265SettingsCore(QDialog *dialog, Form *ui, kxs2265_par_common &c,
                                               const QStringList &tdcEnItems)
    : m_record(c)
{
    init(dialog, ui->buttonBox, ui->widget_btns, ui->selectAllCheckBox, ui->modeCheckBox);

    ZirRecordEditors &e = m_editors;
#define ZIR_SPIN(editor, field)                                                                          \
    e.addSpinBox(                                                                                        \
        ui->editor, [&c]() { return qint64(c.field); }, [&c](qint64 v) { c.field = decltype(c.field)(v); })
    ZIR_SPIN(cscalSpinBox, cscal);
    e.addDoubleSpinBox(
        ui->zoom_cscal_denoSpinBox, [&c]() { return float(c.zoom_cscal_deno); },
        [&c](float v) { c.zoom_cscal_deno = v; });
    ZIR_SPIN(cal_numSpinBox, cal_num);
    e.addCheckBox(
        ui->ldd_modeCheckBox, [&c]() { return qint64(c.ldd_mode); }, [&c](qint64 v) { c.ldd_mode = quint8(v); });
    ZIR_SPIN(ldd_pwSpinBox, ldd_pw);
    ZIR_SPIN(ldd_drvSpinBox, ldd_drv);
    ZIR_SPIN(ldd_trimSpinBox, ldd_trim);
    ZIR_SPIN(lase_cyc_actSpinBox, laser_cyc_act);
    ZIR_SPIN(sa_sub_fixSpinBox, sa_sub_fix);
    ZIR_SPIN(sa_sub_scaleSpinBox, sa_sub_scale);
    ZIR_SPIN(sa_fpt_rangeSpinBox, sa_fpt_range);
    ZIR_SPIN(sa_bgf_rangeSpinBox, sa_bgf_range);
    ZIR_SPIN(tdc_sub_fixSpinBox, tdc_sub_fix);
    ZIR_SPIN(va_fix_scaleSpinBox, va_fix_scale);
    e.addHexComboBox(
        ui->tdc_enComboBox, tdcEnItems, [&c]() { return qint64(c.tdc_en); },
        [&c](qint64 v) { c.tdc_en = quint8(v); });
    ZIR_SPIN(va_scaleSpinBox, va_scale);
    ZIR_SPIN(stop_gate_modeSpinBox, stop_gate_mode);
    ZIR_SPIN(stop_gateSpinBox, stop_gate);
    ZIR_SPIN(stop_gate_maxSpinBox, stop_gate_max);
    ZIR_SPIN(laser_rand_periodSpinBox, laser_rand_period);
    ZIR_SPIN(zone_selSpinBox, zone_sel);
    ZIR_SPIN(cop_csum_minSpinBox, cop_csum_min);
    ZIR_SPIN(cop_sp_peak_minSpinBox, cop_sp_peak_min);
    ZIR_SPIN(cop_sa_rangeSpinBox, cop_sa_range);
    ZIR_SPIN(va_mod_rangeSpinBox, va_mod_range);
    ZIR_SPIN(fpsSpinBox, fps);
    ZIR_SPIN(freSpinBox, fre);
#undef ZIR_SPIN
}
