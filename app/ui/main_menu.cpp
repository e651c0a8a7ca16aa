#include "app/ui/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/ui/qt_text.h"

namespace lumo {

namespace {

constexpr int kSeparator = 0;

constexpr StringId kNoText{};

struct Item {
  int command;  // kSeparator for a separator
  StringId text;
  bool greyed;
};

struct Popup {
  StringId title;
  std::initializer_list<Item> items;
};

// clang-format off
const Popup kMenu200[] = {
    {StringId::kMenuFile, {{40000, StringId::kMenuSettings, false}, {40001, StringId::kMenuChargeOverview, false}, {kSeparator, kNoText, false},
             {40002, StringId::kMenuExit, false}}},
    {StringId::kMenuAddressBook, {{40052, StringId::kMenuNewAddress, false}, {40051, StringId::kMenuEditAddress, false}, {40053, StringId::kMenuDeleteMark, false},
             {kSeparator, kNoText, false}, {40050, StringId::kMenuDialAddress, false}, {40056, StringId::kMenuSearchAddress, false},
             {40055, StringId::kMenuReorganise, false}, {kSeparator, kNoText, false}, {40057, StringId::kMenuOpenAddressFile, false},
             {40058, StringId::kMenuImport, true}, {40059, StringId::kMenuExport, true}, {kSeparator, kNoText, false},
             {40060, StringId::kMenuPrint, false}}},
    {StringId::kMenuDisplay, {{40021, StringId::kMenuStatusBar, false}, {kSeparator, kNoText, false}, {40022, StringId::kMenuClearReport, false}}},
    {StringId::kMenuHelp, {{40080, StringId::kMenuHelpTopics, false}, {kSeparator, kNoText, false}, {40081, StringId::kMenuAbout, false}}},
};

const int kMenu201[] = {40051, 40053, 40052, kSeparator, 40050, 40056, kSeparator,
                        40055, 40057, 40058, 40059, kSeparator, 40060};
// clang-format on

constexpr int kDisplayPopup = 2;

}  // namespace

MainMenu::MainMenu(QWidget* window) : QObject(window) {
  bar_ = new QMenuBar(window);
  bar_->setObjectName(QStringLiteral("200"));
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
    if (index++ == kDisplayPopup) display_ = menu;
  }
  actions_.value(kStatusBar)->setCheckable(true);
  actions_.value(kHelpTopics)->setShortcut(QKeySequence(Qt::Key_F1));

  context_ = new QMenu(window);
  context_->setObjectName(QStringLiteral("201"));
  for (int command : kMenu201) {
    if (command == kSeparator) {
      context_->addSeparator();
    } else {
      context_->addAction(actions_.value(command));
    }
  }
  Watch(context_);
}

QAction* MainMenu::MakeAction(int command, StringId text, bool greyed) {
  auto* action = new QAction(Text(text), this);
  action->setData(command);
  action->setObjectName(QString::number(command));
  action->setEnabled(!greyed);
  // The menus show the help in the status bar, not as a tip.
  action->setStatusTip(QString());
  connect(action, &QAction::triggered, this, [this, command] { emit CommandChosen(command); });
  actions_.insert(command, action);
  return action;
}

void MainMenu::Watch(QMenu* menu) {
  connect(menu, &QMenu::hovered, this, [this](QAction* action) {
    bool ok = false;
    int command = action->data().toInt(&ok);
    if (!ok) return;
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

QAction* MainMenu::AddItem(QMenu* menu, int command, const QString& text) {
  auto* action = new QAction(text, this);
  action->setData(command);
  action->setObjectName(QString::number(command));
  connect(action, &QAction::triggered, this, [this, command] { emit CommandChosen(command); });
  actions_.insert(command, action);
  menu->addAction(action);
  return action;
}

}  // namespace lumo
