#pragma once

// Key of the register suites. RegisterTypeNone marks a product without a register map.
enum RegisterType : int {
    RegisterTypeKxm4417 = 0,
    RegisterTypeKxs2265 = 1,
    RegisterTypeLqr8843 = 2,
    RegisterTypeLqm6631 = 3,
    RegisterTypeKxm4417gDll = 4,
    RegisterTypeKxm4417g = 5,
    RegisterTypeNone = 6,
};

// Number of register maps: the valid types are 0 .. RegisterTypeCount - 1.
constexpr int RegisterTypeCount = 6;
