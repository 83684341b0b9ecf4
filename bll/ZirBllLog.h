#pragma once

// Logging categories of the business layer; switch them with QT_LOGGING_RULES, for example
// QT_LOGGING_RULES="zir.bll.data.debug=true" for the lines per frame and per chart tick.

#include <QLoggingCategory>

// "zir.bll": the layer's own lines (connection, streams, device operations, saving); on by default.
Q_DECLARE_LOGGING_CATEGORY(zirBll)
// "zir.bll.data": a line per received frame or per chart tick; its debug lines are off by default.
Q_DECLARE_LOGGING_CATEGORY(zirBllData)
