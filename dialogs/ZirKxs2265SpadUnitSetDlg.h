#pragma once

#include <QDialog>

class QCheckBox;
class ZirSpadGrid;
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
    // Mask word k (unit n is bit n % 16 of word n / 16) as the grid holds it.
    quint16 mask(int k) const;
    ZirSpadGrid *grid() const { return m_grid; }

private slots:
    bool checkIsAllSelected();
    void on_checkBox_selectAll_clicked(bool checked);
    void on_pushButton_OK_clicked();
    void on_pushButton_Cancel_clicked();
    void on_checkBox_Mode_clicked(bool checked);

private:
    void setEditable(bool editable);

    ZirKxs2265SpadUnitSetDlgUi *m_ui;
    ZirSpadGrid *m_grid;
    bool m_loaded = false;
};
