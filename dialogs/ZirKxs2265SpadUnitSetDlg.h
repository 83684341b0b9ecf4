#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

// The fixed widgets of the SPAD-unit dialog, built in code.
struct ZirKxs2265SpadUnitSetDlgUi
{
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *widget_btns = nullptr;
    QWidget *widget = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QCheckBox *checkBox_Mode = nullptr;
    QCheckBox *checkBox_selectAll = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QPushButton *pushButton_OK = nullptr;
    QPushButton *pushButton_Cancel = nullptr;

    void setupUi(QDialog *dialog);
};

// The 128 SPAD units of a KXS2265 chip (registers spad_unit_mask_0 to _7) and their combination
// mode (spad_comb_mode). Reads the nine registers at opening, writes the mode when its box is
// clicked and the eight masks on OK. When a read fails nothing can be edited or confirmed.
class ZirKxs2265SpadUnitSetDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ZirKxs2265SpadUnitSetDlg(QWidget *parent = nullptr);
    ~ZirKxs2265SpadUnitSetDlg() override;

    // Loads the masks and the mode from the chip; false when a register is missing or a read failed.
    bool InitData();
    quint16 mask(int k) const { return m_spadUnitMasks[size_t(k)]; }

private slots:
    bool checkIsAllSelected();
    void on_checkBox_selectAll_clicked(bool checked);
    void on_pushButton_OK_clicked();
    void on_pushButton_Cancel_clicked();
    void on_checkBox_Mode_clicked(bool checked);

private:
    void spadButtonClicked(int unit, bool checked);
    void showMasks();
    void setEditable(bool editable);

    ZirKxs2265SpadUnitSetDlgUi *m_ui;
    std::array<quint16, 8> m_spadUnitMasks{};
    bool m_loaded = false;
};
