/*
 * Keeps one registry of test suites for the whole process, created on first call and never freed,
 * holding suite pointers in the order they were added.
 */
#include "app/ZirUnitTest.h"

ZirTestSuit::ZirTestSuit(QObject *parent) : QObject(parent) {}

ZirUnitTestInstance *ZirUnitTestInstance::instance()
{
    static ZirUnitTestInstance *const registry = new ZirUnitTestInstance;
    return registry;
}

void ZirUnitTestInstance::addTestSuit(ZirTestSuit *suite)
{
    m_suits.append(suite);
}

void ZirUnitTestInstance::runTests() {}
