// Slots of the menu actions and of the option column's tool buttons.
#include "ui/MainWindow.h"
#include "ui_MainWindow.h"

#include "bll/ZirBll.h"
#include "dialogs/BaudRateAndI2cAddrSetDlg.h"
#include "dialogs/ZirDataSettingDlg.h"
#include "dialogs/ZirKxs1307SystemSettingDlg.h"
#include "dialogs/ZirKxs1312SystemSettingDlg.h"
#include "dialogs/ZirKxs1332SystemSettingDlg.h"
#include "dialogs/ZirMessageBox.h"

#include <QFileDialog>
#include <QInputDialog>

void MainWindow::on_actionRegisterConf_triggered() {}

void MainWindow::on_actionSoftwareVersion_triggered()
{
    if (!checkSerialConnected())
        return;
    const QString version = ZirBll::instance()->getFirmwareVersion();
    zirMessageBox(this, version.isEmpty() ? QStringLiteral("未获取到固件版本号！！")
                                          : QStringLiteral("当前固件版本： %1").arg(version));
}

void MainWindow::on_actionFirmwareUpdate_triggered()
{
    if (!checkSerialConnected())
        return;
    // The stream runs on while the file is chosen; the update stops it.
    const QString path = QFileDialog::getOpenFileName(this, tr("请选择固件bin文件"), QString(), tr("bin File(*.bin)"));
    if (!path.isEmpty())
        ZirBll::instance()->firmwareUpdate(path);
}

void MainWindow::on_btn_dataSetting_clicked()
{
    // No device needed and the stream runs on: the dialog only changes how data are shown and saved.
    ZirDataSettingDlg dialog(this);
    dialog.exec();
    applyHeatChartSettings();
    applyHistChartSettings();
}

void MainWindow::on_actionTrim_triggered() {}

void MainWindow::on_actionManualSpadVol_triggered(bool) {}

void MainWindow::on_pushButton_volConfig_clicked() {}

void MainWindow::on_actionSpadSetUnit_triggered() {}

void MainWindow::on_actionSystemCfg_triggered()
{
    runDeviceAction([this]() {
        const QString product = m_ui->comboBox_product->currentText();
        const QString refusal = QStringLiteral("当前产品型号系统配置功能暂未实现！");
        if (product == QLatin1String("KXS1307M")) {
            ZirKxs1307SystemSettingDlg dialog(this);
            dialog.exec();
        } else if (product == QLatin1String("KXS1312M")) {
            ZirKxs1312SystemSettingDlg dialog(this);
            dialog.exec();
        } else if (product == QLatin1String("KXS1332M") || product == QLatin1String("KXM4417-587")) {
            ZirKxs1332SystemSettingDlg dialog(this);
            dialog.exec();
        } else {
            zirMessageBox(this, refusal);
        }
        return true;
    });
}

void MainWindow::on_btn_setExposure_clicked()
{
    if (!checkSerialConnected() || ZirBll::instance()->getRegisterType() != RegisterTypeLqr8843)
        return;
    runDeviceAction(
        [this] {
            ZirBll *bll = ZirBll::instance();
            m_exposureTime = bll->getExposureTime();
            if (m_exposureTime == -1) {
                zirMessageBox(nullptr, QStringLiteral("获取曝光时间失败，请重试"), QStringLiteral("警告"),
                              QMessageBox::Warning);
                return true;
            }
            bool ok = false;
            const int time = QInputDialog::getInt(this, QStringLiteral("曝光时间设置"), QStringLiteral("曝光时间(us): "),
                                                  m_exposureTime, 1, 500000, 1, &ok);
            if (ok) {
                m_exposureTime = time;
                if (!bll->setExposureTime(m_exposureTime))
                    zirMessageBox(this, QStringLiteral("设置失败"));
            }
            return true;
        },
        false);
}

void MainWindow::slot2265PerferencesTriggered() {}

void MainWindow::slotSysLogTriggered()
{
    m_sysLogDialog.show();
}

void MainWindow::on_actionBaudRate_Setting_triggered()
{
    if (!checkSerialConnected())
        return;
    const QString product = m_ui->comboBox_product->currentText();
    if (product != QLatin1String("KXS1312M") && product != QLatin1String("KXS1332M")) {
        zirMessageBox(this, QStringLiteral("当前产品型号i2c地址与波特率配置功能暂未实现！"));
        return;
    }
    runDeviceAction(
        [this] {
            BaudRateAndI2cAddrSetDlg dialog(nullptr);
            if (dialog.exec() != QDialog::Accepted)
                return true;
            // The module may now talk at another rate: the user connects again with it. Only a session
            // that still streams is ended; a vanished port or a module in boot mode is left as it is.
            if (m_linkState == LinkState::Connected && ZirBll::instance()->isConnected())
                on_btn_serial_connect_clicked();
            return false;
        },
        false);
}

void MainWindow::on_actionUsrSetting_triggered()
{
    runDeviceAction(
        [this] {
            const QString product = m_ui->comboBox_product->currentText();
            if (product != QLatin1String("KXS1332M") && product != QLatin1String("KXM4417-587"))
                zirMessageBox(this, QStringLiteral("当前产品型号用户配置功能暂未实现！"));
            return true;
        },
        false);
}
