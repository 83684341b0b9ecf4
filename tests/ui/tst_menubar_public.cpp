// The public edition shows the menu bar only when the configuration asks for it.
#include "app/ZirConfig.h"
#include "bll/ZirBll.h"
#include "ui/MainWindow.h"

#include <QComboBox>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

class TstMenuBarPublic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
    }

    void productNotOfferedFallsBackToTheFirst()
    {
        // Stored by the inner edition; the public one does not offer it. Runs first: ZirBll reads it once.
        QFile file("User.ini");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[User]\nCurrentDevice=KXM4417-587\n");
        file.close();
        MainWindow window;
        const QString first = ZirBll::instance()->getDeviceList().value(0);
        QCOMPARE(first, QString("KXS1304M"));
        QCOMPARE(window.findChild<QComboBox *>("comboBox_product")->currentText(), first);
        QCOMPARE(ZirBll::instance()->getCurrentDevice(), first);
    }

    void menuBarFollowsTheSetting_data()
    {
        QTest::addColumn<QString>("value"); // as written in config.ini; empty: no key
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << QString() << false;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("true") << "true" << true;
    }

    void menuBarFollowsTheSetting()
    {
        QFETCH(QString, value);
        QFETCH(bool, shown);
        QFile file("config.ini");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!value.isEmpty())
            file.write(("[General]\nShowMenuBar=" + value + "\n").toUtf8());
        file.close();
        QVERIFY(loadConfig("./config.ini") || value.isEmpty());

        MainWindow window;
        window.show();
        QCOMPARE(window.windowTitle(), QString("ZirvaneIC Viewer V2.2.5"));
        QCOMPARE(window.menuBar()->isVisible(), shown);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TstMenuBarPublic)
#include "tst_menubar_public.moc"
