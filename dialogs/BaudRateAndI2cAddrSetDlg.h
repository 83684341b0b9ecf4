#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QSpinBox;
class QVBoxLayout;

// Changes the module's serial baud rate and, on the KXS1312M, its I2C address. Both are read from the
// module when the dialog is built; OK sends only what the user changed. A query that failed is shown as
// failed: no rate is current and the address field reads "读取失败" until the user picks a value.
class BaudRateAndI2cAddrSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit BaudRateAndI2cAddrSetDlg(QWidget *parent = nullptr);

    // The rates in the order of the index the module takes.
    static const QStringList &baudRates();

private slots:
    // Connected by signature text only: the dialog runs no by-name connection, so it runs once per OK.
    void on_buttonBox_accepted();

private:
    QVBoxLayout *m_verticalLayout = nullptr;
    QFormLayout *m_formLayout = nullptr;
    QLabel *m_baudRateLabel = nullptr;
    QComboBox *m_baudRateComboBox = nullptr;
    QLabel *m_i2CAddrLabel = nullptr;
    QSpinBox *m_i2CAddrSpinBox = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;

    QStringList m_baudList;
    int m_currentBaud = 0;
    bool m_baudRead = false;
    quint8 m_currentI2cAddr = 0;
    bool m_i2cAddrRead = false;
};
