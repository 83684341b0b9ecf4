#pragma once

#include <QtGlobal>

class RegisterBase;
struct ZirRegisterDef;

// One bit field of a register class: short name, lowest bit, width in bits (1..32), reset value.
struct ZirFieldDef
{
    const char *name;
    quint8 lsb;
    quint8 width;
    quint32 reset;
};

// Creates the register object of one table row (index: copy number of an indexed class, else 0).
using ZirRegisterCreator = RegisterBase *(*)(const ZirRegisterDef &def, unsigned index);

// One register class of a chip's map: one line of data per class.
struct ZirRegisterDef
{
    const char *key;            // suite key; for an indexed class the key prefix ("spad_unit_mask")
    quint16 address;            // address of the register (copy 0 of an indexed class)
    quint16 units;              // words the register spans
    quint16 copies;             // 0: a single register; N: indexed class entered as key_0 .. key_{N-1}
    const ZirFieldDef *fields;  // lowest bit field first
    int fieldCount;
    ZirRegisterCreator create;
};

template <class T>
RegisterBase *zirCreateRegister(const ZirRegisterDef &def, unsigned index)
{
    return new T(def, index);
}
