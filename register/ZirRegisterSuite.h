#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class RegisterBase;
struct ZirRegisterDef;

// The registers of one chip by name. Owns its register objects; one subclass per chip map
// fills the map in its constructor from the chip's register table.
class ZirRegisterSuite
{
public:
    ZirRegisterSuite() = default;

    // The register stored under exactly this key, or null.
    virtual RegisterBase *getRegister(const QString &name);
    // All registers in key order.
    virtual QList<RegisterBase *> getRegisterList();
    // All keys in key order.
    virtual QStringList getRegisterNames();
    // Deletes every register object.
    virtual ~ZirRegisterSuite();

protected:
    // Creates the register objects of a chip table and enters each under its key: a single row
    // under its key, copy n of an indexed row under "key_n" at address + n * units * unitBytes.
    // If an allocation fails, whatever this call created is deleted before the exception passes.
    void addRegisters(const ZirRegisterDef *rows, int count);

    QMap<QString, RegisterBase *> m_registerMap;

private:
    Q_DISABLE_COPY(ZirRegisterSuite)
};
