/*
 * Picks one of five texts for a call by what is known of the caller: no number, an extension or an
 * outside number, the last two with or without a name. Line tests these cases in turn and returns
 * at the first that fits, while Filled puts the values into the loaded string. Nothing is kept
 * between calls.
 */
#include "app/call_notification_text.h"

#include "dialing/number_filter.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

struct Texts {
  StringId none, internal, internalNamed, external, externalNamed;
};
constexpr Texts kIncoming{StringId::kIncomingCall, StringId::kIncomingInternal,
                          StringId::kIncomingInternalNamed, StringId::kIncomingExternal,
                          StringId::kIncomingExternalNamed};
constexpr Texts kWaiting{StringId::kWaitingCall, StringId::kWaitingInternal,
                         StringId::kWaitingInternalNamed, StringId::kWaitingExternal,
                         StringId::kWaitingExternalNamed};

// The format's "%s" and "%d" fields filled in their order; a "%" in a value
// stays as it is.
std::string Filled(const std::string& format, std::initializer_list<std::string> values) {
  // Inserted values are not scanned again. With the values "Ann" and "2", "%s (%d)" becomes "Ann
  // (2)"; a field left over when the values run out is copied as it stands.
  std::string text;
  auto value = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() &&
        (format[i + 1] == 's' || format[i + 1] == 'd') && value != values.end()) {
      text += *value++;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

}  // namespace

std::string CallNotificationText::Line(Kind kind, const std::string& caller, bool showNames,
                                       const Names& names, const AddressLookup& lookup) {
  const Texts& texts = kind == Kind::kIncoming ? kIncoming : kWaiting;
  if (caller.empty()) return LoadString(texts.none);
  if (caller.size() >= 2 && caller[0] == '#' && caller[1] >= '1' && caller[1] <= '4') {
    // For "#3", k is 2, the index into both name arrays, and number is "3".
    const auto k = static_cast<std::size_t>(caller[1] - '1');
    const std::string number = std::to_string(k + 1);
    // The surname decides: with only a given name stored, the line shows just the number.
    if (showNames && !names.surnames[k].empty()) {
      const std::string name = names.givenNames[k].empty()
                                   ? names.surnames[k]
                                   : names.givenNames[k] + " " + names.surnames[k];
      return Filled(LoadString(texts.internalNamed), {name, number});
    }
    return Filled(LoadString(texts.internal), {number});
  }
  if (showNames && lookup) {
    // The digits serve only the lookup; the line shows the caller as received.
    const std::string digits = FilterNumber(caller, kFilterDigits);
    if (!digits.empty()) {
      if (std::optional<std::string> designation = lookup(digits)) {
        return Filled(LoadString(texts.externalNamed), {*designation, caller});
      }
    }
  }
  return Filled(LoadString(texts.external), {caller});
}

}  // namespace lumo
