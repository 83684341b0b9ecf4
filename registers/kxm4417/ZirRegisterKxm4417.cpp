#include "registers/kxm4417/ZirRegisterKxm4417.h"

ZirRegisterKxm4417::ZirRegisterKxm4417() = default;
