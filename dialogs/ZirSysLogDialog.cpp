/*
 * A dialog whose read-only text browser gathers messages from the ZirBll singleton's signals. Each
 * message is appended as one paragraph, and the document's block limit drops the oldest paragraphs
 * first.
 */
#include "dialogs/ZirSysLogDialog.h"
#include "ui_ZirSysLogDialog.h"

#include "bll/ZirBll.h"

#include <QTextDocument>

ZirSysLogDialog::ZirSysLogDialog(QWidget *parent)
    : QDialog(parent, Qt::WindowCloseButtonHint), m_ui(new Ui::ZirSysLogDialog)
{
    m_ui->setupUi(this);
    m_ui->m_logTextBrowser->clear();
    // Once more than kMaxLines blocks exist, Qt removes blocks from the start of the document.
    m_ui->m_logTextBrowser->document()->setMaximumBlockCount(kMaxLines);

    ZirBll *bll = ZirBll::instance();
    connect(bll, &ZirBll::sigCmdError, this, &ZirSysLogDialog::slotGetCmdError);
    // Save problems share the command-error slot and are appended as plain text.
    connect(bll, &ZirBll::sigSaveProblem, this, &ZirSysLogDialog::slotGetCmdError);
    connect(bll, &ZirBll::sigGetBoardInfo, this, &ZirSysLogDialog::slotGetBoardInfo);
    connect(bll, &ZirBll::sigGetSettingParam, this, &ZirSysLogDialog::slotGetSettingParam);
}

ZirSysLogDialog::~ZirSysLogDialog()
{
    delete m_ui;
}

QString ZirSysLogDialog::logText() const
{
    return m_ui->m_logTextBrowser->toPlainText();
}

void ZirSysLogDialog::slotGetCmdError(QString text)
{
    m_ui->m_logTextBrowser->append(text);
}

void ZirSysLogDialog::slotGetBoardInfo(BoardInfo info)
{
    // k and b are widened to double before QString::arg formats them.
    m_ui->m_logTextBrowser->append(
        QStringLiteral("标定参数k=%1, b=%2").arg(double(info.k)).arg(double(info.b)));
}

void ZirSysLogDialog::slotGetSettingParam(float k, float b)
{
    m_ui->m_logTextBrowser->append(
        QStringLiteral("当前模组未标定，使用配置标定参数k=%1, b=%2").arg(double(k)).arg(double(b)));
}
