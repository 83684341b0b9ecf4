// The system log window: the messages the business layer relays, one paragraph each, kept while hidden.
#include "bll/ZirBll.h"
#include "device/ZirCommunicationThread.h"
#include "dialogs/ZirSysLogDialog.h"

#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs each private slot as a test function in the order declared, with initTestCase
// first; every test builds its own dialog, but all of them share the one business-layer singleton.
class TstSysLogDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void window();
    void messages_data();
    void messages();
    void accumulatesWhileHidden();
    void keepsTheLastLines();

private:
    // Becomes the working directory for the whole run, so any file written relative to the current
    // directory lands in a folder that is removed afterwards.
    QTemporaryDir m_dir;
};

void TstSysLogDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir::setCurrent(m_dir.path());
    // Touches the singleton only after the directory change, so whatever it does on first use
    // happens inside the temporary directory.
    ZirBll::instance();
}

void TstSysLogDialog::window()
{
    ZirSysLogDialog dialog;
    QCOMPARE(dialog.objectName(), QString("ZirSysLogDialog"));
    QCOMPARE(dialog.windowTitle(), QString("系统日志"));
    QCOMPARE(dialog.size(), QSize(502, 569));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!dialog.isVisible());
    // A dialog that was just constructed is hidden and holds no text; the later tests build on
    // that empty start.
    QCOMPARE(dialog.logText(), QString());
}

void TstSysLogDialog::messages_data()
{
    QTest::addColumn<int>("kind"); // 0 board information, 1 configured parameters, 2 command error
    QTest::addColumn<float>("k");
    QTest::addColumn<float>("b");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("logged");

    // The expected texts follow QString::arg(double) defaults, 'g' format with six significant
    // digits: 1.0 prints as "1", 0.123456789 as "0.123457", and 12345678 switches to exponent form
    // "1.23457e+07".
    QTest::newRow("calibrated") << 0 << 1.02f << -3.5f << QString() << "标定参数k=1.02, b=-3.5";
    QTest::newRow("no trailing zeros") << 0 << 1.0f << 0.0f << QString() << "标定参数k=1, b=0";
    QTest::newRow("six digits") << 0 << 0.123456789f << 12345678.0f << QString()
                                << "标定参数k=0.123457, b=1.23457e+07";
    QTest::newRow("uncalibrated") << 1 << 1.0f << 0.0f << QString() << "当前模组未标定，使用配置标定参数k=1, b=0";
    QTest::newRow("uncalibrated, configured") << 1 << 0.98f << 12.5f << QString()
                                              << "当前模组未标定，使用配置标定参数k=0.98, b=12.5";
    // Command errors reach the log unchanged, timestamp and all.
    QTest::newRow("crc error") << 2 << 0.0f << 0.0f << "2026-12-14-15:00:00::cmd:7:crc error"
                               << "2026-12-14-15:00:00::cmd:7:crc error";
    QTest::newRow("send error") << 2 << 0.0f << 0.0f << "2026-12-14-15:00:01:stop stream command:send error"
                                << "2026-12-14-15:00:01:stop stream command:send error";
}

void TstSysLogDialog::messages()
{
    QFETCH(int, kind);
    QFETCH(float, k);
    QFETCH(float, b);
    QFETCH(QString, error);
    QFETCH(QString, logged);

    ZirSysLogDialog dialog;
    ZirBll *bll = ZirBll::instance();
    if (kind == 0) {
        BoardInfo info{};
        info.k = k;
        info.b = b;
        emit bll->sigGetBoardInfo(info);
    } else if (kind == 1) {
        emit bll->sigGetSettingParam(k, b);
    } else {
        // Command errors come from the communication thread through the business layer.
        emit ZirCommunicationThread::instance()->sigCmdError(error);
    }
    // Compared straight after the emit with no event loop turn, so this holds only while the text
    // reaches the dialog within the emit itself.
    QCOMPARE(dialog.logText(), logged);
}

void TstSysLogDialog::accumulatesWhileHidden()
{
    ZirSysLogDialog dialog;
    ZirBll *bll = ZirBll::instance();
    emit bll->sigCmdError("first");
    BoardInfo info{};
    info.k = 2;
    emit bll->sigGetBoardInfo(info);
    dialog.show();
    dialog.hide();
    emit bll->sigCmdError("third");
    // Lines are joined with '\n', one per message, in arrival order; the messages sent before
    // show() and after hide() are both kept. The board info has only k set, and b printed from the
    // zeroed struct gives "b=0".
    QCOMPARE(dialog.logText().split('\n'), (QStringList{"first", "标定参数k=2, b=0", "third"}));
}

void TstSysLogDialog::keepsTheLastLines()
{
    // A module that reports an error after another: the window keeps the last kMaxLines messages, the
    // oldest dropped first, so it does not grow for as long as the program runs.
    ZirSysLogDialog dialog;
    ZirBll *bll = ZirBll::instance();
    // Sends exactly 250 more messages than the cap, so the first 250 ("error 0" to "error 249")
    // must be gone and the oldest kept is "error 250".
    const int total = ZirSysLogDialog::kMaxLines + 250;
    for (int i = 0; i < total; ++i)
        emit bll->sigCmdError(QStringLiteral("error %1").arg(i));
    const QStringList lines = dialog.logText().split('\n');
    QCOMPARE(lines.size(), ZirSysLogDialog::kMaxLines);
    QCOMPARE(lines.first(), QStringLiteral("error 250"));
    QCOMPARE(lines.last(), QStringLiteral("error %1").arg(total - 1));
    BoardInfo info{};
    info.k = 2;
    emit bll->sigGetBoardInfo(info);
    // Once the log is full, one more message still leaves kMaxLines lines: the oldest is dropped
    // and the new line goes at the end.
    QCOMPARE(dialog.logText().split('\n').size(), ZirSysLogDialog::kMaxLines);
    QVERIFY(dialog.logText().endsWith(QStringLiteral("error %1\n标定参数k=2, b=0").arg(total - 1)));
}

// QTEST_MAIN supplies main() with an application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstSysLogDialog)
#include "tst_syslogdialog.moc"
