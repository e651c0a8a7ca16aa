#pragma once

#include "settings/settings.h"

namespace lumo {

// The three groups of the telephone system's configuration that the program
// mirrors in CSettings, each moved and kept as a whole:
//   extension configuration  Msns, PreferedDialtones, CallWaitingTone,
//                            RingCircuit, CLIP, CLIR, COLP, COLR;
//   second B channel         DivertType, DivertNumber;
//   exchange                 ExtServedNumber, ExtDivertNumber, ExtDivertType.
enum class ConfigGroup { kExtensions, kSecondBChannel, kExchange };

// Copies one group's fields from one settings object into another.
void CopyGroup(ConfigGroup group, const CSettings& from, CSettings& to);
// Whether two settings objects hold the same values in one group.
bool SameGroup(ConfigGroup group, const CSettings& a, const CSettings& b);

}  // namespace lumo
