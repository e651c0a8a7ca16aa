#include "app/ui/simulator_menu.h"

#include <QInputDialog>
#include <QMenu>
#include <memory>

#include "app/ui/main_dialog.h"
#include "app/ui/main_menu.h"
#include "app/ui/qt_text.h"
#include "sim/sim_device.h"

namespace lumo {

namespace {

constexpr int kMenuTitle = 31550;
constexpr int kDialogTitle = 31563;
constexpr int kAskExtension = 31558;
constexpr int kAskCaller = 31559;
constexpr int kAskUnits = 31560;
constexpr int kAskSeconds = 31561;
constexpr int kAskNumber = 31562;
// The program's own button captions, as in its message dialog; the standard
// input dialog would otherwise label them in English.
constexpr int kCaptionOk = 30610;
constexpr int kCaptionCancel = 30611;

struct MenuItem {
  int command;
  int textId;
};
constexpr MenuItem kItems[] = {
    {SimulatorMenu::kRing, 31551},    {SimulatorMenu::kAnswer, 31552},
    {SimulatorMenu::kHangUp, 31553},  {SimulatorMenu::kCallWaiting, 31554},
    {SimulatorMenu::kEndCall, 31555}, {SimulatorMenu::kUnplug, 31556},
    {SimulatorMenu::kPlug, 31557},
};

}  // namespace

SimulatorMenu::SimulatorMenu(CMainDlg& window, sim::SimDevice& device)
    : QObject(&window), window_(window), device_(device) {
  QMenu* menu = window.Menu().AddPopup(Text(kMenuTitle));
  menu->setObjectName(QStringLiteral("simulator"));
  for (const MenuItem& item : kItems) {
    window.Menu().AddItem(menu, item.command, Text(item.textId));
    if (item.command == kCallWaiting || item.command == kEndCall) menu->addSeparator();
  }
  window.SetCommandHandler(kRing, [this] { Ring(); });
  window.SetCommandHandler(kCallWaiting, [this] { CallWaiting(); });
  window.SetCommandHandler(kEndCall, [this] { EndCall(); });
  window.SetCommandHandler(kAnswer, [this] {
    if (int ext = AskExtension(); ext >= 0) device_.Answer(ext);
  });
  window.SetCommandHandler(kHangUp, [this] {
    if (int ext = AskExtension(); ext >= 0) device_.HangUp(ext);
  });
  window.SetCommandHandler(kUnplug, [this] {
    if (int ext = AskExtension(); ext >= 0) device_.SetPresent(ext, false);
  });
  window.SetCommandHandler(kPlug, [this] {
    if (int ext = AskExtension(); ext >= 0) device_.SetPresent(ext, true);
  });
}

int SimulatorMenu::AskExtension() {
  int value = window_.ActiveExtension() + 1;
  if (!AskNumber(kAskExtension, 1, 4, value)) return -1;
  return value - 1;
}

std::unique_ptr<QInputDialog> SimulatorMenu::MakeInputDialog(int labelId) {
  auto dialog = std::make_unique<QInputDialog>(&window_);
  dialog->setWindowTitle(Text(kDialogTitle));
  dialog->setLabelText(Text(labelId));
  return dialog;
}

bool SimulatorMenu::Run(QInputDialog& dialog) {
  // Captions last: set earlier they lay the dialog out for text input, and an
  // OK button of a number question then stays disabled.
  dialog.setOkButtonText(Text(kCaptionOk));
  dialog.setCancelButtonText(Text(kCaptionCancel));
  return dialog.exec() == QDialog::Accepted;
}

bool SimulatorMenu::AskText(int labelId, QString& text) {
  std::unique_ptr<QInputDialog> dialog = MakeInputDialog(labelId);
  dialog->setInputMode(QInputDialog::TextInput);
  dialog->setTextValue(text);
  if (!Run(*dialog)) return false;
  text = dialog->textValue();
  return true;
}

bool SimulatorMenu::AskNumber(int labelId, int minimum, int maximum, int& value) {
  std::unique_ptr<QInputDialog> dialog = MakeInputDialog(labelId);
  dialog->setInputMode(QInputDialog::IntInput);
  dialog->setIntRange(minimum, maximum);
  dialog->setIntValue(value);
  if (!Run(*dialog)) return false;
  value = dialog->intValue();
  return true;
}

void SimulatorMenu::Ring() {
  int ext = AskExtension();
  QString caller = QStringLiteral("0301234567");
  if (ext < 0 || !AskText(kAskCaller, caller)) return;
  device_.RingExtension(ext, ToStd(caller));
}

void SimulatorMenu::CallWaiting() {
  int ext = AskExtension();
  QString caller = QStringLiteral("0409876543");
  if (ext < 0 || !AskText(kAskCaller, caller)) return;
  device_.CallWaiting(ext, ToStd(caller));
}

void SimulatorMenu::EndCall() {
  int ext = AskExtension();
  int units = 3;
  int seconds = 95;
  QString number = QStringLiteral("0301234567");
  if (ext < 0 || !AskNumber(kAskUnits, 0, 65535, units) ||
      !AskNumber(kAskSeconds, 0, 65535, seconds) || !AskText(kAskNumber, number)) {
    return;
  }
  device_.EndCall(ext, units, seconds, ToStd(number));
}

}  // namespace lumo
