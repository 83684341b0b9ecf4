#pragma once

#include "device/ZirDeviceRecords.h"
#include "dialogs/ZirKxs2265SettingsCore.h"

#include <QDialog>

#include <memory>

class QAbstractButton;

namespace Ui {
class ZirKxs1312ParamsSettingDlg;
}

// System settings of the KXS1312M module: loads the 216-byte record when built (its fit table and
// reserved fields pass through untouched), edits it and the SPAD selection, writes it back on OK and
// asks the module to restore its defaults on "恢复默认".
class ZirKxs1312SystemSettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ZirKxs1312SystemSettingDlg(QWidget *parent = nullptr);
    ~ZirKxs1312SystemSettingDlg() override;

    void accept() override;
    void reject() override;

private slots:
    void on_modeCheckBox_clicked(bool checked);
    void on_selectAllCheckBox_clicked(bool checked);
    bool checkIsAllSelected();
    void on_buttonBox_clicked(QAbstractButton *button);

private:
    Ui::ZirKxs1312ParamsSettingDlg *m_ui;
    kxs1312_par_config m_config;
    std::unique_ptr<ZirKxs2265SettingsCore> m_core;
    QString m_shownAddress;
};
