/*
 * Base of the byte transport; construction only hands the parent to QObject.
 */
#include "device/ZirAbsComm.h"

ZirAbsComm::ZirAbsComm(QObject *parent)
    : QObject(parent)
{
}
