// The program starts with the line calibration switched on and a calibration.xlsx whose current sheet holds
// no segment (saved with another sheet active): the table is refused, the user is told why, and the
// module's own K and B calibrate the line values.
#include "ZirMessageBoxAnswerer.h"
#include "ZirWindowFixture.h"

#include "app/ZirConfig.h"
#include "app/ZirWorkbook.h"
#include "dialogs/ZirSysLogDialog.h"

#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

using namespace zirui;

class TstCalibrationRefused : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusalIsShown();
    void boardKAndBApply();

private:
    QTemporaryDir m_dir;
    QString m_oldDir;
    ZirSimModule m_sim;
};

void TstCalibrationRefused::initTestCase()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("LineChartCalibration Init failed\\.")));
    QVERIFY(startWindowTestCase(m_dir, &m_oldDir, m_sim, [] {
        // The segments are on the first sheet; the workbook was saved with the second one active.
        ZirWorkbook table(QStringLiteral("./calibration.xlsx"));
        if (!table.addSheet(QStringLiteral("Table")))
            return false;
        const QVector<QVector<double>> rows = {{0, 1000, 4, 2}, {1000, 5000, 8, 4}};
        table.write(1, 1, QStringLiteral("lo"));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 4; ++c)
                table.write(r + 2, c + 1, rows[r][c]);
        if (!table.addSheet(QStringLiteral("Notes")) || !table.write(1, 1, QStringLiteral("measured 2023")) || !table.save())
            return false;
        setLineChartCalibration(true);
        ZirBll::instance();
        return true;
    }));
}

void TstCalibrationRefused::cleanupTestCase()
{
    QDir::setCurrent(m_oldDir);
}

void TstCalibrationRefused::refusalIsShown()
{
    MainWindow *window = new MainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString expected =
        QStringLiteral("线性校准表未加载：./calibration.xlsx: sheet \"Notes\" holds no calibration segment from row 2 on");
    QCOMPARE(child<QStatusBar>(window, "statusBar")->currentMessage(), expected);
    ZirSysLogDialog *log = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<ZirSysLogDialog *>(w))
            log = d;
    }
    QVERIFY(log);
    QVERIFY2(log->logText().contains(expected), qPrintable(log->logText()));
    dropWindow(window);
}

// Calibration stays switched on in config.ini; with the table refused the line value is (raw - B) / K.
void TstCalibrationRefused::boardKAndBApply()
{
    scriptModule(m_sim, "KXS1307M_V1.0.0", 200);
    m_sim.setReply(kAddress, kCmdBoardInfo, boardInfoPayload(2.0f, 10.0f));
    MainWindow *window = new MainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ZirMessageBoxAnswerer boxes;
    child<QComboBox>(window, "comboBox_product")->setCurrentText("KXS1307M");
    child<QComboBox>(window, "cmb_chart_type")->setCurrentText("折线图");
    child<QComboBox>(window, "cmb_serial_port")->setCurrentText(m_sim.portName());
    QSignalSpy lines(ZirBll::instance(), &ZirBll::sigGetLineData);
    connectButton(window)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!lines.isEmpty(), 10000);
    QVERIFY(getLineChartCalibration());
    QCOMPARE(lines.last().at(0).toDouble(), (1234.0 - 10.0) / 2.0);
    dropWindow(window);
}

QTEST_MAIN(TstCalibrationRefused)
#include "tst_calibrationrefused.moc"
