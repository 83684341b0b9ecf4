#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QTextCodec>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("2023.03.10.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zirvane.png")));
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
    QApplication::setFont(QFont(QStringLiteral("宋体"), 10));
    return app.exec();
}
