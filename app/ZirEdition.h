#pragma once

#include <QString>

// The build-time edition switch. Every library is compiled once; each executable links
// exactly one edition unit (ZirEditionInner.cpp or ZirEditionPublic.cpp) that defines zirEdition().
enum class ZirEditionKind { Inner, Public };

ZirEditionKind zirEdition();

inline bool zirIsInnerEdition() { return zirEdition() == ZirEditionKind::Inner; }
