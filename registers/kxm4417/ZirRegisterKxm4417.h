#pragma once

#include "register/ZirRegisterSuite.h"

// Register suite of the KXM4417 chip (RegisterType 0).
class ZirRegisterKxm4417 : public ZirRegisterSuite
{
public:
    ZirRegisterKxm4417();
};
