#pragma once

#include "register/ZirRegisterTable.h"

namespace KXM4417G_DLL {

// One row per register class of the map, in order of construction.
extern const ZirRegisterDef registerTable[];
extern const int registerTableSize;

} // namespace KXM4417G_DLL
