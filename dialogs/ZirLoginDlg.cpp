/*
 * Logs the user in only when both the trimmed user name and the trimmed password equal the
 * configured access code. The constructor builds the form in code and wires OK to the overridden
 * accept(). accept() runs the static check against getGeneralAccessCode() and keeps the dialog
 * open on a mismatch. The byte comparison takes a time set by the input lengths alone.
 */
#include "dialogs/ZirLoginDlg.h"

#include "app/ZirConfig.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Caps what can be typed in each field, so a configured access code longer than 12 characters can
// never be typed in full.
constexpr int MaxFieldLength = 12;

// Equal bytes, in a time that depends only on the lengths, not on where the texts differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Bytes past the end of the shorter array count as 0, so the loop always runs over the longer
    // length.
    const int n = qMax(a.size(), b.size());
    // A length difference alone makes the result false: "ab" against "abc" gives 2 ^ 3 = 1, which
    // is never cleared, because bits are only ORed in.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (int i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? uchar(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? uchar(b.at(i)) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

} // namespace

ZirLoginDlg::ZirLoginDlg(QWidget *parent) : QDialog(parent, Qt::WindowCloseButtonHint)
{
    auto *grid = new QGridLayout;
    m_userNameLineEdit = new QLineEdit(this);
    m_userNameLineEdit->setObjectName(QStringLiteral("m_userNameLineEdit"));
    m_userNameLineEdit->setMaxLength(MaxFieldLength);
    m_passwordLineEdit = new QLineEdit(this);
    m_passwordLineEdit->setObjectName(QStringLiteral("m_passwordLineEdit"));
    m_passwordLineEdit->setMaxLength(MaxFieldLength);
    m_passwordLineEdit->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(QStringLiteral("用户名："), this), 0, 0);
    grid->addWidget(m_userNameLineEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密 码："), this), 1, 0);
    grid->addWidget(m_passwordLineEdit, 1, 1);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("m_okPushButton"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("m_cancelPushButton"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &ZirLoginDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &ZirLoginDlg::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

bool ZirLoginDlg::credentialsMatch(const QString &userName, const QString &password, const QString &accessCode)
{
    // Without this check, an empty configured code would match empty name and password fields.
    if (accessCode.isEmpty())
        return false;
    const QByteArray code = accessCode.toUtf8();
    // Both are compared whatever the first gives.
    const bool nameOk = constantTimeEquals(userName.trimmed().toUtf8(), code);
    const bool passwordOk = constantTimeEquals(password.trimmed().toUtf8(), code);
    // A bitwise & rather than && so that nothing after the first result is skipped.
    return nameOk & passwordOk;
}

void ZirLoginDlg::accept()
{
    // The code is fetched from the configuration at every attempt, so a changed code takes effect
    // without reopening the dialog.
    if (credentialsMatch(m_userNameLineEdit->text(), m_passwordLineEdit->text(), getGeneralAccessCode())) {
        QDialog::accept();
        return;
    }
    QMessageBox::warning(this, QStringLiteral("警告"), QStringLiteral("用户名或密码错误!!!"), QMessageBox::Yes);
    // On a mismatch the dialog stays open and focus returns to the user name field for another
    // try.
    m_userNameLineEdit->setFocus();
}
