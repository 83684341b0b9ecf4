#pragma once

#include <QString>
#include <QStringList>

// Ports offered beyond the system's list: the paths named in the environment variable ZIR_EXTRA_PORTS,
// separated by colons (pseudo-terminals, a simulated module), in that order and each once. Only paths that
// lead to a terminal device now are listed: a link whose device has gone, or that now leads to an ordinary
// file, is not a port. Empty on Windows.
QStringList zirExtraPorts();

// Whether the path, links followed, is a character device (the kind of file a serial port is).
bool zirIsTerminalDevice(const QString &path);
