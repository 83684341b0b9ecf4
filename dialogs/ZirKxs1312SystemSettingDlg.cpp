/*
 * Edits the module's system-setting record through the same shared core, plus editors for the
 * fields only this record has and a line edit for the I2C address. Defaults are set first and the
 * extra spin boxes are bound to record fields through getter and setter lambdas. Only then is the
 * record read from the module and shown. On OK, an edited address and the baud rate are checked
 * before the core is asked to collect the form and send the record, with no settle time.
 */
#include "dialogs/ZirKxs1312SystemSettingDlg.h"
#include "ui_ZirKxs1312SystemSettingDlg.h"

#include "app/ZirUtils.h"

#include "bll/ZirBll.h"
#include "device/ZirCommands.h"
#include "dialogs/ZirMessageBox.h"

#include <QDebug>
#include <QPushButton>

#include <cstring>
#include <limits>

namespace {

const QStringList tdcEnItemList = {"0x01", "0x03", "0x07", "0x0f"};

// Shared defaults come first, then the fields only this record has. The fit table is zeroed and
// the reserved fields are filled with all ones. res9 holds quint32's maximum as a float, which
// rounds to 4294967296.
void setDefaults(kxs1312_par_config &r)
{
    ZirKxs2265SettingsCore::setDefaults(r);
    std::memset(&r.kxs1312_fit_par, 0, sizeof(r.kxs1312_fit_par));
    r.light_car_Inf_point = 1340;
    r.dis_cal_Inf_point = 4000;
    r.vol_ref_offset = 460;
    r.iic_devaddr = 0xA2;
    r.baudrate = 921600;
    r.res1 = r.res2 = r.res3 = r.res4 = 0xFF;
    r.res5 = r.res6 = r.res7 = r.res8 = 0xFFFF;
    r.res9 = float(std::numeric_limits<quint32>::max());
    r.res10 = r.res11 = r.res12 = 0xFFFFFFFF;
}

// The I2C address text ("0x" optional, hexadecimal digits) as a 7-bit address, or -1.
int parseI2cAddress(const QString &text)
{
    // Example: "0x50" gives 80, while "0xA2" gives 162, which is above 127, and so -1.
    quint32 value = 0;
    return parseHexNumber(text, &value) && value <= 127 ? int(value) : -1;
}

} // namespace

ZirKxs1312SystemSettingDlg::ZirKxs1312SystemSettingDlg(QWidget *parent)
    : QDialog(parent, Qt::WindowCloseButtonHint), m_ui(new Ui::ZirKxs1312ParamsSettingDlg)
{
    setDefaults(m_config);
    m_ui->setupUi(this);
    m_core = std::make_unique<ZirKxs2265SettingsCore>(this, m_ui, m_config, tdcEnItemList);

    // Each extra spin box gets a getter and setter on the record, captured by reference. They are
    // registered with the core's editors before the read and showRecord, so these fields take part
    // in showing and collecting.
    kxs1312_par_config &c = m_config;
    ZirRecordEditors &e = m_core->editors();
    e.addSpinBox(
        m_ui->vol_ref_offsetSpinBox, [&c]() { return qint64(c.vol_ref_offset); },
        [&c](qint64 v) { c.vol_ref_offset = quint16(v); });
    e.addSpinBox(
        m_ui->baudrateSpinBox, [&c]() { return qint64(c.baudrate); }, [&c](qint64 v) { c.baudrate = quint32(v); });
    e.addSpinBox(
        m_ui->light_car_Inf_pointSpinBox, [&c]() { return qint64(c.light_car_Inf_point); },
        [&c](qint64 v) { c.light_car_Inf_point = quint16(v); });
    e.addSpinBox(
        m_ui->dis_cal_Inf_pointSpinBox, [&c]() { return qint64(c.dis_cal_Inf_point); },
        [&c](qint64 v) { c.dis_cal_Inf_point = quint16(v); });
    e.addDoubleSpinBox(
        m_ui->nVRAKDoubleSpinBox, [&c]() { return float(c.res9); }, [&c](float v) { c.res9 = v; });

    const QByteArray reply =
        ZirBll::instance()->sendCommandSync(new Zir1312GetSystemSettingCommand(quint16(sizeof(m_config))));
    const bool loaded = zirRecordFromBytes(m_config, reply);
    m_core->loadFinished(loaded, Q_FUNC_INFO);
    if (loaded)
        m_config.debugPrint();
    m_core->showRecord();
    // The text is kept so OK can tell an untouched address from an edited one.
    m_shownAddress = ZirRecordEditors::hexText(m_config.iic_devaddr, 2);
    m_ui->iic_addrLineEdit->setText(m_shownAddress);
}

ZirKxs1312SystemSettingDlg::~ZirKxs1312SystemSettingDlg()
{
    delete m_ui;
}

void ZirKxs1312SystemSettingDlg::accept()
{
    if (m_core->takeCloseAllowed())
        QDialog::accept();
}

void ZirKxs1312SystemSettingDlg::reject()
{
    if (!m_core->isSettling())
        QDialog::reject();
}

void ZirKxs1312SystemSettingDlg::on_modeCheckBox_clicked(bool checked)
{
    m_core->modeClicked(checked);
}

void ZirKxs1312SystemSettingDlg::on_selectAllCheckBox_clicked(bool checked)
{
    m_core->selectAllClicked(checked);
}

bool ZirKxs1312SystemSettingDlg::checkIsAllSelected()
{
    return m_core->grid()->isAllSelected();
}

void ZirKxs1312SystemSettingDlg::on_buttonBox_clicked(QAbstractButton *button)
{
    const QDialogButtonBox::StandardButton which = m_ui->buttonBox->standardButton(button);
    if (which == QDialogButtonBox::RestoreDefaults) {
        m_core->restoreDefaults(Q_FUNC_INFO);
        return;
    }
    // A record that never loaded is never written.
    if (which != QDialogButtonBox::Ok || !m_core->isLoaded())
        return;
    // An address left as shown passes through as loaded; an edited one must be a 7-bit hex address.
    const QString addressText = m_ui->iic_addrLineEdit->text();
    int address = m_config.iic_devaddr;
    if (addressText != m_shownAddress) {
        address = parseI2cAddress(addressText);
        if (address < 0) {
            qDebug() << Q_FUNC_INFO << "iic_addr out of range: " << addressText;
            zirMessageBox(this, QStringLiteral("参数错误"));
            return;
        }
    }
    // The module would talk at no rate at all, and could not be reached again.
    if (m_ui->baudrateSpinBox->value() == 0) {
        qDebug() << Q_FUNC_INFO << "baudrate 0 refused";
        zirMessageBox(this, QStringLiteral("参数错误"));
        return;
    }
    // The address is set after collectRecord, so nothing collected can replace it, and 0 asks for
    // no settle time. debugPrint runs after the send and prints the record as written.
    m_core->ok(
        [this, address]() {
            m_core->collectRecord();
            m_config.iic_devaddr = quint8(address);
            const QByteArray reply = ZirBll::instance()->sendCommandSync(new Zir1312SetSystemSettingCommand(m_config));
            m_config.debugPrint();
            return reply;
        },
        Q_FUNC_INFO, 0);
}
