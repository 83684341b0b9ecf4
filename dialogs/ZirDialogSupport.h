#pragma once

// Small helpers shared by the configuration dialogs.

#include <QString>

class QWidget;

// Runs a modal message box with the text only (shown as plain text) and one OK button.
void zirDialogMessage(QWidget *parent, const QString &text);

// True when value fits the field of the current product's register: not negative and no bit
// outside the field's width. A register or field that the map lacks fits nothing.
bool zirFieldFits(const QString &reg, const QString &field, qint64 value);
