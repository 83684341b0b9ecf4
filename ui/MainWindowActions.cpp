// Slots of the menu actions and of the option column's tool buttons.
#include "ui/MainWindow.h"
#include "ui_MainWindow.h"

#include "dialogs/ZirKxs1307SystemSettingDlg.h"
#include "dialogs/ZirKxs1312SystemSettingDlg.h"
#include "dialogs/ZirKxs1332SystemSettingDlg.h"
#include "dialogs/ZirMessageBox.h"

void MainWindow::on_actionRegisterConf_triggered() {}

void MainWindow::on_actionSoftwareVersion_triggered() {}

void MainWindow::on_actionFirmwareUpdate_triggered() {}

void MainWindow::on_btn_dataSetting_clicked() {}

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

void MainWindow::on_btn_setExposure_clicked() {}

void MainWindow::slot2265PerferencesTriggered() {}

void MainWindow::slotSysLogTriggered()
{
    m_sysLogDialog.show();
}

void MainWindow::on_actionBaudRate_Setting_triggered() {}

void MainWindow::on_actionUsrSetting_triggered() {}
