#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QtTest>

// Writes a picture of a chart into $ZIR_TEST_OUTPUT (when set) so a person can look at it.
inline void saveArtefact(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZIR_TEST_OUTPUT");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY2(!image.isNull(), qPrintable(name));
    QVERIFY2(image.save(QDir(dir).filePath(name)), qPrintable(name));
}
