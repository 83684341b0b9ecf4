// Linked into every benchmark: before main, the event dispatcher the program selects.
#include "app/ZirEventDispatcher.h"

namespace {

const bool g_dispatcherSelected = (zirSelectEventDispatcher(), true);

} // namespace
