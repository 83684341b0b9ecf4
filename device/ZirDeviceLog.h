#pragma once

// Logging categories of the device link. Switch them with QT_LOGGING_RULES, e.g.
// QT_LOGGING_RULES="zir.device.frames.debug=true" for one line per received data frame.

#include <QLoggingCategory>

// Diagnostics of the link: port, requests, configuration, refused frames. On by default.
Q_DECLARE_LOGGING_CATEGORY(zirDevice)
// One line per received data frame (decoded records, accumulator steps). Off by default: at the line rate
// it would write thousands of lines a second.
Q_DECLARE_LOGGING_CATEGORY(zirDeviceFrames)
