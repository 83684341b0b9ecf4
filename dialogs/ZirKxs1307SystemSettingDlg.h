#pragma once

#include "device/ZirDeviceRecords.h"
#include "dialogs/ZirKxs2265SettingsCore.h"

#include <QDialog>

#include <memory>

class QAbstractButton;

namespace Ui {
class ZirKxs1307ParamsSettingDlg;
}

// System settings of the KXS1307M module: loads the 57-byte record when built, edits it and the SPAD
// selection, writes it back on OK (then lets the module settle for a second) and asks the module to
// restore its defaults on "恢复默认".
class ZirKxs1307SystemSettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ZirKxs1307SystemSettingDlg(QWidget *parent = nullptr);
    ~ZirKxs1307SystemSettingDlg() override;

    void accept() override;
    void reject() override;

private slots:
    void on_modeCheckBox_clicked(bool checked);
    void on_selectAllCheckBox_clicked(bool checked);
    bool checkIsAllSelected();
    void on_buttonBox_clicked(QAbstractButton *button);

private:
    Ui::ZirKxs1307ParamsSettingDlg *m_ui;
    kxs1307_par_config m_config;
    std::unique_ptr<ZirKxs2265SettingsCore> m_core;
};
