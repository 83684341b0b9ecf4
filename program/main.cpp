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
    // the log thread stops before its queue goes, the store outlives the main window. The register
    // factory's mutex and suite map are static members, built before main and gone after these; the
    // KXM4417-family stream settings and statics of device/ are built on first use by the decoders.
    ZirUnitTestInstance::instance();
    configIni();
    prepareLogQueue();
    ZirCommunicationThread::instance(); // registers the record types that cross threads; never destroyed

#ifdef Q_OS_LINUX
    // Qt's own event dispatcher wakes a thread once per batch of queued signals instead of once per
    // signal as the GLib one does: the link posts one signal per received frame.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
#endif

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
