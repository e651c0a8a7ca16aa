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

// The program's own button captions, as in its message dialog; the standard
// input dialog would otherwise label them in English.

struct MenuItem {
  CommandId command;
  StringId text;
};
constexpr MenuItem kItems[] = {
    {CommandId::kSimulatorRing, StringId::kSimulatorRing},
    {CommandId::kSimulatorAnswer, StringId::kSimulatorAnswer},
    {CommandId::kSimulatorHangUp, StringId::kSimulatorHangUp},
    {CommandId::kSimulatorCallWaiting, StringId::kSimulatorCallWaiting},
    {CommandId::kSimulatorEndCall, StringId::kSimulatorEndCall},
    {CommandId::kSimulatorUnplug, StringId::kSimulatorUnplug},
    {CommandId::kSimulatorPlug, StringId::kSimulatorPlug},
};

}  // namespace

SimulatorMenu::SimulatorMenu(CMainDlg& window, sim::SimDevice& device)
    : QObject(&window), window_(window), device_(device) {
  QMenu* menu = window.Menu().AddPopup(Text(StringId::kSimulatorMenu));
  menu->setObjectName(QStringLiteral("simulator"));
  for (const MenuItem& item : kItems) {
    window.Menu().AddItem(menu, item.command, Text(item.text));
    if (item.command == CommandId::kSimulatorCallWaiting ||
        item.command == CommandId::kSimulatorEndCall)
      menu->addSeparator();
  }
  window.SetCommandHandler(CommandId::kSimulatorRing, [this] { Ring(); });
  window.SetCommandHandler(CommandId::kSimulatorCallWaiting, [this] { CallWaiting(); });
  window.SetCommandHandler(CommandId::kSimulatorEndCall, [this] { EndCall(); });
  window.SetCommandHandler(CommandId::kSimulatorAnswer, [this] {
    if (int ext = AskExtension(); ext >= 0) device_.Answer(ext);
  });
  window.SetCommandHandler(CommandId::kSimulatorHangUp, [this] {
    if (int ext = AskExtension(); ext >= 0) device_.HangUp(ext);
  });
  window.SetCommandHandler(CommandId::kSimulatorUnplug, [this] {
    if (int ext = AskExtension(); ext >= 0) device_.SetPresent(ext, false);
  });
  window.SetCommandHandler(CommandId::kSimulatorPlug, [this] {
    if (int ext = AskExtension(); ext >= 0) device_.SetPresent(ext, true);
  });
}

int SimulatorMenu::AskExtension() {
  int value = window_.ActiveExtension() + 1;
  if (!AskNumber(StringId::kSimulatorAskExtension, 1, 4, value)) return -1;
  return value - 1;
}

std::unique_ptr<QInputDialog> SimulatorMenu::MakeInputDialog(StringId label) {
  auto dialog = std::make_unique<QInputDialog>(&window_);
  dialog->setWindowTitle(Text(StringId::kSimulatorTitle));
  dialog->setLabelText(Text(label));
  return dialog;
}

bool SimulatorMenu::Run(QInputDialog& dialog) {
  // Captions last: set earlier they lay the dialog out for text input, and an
  // OK button of a number question then stays disabled.
  dialog.setOkButtonText(Text(StringId::kCaptionOk));
  dialog.setCancelButtonText(Text(StringId::kCaptionCancel));
  return dialog.exec() == QDialog::Accepted;
}

bool SimulatorMenu::AskText(StringId label, QString& text) {
  std::unique_ptr<QInputDialog> dialog = MakeInputDialog(label);
  dialog->setInputMode(QInputDialog::TextInput);
  dialog->setTextValue(text);
  if (!Run(*dialog)) return false;
  text = dialog->textValue();
  return true;
}

bool SimulatorMenu::AskNumber(StringId label, int minimum, int maximum, int& value) {
  std::unique_ptr<QInputDialog> dialog = MakeInputDialog(label);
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
  if (ext < 0 || !AskText(StringId::kSimulatorAskCaller, caller)) return;
  device_.RingExtension(ext, ToStd(caller));
}

void SimulatorMenu::CallWaiting() {
  int ext = AskExtension();
  QString caller = QStringLiteral("0409876543");
  if (ext < 0 || !AskText(StringId::kSimulatorAskCaller, caller)) return;
  device_.CallWaiting(ext, ToStd(caller));
}

void SimulatorMenu::EndCall() {
  int ext = AskExtension();
  int units = 3;
  int seconds = 95;
  QString number = QStringLiteral("0301234567");
  if (ext < 0 || !AskNumber(StringId::kSimulatorAskUnits, 0, 65535, units) ||
      !AskNumber(StringId::kSimulatorAskSeconds, 0, 65535, seconds) ||
      !AskText(StringId::kSimulatorAskNumber, number)) {
    return;
  }
  device_.EndCall(ext, units, seconds, ToStd(number));
}

}  // namespace lumo
