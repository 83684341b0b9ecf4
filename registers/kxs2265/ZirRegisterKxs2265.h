#pragma once

#include "register/ZirRegisterSuite.h"

// Register suite of the KXS2265 chip (RegisterType 1).
class ZirRegisterKxs2265 : public ZirRegisterSuite
{
public:
    ZirRegisterKxs2265();
};
