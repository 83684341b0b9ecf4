/*
 * Defines the layer's two logging categories; the data category drops debug lines by default.
 */
#include "bll/ZirBllLog.h"

Q_LOGGING_CATEGORY(zirBll, "zir.bll")
Q_LOGGING_CATEGORY(zirBllData, "zir.bll.data", QtInfoMsg)
