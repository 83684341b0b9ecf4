// SIGINT, SIGTERM and SIGHUP reach the program as a quit request that it handles in its event loop, so it
// ends in order (its own code runs, exit code 0) instead of being killed. A child process (this binary,
// started again with ZIR_QUIT_CHILD set) listens; the test sends it the signal.

#include "app/ZirQuitRequests.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/types.h>

namespace {

int childMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ZirQuitRequests *requests = ZirQuitRequests::install(&app);
    if (!requests || ZirQuitRequests::install(&app)) {
        std::printf("install failed\n");
        return 3;
    }
    QObject::connect(requests, &ZirQuitRequests::sigQuitRequested, &app, [](int signal) {
        std::printf("quit requested %d\n", signal);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    const int code = app.exec();
    std::printf("ended in order\n");
    return code;
}

} // namespace

class TestQuitRequests : public QObject
{
    Q_OBJECT
private slots:
    void signalEndsInOrder_data();
    void signalEndsInOrder();
};

void TestQuitRequests::signalEndsInOrder_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestQuitRequests::signalEndsInOrder()
{
    QFETCH(int, signal);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZIR_QUIT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted(30000));
    QByteArray out;
    while (!out.contains("ready\n") && child.state() == QProcess::Running) {
        child.waitForReadyRead(30000);
        out += child.readAllStandardOutput();
    }
    QVERIFY2(out.contains("ready\n"), out.constData());
    QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
    QVERIFY(child.waitForFinished(30000));
    out += child.readAllStandardOutput();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(out.contains(QByteArray("quit requested ") + QByteArray::number(signal) + "\n"), out.constData());
    QVERIFY2(out.contains("ended in order\n"), out.constData());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("ZIR_QUIT_CHILD"))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestQuitRequests test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quitrequests.moc"
