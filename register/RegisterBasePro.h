#pragma once

#include "register/RegisterBase.h"

// Base of the registers of the 32-bit maps: 4-byte words and 2-byte register addresses.
// Deliberately without a meta-object of its own, so its register classes' super class is RegisterBase.
class RegisterBasePro : public RegisterBase
{
public:
    RegisterBasePro()
    {
        m_unitBytes = 4;
        m_addrBytes = 2;
    }
};
