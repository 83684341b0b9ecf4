/*
 * Looks up the register in the factory's map for the current register type and tests the value
 * against the field's bit mask; a zero mask fits nothing.
 */
#include "dialogs/ZirDialogSupport.h"

#include "bll/ZirBll.h"
#include "register/RegisterBase.h"
#include "register/ZirRegisterFactory.h"

bool zirFieldFits(const QString &reg, const QString &field, qint64 value)
{
    RegisterBase *r = ZirRegisterFactory::Instance(ZirBll::instance()->getRegisterType())->getRegister(reg);
    if (!r || value < 0)
        return false;
    const quint32 mask = r->fieldMask(field);
    return mask != 0 && (quint64(value) & ~quint64(mask)) == 0;
}
