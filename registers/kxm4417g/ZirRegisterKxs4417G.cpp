/*
 * Fills the KXM4417G register suite from that map's table of register classes.
 */
#include "registers/kxm4417g/ZirRegisterKxs4417G.h"

#include "registers/kxm4417g/Kxm4417gTable.h"

ZirRegisterKxs4417G::ZirRegisterKxs4417G()
{
    addRegisters(KXM4417G::registerTable(), KXM4417G::registerTableSize);
}
