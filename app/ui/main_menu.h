#pragma once

#include <QHash>
#include <QObject>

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
  // Command ids of the menus.
  enum Command : int {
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
  };

  explicit MainMenu(QWidget* window);

  QMenuBar* Bar() const { return bar_; }
  QMenu* ContextMenu() const { return context_; }
  QMenu* DisplayMenu() const { return display_; }
  QAction* Action(int command) const { return actions_.value(command); }

  // Adds a popup at the end of the menu bar (the demo's simulator menu).
  QMenu* AddPopup(const QString& title);
  QAction* AddItem(QMenu* menu, int command, const QString& text);

 signals:
  void CommandChosen(int command);
  // The status bar shows this text while an item is highlighted.
  void HelpText(const QString& text);
  void MenuClosed();

 private:
  QAction* MakeAction(int command, StringId text, bool greyed = false);
  void Watch(QMenu* menu);

  QMenuBar* bar_;
  QMenu* context_;
  QMenu* display_ = nullptr;
  QHash<int, QAction*> actions_;
};

}  // namespace lumo
