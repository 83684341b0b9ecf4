#include "registers/kxs2265/ZirRegisterKxs2265.h"

ZirRegisterKxs2265::ZirRegisterKxs2265() = default;
