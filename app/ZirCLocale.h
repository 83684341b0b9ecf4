#pragma once

#include <QByteArray>

// The C library follows the locale the application installs (on Unix, QCoreApplication sets the
// user's); numbers in our files use the C locale's forms whatever the user's locale is.

// strtod and strtol (base 10) as they read in the C locale: leading white space, one sign, then the
// longest number (strtod also reads hexadecimal, "inf" and "nan"; an overflow gives an infinity or
// LONG_MAX/LONG_MIN). No number gives 0, and *parsed (when given) tells whether a number was read.
double zirStrtodC(const QByteArray &text, bool *parsed = nullptr);
long zirStrtolC(const QByteArray &text, bool *parsed = nullptr);

// The calling thread uses the C locale while the guard lives.
class ZirCLocaleScope
{
public:
    ZirCLocaleScope();
    ~ZirCLocaleScope();
    ZirCLocaleScope(const ZirCLocaleScope &) = delete;
    ZirCLocaleScope &operator=(const ZirCLocaleScope &) = delete;

private:
    void *m_old = nullptr;
    bool m_active = false;
};
