/*
 * Keeps the main window's controls in proportion as it is resized. The constructor records each
 * control's template rectangle and a rule for it; Apply then computes every place from that
 * recorded rectangle and the room beyond the minimum size, never from the previous layout, so
 * rounding does not add up over many resizes. Resize events of the window reach Apply through an
 * event filter. The object must therefore be made after the template's controls and before
 * anything moves them.
 */
#include "app/ui/main_window_layout.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeView>
#include <QWidget>

#include "app/ui/main_window_ids.h"
#include "app/ui/status_bar.h"

namespace lumo {

MainWindowLayout::MainWindowLayout(QWidget& window, QWidget& menuBar, QWidget& client,
                                   int rightColumnX, int statusBarRoom)
    : QObject(&window),
      window_(window),
      menuBar_(menuBar),
      client_(client),
      baseClient_(client.size()),
      menuHeight_(menuBar.height()),
      statusBarRoom_(statusBarRoom) {
  // Direct children only: their geometry is relative to the client, while deeper widgets belong to
  // their own parent's layout.
  for (QWidget* child : client.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    bool ok = false;
    const int id = child->objectName().toInt(&ok);
    // A name that is not a number becomes id 0, which matches no case in RuleFor, so the control's
    // position decides its rule.
    places_.push_back(
        Place{child, child->geometry(), RuleFor(ok ? id : 0, child->geometry(), rightColumnX)});
  }
  window_.setMinimumSize(MinimumSize());
  window_.installEventFilter(this);
}

MainWindowLayout::Rule MainWindowLayout::RuleFor(int id, const QRect& base, int rightColumnX) {
  switch (static_cast<ControlId>(id)) {
    case ControlId::kAddressBookGroup:
    case ControlId::kAddressList:
      return Rule::kGrowsLeft;
    case ControlId::kNewAddress:
    case ControlId::kDeleteMark:
    case ControlId::kEditAddress:
    case ControlId::kSearchAddress:
      return Rule::kBelowLeft;
    case ControlId::kExtensionPanel:
      return Rule::kWidensRight;
    case ControlId::kStatusReportGroup:
    case ControlId::kStatusReport:
      return Rule::kGrowsRight;
    case ControlId::kNumberField:
      return Rule::kBelowRight;
    case ControlId::kDial:
    case ControlId::kDialLabel:
    case ControlId::kHangUp:
    case ControlId::kHangUpLabel:
      return Rule::kBottomRight;
    default:
      return base.x() >= rightColumnX ? Rule::kMovesRight : Rule::kStays;
  }
}

QSize MainWindowLayout::MinimumSize() const {
  // For example, with a menu of 20, a client of 400 and a status bar room of 18 the height is 420,
  // or 402 while the bar is hidden.
  return QSize(baseClient_.width(),
               menuHeight_ + baseClient_.height() - (statusBarShown_ ? 0 : statusBarRoom_));
}

void MainWindowLayout::SetStatusBarShown(bool shown) {
  statusBarShown_ = shown;
  window_.setMinimumSize(MinimumSize());
}

QSize MainWindowLayout::KeptSize(const WindowRectangle& kept, const QSize& screen) const {
  // An empty or inverted rectangle counts as no kept size.
  if (kept.right <= kept.left || kept.bottom <= kept.top) return MinimumSize();
  QSize size(kept.right - kept.left, kept.bottom - kept.top);
  if (screen.isValid()) size = size.boundedTo(screen);
  // Applied after the screen limit, so on a screen smaller than the template the minimum size
  // wins.
  return size.expandedTo(MinimumSize());
}

void MainWindowLayout::StretchFirstColumn(QTreeView& list) {
  QHeaderView* header = list.header();
  // Otherwise the last column would take up spare width too and not keep its own.
  header->setStretchLastSection(false);
  if (header->count() > 0) header->setSectionResizeMode(0, QHeaderView::Stretch);
}

bool MainWindowLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Resize) Apply();
  return QObject::eventFilter(watched, event);
}

void MainWindowLayout::Apply() {
  const QSize size = window_.size();
  menuBar_.setGeometry(0, 0, size.width(), menuHeight_);
  client_.setGeometry(0, menuHeight_, size.width(), size.height() - menuHeight_);
  // Hiding the status bar lowers this base, so at an unchanged window size dy grows by the bar's
  // room and the lists fill it.
  const QSize base = MinimumSize() - QSize(0, menuHeight_);
  const int dx = std::max(0, client_.width() - base.width());
  const int dy = std::max(0, client_.height() - base.height());
  const int left = dx / 2;  // the address book's share of the width
  // Takes the odd pixel: a dx of 101 gives 50 to the left and 51 to the right, and left + right is
  // dx again.
  const int right = dx - left;
  for (const Place& place : places_) {
    // The QPointer is null once its control has been deleted.
    if (!place.widget) continue;
    QRect r = place.base;
    switch (place.rule) {
      case Rule::kStays:
        break;
      case Rule::kMovesRight:
        r.translate(left, 0);
        break;
      case Rule::kGrowsLeft:
        r.adjust(0, 0, left, dy);
        break;
      case Rule::kBelowLeft:
        r.translate(0, dy);
        break;
      case Rule::kGrowsRight:
        // The left edge moves by left and the right edge by the whole dx, so the width grows by
        // right.
        r.adjust(left, 0, left + right, dy);
        break;
      case Rule::kWidensRight:
        r.adjust(left, 0, left + right, 0);
        break;
      case Rule::kBelowRight:
        r.adjust(left, dy, left + right, dy);
        break;
      case Rule::kBottomRight:
        r.translate(left + right, dy);
        break;
    }
    place.widget->setGeometry(r);
  }
  // Made at run time, after the template: they span the client's width.
  const QString toolBar = QString::number(ToInt(ControlId::kToolBar));
  const QString statusBar = QString::number(ToInt(ControlId::kStatusBar));
  // Searched for on each call because these two are not in places_ when they are created after the
  // constructor ran.
  for (QWidget* child : client_.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->objectName() == toolBar) {
      child->setGeometry(0, 0, client_.width(), child->height());
    } else if (child->objectName() == statusBar) {
      child->setGeometry(0, client_.height() - StatusBar::kHeight, client_.width(),
                         StatusBar::kHeight);
    }
  }
}

}  // namespace lumo
