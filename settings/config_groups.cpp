/*
 * Lists the fields of each group as a tuple of references (std::tie), on which both CopyGroup and
 * SameGroup work. Copying assigns a tuple of const references to one of writable references, which
 * writes through into the target object.
 */
#include "settings/config_groups.h"

#include <tuple>

namespace lumo {

namespace {

// The const and the non-const overload must list the same fields in the same order: CopyGroup
// pairs them by position, so two swapped fields of one type would still compile and end up in each
// other's place.
auto ExtensionFields(const CSettings& s) {
  return std::tie(s.Msns, s.PreferedDialtones, s.CallWaitingTone, s.RingCircuit, s.CLIP, s.CLIR,
                  s.COLP, s.COLR);
}
auto ExtensionFields(CSettings& s) {
  return std::tie(s.Msns, s.PreferedDialtones, s.CallWaitingTone, s.RingCircuit, s.CLIP, s.CLIR,
                  s.COLP, s.COLR);
}
auto SecondBChannelFields(const CSettings& s) {
  return std::tie(s.DivertType, s.DivertNumber);
}
auto SecondBChannelFields(CSettings& s) {
  return std::tie(s.DivertType, s.DivertNumber);
}
auto ExchangeFields(const CSettings& s) {
  return std::tie(s.ExtServedNumber, s.ExtDivertNumber, s.ExtDivertType);
}
auto ExchangeFields(CSettings& s) {
  return std::tie(s.ExtServedNumber, s.ExtDivertNumber, s.ExtDivertType);
}

}  // namespace

void CopyGroup(ConfigGroup group, const CSettings& from, CSettings& to) {
  switch (group) {
    case ConfigGroup::kExtensions:
      ExtensionFields(to) = ExtensionFields(from);
      break;
    case ConfigGroup::kSecondBChannel:
      SecondBChannelFields(to) = SecondBChannelFields(from);
      break;
    case ConfigGroup::kExchange:
      ExchangeFields(to) = ExchangeFields(from);
      break;
  }
}

bool SameGroup(ConfigGroup group, const CSettings& a, const CSettings& b) {
  switch (group) {
    case ConfigGroup::kExtensions:
      return ExtensionFields(a) == ExtensionFields(b);
    case ConfigGroup::kSecondBChannel:
      return SecondBChannelFields(a) == SecondBChannelFields(b);
    case ConfigGroup::kExchange:
      return ExchangeFields(a) == ExchangeFields(b);
  }
  // Reached only with a value outside the enum.
  return false;
}

}  // namespace lumo
