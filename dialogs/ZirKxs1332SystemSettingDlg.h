#pragma once

// System settings of the KXS1332M and KXM4417-587 modules: the 74-byte settings record (read when the
// dialog opens, written on OK, optionally marked for permanent storage), the heat-map, line and
// KXM4417-587 histogram stream settings of the business layer, the calibration K and B, and the SPAD
// selection mask.

#include "device/ZirDeviceRecords.h"

#include <QDialog>
#include <QSet>
#include <QVector>

class QAbstractButton;
class QAbstractSpinBox;
class QCheckBox;
class QComboBox;
class QSpinBox;
class ZirSpadGrid;

namespace Ui {
class ZirKxs1332SystemSettingDlg;
}

class ZirKxs1332SystemSettingDlg : public QDialog
{
    Q_OBJECT

public:
    explicit ZirKxs1332SystemSettingDlg(QWidget *parent = nullptr);
    ~ZirKxs1332SystemSettingDlg() override;

    bool isLoaded() const { return m_loaded; }
    ZirSpadGrid *spadGrid() const { return m_grid; }

    // OK closes only after the module has taken the record; nothing closes the dialog while it settles.
    void done(int result) override;

private slots:
    void on_modeCheckBox_clicked(bool checked);
    void on_selectAllCheckBox_clicked(bool checked);
    bool checkIsAllSelected();
    void on_buttonBox_clicked(QAbstractButton *button);
    void on_heat_maskLineEdit_editingFinished();
    void on_m_587HistConfirmPushButton_clicked();
    void on_m_4417LineConfirmPushButton_clicked();
    void on_m_4417HeatDataPushButton_clicked();
    void on_m_kbQueryPushButton_clicked();
    void on_m_kbWritePushButton_clicked();
    void on_maskCheckBox_clicked(bool checked);

private:
    // A spin box and the record bytes it edits.
    struct SpinField
    {
        QSpinBox *box;
        int offset;
        int width;
    };

    void loadConfig();
    void fitToScreen();
    QVector<SpinField> spinFields() const;
    void showConfig();
    void trackEdits(QAbstractSpinBox *box);
    void buildSpadGrid();
    bool readConfig();
    void buildHeatSettings();
    void buildLineSettings();
    void build587Settings();
    void setHeatMask(quint16 mask);
    void setActionsEnabled(bool enabled);

    Ui::ZirKxs1332SystemSettingDlg *m_ui;
    kxs1332_par_config m_config;
    ZirSpadGrid *m_grid = nullptr;
    bool m_loaded = false;
    // A spin box the user has not edited, and a check box left as shown, pass their field through.
    QSet<QAbstractSpinBox *> m_editedSpins;
    bool m_shownLddMode = false;
    bool m_shownPersist = false;
    bool m_hasPersistMarker = false;
    quint32 m_persistMarker = 0;

    QVector<QCheckBox *> m_heatMaskBoxes; // in result_acc_mask order, lowest bit first
    quint16 m_heatMask = 0;               // the boxes' mask, always the mask text's value
    int m_heatMaskCount = 0;

    bool m_settling = false;  // the 1000 ms after the module took the record
    bool m_written = false;   // the module took the record: OK may close
};
