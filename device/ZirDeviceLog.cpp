/*
 * Defines the link's logging categories; the frames category drops debug messages by default.
 */
#include "device/ZirDeviceLog.h"

Q_LOGGING_CATEGORY(zirDevice, "zir.device")
Q_LOGGING_CATEGORY(zirDeviceFrames, "zir.device.frames", QtInfoMsg)
