#pragma once

#include "register/RegisterBase.h"
#include "register/RegisterBasePro.h"
#include "register/ZirRegisterTable.h"

#include <iterator>

// The one implementation of the four field operations, driven by a register table row.
// The field values are kept packed at their register bit positions in one 32-bit word.
// No Q_OBJECT here: each register class derives from it with its own Q_OBJECT, so that its
// meta-object's super class is RegisterBase's:
//     class mcr : public ZirTableRegister {
//         Q_OBJECT
//     public:
//         using ZirTableRegister::ZirTableRegister;
//     };
// (AUTOMOC finds a header only by a Q_OBJECT at the start of a line.)
template <class Base>
class ZirTableRegisterT : public Base
{
public:
    // Builds the register of a table row: address (of copy 0 for an indexed row), units, the
    // field names ("key.field", "key_n.field" for copy n of an indexed row) and the reset values.
    // The row must outlive the register (chip tables are static).
    ZirTableRegisterT(const ZirRegisterDef &def, unsigned index);

    uint getValue() override;
    void setValue(uint value) override;
    void setFieldValue(const QString &field, int value) override;
    int getFieldValue(const QString &field) override;
    quint32 fieldMask(const QString &field) override;
    quint32 valueMask() override { return m_mask; }

    // The table row this register was built from.
    const ZirRegisterDef &tableRow() const { return *m_def; }

private:
    const ZirRegisterDef *m_def;
    quint32 m_mask;   // union of the field bits
    quint32 m_value;  // field values at their bit positions; bits outside m_mask are 0
};

// Register classes of the 16-bit maps (2-byte words, 1-byte addresses).
using ZirTableRegister = ZirTableRegisterT<RegisterBase>;
// Register classes of the 32-bit maps (4-byte words, 2-byte addresses).
using ZirTableRegisterPro = ZirTableRegisterT<RegisterBasePro>;

extern template class ZirTableRegisterT<RegisterBase>;
extern template class ZirTableRegisterT<RegisterBasePro>;

// A table row whose key, register class and field array (cls_fields) share one name:
//   const ZirFieldDef mcr_fields[] = {...};  ...  ZIR_REGISTER_ROW(mcr, 0x00, 1, 0),
#define ZIR_REGISTER_ROW(cls, address, units, copies) \
    { #cls, address, units, copies, cls##_fields, int(std::size(cls##_fields)), zirCreateRegister<cls> }
