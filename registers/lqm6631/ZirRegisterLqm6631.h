#pragma once

#include "register/ZirRegisterSuite.h"

// Register suite of the LQM6631 chip (register type 3): 73 registers of the namespace LQM6631.
class ZirRegisterLqm6631 : public ZirRegisterSuite
{
public:
    ZirRegisterLqm6631();
};
