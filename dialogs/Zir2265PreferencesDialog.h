#pragma once

#include <QDialog>

namespace Ui {
class Zir2265PreferencesDialog;
}

// Preferences of the KXS2265-based modules: laser frequency and frame rate (and, in a hidden frame,
// TDC trim, TDC sub-fix and calibration count), each written at once by its own "Set" button.
class Zir2265PreferencesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit Zir2265PreferencesDialog(QWidget *parent = nullptr);
    ~Zir2265PreferencesDialog() override;

private slots:
    void slotSetTrimClicked();
    void slotSetTdcSubfixClicked();
    void slotSetCalNumClicked();
    void slotSetLaserFreqClicked();
    void slotSetFpsClicked();

private:
    void loadFromChip();
    void setField(const QString &reg, const QString &field, const QString &text);
    void showWriteResult(bool ok);

    Ui::Zir2265PreferencesDialog *m_ui;
};
