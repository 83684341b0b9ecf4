#include "register/ZirRegisterFactory.h"

#include "register/RegisterBase.h"
#include "register/ZirRegisterSuite.h"

#include <QDebug>
#include <QMutexLocker>

std::atomic<ZirRegisterFactory *> ZirRegisterFactory::m_instance{nullptr};
QMutex ZirRegisterFactory::m_mutex;
QMap<RegisterType, ZirRegisterSuite *> ZirRegisterFactory::m_suites;
std::atomic<int> ZirRegisterFactory::m_type{RegisterTypeKxm4417};

QMap<RegisterType, ZirRegisterFactory::SuiteBuilder> &ZirRegisterFactory::builders()
{
    // Built on first use: the register maps register from static initialisers of their own.
    static QMap<RegisterType, SuiteBuilder> map;
    return map;
}

// Called by static initialisers before main, on one thread: m_mutex may not be constructed yet.
bool ZirRegisterFactory::addSuiteBuilder(RegisterType type, SuiteBuilder builder)
{
    if (type < 0 || type >= RegisterTypeCount || !builder || builders().contains(type)
        || m_instance.load(std::memory_order_relaxed))
        return false;
    builders().insert(type, builder);
    return true;
}

// At exit the factory goes, and its suites with it, before the map and the mutex (defined above).
struct ZirRegisterFactoryAtExit
{
    ~ZirRegisterFactoryAtExit() { delete ZirRegisterFactory::m_instance.exchange(nullptr); }
};
static ZirRegisterFactoryAtExit factoryAtExit;

ZirRegisterFactory *ZirRegisterFactory::Instance(RegisterType type)
{
    ZirRegisterFactory *instance = m_instance.load(std::memory_order_acquire);
    if (!instance) {
        QMutexLocker locker(&m_mutex);
        instance = m_instance.load(std::memory_order_relaxed);
        if (!instance) {
            instance = new ZirRegisterFactory;
            m_instance.store(instance, std::memory_order_release);
        }
    }
    if (type < 0 || type >= RegisterTypeCount)
        qCritical() << Q_FUNC_INFO << "Register type error, m_type:" << static_cast<int>(type);
    m_type.store(type, std::memory_order_relaxed);
    return instance;
}

ZirRegisterFactory::ZirRegisterFactory()
{
    try {
        // In type order.
        const QMap<RegisterType, SuiteBuilder> &all = builders();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (ZirRegisterSuite *suite = it.value()())
                m_suites.insert(it.key(), suite);
        }
    } catch (...) {
        // No half-built factory remains: drop the suites built so far.
        qDeleteAll(m_suites);
        m_suites.clear();
        throw;
    }
}

ZirRegisterFactory::~ZirRegisterFactory()
{
    qDeleteAll(m_suites);
    m_suites.clear();
}

ZirRegisterSuite *ZirRegisterFactory::currentSuite() const
{
    return m_suites.value(static_cast<RegisterType>(m_type.load(std::memory_order_relaxed)), nullptr);
}

RegisterBase *ZirRegisterFactory::getRegister(const QString &name)
{
    ZirRegisterSuite *suite = currentSuite();
    return suite ? suite->getRegister(name) : nullptr;
}

QList<RegisterBase *> ZirRegisterFactory::getRegisterList()
{
    ZirRegisterSuite *suite = currentSuite();
    return suite ? suite->getRegisterList() : QList<RegisterBase *>();
}

QStringList ZirRegisterFactory::getRegisterNames()
{
    ZirRegisterSuite *suite = currentSuite();
    return suite ? suite->getRegisterNames() : QStringList();
}
