// Slots of the menu actions and of the option column's tool buttons.
#include "ui/MainWindow.h"
#include "ui_MainWindow.h"

#include "bll/ZirBll.h"
#include "device/ZirProductTable.h"
#include "dialogs/BaudRateAndI2cAddrSetDlg.h"
#include "dialogs/Zir2265PreferencesDialog.h"
#include "dialogs/ZirDataSettingDlg.h"
#include "dialogs/ZirKxs1307SystemSettingDlg.h"
#include "dialogs/ZirKxs1312SystemSettingDlg.h"
#include "dialogs/ZirKxs1332SystemSettingDlg.h"
#include "dialogs/ZirKxs2265Routines.h"
#include "dialogs/ZirKxs2265SpadUnitSetDlg.h"
#include "dialogs/ZirMessageBox.h"
#include "dialogs/ZirRegisterConfDlg.h"

#include <QDebug>
#include <QFileDialog>
#include <QInputDialog>
#include <QStatusBar>

namespace {

// Reads the register type from the ZirBll singleton on each call, so the answer follows whichever
// module is current at that moment.
bool isKxs2265Module()
{
    return ZirBll::instance()->getRegisterType() == RegisterTypeKxs2265;
}

} // namespace

void MainWindow::on_actionRegisterConf_triggered()
{
    runDeviceAction([this] {
        const RegisterType type = ZirBll::instance()->getRegisterType();
        // Only these three register types open the register dialog; any other type gets a
        // not-implemented message. The lambda returns true on both paths.
        if (type == RegisterTypeKxm4417 || type == RegisterTypeKxs2265 || type == RegisterTypeLqr8843) {
            ZirRegisterConfDlg dlg(this);
            dlg.exec();
        } else {
            zirMessageBox(this, QStringLiteral("当前产品型号寄存器配置功能暂未实现！"));
        }
        return true;
    });
}

void MainWindow::on_actionSoftwareVersion_triggered()
{
    if (!checkSerialConnected())
        return;
    // An empty string is taken as a failed read and gets its own message; otherwise the version is
    // put into the text.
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
    // A cancelled file dialog gives an empty path, which skips the update. A false result from
    // firmwareUpdate is reported as an empty file, in a message box that has no parent.
    if (!path.isEmpty() && !ZirBll::instance()->firmwareUpdate(path))
        zirMessageBox(nullptr, QStringLiteral("固件文件为空, 请重新选择！"), QStringLiteral("警告"),
                      QMessageBox::Warning);
}

void MainWindow::on_btn_dataSetting_clicked()
{
    // No device needed and the stream runs on: the dialog only changes how data are shown and saved.
    ZirDataSettingDlg dialog(this);
    dialog.exec();
    // Both chart settings are applied again however the dialog was closed, a cancel included.
    applyHeatChartSettings();
    applyHistChartSettings();
}

void MainWindow::on_actionTrim_triggered()
{
    if (!checkSerialConnected())
        return;
    // KXS2265 register addresses mean something else on any other chip.
    if (!isKxs2265Module()) {
        zirMessageBox(this, QStringLiteral("当前产品型号不支持Trim功能！"));
        return;
    }
    // The input dialog opens only after both checks have passed. ok stays false on cancel, and
    // then nothing is sent to the module.
    bool ok = false;
    const int value = QInputDialog::getInt(this, QStringLiteral("Trim接口调用"), QStringLiteral("请输入c_scale值："),
                                           0, -2147483647, 2147483647, 1, &ok);
    if (!ok)
        return;
    const int result = KXS2265_TdcManual_Trim(quint8(value));
    qDebug() << "void MainWindow::on_actionTrim_triggered()" << "KXS2265_TdcManual_Trim result: " << result;
    // The result is also shown in the status bar for 3000 ms.
    m_ui->statusBar->showMessage(QStringLiteral("KXS2265_TdcManual_Trim result: %1").arg(result), 3000);
}

void MainWindow::on_actionManualSpadVol_triggered(bool checked)
{
    // The checkable action only shows or hides the voltage group box;
    // on_pushButton_volConfig_clicked is what sends the voltage.
    m_ui->groupBox_volconf->setVisible(checked);
}

void MainWindow::on_pushButton_volConfig_clicked()
{
    runDeviceAction([this] {
        if (!isKxs2265Module()) {
            zirMessageBox(this, QStringLiteral("当前产品型号不支持SPAD电压配置功能！"));
            return true;
        }
        // The spin box value is narrowed to quint16; the second argument is the same 635 on every
        // call.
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
        // Only KXS2265 modules get the SPAD unit dialog; other models get a not-implemented
        // message.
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
        const ZirProduct *row = ZirBll::instance()->currentProduct();
        // A missing current product is handled like None. Each dialog case has its own braces
        // because a later case label may not jump past a declaration, and each dialog is destroyed
        // when its case ends.
        switch (row ? row->systemSettings : ZirSystemSettings::None) {
        case ZirSystemSettings::Kxs1307: {
            ZirKxs1307SystemSettingDlg dialog(this);
            dialog.exec();
            break;
        }
        case ZirSystemSettings::Kxs1312: {
            ZirKxs1312SystemSettingDlg dialog(this);
            dialog.exec();
            break;
        }
        case ZirSystemSettings::Kxs1332: {
            ZirKxs1332SystemSettingDlg dialog(this);
            dialog.exec();
            break;
        }
        case ZirSystemSettings::None:
            zirMessageBox(this, QStringLiteral("当前产品型号系统配置功能暂未实现！"));
            break;
        }
        return true;
    });
}

void MainWindow::on_btn_setExposure_clicked()
{
    // A closed connection or any model other than LQR8843 returns silently, before runDeviceAction
    // is called.
    if (!checkSerialConnected() || ZirBll::instance()->getRegisterType() != RegisterTypeLqr8843)
        return;
    runDeviceAction(
        [this] {
            ZirBll *bll = ZirBll::instance();
            m_exposureTime = bll->getExposureTime();
            // -1 from getExposureTime marks a failed read, and m_exposureTime keeps that -1 until
            // a later read succeeds.
            if (m_exposureTime == -1) {
                zirMessageBox(nullptr, QStringLiteral("获取曝光时间失败，请重试"), QStringLiteral("警告"),
                              QMessageBox::Warning);
                return true;
            }
            bool ok = false;
            // The value just read is the dialog's starting value, and the input is bounded to 1 to
            // 500000 us. On cancel, m_exposureTime keeps the read value and nothing is written.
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

void MainWindow::slot2265PerferencesTriggered()
{
    if (!checkSerialConnected() || !isKxs2265Module())
        return;
    runDeviceAction(
        [] {
            // The preferences dialog is built without a parent and runs modally inside the lambda.
            Zir2265PreferencesDialog dlg;
            dlg.exec();
            return true;
        },
        false);
}

void MainWindow::slotSysLogTriggered()
{
    // m_sysLogDialog is a member, so each trigger shows the same dialog object again instead of
    // building a new one.
    m_sysLogDialog.show();
}

void MainWindow::on_actionBaudRate_Setting_triggered()
{
    if (!checkSerialConnected())
        return;
    const ZirProduct *row = ZirBll::instance()->currentProduct();
    // A model without a baud-rate dialog, or no current product at all, is turned away with a
    // message before runDeviceAction runs.
    if (!row || row->baudRateDialog == ZirBaudRateDialog::None) {
        zirMessageBox(this, QStringLiteral("当前产品型号i2c地址与波特率配置功能暂未实现！"));
        return;
    }
    runDeviceAction(
        [this] {
            BaudRateAndI2cAddrSetDlg dialog(nullptr);
            // A rejected dialog returns true; only the accepted path returns false.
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
            const ZirProduct *row = ZirBll::instance()->currentProduct();
            // No current product counts the same as a model without user settings.
            if (!row || !row->userSettings)
                zirMessageBox(this, QStringLiteral("当前产品型号用户配置功能暂未实现！"));
            return true;
        },
        false);
}
