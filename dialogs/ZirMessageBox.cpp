/*
 * Builds an OK-only box in plain-text format and returns its exec() result.
 */
#include "dialogs/ZirMessageBox.h"

int zirMessageBox(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}
