/*
 * Fills a popup of the main window's menu, and on demand a separate button window, with commands
 * that put events into the simulated device. Menu items and buttons carry only a command id; what
 * a command does is set once, as a handler the constructor registers with the window. A handler
 * first asks for its data in modal input dialogs, and a cancel at one question ends it before the
 * device is called. The dialogs share one path: MakeInputDialog, then mode and start value, then
 * Run.
 */
#include "app/ui/simulator_menu.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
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
// Both the menu and the panel are built from this table, in this order. A new row shows up in
// both, but it also needs a handler in the constructor.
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
    // The lines set apart the call events, the end of a call and the two plug events: four items,
    // one, then two.
    if (item.command == CommandId::kSimulatorCallWaiting ||
        item.command == CommandId::kSimulatorEndCall)
      menu->addSeparator();
  }
  menu->addSeparator();
  QAction* panel = menu->addAction(Text(StringId::kSimulatorPanelItem));
  panel->setObjectName(QStringLiteral("simulatorPanel"));
  connect(panel, &QAction::triggered, this, &SimulatorMenu::ShowPanel);
  window.SetCommandHandler(CommandId::kSimulatorRing, [this] { Ring(); });
  window.SetCommandHandler(CommandId::kSimulatorCallWaiting, [this] { CallWaiting(); });
  window.SetCommandHandler(CommandId::kSimulatorEndCall, [this] { EndCall(); });
  window.SetCommandHandler(CommandId::kSimulatorAnswer, [this] {
    // Extension 0 is a valid answer and only -1 means cancelled, so the test is >= 0, not a plain
    // truth test.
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

// A window of its own, not the main window's child: a dialog that is modal
// over the main window (the charge overview) leaves it usable, so that a call
// can end while the overview shows the list.
void SimulatorMenu::ShowPanel() {
  // Built at the first call and kept. Closing the window only hides it, so later calls show the
  // same one again.
  if (!panel_) {
    // Without a parent no other widget deletes the panel: the unique_ptr is its owner.
    panel_ = std::make_unique<QWidget>(nullptr, Qt::Window);
    panel_->setObjectName(QStringLiteral("simulatorPanel"));
    panel_->setWindowTitle(Text(StringId::kSimulatorTitle));
    // A top-level window does not inherit the main window's font, so it is handed over here, and
    // the buttons take it from the panel.
    panel_->setFont(window_.font());
    auto* layout = new QVBoxLayout(panel_.get());
    for (const MenuItem& item : kItems) {
      auto* button = new QPushButton(Text(item.text), panel_.get());
      button->setObjectName(QString::number(ToInt(item.command)));
      connect(button, &QPushButton::clicked, this,
              [this, command = item.command] { window_.OnCommand(command); });
      layout->addWidget(button);
    }
  }
  panel_->show();
  panel_->raise();
  panel_->activateWindow();
}

// Defined here, where QWidget is a complete type: the header only declares it, and deleting panel_
// needs its definition.
SimulatorMenu::~SimulatorMenu() = default;

// Extensions count from 0 in the code and from 1 for the user: active extension 2 is proposed as
// 3, and an entry of 4 returns 3.
int SimulatorMenu::AskExtension() {
  int value = window_.ActiveExtension() + 1;
  if (!AskNumber(StringId::kSimulatorAskExtension, 1, 4, value)) return -1;
  return value - 1;
}

// The caller owns the dialog in spite of its Qt parent; it goes when the asking method returns,
// and the parent then forgets it.
std::unique_ptr<QInputDialog> SimulatorMenu::MakeInputDialog(StringId label) {
  // Over the panel when it asked: the main window may lie under a modal dialog.
  QWidget* parent = panel_ && panel_->isActiveWindow() ? panel_.get() : &window_;
  auto dialog = std::make_unique<QInputDialog>(parent);
  dialog->setWindowTitle(Text(StringId::kSimulatorTitle));
  dialog->setLabelText(Text(label));
  return dialog;
}

// Blocks until the dialog closes; Escape and the close box count as cancel. Mode, range and start
// value must be set before.
bool SimulatorMenu::Run(QInputDialog& dialog) {
  // Captions last: set earlier they lay the dialog out for text input, and an
  // OK button of a number question then stays disabled.
  dialog.setOkButtonText(Text(StringId::kCaptionOk));
  dialog.setCancelButtonText(Text(StringId::kCaptionCancel));
  return dialog.exec() == QDialog::Accepted;
}

// The text is the proposal on entry and the answer on return. A cancel leaves it unchanged; an
// empty entry confirmed with OK counts as an answer.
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
  // The range comes before the value, because a value outside the range in force is moved to its
  // nearest end: 0 with a range of 1 to 4 is proposed as 1.
  dialog->setIntRange(minimum, maximum);
  dialog->setIntValue(value);
  if (!Run(*dialog)) return false;
  value = dialog->intValue();
  return true;
}

void SimulatorMenu::Ring() {
  int ext = AskExtension();
  QString caller = QStringLiteral("0301234567");
  // The test of ext comes first, so a cancelled extension question is not followed by one for the
  // caller.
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
  // The questions come one after the other and stop at the first cancel. Nothing reaches the
  // device until all four are answered; the values above are only proposals.
  if (ext < 0 || !AskNumber(StringId::kSimulatorAskUnits, 0, 65535, units) ||
      !AskNumber(StringId::kSimulatorAskSeconds, 0, 65535, seconds) ||
      !AskText(StringId::kSimulatorAskNumber, number)) {
    return;
  }
  device_.EndCall(ext, units, seconds, ToStd(number));
}

}  // namespace lumo
