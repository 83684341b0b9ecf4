#pragma once

#include "register/ZirRegisterType.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>

class RegisterBase;
class ZirRegisterSuite;

// Process-wide owner of the register suites, keyed by RegisterType. Built once, with every
// suite, by the first Instance() call; answers the lookups from the suite of the type last
// passed to Instance().
class ZirRegisterFactory
{
public:
    // Creates the factory on first use (thread-safe), makes type the current type and returns
    // the factory. A type outside 0..5 is reported; its lookups then find nothing.
    static ZirRegisterFactory *Instance(RegisterType type);

    virtual ~ZirRegisterFactory();

    // The lookups of the current type's suite; null and empty lists when it has none.
    RegisterBase *getRegister(const QString &name);
    QList<RegisterBase *> getRegisterList();
    QStringList getRegisterNames();

private:
    ZirRegisterFactory();
    Q_DISABLE_COPY(ZirRegisterFactory)

    ZirRegisterSuite *currentSuite() const;

    friend struct ZirRegisterFactoryAtExit;
    static std::atomic<ZirRegisterFactory *> m_instance;
    static QMutex m_mutex;
    static QMap<RegisterType, ZirRegisterSuite *> m_suites;
    static std::atomic<int> m_type;
};
