/*
 * Builds the rate and address form from the module's current values, which are queried through the
 * business layer when the dialog is constructed, and on OK sends back only what differs from them.
 * The I2C row exists only when the current product's dialog kind asks for it, so a null spin box
 * in on_buttonBox_accepted means the row is absent. The rate goes to the module as its position in
 * baudRates(), not as a number, so that list's order must match the module's own index.
 */
#include "dialogs/BaudRateAndI2cAddrSetDlg.h"

#include "bll/ZirBll.h"
#include "device/ZirProductTable.h"
#include "dialogs/ZirMessageBox.h"

#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString FailedText = QStringLiteral("读取失败");

} // namespace

const QStringList &BaudRateAndI2cAddrSetDlg::baudRates()
{
    // 43000, not 43200: the module's own table.
    static const QStringList rates{"9600",   "14400",  "19200",  "38400",  "43000",  "57600", "76800",
                                   "115200", "128000", "230400", "256000", "460800", "921600"};
    return rates;
}

BaudRateAndI2cAddrSetDlg::BaudRateAndI2cAddrSetDlg(QWidget *parent) : QDialog(parent, Qt::WindowCloseButtonHint)
{
    ZirBll *bll = ZirBll::instance();
    const ZirProduct *product = bll->currentProduct();
    // A null product, meaning none is selected, gives the dialog with the rate row only.
    const bool withI2c = product && product->baudRateDialog == ZirBaudRateDialog::BaudRateAndI2cAddress;
    setWindowTitle(withI2c ? QStringLiteral("波特率与IC地址设置") : QStringLiteral("波特率设置"));

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_formLayout = new QFormLayout;
    m_formLayout->setObjectName(QStringLiteral("formLayout"));
    m_verticalLayout->addLayout(m_formLayout);

    m_baudRateLabel = new QLabel(QStringLiteral("波特率:"), this);
    m_baudRateLabel->setObjectName(QStringLiteral("baudRateLabel"));
    m_baudRateComboBox = new QComboBox(this);
    m_baudRateComboBox->setObjectName(QStringLiteral("baudRateComboBox"));
    m_baudList = baudRates();
    m_baudRateComboBox->addItems(m_baudList);
    m_formLayout->addRow(m_baudRateLabel, m_baudRateComboBox);

    // m_baudRead tells whether the query answered, and m_currentBaud is compared later only when
    // it did.
    m_currentBaud = bll->getSerialBaudRate(&m_baudRead);
    // A rate the table does not hold, or a failed query, leaves no item current: OK then sends no rate
    // unless the user picks one.
    m_baudRateComboBox->setCurrentIndex(m_baudRead ? m_baudList.indexOf(QString::number(m_currentBaud)) : -1);
    // Placeholder text appears only while no item is current. After a failed query it is the
    // failure text; when the module reports a rate outside the list, such as 50000, it is that
    // number.
    if (!m_baudRead)
        m_baudRateComboBox->setPlaceholderText(FailedText);
    else if (m_baudRateComboBox->currentIndex() < 0)
        m_baudRateComboBox->setPlaceholderText(QString::number(m_currentBaud));

    if (withI2c) {
        m_i2CAddrLabel = new QLabel(QStringLiteral("I2C地址:"), this);
        m_i2CAddrLabel->setObjectName(QStringLiteral("i2CAddrLabel"));
        m_i2CAddrSpinBox = new QSpinBox(this);
        m_i2CAddrSpinBox->setObjectName(QStringLiteral("i2CAddrSpinBox"));
        // One byte, 0x00 to 0xFF, which matches the quint8 m_currentI2cAddr that the value is
        // compared with on OK.
        m_i2CAddrSpinBox->setRange(0, 255);
        m_i2CAddrSpinBox->setSingleStep(1);
        m_i2CAddrSpinBox->setDisplayIntegerBase(16);
        m_i2CAddrSpinBox->setPrefix(QStringLiteral("0x"));
        m_currentI2cAddr = bll->getI2CAddr(&m_i2cAddrRead);
        // Without a read the field stands at 0, shown as failed: 0 then means "no address chosen".
        if (!m_i2cAddrRead)
            m_i2CAddrSpinBox->setSpecialValueText(FailedText);
        m_i2CAddrSpinBox->setValue(m_currentI2cAddr);
        m_formLayout->addRow(m_i2CAddrLabel, m_i2CAddrSpinBox);
    }

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_verticalLayout->addWidget(m_buttonBox);
    connect(m_buttonBox, SIGNAL(accepted()), this, SLOT(on_buttonBox_accepted()));
    connect(m_buttonBox, SIGNAL(rejected()), this, SLOT(reject()));
}

void BaudRateAndI2cAddrSetDlg::on_buttonBox_accepted()
{
    ZirBll *bll = ZirBll::instance();
    if (m_i2CAddrSpinBox) {
        const int address = m_i2CAddrSpinBox->value();
        // Only even addresses are sent. For 0x51 (81) the dialog stays open and nothing goes out,
        // not even a changed rate.
        if (address % 2 != 0) {
            zirMessageBox(this, QStringLiteral("请设置偶数形式的iic Addr."));
            return;
        }
        // After a failed read the address is 0, the value that stands for no choice.
        if (address != m_currentI2cAddr)
            bll->setI2CAddr(address);
    }

    const int index = m_baudRateComboBox->currentIndex();
    if (index >= 0 && index < m_baudList.size()) {
        const uint baud = m_baudRateComboBox->currentText().toUInt();
        // The comparison is numeric, so a rate read back as 115200 with 115200 still chosen sends
        // nothing. After a failed read, any chosen rate is sent, because nothing is known to
        // match.
        if (!m_baudRead || baud != uint(m_currentBaud))
            bll->setSerialBaudRate(index);
    } else {
        qDebug() << Q_FUNC_INFO << "no baud rate chosen, none sent";
    }
    // The dialog closes as accepted even when nothing was sent.
    accept();
}
