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

// Process-wide owner of the register suites, keyed by RegisterType. Built once, with the suite
// of every register map that has registered its builder, by the first Instance() call; answers the
// lookups from the suite of the type last passed to Instance(). The register maps register their
// builders before main (registers/); the factory knows no chip.
class ZirRegisterFactory
{
public:
    using SuiteBuilder = ZirRegisterSuite *(*)();

    // Registers the builder of one register map's suite; the factory calls it once, when it is
    // first created. False for a type outside 0..5, a null builder, a type already registered, or
    // a factory that already exists.
    static bool addSuiteBuilder(RegisterType type, SuiteBuilder builder);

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
    static QMap<RegisterType, SuiteBuilder> &builders();

    friend struct ZirRegisterFactoryAtExit;
    static std::atomic<ZirRegisterFactory *> m_instance;
    static QMutex m_mutex;
    static QMap<RegisterType, ZirRegisterSuite *> m_suites;
    static std::atomic<int> m_type;
};
