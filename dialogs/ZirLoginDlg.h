#pragma once

#include <QDialog>

class QLineEdit;

// Small modal login: user name and password, both checked against the access code of the configuration
// ("General", "AccessCode"). While no code is configured every login is refused.
class ZirLoginDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ZirLoginDlg(QWidget *parent = nullptr);

    // Both texts, trimmed, equal the access code; compared in constant time. An empty code matches nothing.
    static bool credentialsMatch(const QString &userName, const QString &password, const QString &accessCode);

public slots:
    void accept() override;

private:
    QLineEdit *m_userNameLineEdit = nullptr;
    QLineEdit *m_passwordLineEdit = nullptr;
};
