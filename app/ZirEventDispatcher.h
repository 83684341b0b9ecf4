#pragma once

// Selects the event dispatcher the program runs on; call before the application object exists. On Linux
// that is Qt's own dispatcher: it wakes a thread once per batch of queued signals, where GLib's writes an
// eventfd per posted event. QT_NO_GLIB set in the environment is left as it stands.
void zirSelectEventDispatcher();
