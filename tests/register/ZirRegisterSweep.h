#pragma once

// Black-box checks of register objects and suites, for the tests of every register map.
// They learn each field's bits through the four field operations alone, so they judge a map's
// table without reading it. Each returns the problems found (empty when all holds); the
// register's value is restored afterwards.

#include "register/RegisterBase.h"
#include "register/ZirRegisterSuite.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace ZirRegisterSweep {

inline int lowestBit(quint32 v)
{
    int n = 0;
    while (!(v & 1u)) {
        v >>= 1;
        ++n;
    }
    return n;
}

inline int highestBit(quint32 v)
{
    int n = -1;
    while (v) {
        v >>= 1;
        ++n;
    }
    return n;
}

// The register bits of one field: set it to all ones in an otherwise cleared register.
inline quint32 fieldBits(RegisterBase *reg, const QString &field)
{
    reg->setValue(0);
    reg->setFieldValue(field, -1);
    return reg->getValue();
}

// Invariants of one register object stored under key.
inline QStringList checkRegister(RegisterBase *reg, const QString &key)
{
    QStringList problems;
    auto fail = [&](const QString &what) { problems << key + QLatin1String(": ") + what; };

    const quint32 saved = reg->getValue();
    reg->setValue(saved);
    if (reg->getValue() != saved)
        fail(QStringLiteral("setValue(getValue()) changed the value"));

    if (reg->m_fieldNames.isEmpty())
        fail(QStringLiteral("no fields"));
    QStringList names;
    for (const QString &entry : reg->m_fieldNames) {
        if (!entry.startsWith(key + QLatin1Char('.')))
            fail(QStringLiteral("field entry %1 does not begin with the key").arg(entry));
        names << entry.mid(key.size() + 1);
    }
    if (QSet<QString>(names.begin(), names.end()).size() != names.size())
        fail(QStringLiteral("field names repeat"));

    reg->setValue(0xffffffffu);
    const quint32 full = reg->getValue();
    const quint32 wordLimit = reg->m_units * reg->m_unitBytes >= 4
        ? 0xffffffffu
        : (quint32(1) << (8 * reg->m_units * reg->m_unitBytes)) - 1u;
    if (full & ~wordLimit)
        fail(QStringLiteral("value 0x%1 wider than the register").arg(full, 0, 16));

    quint32 covered = 0;
    int previousMsb = -1;
    for (const QString &name : qAsConst(names)) {
        const quint32 bits = fieldBits(reg, name);
        if (!bits) {
            fail(QStringLiteral("field %1 covers no bit").arg(name));
            continue;
        }
        const int lsb = lowestBit(bits);
        const int msb = highestBit(bits);
        const quint32 unshifted = bits >> lsb;
        if (unshifted & (unshifted + 1u))
            fail(QStringLiteral("field %1 bits 0x%2 not contiguous").arg(name).arg(bits, 0, 16));
        if (lsb <= previousMsb)
            fail(QStringLiteral("field %1 not above the previous field").arg(name));
        previousMsb = msb;
        covered |= bits;
        if (reg->getFieldValue(name) != static_cast<int>(unshifted))
            fail(QStringLiteral("field %1 reads %2 after all ones").arg(name).arg(reg->getFieldValue(name)));
        // Cut to the width: one above the field's maximum stores 0 (a 32-bit field takes all bits).
        if (unshifted != 0xffffffffu) {
            reg->setFieldValue(name, static_cast<int>(unshifted + 1u));
            if (reg->getValue() != 0)
                fail(QStringLiteral("field %1 not cut to its width").arg(name));
        }
        // Touches only its own bits.
        reg->setValue(0xffffffffu);
        reg->setFieldValue(name, 0);
        if (reg->getValue() != (full & ~bits))
            fail(QStringLiteral("clearing field %1 touched other bits").arg(name));
        // Unknown names: the full list entry and the name in capitals read 0 and write nothing.
        reg->setValue(0xffffffffu);
        const QString longName = key + QLatin1Char('.') + name;
        const QString upper = name.toUpper();
        reg->setFieldValue(longName, 0);
        if (upper != name)
            reg->setFieldValue(upper, 0);
        reg->setFieldValue(QStringLiteral("no_such_field"), 0);
        if (reg->getValue() != full)
            fail(QStringLiteral("an unknown name for %1 changed the value").arg(name));
        if (reg->getFieldValue(longName) != 0 || (upper != name && reg->getFieldValue(upper) != 0))
            fail(QStringLiteral("an unknown name for %1 read non-zero").arg(name));
    }
    if (covered != full)
        fail(QStringLiteral("setValue(0xffffffff) gives 0x%1, fields cover 0x%2").arg(full, 0, 16).arg(covered, 0, 16));

    reg->setValue(saved);
    if (reg->getValue() != saved)
        fail(QStringLiteral("value not restored"));
    return problems;
}

// checkRegister for every entry of a suite, and no two registers sharing an address byte.
inline QStringList checkSuite(ZirRegisterSuite *suite)
{
    QStringList problems;
    QMap<int, QString> byteOwner;
    const QStringList keys = suite->getRegisterNames();
    for (const QString &key : keys) {
        RegisterBase *reg = suite->getRegister(key);
        if (!reg) {
            problems << key + QLatin1String(": listed but not found");
            continue;
        }
        problems << checkRegister(reg, key);
        const int span = reg->m_units * reg->m_unitBytes;
        for (int a = reg->m_address; a < reg->m_address + span; ++a) {
            if (byteOwner.contains(a))
                problems << QStringLiteral("%1 overlaps %2 at 0x%3").arg(key, byteOwner.value(a)).arg(a, 0, 16);
            byteOwner.insert(a, key);
        }
    }
    return problems;
}

} // namespace ZirRegisterSweep
