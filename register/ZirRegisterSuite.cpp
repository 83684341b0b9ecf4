/*
 * A named set of register objects held in a QMap, so lists come back in key order. The map owns
 * the registers and the destructor deletes them. addRegisters turns table rows into objects,
 * expanding indexed rows into numbered copies at consecutive addresses.
 */
#include "register/ZirRegisterSuite.h"

#include "register/RegisterBase.h"
#include "register/ZirRegisterTable.h"

#include <QDebug>

#include <memory>

RegisterBase *ZirRegisterSuite::getRegister(const QString &name)
{
    return m_registerMap.value(name, nullptr);
}

QList<RegisterBase *> ZirRegisterSuite::getRegisterList()
{
    return m_registerMap.values();
}

QStringList ZirRegisterSuite::getRegisterNames()
{
    return m_registerMap.keys();
}

ZirRegisterSuite::~ZirRegisterSuite()
{
    qDeleteAll(m_registerMap);
    m_registerMap.clear();
}

void ZirRegisterSuite::addRegisters(const ZirRegisterDef *rows, int count)
{
    int total = 0;
    // A row with copies 0 stands for one register; this total is used only to reserve space.
    for (int i = 0; i < count; ++i)
        total += rows[i].copies ? rows[i].copies : 1;
    QStringList added;
    added.reserve(total);
    try {
        for (int i = 0; i < count; ++i) {
            const ZirRegisterDef &row = rows[i];
            const unsigned copies = row.copies ? row.copies : 1;
            for (unsigned n = 0; n < copies; ++n) {
                const QString key = row.copies ? QStringLiteral("%1_%2").arg(QLatin1String(row.key)).arg(n)
                                               : QString::fromLatin1(row.key);
                // unique_ptr owns the new object until the map takes it. A skipped duplicate is
                // deleted, and so is an object whose insert throws.
                std::unique_ptr<RegisterBase> reg(row.create(row, n));
                // Each copy moves by the register's byte size: copy 3 with 1 unit of 4 bytes sits
                // 12 bytes past copy 0.
                reg->m_address += static_cast<int>(n) * reg->m_units * reg->m_unitBytes;
                // A key already present is reported and the new object is dropped; the first entry
                // stays.
                if (m_registerMap.contains(key)) {
                    qCritical() << Q_FUNC_INFO << "duplicate register key:" << key;
                    continue;
                }
                m_registerMap.insert(key, reg.get());
                reg.release();
                added.append(key);
            }
        }
    } catch (...) {
        // Removes only the keys added by this call, so registers entered by earlier calls remain.
        for (const QString &key : qAsConst(added))
            delete m_registerMap.take(key);
        throw;
    }
}
