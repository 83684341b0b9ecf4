#include "charts/Zir4417ChartDialog.h"
#include "ui_Zir4417ChartDialog.h"

#include "app/ZirConfig.h"

Zir4417ChartDialog::Zir4417ChartDialog(QWidget *parent)
    : QDialog(parent, Qt::WindowCloseButtonHint)
    , ui(new Ui::Zir4417ChartDialog)
{
    ui->setupUi(this);
    // The sums are counts like the main histogram's, so the window shares its pinned y range.
    ui->m_histChart->setYRange(getHistChartMinValue(), getHistChartMaxValue());
}

Zir4417ChartDialog::~Zir4417ChartDialog()
{
    delete ui;
}

void Zir4417ChartDialog::slotGetSumHistData(const QVector<double> &data)
{
    ui->m_histChart->setChartData(data);
}
