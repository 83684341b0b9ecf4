#pragma once

#include "app/ZirUnitTest.h"

namespace Ui {
class MainWindow;
}

// Test suite of the main window; holds the window's form (not owned).
class ZirMainWinTestSuit : public ZirTestSuit
{
    Q_OBJECT
public:
    ZirMainWinTestSuit(Ui::MainWindow *ui, QObject *parent = nullptr);

private:
    Ui::MainWindow *m_ui = nullptr;
};
