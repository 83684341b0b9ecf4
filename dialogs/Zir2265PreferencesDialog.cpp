/*
 * Shows five chip settings read through the business layer's register access, and writes each one
 * back when its own button is pressed. Field text is parsed as decimal and checked with
 * zirFieldFits against the register field before it is sent; every refusal and every write result
 * shows in a message box. Laser frequency and frame rate are not registers themselves. They are
 * turned into cycle and count values against ClockHz, so the frame rate that gets written depends
 * on the cycle count already in the chip.
 */
#include "dialogs/Zir2265PreferencesDialog.h"
#include "ui_Zir2265PreferencesDialog.h"

#include "bll/ZirBll.h"
#include "dialogs/ZirDialogSupport.h"
#include "dialogs/ZirMessageBox.h"

#include <climits>

namespace {

// Every frequency conversion divides by this value: a laser frequency f takes ClockHz / f cycles.
constexpr qint64 ClockHz = 100000000;

const QString RegSubFix = QStringLiteral("sub_fix");
const QString FieldTdcSubFix = QStringLiteral("tdc_sub_fix");
const QString RegCalNum = QStringLiteral("cop_cal_num");
const QString RegCycles = QStringLiteral("laser_cycles");
const QString RegCounts = QStringLiteral("laser_cnts_perfrm");

const QString TextBadInput = QStringLiteral("参数错误");
const QString TextDone = QStringLiteral("设置成功");
const QString TextFailed = QStringLiteral("设置失败");

// A decimal integer of the text; false when it is none.
bool decimal(const QString &text, qint64 *value)
{
    bool ok = false;
    *value = text.trimmed().toLongLong(&ok, 10);
    return ok;
}

// The field's value from the chip; false when the read failed.
bool readField(const QString &reg, const QString &field, qint64 *value)
{
    bool ok = false;
    const int v = ZirBll::instance()->getRegisterFieldValue(reg, field, ok);
    *value = ok ? qint64(quint32(v)) : 0;
    return ok;
}

} // namespace

Zir2265PreferencesDialog::Zir2265PreferencesDialog(QWidget *parent)
    : QDialog(parent, Qt::WindowCloseButtonHint)
    , m_ui(new Ui::Zir2265PreferencesDialog)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("%1参数设置").arg(ZirBll::instance()->getCurrentDevice()));

    m_ui->m_calNumLineEdit->clear();
    m_ui->m_fpsLineEdit->clear();
    m_ui->m_tdcSubfixLineEdit->clear();
    m_ui->m_trimComboBox->clear();
    // The empty first item lets a box stay blank. The Set buttons then refuse the blank as bad
    // input.
    m_ui->m_trimComboBox->addItems({QString(), "1", "2", "4", "8", "16"});
    m_ui->m_laserFreqComboBox->addItems({QString(), "50000", "400000", "1000000", "2000000", "4000000"});

    loadFromChip();
    m_ui->m_frame->hide();

    connect(m_ui->m_setTrimPushButton, SIGNAL(clicked()), this, SLOT(slotSetTrimClicked()));
    connect(m_ui->m_setTdcSubfixPushButton, SIGNAL(clicked()), this, SLOT(slotSetTdcSubfixClicked()));
    connect(m_ui->m_setCalNumPushButton, SIGNAL(clicked()), this, SLOT(slotSetCalNumClicked()));
    connect(m_ui->m_setLaserFreqPushButton, SIGNAL(clicked()), this, SLOT(slotSetLaserFreqClicked()));
    connect(m_ui->m_setFpsPushButton, SIGNAL(clicked()), this, SLOT(slotSetFpsClicked()));
}

Zir2265PreferencesDialog::~Zir2265PreferencesDialog()
{
    delete m_ui;
}

void Zir2265PreferencesDialog::loadFromChip()
{
    m_ui->m_trimComboBox->setCurrentText(QString());
    qint64 v = 0;
    m_ui->m_tdcSubfixLineEdit->clear();
    // Each field is cleared before its read, so a failed read leaves it empty instead of showing
    // an earlier value.
    if (ZirBll::instance()->isConnected() && readField(RegSubFix, FieldTdcSubFix, &v))
        m_ui->m_tdcSubfixLineEdit->setText(QString::number(v));
    m_ui->m_calNumLineEdit->clear();
    if (readField(RegCalNum, RegCalNum, &v))
        m_ui->m_calNumLineEdit->setText(QString::number(v));
    m_ui->m_laserFreqComboBox->setCurrentText(QString());
    // The shown frequency is ClockHz divided by the cycle count, so 2000 cycles reads as 50000. A
    // count of 0 leaves the box blank instead of dividing by zero.
    if (readField(RegCycles, RegCycles, &v) && v != 0)
        m_ui->m_laserFreqComboBox->setCurrentText(QString::number(ClockHz / v));
    m_ui->m_fpsLineEdit->clear();
    // Frame rate = ClockHz / (counts × cycles): 2000 cycles and 50 counts give 100000000 / 100000
    // = 1000.
    qint64 cycles = 0;
    qint64 counts = 0;
    // 64-bit: the product of the two register values exceeds 32 bits.
    if (readField(RegCycles, RegCycles, &cycles) && readField(RegCounts, RegCounts, &counts) && cycles > 0
        && counts > 0)
        m_ui->m_fpsLineEdit->setText(QString::number(ClockHz / (counts * cycles)));
}

void Zir2265PreferencesDialog::showWriteResult(bool ok)
{
    zirMessageBox(this, ok ? TextDone : TextFailed);
}

void Zir2265PreferencesDialog::setField(const QString &reg, const QString &field, const QString &text)
{
    qint64 v = 0;
    // Unparsable text and a value too wide for the field both get the same message, and nothing is
    // written.
    if (!decimal(text, &v) || !zirFieldFits(reg, field, v)) {
        zirMessageBox(this, TextBadInput);
        return;
    }
    showWriteResult(ZirBll::instance()->setRegisterFieldValue(reg, field, int(v)));
}

void Zir2265PreferencesDialog::slotSetTrimClicked()
{
    qint64 v = 0;
    // Trim is checked only against the int range, since set2265Trim takes an int. The empty item
    // fails the parse.
    if (!decimal(m_ui->m_trimComboBox->currentText(), &v) || v < INT_MIN || v > INT_MAX) {
        zirMessageBox(this, TextBadInput);
        return;
    }
    ZirBll::instance()->set2265Trim(int(v));
}

void Zir2265PreferencesDialog::slotSetTdcSubfixClicked()
{
    setField(RegSubFix, FieldTdcSubFix, m_ui->m_tdcSubfixLineEdit->text());
}

void Zir2265PreferencesDialog::slotSetCalNumClicked()
{
    setField(RegCalNum, RegCalNum, m_ui->m_calNumLineEdit->text());
}

void Zir2265PreferencesDialog::slotSetLaserFreqClicked()
{
    qint64 f = 0;
    if (!decimal(m_ui->m_laserFreqComboBox->currentText(), &f) || f <= 0) {
        zirMessageBox(this, TextBadInput);
        return;
    }
    // A cycle count outside the register (a frequency below 1526 Hz or above 100 MHz) is refused,
    // never cut to another frequency.
    const qint64 cycles = ClockHz / f;
    // Integer division rounds down: 3000000 Hz gives 33 cycles, which reads back as 3030303 Hz.
    if (cycles < 1 || !zirFieldFits(RegCycles, RegCycles, cycles)) {
        zirMessageBox(this, TextBadInput);
        return;
    }
    showWriteResult(ZirBll::instance()->setRegisterFieldValue(RegCycles, RegCycles, int(cycles)));
}

void Zir2265PreferencesDialog::slotSetFpsClicked()
{
    qint64 fps = 0;
    if (!decimal(m_ui->m_fpsLineEdit->text(), &fps) || fps <= 0) {
        zirMessageBox(this, TextBadInput);
        return;
    }
    qint64 cycles = 0;
    // The count is derived from the cycle count now in the chip, so setting the laser frequency
    // afterwards changes the real frame rate. A failed read, or a read of zero, is reported as a
    // failed write.
    if (!readField(RegCycles, RegCycles, &cycles) || cycles == 0) {
        zirMessageBox(this, TextFailed);
        return;
    }
    // This divides in two steps, each rounding down. For 1000 fps and 2000 cycles: 100000000 /
    // 1000 = 100000, then 100000 / 2000 = 50 counts. A rate high enough to make this 0 is refused
    // below.
    const qint64 counts = ClockHz / fps / cycles;
    if (counts < 1 || !zirFieldFits(RegCounts, RegCounts, counts)) {
        zirMessageBox(this, TextBadInput);
        return;
    }
    showWriteResult(ZirBll::instance()->setRegisterFieldValue(RegCounts, RegCounts, int(counts)));
}
