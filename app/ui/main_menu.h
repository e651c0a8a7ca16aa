#pragma once

#include <QHash>
#include <QObject>

#include "app/ui/main_window_ids.h"
#include "resources/string_ids.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace lumo {

// Menu 200 (the main window's menu bar) and menu 201 (the address list's
// context menu). Every item is an action carrying its command id; both menus
// share the actions, so an item has the same text and state in both.
class MainMenu : public QObject {
  Q_OBJECT

 public:
  explicit MainMenu(QWidget* window);

  QMenuBar* Bar() const { return bar_; }
  QMenu* ContextMenu() const { return context_; }
  QMenu* DisplayMenu() const { return display_; }
  QAction* Action(CommandId command) const { return actions_.value(ToInt(command)); }

  // Adds a popup at the end of the menu bar (the demo's simulator menu).
  QMenu* AddPopup(const QString& title);
  QAction* AddItem(QMenu* menu, CommandId command, const QString& text);

 signals:
  void CommandChosen(CommandId command);
  // The status bar shows this text while an item is highlighted.
  void HelpText(const QString& text);
  void MenuClosed();

 private:
  QAction* MakeAction(CommandId command, StringId text, bool greyed = false);
  void Watch(QMenu* menu);

  QMenuBar* bar_;
  QMenu* context_;
  QMenu* display_ = nullptr;
  QHash<int, QAction*> actions_;
};

}  // namespace lumo
