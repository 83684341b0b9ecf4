#pragma once

#include "register/ZirRegisterTable.h"

namespace KXM4417G_DLL {

// Number of register classes of the map.
constexpr int registerTableSize = 206;

// The register classes of the map, one row each, in the order the suite creates their objects.
const ZirRegisterDef *registerTable();

} // namespace KXM4417G_DLL
