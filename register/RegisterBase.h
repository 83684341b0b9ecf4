#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Base of every chip register object: the register's place and size, its field names, and the
// texts of the register read and write requests. The four field operations are overridden by
// every register class; the base versions hold no fields.
class RegisterBase : public QObject
{
    Q_OBJECT

public:
    RegisterBase();
    ~RegisterBase() override;

    // Register value packed from the fields at their bit positions (at most 32 bits).
    virtual uint getValue();
    // Unpacks a register value into the fields; bits that no field covers are left out (getValue gives
    // them as 0).
    virtual void setValue(uint value);
    // One field by its short name (exact, case-sensitive), the value cut to the field's width.
    virtual void setFieldValue(const QString &field, int value);
    // One field's value by its short name; 0 for a name that is not one of the fields.
    virtual int getFieldValue(const QString &field);
    // Bits a field can hold, from bit 0 (0xff for an 8-bit field); 0 for a name that is not one of
    // the fields. A value with bits outside it does not fit the field.
    virtual quint32 fieldMask(const QString &field);
    // Bits of the register value that its fields cover, at their positions.
    virtual quint32 valueMask();
    // Bits of the register's own width: units * unitBytes bytes, at most 32 bits. A value with bits
    // outside it is wider than the register.
    quint32 widthMask() const;

    // "0400 LLLL AA..CC 0000": read byteCount bytes starting at address.
    QString readCmd(quint16 address, int byteCount);
    // "0300LLLLAA..NNDD.. 0000": write hexData (most significant byte first) to address,
    // sent least significant byte first. An odd number of hex digits gives an empty text.
    QString writeCmd(quint16 address, QString hexData);
    // writeCmd of the register's own address and current value, units * unitBytes bytes wide.
    QString writeValueCmd();

    int m_address = 0;            // register address
    quint16 m_units = 0;          // register words the register spans
    QString m_writeCode;          // leading text of a write request
    QString m_readCode;           // leading text of a read request
    QStringList m_fieldNames;     // "key.field" per bit field, lowest bit field first
    int m_unitBytes;              // bytes per register word
    int m_addrBytes;              // bytes of a register address in a request

private:
    Q_DISABLE_COPY(RegisterBase)
};
