// Registers the suite of every register map with the register factory, before main.

#include "register/ZirRegisterFactory.h"
#include "register/ZirRegisterType.h"
#include "registers/kxm4417/ZirRegisterKxm4417.h"
#include "registers/kxm4417g/ZirRegisterKxs4417G.h"
#include "registers/kxm4417g_dll/ZirRegisterKxs4417GDLL.h"
#include "registers/kxs2265/ZirRegisterKxs2265.h"
#include "registers/lqm6631/ZirRegisterLqm6631.h"
#include "registers/lqr8843/ZirRegisterLqr8843.h"

namespace {

template <typename Suite>
ZirRegisterSuite *build()
{
    return new Suite;
}

const bool registered = ZirRegisterFactory::addSuiteBuilder(RegisterTypeKxm4417, &build<ZirRegisterKxm4417>)
    && ZirRegisterFactory::addSuiteBuilder(RegisterTypeKxs2265, &build<ZirRegisterKxs2265>)
    && ZirRegisterFactory::addSuiteBuilder(RegisterTypeLqr8843, &build<ZirRegisterLqr8843>)
    && ZirRegisterFactory::addSuiteBuilder(RegisterTypeLqm6631, &build<ZirRegisterLqm6631>)
    && ZirRegisterFactory::addSuiteBuilder(RegisterTypeKxm4417gDll, &build<ZirRegisterKxs4417GDLL>)
    && ZirRegisterFactory::addSuiteBuilder(RegisterTypeKxm4417g, &build<ZirRegisterKxs4417G>);

} // namespace

// Named in the link options of every program that links the register maps (registers/CMakeLists.txt), so
// the linker keeps this unit, and with it the registration above, although nothing calls into it.
extern "C" bool zirRegisterSuitesLinked()
{
    return registered;
}
