#pragma once

// Logging category of the charts; switch it with QT_LOGGING_RULES="zir.charts.data.debug=true".

#include <QLoggingCategory>

// "zir.charts.data": a line per data set a chart is given; its debug lines are off by default.
Q_DECLARE_LOGGING_CATEGORY(zirChartsData)
