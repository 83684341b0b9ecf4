#pragma once

#include "device/ZirDeviceRecords.h"

#include <QDialog>
#include <QString>

namespace Ui {
class ZirSysLogDialog;
}

// Modeless window that collects the messages the business layer reports about the device: command and
// CRC errors and the calibration parameters in use. One paragraph per message; it keeps the last
// kMaxLines of them, the oldest dropped first.
class ZirSysLogDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxLines = 5000;

    explicit ZirSysLogDialog(QWidget *parent = nullptr);
    ~ZirSysLogDialog() override;

    QString logText() const;

public slots:
    void slotGetCmdError(QString text);
    void slotGetBoardInfo(BoardInfo info);
    void slotGetSettingParam(float k, float b);

private:
    Ui::ZirSysLogDialog *m_ui;
};
