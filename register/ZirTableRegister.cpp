/*
 * Implements the table-driven register. The constructor folds a row's fields into a value mask and
 * a packed reset word. Each field accessor finds its field by short name in the row, then shifts
 * and masks it within that one word.
 */
#include "register/ZirTableRegister.h"

namespace {

// Unshifted mask of a field of 1..32 bits.
inline quint32 bitsOf(const ZirFieldDef &f)
{
    // Shifting 1 by 32 is undefined in C++, so a full-width field gets the all-ones mask directly;
    // width 12 gives 0xfff.
    return f.width >= 32 ? 0xffffffffu : (quint32(1) << f.width) - 1u;
}

} // namespace

template <class Base>
ZirTableRegisterT<Base>::ZirTableRegisterT(const ZirRegisterDef &def, unsigned index)
    : m_def(&def)
    , m_mask(0)
    , m_value(0)
{
    this->m_address = def.address;
    this->m_units = def.units;
    const QString prefix = def.copies ? QStringLiteral("%1_%2.").arg(QLatin1String(def.key)).arg(index)
                                      : QString::fromLatin1(def.key) + QLatin1Char('.');
    this->m_fieldNames.reserve(def.fieldCount);
    for (int i = 0; i < def.fieldCount; ++i) {
        const ZirFieldDef &f = def.fields[i];
        const quint32 mask = bitsOf(f);
        this->m_fieldNames.append(prefix + QLatin1String(f.name));
        m_mask |= mask << f.lsb;
        // The reset is masked to the field width first, so an oversized table reset cannot spill
        // into the next field.
        m_value |= (f.reset & mask) << f.lsb;
    }
}

template <class Base>
uint ZirTableRegisterT<Base>::getValue()
{
    return m_value;
}

template <class Base>
void ZirTableRegisterT<Base>::setValue(uint value)
{
    m_value = value & m_mask;
}

template <class Base>
void ZirTableRegisterT<Base>::setFieldValue(const QString &field, int value)
{
    for (int i = 0; i < m_def->fieldCount; ++i) {
        const ZirFieldDef &f = m_def->fields[i];
        if (field == QLatin1String(f.name)) {
            const quint32 mask = bitsOf(f) << f.lsb;
            // Every field with that name is written, not only the first. A negative value is cut
            // to the width, so -1 on a 3-bit field stores 7.
            m_value = (m_value & ~mask) | ((static_cast<quint32>(value) << f.lsb) & mask);
        }
    }
}

template <class Base>
int ZirTableRegisterT<Base>::getFieldValue(const QString &field)
{
    for (int i = 0; i < m_def->fieldCount; ++i) {
        const ZirFieldDef &f = m_def->fields[i];
        if (field == QLatin1String(f.name))
            return static_cast<int>((m_value >> f.lsb) & bitsOf(f));
    }
    // An unknown name reads as 0, the same as a field holding zero.
    return 0;
}

template <class Base>
quint32 ZirTableRegisterT<Base>::fieldMask(const QString &field)
{
    for (int i = 0; i < m_def->fieldCount; ++i) {
        const ZirFieldDef &f = m_def->fields[i];
        if (field == QLatin1String(f.name))
            return bitsOf(f);
    }
    return 0;
}

template class ZirTableRegisterT<RegisterBase>;
template class ZirTableRegisterT<RegisterBasePro>;
