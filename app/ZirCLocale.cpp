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

double zirStrtodC(const QByteArray &text)
{
    // constData() is always followed by a NUL.
#ifdef Q_OS_WIN
    return _strtod_l(text.constData(), nullptr, cLocale());
#else
    return strtod_l(text.constData(), nullptr, cLocale());
#endif
}

long zirStrtolC(const QByteArray &text)
{
#ifdef Q_OS_WIN
    return _strtol_l(text.constData(), nullptr, 10, cLocale());
#else
    return strtol_l(text.constData(), nullptr, 10, cLocale());
#endif
}

#ifdef Q_OS_WIN
// Qt leaves the C runtime in the C locale on Windows.
ZirCLocaleScope::ZirCLocaleScope() = default;
ZirCLocaleScope::~ZirCLocaleScope() = default;
#else
ZirCLocaleScope::ZirCLocaleScope()
{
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
