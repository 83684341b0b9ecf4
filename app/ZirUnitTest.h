#pragma once

#include <QObject>
#include <QVector>

// Base of an in-program test suite.
class ZirTestSuit : public QObject
{
    Q_OBJECT
public:
    explicit ZirTestSuit(QObject *parent = nullptr);
};

// The one registry of in-program test suites. Created on first use, never destroyed.
class ZirUnitTestInstance : public QObject
{
    Q_OBJECT
public:
    static ZirUnitTestInstance *instance();

    // Appends the suite (not owned); no check for null or duplicates.
    void addTestSuit(ZirTestSuit *suite);
    void runTests();

    const QVector<ZirTestSuit *> &testSuits() const { return m_suits; }

private:
    ZirUnitTestInstance() = default;

    QVector<ZirTestSuit *> m_suits;
};
