/*
 * Defines the zir.charts.data category, which logs info messages and above by default.
 */
#include "charts/ZirChartsLog.h"

Q_LOGGING_CATEGORY(zirChartsData, "zir.charts.data", QtInfoMsg)
