#pragma once

#include <QDialog>
#include <QVector>

namespace Ui {
class Zir4417ChartDialog;
}

// Modeless window with the summed histogram of the KXM4417-587 module; the main window feeds it on the
// histogram tick.
class Zir4417ChartDialog : public QDialog
{
    Q_OBJECT
public:
    explicit Zir4417ChartDialog(QWidget *parent = nullptr);
    ~Zir4417ChartDialog() override;

public slots:
    void slotGetSumHistData(const QVector<double> &data);

private:
    Ui::Zir4417ChartDialog *ui;
};
