#pragma once

namespace lumo {

// The controls of the main window (template 400). Each widget's objectName
// is its number. A control's tip is string 18000 + its id and its status bar
// help string 17000 + its id.
enum class ControlId : int {
  kNumberField = 1012,
  kActiveExtension1 = 1013,  // radio buttons, one per extension, to 1016
  kActiveExtension2 = 1014,
  kActiveExtension3 = 1015,
  kActiveExtension4 = 1016,
  kInternalCall1 = 1017,  // push buttons, one per extension, to 1020
  kInternalCall2 = 1018,
  kInternalCall3 = 1019,
  kInternalCall4 = 1020,
  kCallAll = 1021,
  kAddressList = 1022,
  kLamp1 = 1023,  // one per extension, to 1026
  kLamp2 = 1024,
  kLamp3 = 1025,
  kLamp4 = 1026,
  kDial = 1029,
  kHangUp = 1030,
  kStatusReport = 1031,
  kNewAddress = 1033,
  kDeleteMark = 1034,
  kEditAddress = 1035,
  kSearchAddress = 1036,
  kStatusBar = 1037,
  kToolBar = 1038,
  kAddressBookGroup = 1039,
  kExtensionPanel = 1040,
  kExtensionLabel = 1041,
  kLegendBusy = 1042,
  kLegendRinging = 1043,
  kLegendIdle = 1044,
  kInternalCallLabel = 1045,
  kStatusReportGroup = 1046,
  kDialLabel = 1047,
  kHangUpLabel = 1048,
  kExtensionNumber1 = 1721,  // the numbers above the extension columns, to 1724
  kExtensionNumber2 = 1722,
  kExtensionNumber3 = 1723,
  kExtensionNumber4 = 1724,
};

// The commands of the main window. A push button sends the command of its own
// number; a menu command's help in the status bar is the string at its id.
enum class CommandId : int {
  // Push buttons.
  kInternalCall1 = 1017,
  kInternalCall2 = 1018,
  kInternalCall3 = 1019,
  kInternalCall4 = 1020,
  kCallAll = 1021,
  kDial = 1029,
  kHangUp = 1030,
  kNewAddressButton = 1033,
  kDeleteMarkButton = 1034,
  kEditAddressButton = 1035,
  kSearchAddressButton = 1036,
  // Menus 200 and 201.
  kSettings = 40000,
  kChargeOverview = 40001,
  kExit = 40002,
  kStatusBar = 40021,
  kClearReport = 40022,
  kDialAddress = 40050,
  kEditAddress = 40051,
  kNewAddress = 40052,
  kDeleteMark = 40053,
  kRemoveDeleteMark = 40054,
  kReorganise = 40055,
  kSearchAddress = 40056,
  kOpenAddressFile = 40057,
  kImport = 40058,
  kExport = 40059,
  kPrint = 40060,
  kHelpTopics = 40080,
  kAbout = 40081,
  // The demo's simulator menu.
  kSimulatorRing = 40090,
  kSimulatorAnswer = 40091,
  kSimulatorHangUp = 40092,
  kSimulatorCallWaiting = 40093,
  kSimulatorEndCall = 40094,
  kSimulatorUnplug = 40095,
  kSimulatorPlug = 40096,
};

constexpr int ToInt(ControlId id) {
  return static_cast<int>(id);
}
constexpr int ToInt(CommandId id) {
  return static_cast<int>(id);
}
// The control of an extension (0..3) in a row numbered in order from first
// (the radio buttons, lamps, internal call buttons, column numbers).
constexpr ControlId ForExtension(ControlId first, int extension) {
  return static_cast<ControlId>(ToInt(first) + extension);
}
constexpr CommandId ForExtension(CommandId first, int extension) {
  return static_cast<CommandId>(ToInt(first) + extension);
}
// The command a push button sends.
constexpr CommandId CommandOf(ControlId button) {
  return static_cast<CommandId>(ToInt(button));
}

}  // namespace lumo
