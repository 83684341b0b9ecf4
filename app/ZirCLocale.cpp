/*
 * Reads numbers in the C locale whatever locale the process runs in. One C locale object is made
 * on first use and kept for the life of the process. It is handed to the locale-taking forms of
 * strtod and strtol. Off Windows, ZirCLocaleScope also installs it for the calling thread with
 * uselocale and puts the thread's previous locale back when the guard is destroyed.
 */
#include "app/ZirCLocale.h"

#include <QtGlobal>

#include <locale.h>
#include <stdlib.h>

namespace {

#ifdef Q_OS_WIN
using CLocale = _locale_t;
CLocale cLocale()
{
    static const CLocale c = _create_locale(LC_ALL, "C");
    return c;
}
#else
using CLocale = locale_t;
CLocale cLocale()
{
    static const CLocale c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}
#endif

} // namespace

double zirStrtodC(const QByteArray &text, bool *parsed)
{
    // constData() is always followed by a NUL.
    const char *begin = text.constData();
    char *end = nullptr;
#ifdef Q_OS_WIN
    const double v = _strtod_l(begin, &end, cLocale());
#else
    const double v = strtod_l(begin, &end, cLocale());
#endif
    // Text with no number, such as "abc" or "", leaves end at begin, so *parsed is false and v is
    // 0; "  12x" reads 12 with *parsed true.
    if (parsed)
        *parsed = end != begin;
    return v;
}

long zirStrtolC(const QByteArray &text, bool *parsed)
{
    const char *begin = text.constData();
    char *end = nullptr;
#ifdef Q_OS_WIN
    const long v = _strtol_l(begin, &end, 10, cLocale());
#else
    const long v = strtol_l(begin, &end, 10, cLocale());
#endif
    if (parsed)
        *parsed = end != begin;
    return v;
}

#ifdef Q_OS_WIN
// Qt leaves the C runtime in the C locale on Windows.
ZirCLocaleScope::ZirCLocaleScope() = default;
ZirCLocaleScope::~ZirCLocaleScope() = default;
#else
ZirCLocaleScope::ZirCLocaleScope()
{
    // When newlocale fails the guard stays inactive, and its destructor leaves the thread locale
    // untouched.
    if (cLocale()) {
        m_old = uselocale(cLocale());
        m_active = true;
    }
}

ZirCLocaleScope::~ZirCLocaleScope()
{
    if (m_active)
        uselocale(static_cast<locale_t>(m_old));
}
#endif
