/*
 * Edits the module's system-setting record through a shared settings core, which gets this dialog,
 * its form, the record and the item list. The constructor fills the record with defaults, builds
 * the form and core, reads the record from the module, reports the outcome to the core and shows
 * the record. OK closes only when the core allows it, and Cancel is ignored while the core reports
 * settling. OK hands the core a send step and the settle time.
 */
#include "dialogs/ZirKxs1307SystemSettingDlg.h"
#include "ui_ZirKxs1307SystemSettingDlg.h"

#include "bll/ZirBll.h"
#include "device/ZirCommands.h"

#include <QPushButton>

namespace {

const QStringList tdcEnItemList = {"0x01", "0x03", "0x07", "0x0f"};

// The module applies a written record before it answers anything else.
constexpr int kSettleMs = 1000;

} // namespace

ZirKxs1307SystemSettingDlg::ZirKxs1307SystemSettingDlg(QWidget *parent)
    : QDialog(parent, Qt::WindowCloseButtonHint), m_ui(new Ui::ZirKxs1307ParamsSettingDlg)
{
    ZirKxs2265SettingsCore::setDefaults(m_config);
    m_ui->setupUi(this);
    m_core = std::make_unique<ZirKxs2265SettingsCore>(this, m_ui, m_config, tdcEnItemList);

    // The command is told the size in bytes of the local record.
    const QByteArray reply =
        ZirBll::instance()->sendCommandSync(new Zir2265GetSystemSettingCommand(quint16(sizeof(m_config))));
    const bool loaded = zirRecordFromBytes(m_config, reply);
    m_core->loadFinished(loaded, Q_FUNC_INFO);
    if (loaded)
        m_config.debugPrint();
    m_core->showRecord();
}

ZirKxs1307SystemSettingDlg::~ZirKxs1307SystemSettingDlg()
{
    delete m_ui;
}

void ZirKxs1307SystemSettingDlg::accept()
{
    if (m_core->takeCloseAllowed())
        QDialog::accept();
}

void ZirKxs1307SystemSettingDlg::reject()
{
    if (!m_core->isSettling())
        QDialog::reject();
}

void ZirKxs1307SystemSettingDlg::on_modeCheckBox_clicked(bool checked)
{
    m_core->modeClicked(checked);
}

void ZirKxs1307SystemSettingDlg::on_selectAllCheckBox_clicked(bool checked)
{
    m_core->selectAllClicked(checked);
}

bool ZirKxs1307SystemSettingDlg::checkIsAllSelected()
{
    return m_core->grid()->isAllSelected();
}

void ZirKxs1307SystemSettingDlg::on_buttonBox_clicked(QAbstractButton *button)
{
    const QDialogButtonBox::StandardButton which = m_ui->buttonBox->standardButton(button);
    if (which == QDialogButtonBox::RestoreDefaults) {
        m_core->restoreDefaults(Q_FUNC_INFO);
        return;
    }
    if (which != QDialogButtonBox::Ok)
        return;
    // Collecting into m_config happens inside the lambda, so the record sent is the form as it
    // stands when the core runs it.
    m_core->ok(
        [this]() {
            m_core->collectRecord();
            m_config.debugPrint();
            return ZirBll::instance()->sendCommandSync(new Zir2265SetSystemSettingCommand(m_config));
        },
        Q_FUNC_INFO, kSettleMs);
}
