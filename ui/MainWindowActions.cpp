// Slots of the menu actions and of the option column's tool buttons.
#include "ui/MainWindow.h"
#include "ui_MainWindow.h"

#include "bll/ZirBll.h"
#include "dialogs/Zir2265PreferencesDialog.h"
#include "dialogs/ZirKxs1307SystemSettingDlg.h"
#include "dialogs/ZirKxs1312SystemSettingDlg.h"
#include "dialogs/ZirKxs1332SystemSettingDlg.h"
#include "dialogs/ZirKxs2265Routines.h"
#include "dialogs/ZirKxs2265SpadUnitSetDlg.h"
#include "dialogs/ZirMessageBox.h"
#include "dialogs/ZirRegisterConfDlg.h"

#include <QDebug>
#include <QInputDialog>
#include <QStatusBar>

namespace {

bool isKxs2265Module()
{
    return ZirBll::instance()->getRegisterType() == RegisterTypeKxs2265;
}

} // namespace

void MainWindow::on_actionRegisterConf_triggered()
{
    runDeviceAction([this] {
        const RegisterType type = ZirBll::instance()->getRegisterType();
        if (type == RegisterTypeKxm4417 || type == RegisterTypeKxs2265 || type == RegisterTypeLqr8843) {
            ZirRegisterConfDlg dlg(this);
            dlg.exec();
        } else {
            zirMessageBox(this, QStringLiteral("当前产品型号寄存器配置功能暂未实现！"));
        }
        return true;
    });
}

void MainWindow::on_actionSoftwareVersion_triggered() {}

void MainWindow::on_actionFirmwareUpdate_triggered() {}

void MainWindow::on_btn_dataSetting_clicked() {}

void MainWindow::on_actionTrim_triggered()
{
    if (!checkSerialConnected())
        return;
    // KXS2265 register addresses mean something else on any other chip.
    if (!isKxs2265Module()) {
        zirMessageBox(this, QStringLiteral("当前产品型号不支持Trim功能！"));
        return;
    }
    bool ok = false;
    const int value = QInputDialog::getInt(this, QStringLiteral("Trim接口调用"), QStringLiteral("请输入c_scale值："),
                                           0, -2147483647, 2147483647, 1, &ok);
    if (!ok)
        return;
    const int result = KXS2265_TdcManual_Trim(quint8(value));
    qDebug() << "void MainWindow::on_actionTrim_triggered()" << "KXS2265_TdcManual_Trim result: " << result;
    m_ui->statusBar->showMessage(QStringLiteral("KXS2265_TdcManual_Trim result: %1").arg(result), 3000);
}

void MainWindow::on_actionManualSpadVol_triggered(bool checked)
{
    m_ui->groupBox_volconf->setVisible(checked);
}

void MainWindow::on_pushButton_volConfig_clicked()
{
    runDeviceAction([this] {
        if (!isKxs2265Module()) {
            zirMessageBox(this, QStringLiteral("当前产品型号不支持SPAD电压配置功能！"));
            return true;
        }
        const int result = KXS2265_ManualConSpadVol(quint16(m_ui->spinBox_vol->value()), 635);
        qDebug() << "void MainWindow::on_pushButton_volConfig_clicked()" << "KXS2265_ManualConSpadVol result: "
                 << result;
        m_ui->statusBar->showMessage(QStringLiteral("KXS2265_ManualConSpadVol result: %1").arg(result), 3000);
        return true;
    });
}

void MainWindow::on_actionSpadSetUnit_triggered()
{
    runDeviceAction([this] {
        if (isKxs2265Module()) {
            ZirKxs2265SpadUnitSetDlg dlg(this);
            dlg.exec();
        } else {
            zirMessageBox(this, QStringLiteral("此型号spadUnit set功能暂未实现!"));
        }
        return true;
    });
}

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

void MainWindow::slot2265PerferencesTriggered()
{
    if (!checkSerialConnected() || !isKxs2265Module())
        return;
    runDeviceAction(
        [] {
            Zir2265PreferencesDialog dlg;
            dlg.exec();
            return true;
        },
        false);
}

void MainWindow::slotSysLogTriggered()
{
    m_sysLogDialog.show();
}

void MainWindow::on_actionBaudRate_Setting_triggered() {}

void MainWindow::on_actionUsrSetting_triggered() {}
