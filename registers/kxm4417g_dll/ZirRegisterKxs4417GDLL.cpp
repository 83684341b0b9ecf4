/*
 * Fills the KXM4417G_DLL register suite from that variant's register table.
 */
#include "registers/kxm4417g_dll/ZirRegisterKxs4417GDLL.h"

#include "registers/kxm4417g_dll/Kxm4417gDllTable.h"

ZirRegisterKxs4417GDLL::ZirRegisterKxs4417GDLL()
{
    addRegisters(KXM4417G_DLL::registerTable(), KXM4417G_DLL::registerTableSize);
}
