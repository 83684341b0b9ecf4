#include "registers/ZirRegisterSuites.h"

#include "register/ZirRegisterType.h"
#include "registers/kxm4417/ZirRegisterKxm4417.h"
#include "registers/kxm4417g/ZirRegisterKxs4417G.h"
#include "registers/kxm4417g_dll/ZirRegisterKxs4417GDLL.h"
#include "registers/kxs2265/ZirRegisterKxs2265.h"
#include "registers/lqm6631/ZirRegisterLqm6631.h"
#include "registers/lqr8843/ZirRegisterLqr8843.h"

ZirRegisterSuite *zirCreateRegisterSuite(int type)
{
    // One case per map; a map not built yet leaves its case at break.
    switch (type) {
    case RegisterTypeKxm4417:
        return new ZirRegisterKxm4417;
    case RegisterTypeKxs2265:
        return new ZirRegisterKxs2265;
    case RegisterTypeLqr8843:
        return new ZirRegisterLqr8843;
    case RegisterTypeLqm6631:
        return new ZirRegisterLqm6631;
    case RegisterTypeKxm4417gDll:
        return new ZirRegisterKxs4417GDLL;
    case RegisterTypeKxm4417g:
        return new ZirRegisterKxs4417G;
    default:
        break;
    }
    return nullptr;
}
