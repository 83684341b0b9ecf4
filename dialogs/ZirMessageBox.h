#pragma once

#include <QMessageBox>
#include <QString>

// Runs a modal message box with one OK button. The text is always shown as plain text, so text that
// comes from the device is never interpreted as markup. Returns the result of exec().
int zirMessageBox(QWidget *parent, const QString &text, const QString &title = QString(),
                  QMessageBox::Icon icon = QMessageBox::NoIcon);
