#include "registers/ZirRegisterSuites.h"

#include "register/ZirRegisterType.h"
#include "registers/kxm4417/ZirRegisterKxm4417.h"
#include "registers/kxm4417g/ZirRegisterKxs4417G.h"
#include "registers/kxm4417g_dll/ZirRegisterKxs4417GDLL.h"
#include "registers/kxs2265/ZirRegisterKxs2265.h"

ZirRegisterSuite *zirCreateRegisterSuite(int type)
{
    // One case per map; a map not built yet leaves its case at break.
    switch (type) {
    case RegisterTypeKxm4417:
        return new ZirRegisterKxm4417;
    case RegisterTypeKxs2265:
        return new ZirRegisterKxs2265;
    case RegisterTypeLqr8843:
        break;
    case RegisterTypeLqm6631:
        break;
    case RegisterTypeKxm4417gDll:
        return new ZirRegisterKxs4417GDLL;
    case RegisterTypeKxm4417g:
        return new ZirRegisterKxs4417G;
    default:
        break;
    }
    return nullptr;
}
