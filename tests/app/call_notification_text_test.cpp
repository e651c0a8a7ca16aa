/*
 * Checks the line of text that announces an incoming or waiting call, by running a table of cases
 * through CallNotificationText::Line. Each case combines the kind of call, the caller as received
 * and the setting for names with fixed extension names and a one-entry address book, and expects
 * the exact Spanish text.
 */
#include "app/call_notification_text.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

using Kind = CallNotificationText::Kind;

// Extension 2 has a surname alone, extension 3 a given name and a surname,
// extension 4 a given name alone; the address book knows 0301234567.
CallNotificationText::Names TheNames() {
  // The arrays count from 0, so index 1 is extension 2, the caller "#2".
  CallNotificationText::Names names;
  names.surnames[1] = "García";
  names.givenNames[2] = "Ana";
  names.surnames[2] = "Pérez";
  names.givenNames[3] = "Luis";
  return names;
}

// Matches bare digits only. "030 1234567" is still expected to be found, so the blanks have to be
// removed before the lookup, while the line shows the number as received.
std::optional<std::string> Lookup(const std::string& digits) {
  if (digits == "0301234567") return std::string("Ana Pérez S.L.");
  return std::nullopt;
}

// A caller of "#" and a digit is an internal extension, an empty one is a call without number.
// name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
struct NamingCase {
  const char* name;
  Kind kind;
  const char* caller;
  bool showNames;
  const char* line;
};

class CallNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(CallNaming, GivesTheLine) {
  const NamingCase& c = GetParam();
  EXPECT_EQ(CallNotificationText::Line(c.kind, c.caller, c.showNames, TheNames(), Lookup), c.line);
}

// An internal caller is named only if it has a surname: "#3" gives "Ana Pérez (NS 3)", but "#4",
// with a given name alone, falls back to "extensión interna 4". "#7" is no known extension and is
// treated like an outside number.
INSTANTIATE_TEST_SUITE_P(
    Rules, CallNaming,
    ::testing::Values(
        NamingCase{"NoNumber", Kind::kIncoming, "", true, "Llamada entrante."},
        NamingCase{"WaitingNoNumber", Kind::kWaiting, "", true, "Llamada en aviso."},
        NamingCase{"InternalSurnameOnly", Kind::kIncoming, "#2", true, "Llamada de García (NS 2)."},
        NamingCase{"WaitingInternalSurnameOnly", Kind::kWaiting, "#2", true,
                   "Aviso de García (NS 2)."},
        NamingCase{"InternalFullName", Kind::kIncoming, "#3", true, "Llamada de Ana Pérez (NS 3)."},
        NamingCase{"InternalGivenNameOnly", Kind::kIncoming, "#4", true,
                   "Llamada de extensión interna 4."},
        NamingCase{"InternalWithoutNames", Kind::kIncoming, "#1", true,
                   "Llamada de extensión interna 1."},
        NamingCase{"InternalNamesOff", Kind::kIncoming, "#3", false,
                   "Llamada de extensión interna 3."},
        NamingCase{"WaitingInternalNamesOff", Kind::kWaiting, "#2", false,
                   "Aviso de extensión interna 2."},
        NamingCase{"Found", Kind::kIncoming, "0301234567", true,
                   "Llamada de Ana Pérez S.L. (0301234567)."},
        NamingCase{"FoundWithBlanksAsReceived", Kind::kIncoming, "030 1234567", true,
                   "Llamada de Ana Pérez S.L. (030 1234567)."},
        NamingCase{"WaitingFound", Kind::kWaiting, "0301234567", true,
                   "Aviso de Ana Pérez S.L. (0301234567)."},
        NamingCase{"NotFound", Kind::kIncoming, "0409999", true, "Llamada entrante de 0409999."},
        NamingCase{"WaitingNotFound", Kind::kWaiting, "0409999", true,
                   "Conservación en aviso de 0409999."},
        NamingCase{"NamesOffNeverLooksUp", Kind::kIncoming, "0301234567", false,
                   "Llamada entrante de 0301234567."},
        NamingCase{"HashWithoutExtension", Kind::kIncoming, "#7", true, "Llamada entrante de #7."},
        NamingCase{"PercentStaysInTheNumber", Kind::kIncoming, "%s1", true,
                   "Llamada entrante de %s1."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumo
