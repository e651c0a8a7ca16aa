#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <vector>

#include "settings/settings.h"

class QTreeView;

namespace lumo {

// Places the main window's controls for the window's size. The template's
// size is the smallest the window takes; extra room goes to the two lists:
// the extra width half to the address book on the left and half to the
// status report on the right, the extra height to both. The address buttons,
// the number field and the dial and hang-up buttons stay below their lists
// (the number field widens), the extension panel and every other control of
// the right column move with it, the tool bar and the status bar span the
// width. The lists' first columns take their list's width.
class MainWindowLayout : public QObject {
  Q_OBJECT

 public:
  // The controls of client are taken at the places they have now (the
  // template's); rightColumnX is where the right column begins in client.
  MainWindowLayout(QWidget& window, QWidget& menuBar, QWidget& client, int rightColumnX,
                   int statusBarRoom);

  // The template's size of the window: menu bar and client, less the status
  // bar's room while it is hidden.
  QSize MinimumSize() const;
  void SetStatusBarShown(bool shown);
  // The size kept in a WindowRect, fitted between the smallest size and the
  // screen; the template's size when none is kept.
  QSize KeptSize(const WindowRectangle& kept, const QSize& screen) const;
  // Lays the controls out for the window's present size.
  void Apply();
  // The first column of the list stretches with it; the others keep theirs.
  static void StretchFirstColumn(QTreeView& list);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Rule {
    kStays,        // left column, fixed
    kMovesRight,   // right column: moves with the left column's growth
    kGrowsLeft,    // left list and its frame: wider and taller
    kBelowLeft,    // below the left list
    kGrowsRight,   // right list and its frame: moves, wider and taller
    kWidensRight,  // the extension panel: moves and widens
    kBelowRight,   // below the right list, widening (the number field)
    kBottomRight,  // below the right list at its right edge
  };
  struct Place {
    QPointer<QWidget> widget;
    QRect base;
    Rule rule;
  };
  static Rule RuleFor(int id, const QRect& base, int rightColumnX);

  QWidget& window_;
  QWidget& menuBar_;
  QWidget& client_;
  QSize baseClient_;
  int menuHeight_;
  int statusBarRoom_;
  bool statusBarShown_ = true;
  std::vector<Place> places_;
};

}  // namespace lumo
