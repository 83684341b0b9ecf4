#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace Ui {
class ZirDataSettingDlg;
}

// Display settings of the charts the current product offers, one page each in the order line, histogram,
// heat map: display rate, value range, the line chart's decimals, data index and limit markers, the heat
// map's colours, and what the result files keep. Loaded from the configuration store; OK checks every page
// before it writes any, then has the business layer re-read the settings. A value the user did not touch is
// written back as it was loaded, also where the spin box can not show it (65535.9, 0.8).
class ZirDataSettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ZirDataSettingDlg(QWidget *parent = nullptr);
    ~ZirDataSettingDlg() override;

    // Closes the dialog only when every page holds a maximum above its minimum; otherwise shows the page's
    // message and stays open with the user's edits.
    void accept() override;

private slots:
    void on_buttonBox_accepted();
    void on_buttonSetColor();

private:
    // A spin box with the configured value behind it: untouched, the configured value stands.
    struct NumberField
    {
        QSpinBox *spin = nullptr;
        double loaded = 0;
        int shown = 0;
        double value() const;
    };
    // A colour button: the configured text until the user picks a colour.
    struct ColorField
    {
        QPushButton *button = nullptr;
        QString loaded;
        QColor color;
        bool picked = false;
        QString text() const { return picked ? color.name() : loaded; }
    };
    struct RangePage
    {
        bool present = false;
        NumberField fps;
        NumberField max;
        NumberField min;
    };

    QWidget *addPage(const QString &title, QFormLayout **form);
    NumberField addNumberRow(QFormLayout *form, const QString &label, const char *name, int minimum, int maximum,
                             double loaded, QWidget *companion = nullptr);
    NumberField addFpsRow(QFormLayout *form, const char *name, int loaded);
    ColorField addColorRow(QFormLayout *form, const QString &label, const char *name, const QString &loaded);
    static void showColor(const ColorField &field);
    void buildLinePage();
    void buildHistPage();
    void buildHeatPage();
    bool pageValid(const RangePage &page, const QString &message);

    Ui::ZirDataSettingDlg *m_ui;
    QTabWidget *m_tabWidget = nullptr;
    bool m_checked = false; // accept() has found every page valid

    RangePage m_line;
    NumberField m_linePrecision;
    NumberField m_lineDataIdx;
    QCheckBox *m_drawMaxCheckBox = nullptr;
    QCheckBox *m_drawMinCheckBox = nullptr;
    QComboBox *m_lineSaveComboBox = nullptr;

    RangePage m_hist;
    QComboBox *m_histSaveComboBox = nullptr;

    RangePage m_heat;
    ColorField m_maxColor;
    ColorField m_minColor;
    ColorField m_mediumColor;
};
