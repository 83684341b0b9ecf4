#include "app/ZirConfig.h"
#include "app/ZirLog.h"
#include "app/ZirUnitTest.h"
#include "bll/ZirBll.h"
#include "device/ZirCommunicationThread.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QTextCodec>

int main(int argc, char **argv)
{
    // Process-wide objects, created here in this order and destroyed at exit in the reverse order:
    // the log thread stops before its queue goes, the store outlives the main window.
    // ZirRegisterFactory's mutex and suite map go here.
    ZirUnitTestInstance::instance();
    configIni();
    // The tdc_en item lists of the KXS1312M, then the KXS1307M system-settings dialog go here.
    prepareLogQueue();
    // Kxs1332LineDataCfg, ZirCommunicationThread::instance(), the KXM4417-587 histogram statics
    // and the KXM4417 heat-map statics go here, in this order.

    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("2023.03.10.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zirvane.png")));
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    const QFont font(QStringLiteral("宋体"), 10);
    QApplication::setFont(font);

    loadConfig(QStringLiteral("./config.ini"));
    startLogThread();
    startCommunicationThread();
    ZirBll::instance();
    ZirUnitTestInstance::instance()->runTests();
    MainWindow window;
    window.show();
    return app.exec();
}
