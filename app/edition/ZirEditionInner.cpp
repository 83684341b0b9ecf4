/*
 * Makes zirEdition() report the inner edition for this build.
 */
#include "app/ZirEdition.h"

ZirEditionKind zirEdition() { return ZirEditionKind::Inner; }
