#pragma once

#include "register/ZirRegisterType.h"

#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QLineEdit;
class QTextBrowser;
class QVBoxLayout;
class RegisterBase;

// The widgets of the register configuration dialog, built in code.
struct ZirRegisterConfDlgUi
{
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLineEdit *writeLineEdit = nullptr;
    QPushButton *btnRgConf = nullptr;
    QPushButton *btnRgExport = nullptr;
    QPushButton *btnRgImport = nullptr;
    QTextBrowser *textBrowser = nullptr;

    void setupUi(QDialog *dialog);
};

// Chip registers of the connected module by name: read one register, edit its fields, write it;
// export every register to a workbook and import such a workbook. Each step is a line of the text
// browser. A register read that failed is never shown, merged, written or exported as a value.
class ZirRegisterConfDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ZirRegisterConfDlg(QWidget *parent = nullptr);
    ~ZirRegisterConfDlg() override;

    // Value of an import row's value cell; false (with the reason) when the row must be refused.
    // Text: optional "0x", then hexadecimal digits, at most 0xFFFFFFFF. A cell stored as a number
    // is read by the digits it shows, as hexadecimal like a text cell (1234 is 0x1234).
    static bool parseImportValue(const QVariant &cell, quint32 *value, QString *reason);
    // Value text of an export row: "0x" and 16 lower-case hexadecimal digits.
    static QString exportValueText(quint32 value);

signals:
    void configRegister(QString name, uint value);

private slots:
    void on_btnRgConf_clicked();
    void on_btnRgExport_clicked();
    void on_btnRgImport_clicked();

private:
    void append(const QString &line);
    RegisterBase *findRegister(const QString &name);
    QString readCommand(RegisterBase *r) const;

    ZirRegisterConfDlgUi *m_ui;
    RegisterType m_registerType;
};
