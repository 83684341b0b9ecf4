/*
 * Builds one tab per chart that the business layer lists. Each tab is a form whose rows come from
 * addNumberRow, addFpsRow and addColorRow, and each of these returns a small record holding the
 * widget and the value loaded from the configuration getters. accept() checks the minimum against
 * the maximum on every present page and records the outcome in m_checked. on_buttonBox_accepted
 * then writes each present page through the configuration setters and has the business layer
 * reload that chart. A record answers with its loaded value while its widget still shows what was
 * loaded, so untouched settings survive the spin box's integer range.
 */
#include "dialogs/ZirDataSettingDlg.h"
#include "ui_ZirDataSettingDlg.h"

#include "app/ZirConfig.h"
#include "bll/ZirBll.h"
#include "bll/ZirChartPacer.h"
#include "dialogs/ZirMessageBox.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>

namespace {

// This bounds every maximum and minimum box in both directions. A stored 80000 shows as 70000 but
// is written back as 80000 unless it is edited.
constexpr int RangeLimit = 70000;
constexpr int MaxPrecision = 10;
constexpr int MaxDataIdx = 6;
// The number of items in the line chart's save list; a stored strategy must be below it.
constexpr int LineSaveChoices = 3;

QString colorStyle(const QString &name)
{
    return QStringLiteral("QPushButton{background-color: %1;}").arg(name);
}

} // namespace

double ZirDataSettingDlg::NumberField::value() const
{
    // This compares with the number the box was set to, not with whether the user touched it, so
    // editing away and back still returns loaded. A loaded 12.7 shows as 12 and returns 12.7 until
    // the box holds a different number.
    return spin->value() == shown ? loaded : double(spin->value());
}

ZirDataSettingDlg::ZirDataSettingDlg(QWidget *parent)
    : QDialog(parent, Qt::WindowCloseButtonHint), m_ui(new Ui::ZirDataSettingDlg)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("显示配置"));
    resize(390, 320);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));

    // The tab widget goes to the top of the form's vertical layout, above everything the form
    // already holds.
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidgetDataShow"));
    m_tabWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_tabWidget->setTabPosition(QTabWidget::North);
    m_tabWidget->setTabShape(QTabWidget::Rounded);
    m_tabWidget->setElideMode(Qt::ElideNone);
    m_tabWidget->setUsesScrollButtons(false);
    m_tabWidget->setTabsClosable(false);
    m_tabWidget->setTabBarAutoHide(false);
    m_ui->verticalLayout->insertWidget(0, m_tabWidget);

    // Always line, histogram, heat map, whatever the order of the product's list.
    const QStringList charts = ZirBll::instance()->getChartTypeList();
    // A chart missing from the list gets no page. Its RangePage stays not present, so accept()
    // skips it and nothing of it is written.
    if (charts.contains(ZirBll::ChartLine))
        buildLinePage();
    if (charts.contains(ZirBll::ChartHistogram))
        buildHistPage();
    if (charts.contains(ZirBll::ChartHeat))
        buildHeatPage();
}

ZirDataSettingDlg::~ZirDataSettingDlg()
{
    delete m_ui;
}

QWidget *ZirDataSettingDlg::addPage(const QString &title, QFormLayout **form)
{
    // The page belongs to the tab widget and the form belongs to the page, so both are deleted
    // with the dialog. The form is passed back through the out-parameter because the caller adds
    // rows to it.
    auto *page = new QWidget(m_tabWidget);
    *form = new QFormLayout(page);
    (*form)->setContentsMargins(6, 2, 6, 6);
    m_tabWidget->addTab(page, title);
    return page;
}

ZirDataSettingDlg::NumberField ZirDataSettingDlg::addNumberRow(QFormLayout *form, const QString &label,
                                                                const char *name, int minimum, int maximum,
                                                                double loaded, QWidget *companion)
{
    NumberField field;
    field.spin = new QSpinBox(form->parentWidget());
    field.spin->setObjectName(QString::fromLatin1(name));
    field.spin->setRange(minimum, maximum);
    // A value that is no number is shown and kept as the spin box shows it.
    const double shownValue = std::isfinite(loaded) ? qBound(double(minimum), std::trunc(loaded), double(maximum))
                                                    : double(minimum);
    field.spin->setValue(int(shownValue));
    // shown is read back from the box after setValue, so it is exactly the number that value()
    // compares with.
    field.shown = field.spin->value();
    field.loaded = std::isfinite(loaded) ? loaded : double(field.shown);
    // A companion widget, here a limit-marker check box, shares the row to the right of the spin
    // box.
    if (companion) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(field.spin);
        row->addWidget(companion);
        form->addRow(new QLabel(label, form->parentWidget()), row);
    } else {
        form->addRow(new QLabel(label, form->parentWidget()), field.spin);
    }
    return field;
}

ZirDataSettingDlg::NumberField ZirDataSettingDlg::addFpsRow(QFormLayout *form, const char *name, int loaded)
{
    // An FPS of 0 stops no timer and is shown, and written back, as 1.
    return addNumberRow(form, QStringLiteral("显示帧率:"), name, 1, ZirChartPacer::MaxFps,
                        loaded == 0 ? 1 : loaded);
}

ZirDataSettingDlg::ColorField ZirDataSettingDlg::addColorRow(QFormLayout *form, const QString &label,
                                                              const char *name, const QString &loaded)
{
    ColorField field;
    field.button = new QPushButton(form->parentWidget());
    field.button->setObjectName(QString::fromLatin1(name));
    field.loaded = loaded;
    // QColor parses the stored text here. A name it cannot parse leaves color invalid, and
    // showColor handles that case.
    field.color = QColor(loaded);
    showColor(field);
    // All three colour buttons share one slot, which tells them apart by sender().
    connect(field.button, &QPushButton::clicked, this, &ZirDataSettingDlg::on_buttonSetColor);
    form->addRow(new QLabel(label, form->parentWidget()), field.button);
    return field;
}

void ZirDataSettingDlg::showColor(const ColorField &field)
{
    // Only a colour QColor understands reaches the style sheet; another text is shown as text only.
    if (field.color.isValid()) {
        field.button->setText(field.color.name());
        field.button->setStyleSheet(colorStyle(field.color.name()));
    } else {
        field.button->setText(field.loaded);
        field.button->setStyleSheet(QString());
    }
}

void ZirDataSettingDlg::buildLinePage()
{
    QFormLayout *form = nullptr;
    addPage(ZirBll::ChartLine, &form);
    // present marks the page for pageValid and for the write-back on OK.
    m_line.present = true;
    m_line.fps = addFpsRow(form, "lineFpsSpinBox", getLineChartFPS());
    m_linePrecision = addNumberRow(form, QStringLiteral("显示精度:"), "linePrecisionSpinBox", 0, MaxPrecision,
                                   getLineChartPrecision());
    m_lineDataIdx = addNumberRow(form, QStringLiteral("数据索引:"), "lineDataIdxSpinBox", 0, MaxDataIdx,
                                 getLineChartDataIdx());
    m_drawMaxCheckBox = new QCheckBox(QStringLiteral("阈值打点"), form->parentWidget());
    m_drawMaxCheckBox->setObjectName(QStringLiteral("lineDrawMaxCheckBox"));
    m_drawMaxCheckBox->setChecked(getDrawLineChartMax());
    m_line.max = addNumberRow(form, QStringLiteral("最 大 值:"), "lineMaxSpinBox", -RangeLimit, RangeLimit,
                              getLineChartMaxValue(), m_drawMaxCheckBox);
    m_drawMinCheckBox = new QCheckBox(QStringLiteral("阈值打点"), form->parentWidget());
    m_drawMinCheckBox->setObjectName(QStringLiteral("lineDrawMinCheckBox"));
    m_drawMinCheckBox->setChecked(getDrawLineChartMin());
    m_line.min = addNumberRow(form, QStringLiteral("最 小 值:"), "lineMinSpinBox", -RangeLimit, RangeLimit,
                              getLineChartMinValue(), m_drawMinCheckBox);
    m_lineSaveComboBox = new QComboBox(form->parentWidget());
    m_lineSaveComboBox->setObjectName(QStringLiteral("lineSaveComboBox"));
    m_lineSaveComboBox->addItems({QStringLiteral("不保存"), QStringLiteral("原始数据"), QStringLiteral("距离数据")});
    // A stored strategy the list does not hold shows, and is written back, as no saving.
    const int strategy = getLineChartDataSaveStrategy();
    m_lineSaveComboBox->setCurrentIndex(strategy >= 0 && strategy < LineSaveChoices ? strategy : 0);
    form->addRow(new QLabel(QStringLiteral("数据保存:"), form->parentWidget()), m_lineSaveComboBox);
}

void ZirDataSettingDlg::buildHistPage()
{
    QFormLayout *form = nullptr;
    addPage(ZirBll::ChartHistogram, &form);
    m_hist.present = true;
    m_hist.fps = addFpsRow(form, "histFpsSpinBox", getHistChartFPS());
    m_hist.max = addNumberRow(form, QStringLiteral("最 大 值:"), "histMaxSpinBox", -RangeLimit, RangeLimit,
                              getHistChartMaxValue());
    m_hist.min = addNumberRow(form, QStringLiteral("最 小 值:"), "histMinSpinBox", -RangeLimit, RangeLimit,
                              getHistChartMinValue());
    m_histSaveComboBox = new QComboBox(form->parentWidget());
    m_histSaveComboBox->setObjectName(QStringLiteral("histSaveComboBox"));
    m_histSaveComboBox->addItems({QStringLiteral("不保存"), QStringLiteral("原始数据")});
    // The histogram's save choice is stored as a flag: index 1 is true, and index 0 is false.
    m_histSaveComboBox->setCurrentIndex(getHistChartDataSave() ? 1 : 0);
    form->addRow(new QLabel(QStringLiteral("数据保存:"), form->parentWidget()), m_histSaveComboBox);
}

void ZirDataSettingDlg::buildHeatPage()
{
    QFormLayout *form = nullptr;
    addPage(ZirBll::ChartHeat, &form);
    m_heat.present = true;
    m_heat.fps = addFpsRow(form, "heatFpsSpinBox", getHeatChartFPS());
    m_heat.max = addNumberRow(form, QStringLiteral("最 大 值:"), "heatMaxSpinBox", -RangeLimit, RangeLimit,
                              getHeatChartMaxValue());
    m_heat.min = addNumberRow(form, QStringLiteral("最 小 值:"), "heatMinSpinBox", -RangeLimit, RangeLimit,
                              getHeatChartMinValue());
    m_maxColor = addColorRow(form, QStringLiteral("最 深 色:"), "heatMaxColorButton", getHeatChartMaxColor());
    m_minColor = addColorRow(form, QStringLiteral("最 浅 色:"), "heatMinColorButton", getHeatChartMinColor());
    m_mediumColor = addColorRow(form, QStringLiteral("中 间 色:"), "heatMediumColorButton",
                                getHeatChartMediumColor());
}

bool ZirDataSettingDlg::pageValid(const RangePage &page, const QString &message)
{
    // The test goes through value(), so loaded values count. A page whose maximum equals its
    // minimum, for example both 0, fails because the minimum must be strictly lower.
    if (!page.present || page.min.value() < page.max.value())
        return true;
    zirMessageBox(this, message);
    return false;
}

void ZirDataSettingDlg::accept()
{
    // The && chain stops at the first bad page, so only that page's message appears. A later bad
    // page reports itself once the first one is corrected.
    m_checked = pageValid(m_line, QStringLiteral("折线图最大值需大于最小值."))
                && pageValid(m_hist, QStringLiteral("直方图最大值需大于最小值."))
                && pageValid(m_heat, QStringLiteral("热力图最大值需大于最小值."));
    if (m_checked)
        QDialog::accept();
}

void ZirDataSettingDlg::on_buttonBox_accepted()
{
    // Runs after accept(): nothing is written unless every page passed.
    if (!m_checked)
        return;
    // m_checked is cleared at once, so a further accepted signal writes nothing until accept()
    // checks the pages again.
    m_checked = false;
    ZirBll *bll = ZirBll::instance();
    if (m_line.present) {
        // All setters run before initLineSettings, so the business layer reloads the new values
        // rather than the old ones.
        setLineChartMaxValue(m_line.max.value());
        setLineChartMinValue(m_line.min.value());
        setLineChartFPS(int(m_line.fps.value()));
        setLineChartPrecision(int(m_linePrecision.value()));
        setLineChartDataIdx(int(m_lineDataIdx.value()));
        // The save strategy is written as the combo index, 0 to 2, in the order the items were
        // added in buildLinePage.
        setLineChartDataSaveStrategy(m_lineSaveComboBox->currentIndex());
        setDrawLineChartMax(m_drawMaxCheckBox->isChecked());
        setDrawLineChartMin(m_drawMinCheckBox->isChecked());
        bll->initLineSettings();
    }
    if (m_hist.present) {
        setHistChartMaxValue(m_hist.max.value());
        setHistChartMinValue(m_hist.min.value());
        setHistChartFPS(int(m_hist.fps.value()));
        setHistChartDataSave(m_histSaveComboBox->currentIndex() == 1);
        bll->initHisSettings();
    }
    if (m_heat.present) {
        setHeatChartMaxValue(m_heat.max.value());
        setHeatChartMinValue(m_heat.min.value());
        setHeatChartFPS(int(m_heat.fps.value()));
        // text() gives the picked colour's name in #rrggbb form or, when nothing was picked, the
        // stored text exactly as it was loaded.
        setHeatChartMaxColor(m_maxColor.text());
        setHeatChartMinColor(m_minColor.text());
        setHeatChartMediumColor(m_mediumColor.text());
        bll->initHeatSettings();
    }
}

void ZirDataSettingDlg::on_buttonSetColor()
{
    // sender() is null when the slot is called directly, and qobject_cast gives null for a sender
    // that is not a button. Both cases end in the unrecognised-sender branch.
    auto *button = qobject_cast<QPushButton *>(sender());
    ColorField *field = nullptr;
    for (ColorField *f : {&m_maxColor, &m_minColor, &m_mediumColor}) {
        if (button && f->button == button)
            field = f;
    }
    if (!field) {
        qCritical() << Q_FUNC_INFO << " unrecognised sender.";
        return;
    }
    // Cancel returns an invalid colour, so the field and its button stay as they were.
    const QColor chosen = QColorDialog::getColor(field->color, this, QStringLiteral("选择颜色"));
    if (!chosen.isValid())
        return;
    field->color = chosen;
    // Once picked is set, text() reports the chosen colour, so that colour is written on OK.
    field->picked = true;
    showColor(*field);
}
