/*
 * Stores the main window's form pointer for its test suite.
 */
#include "ui/ZirMainWinTestSuit.h"

ZirMainWinTestSuit::ZirMainWinTestSuit(Ui::MainWindow *ui, QObject *parent) : ZirTestSuit(parent), m_ui(ui) {}
