#include "app/ui/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/ui/qt_text.h"

namespace lumo {

namespace {

constexpr int kSeparator = 0;

struct Item {
  int command;  // kSeparator for a separator
  int textId;
  bool greyed;
};

struct Popup {
  int titleId;
  std::initializer_list<Item> items;
};

// clang-format off
const Popup kMenu200[] = {
    {31520, {{40000, 31521, false}, {40001, 31522, false}, {kSeparator, 0, false},
             {40002, 31523, false}}},
    {31524, {{40052, 31525, false}, {40051, 31526, false}, {40053, 31527, false},
             {kSeparator, 0, false}, {40050, 31528, false}, {40056, 31529, false},
             {40055, 31530, false}, {kSeparator, 0, false}, {40057, 31531, false},
             {40058, 31532, true}, {40059, 31533, true}, {kSeparator, 0, false},
             {40060, 31534, false}}},
    {31535, {{40021, 31536, false}, {kSeparator, 0, false}, {40022, 31537, false}}},
    {31538, {{40080, 31539, false}, {kSeparator, 0, false}, {40081, 31540, false}}},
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
    QMenu* menu = bar_->addMenu(Text(popup.titleId));
    for (const Item& item : popup.items) {
      if (item.command == kSeparator) {
        menu->addSeparator();
        continue;
      }
      menu->addAction(MakeAction(item.command, item.textId, item.greyed));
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

QAction* MainMenu::MakeAction(int command, int textId, bool greyed) {
  auto* action = new QAction(Text(textId), this);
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
    QString help = Text(command);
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
