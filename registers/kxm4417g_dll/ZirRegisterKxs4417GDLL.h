#pragma once

#include "register/ZirRegisterSuite.h"

// Register suite of the KXM4417G_DLL chip variant (RegisterType 4): the 431 registers of
// namespace KXM4417G_DLL.
class ZirRegisterKxs4417GDLL : public ZirRegisterSuite
{
public:
    ZirRegisterKxs4417GDLL();
};
