#pragma once

#include "register/ZirRegisterSuite.h"

// Register suite of the KXM4417G chip (RegisterType 5): the 486 registers of namespace KXM4417G.
class ZirRegisterKxs4417G : public ZirRegisterSuite
{
public:
    ZirRegisterKxs4417G();
};
