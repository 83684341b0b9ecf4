#pragma once

// Small helpers shared by the configuration dialogs.

#include <QString>

// True when value fits the field of the current product's register: not negative and no bit
// outside the field's width. A register or field that the map lacks fits nothing.
bool zirFieldFits(const QString &reg, const QString &field, qint64 value);
