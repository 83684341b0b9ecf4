#pragma once

#include "register/ZirRegisterSuite.h"

// Register suite of the LQR8843 chip (register type 2): 57 registers of the namespace LQR8843.
class ZirRegisterLqr8843 : public ZirRegisterSuite
{
public:
    ZirRegisterLqr8843();
};
