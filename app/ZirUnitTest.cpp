#include "app/ZirUnitTest.h"

ZirTestSuit::ZirTestSuit(QObject *parent) : QObject(parent) {}

ZirMainWinTestSuit::ZirMainWinTestSuit(Ui::MainWindow *ui, QObject *parent) : ZirTestSuit(parent), m_ui(ui) {}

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
