/*
 * Builds the window's menu bar and the address list's context menu from two constant tables.
 * Filling the bar creates one QAction per table entry and stores it by command number; the context
 * menu then takes its entries out of that store, so the bar has to be filled first. Triggering an
 * action comes out as CommandChosen, whichever menu it was picked in, while highlighting an item
 * and hiding a menu come out as HelpText and MenuClosed.
 */
#include "app/ui/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/ui/qt_text.h"

namespace lumo {

namespace {

constexpr StringId kNoText{};
// A separator in the item lists.
constexpr CommandId kSeparator{};

struct Item {
  CommandId command;  // kSeparator for a separator
  StringId text;
  bool greyed;
};

struct Popup {
  StringId title;
  // Refers to its items without owning them: the arrays behind it live as long as kMenu200, so a
  // Popup assembled in a local variable must not outlive it.
  std::initializer_list<Item> items;
};

using C = CommandId;
using S = StringId;

// clang-format off
const Popup kMenu200[] = {
    {S::kMenuFile, {
        {C::kSettings, S::kMenuSettings, false},
        {C::kChargeOverview, S::kMenuChargeOverview, false},
        {kSeparator, kNoText, false},
        {C::kExit, S::kMenuExit, false}}},
    {S::kMenuAddressBook, {
        {C::kNewAddress, S::kMenuNewAddress, false},
        {C::kEditAddress, S::kMenuEditAddress, false},
        {C::kDeleteMark, S::kMenuDeleteMark, false},
        {kSeparator, kNoText, false},
        {C::kDialAddress, S::kMenuDialAddress, false},
        {C::kSearchAddress, S::kMenuSearchAddress, false},
        {C::kReorganise, S::kMenuReorganise, false},
        {kSeparator, kNoText, false},
        {C::kOpenAddressFile, S::kMenuOpenAddressFile, false},
        {C::kImport, S::kMenuImport, false},
        {C::kExport, S::kMenuExport, false},
        {kSeparator, kNoText, false},
        {C::kPrint, S::kMenuPrint, false}}},
    {S::kMenuDisplay, {
        {C::kStatusBar, S::kMenuStatusBar, false},
        {kSeparator, kNoText, false},
        {C::kClearReport, S::kMenuClearReport, false}}},
    {S::kMenuHelp, {
        {C::kHelpTopics, S::kMenuHelpTopics, false},
        {kSeparator, kNoText, false},
        {C::kAbout, S::kMenuAbout, false}}},
};

// Each command here must also stand in kMenu200: the constructor looks its action up instead of
// making one, and Action gives null for a command without an entry.
const CommandId kMenu201[] = {
    C::kEditAddress, C::kDeleteMark, C::kNewAddress, kSeparator, C::kDialAddress,
    C::kSearchAddress, kSeparator, C::kReorganise, C::kOpenAddressFile, C::kImport, C::kExport,
    kSeparator, C::kPrint};
// clang-format on

constexpr int kDisplayPopup = 2;

}  // namespace

MainMenu::MainMenu(QWidget* window) : QObject(window) {
  bar_ = new QMenuBar(window);
  bar_->setObjectName(QStringLiteral("200"));
  // Keeps the bar a widget inside the window even where the desktop has a global menu bar, so that
  // it can be placed by its geometry.
  bar_->setNativeMenuBar(false);
  int index = 0;
  for (const Popup& popup : kMenu200) {
    QMenu* menu = bar_->addMenu(Text(popup.title));
    for (const Item& item : popup.items) {
      if (item.command == kSeparator) {
        menu->addSeparator();
        continue;
      }
      menu->addAction(MakeAction(item.command, item.text, item.greyed));
    }
    Watch(menu);
    // Counts popups, not items: File is 0, the address book 1 and Display 2. A popup inserted
    // before Display changes kDisplayPopup as well.
    if (index++ == kDisplayPopup) display_ = menu;
  }
  Action(CommandId::kStatusBar)->setCheckable(true);
  Action(CommandId::kHelpTopics)->setShortcut(QKeySequence(Qt::Key_F1));

  context_ = new QMenu(window);
  context_->setObjectName(QStringLiteral("201"));
  for (CommandId command : kMenu201) {
    if (command == kSeparator) {
      context_->addSeparator();
    } else {
      context_->addAction(Action(command));
    }
  }
  Watch(context_);
}

QAction* MainMenu::MakeAction(CommandId command, StringId text, bool greyed) {
  auto* action = new QAction(Text(text), this);
  action->setData(ToInt(command));
  action->setObjectName(QString::number(ToInt(command)));
  action->setEnabled(!greyed);
  // The menus show the help in the status bar, not as a tip.
  action->setStatusTip(QString());
  connect(action, &QAction::triggered, this, [this, command] { emit CommandChosen(command); });
  actions_.insert(ToInt(command), action);
  return action;
}

void MainMenu::Watch(QMenu* menu) {
  connect(menu, &QMenu::hovered, this, [this](QAction* action) {
    bool ok = false;
    int command = action->data().toInt(&ok);
    // A separator's action carries no number, so the conversion fails and no help is sent.
    if (!ok) return;
    // The menu help of a command is the string at its id.
    QString help = TextByNumber(command);
    if (!help.isEmpty()) emit HelpText(help);
  });
  connect(menu, &QMenu::aboutToHide, this, &MainMenu::MenuClosed);
}

QMenu* MainMenu::AddPopup(const QString& title) {
  QMenu* menu = bar_->addMenu(title);
  Watch(menu);
  return menu;
}

QAction* MainMenu::AddItem(QMenu* menu, CommandId command, const QString& text) {
  auto* action = new QAction(text, this);
  action->setData(ToInt(command));
  action->setObjectName(QString::number(ToInt(command)));
  connect(action, &QAction::triggered, this, [this, command] { emit CommandChosen(command); });
  // A second item with the same command takes the first one's place in the hash: Action then finds
  // the newer one, though both still send the command.
  actions_.insert(ToInt(command), action);
  menu->addAction(action);
  return action;
}

}  // namespace lumo
