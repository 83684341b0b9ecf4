#pragma once

#include "register/ZirRegisterTable.h"

namespace KXM4417G {

// Number of register classes of the map.
constexpr int registerTableSize = 207;

// The register classes of the map, one row each, in the order the suite creates their objects.
const ZirRegisterDef *registerTable();

} // namespace KXM4417G
