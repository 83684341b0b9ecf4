#pragma once

#include "register/ZirRegisterSuite.h"

// The register suite of the KXM4417G_DLL map (register type 4): 431 objects of the
// namespace KXM4417G_DLL, built once from the map's table.
class ZirRegisterKxs4417GDLL : public ZirRegisterSuite
{
public:
    ZirRegisterKxs4417GDLL();
};
