#include "app/ui/tool_tip_router.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QWidget>

#include "app/ui/qt_text.h"

namespace lumo {

ToolTipRouter::ToolTipRouter(std::function<bool()> tipsOn,
                             std::function<void(const QString&)> showStatus,
                             std::function<void()> restoreStatus, QObject* parent)
    : QObject(parent),
      tipsOn_(std::move(tipsOn)),
      showStatus_(std::move(showStatus)),
      restoreStatus_(std::move(restoreStatus)) {}

void ToolTipRouter::AddControl(QWidget* control, int tipId, int statusId) {
  controls_.insert(control, Texts{tipId, statusId});
  control->installEventFilter(this);
}

// Over a row of a list whose text does not fit its column, the tip is that
// text in full (a long status report line is read this way).
QString ToolTipRouter::CutItemText(QWidget* control, const QPoint& at) {
  auto* view = control ? qobject_cast<QAbstractItemView*>(control->parentWidget()) : nullptr;
  if (!view || view->viewport() != control) return {};
  const QModelIndex index = view->indexAt(at);
  if (!index.isValid()) return {};
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect cell = view->visualRect(index);
  // The cell's text has a margin each side and, in the first column, the
  // item's icon before it; a generous allowance keeps fitting texts untipped.
  const int room = cell.width() - 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 4;
  if (view->fontMetrics().horizontalAdvance(text) <= room) return {};
  return text;
}

bool ToolTipRouter::eventFilter(QObject* watched, QEvent* event) {
  auto it = controls_.constFind(watched);
  if (it == controls_.constEnd()) return false;
  if (event->type() == QEvent::ToolTip) {
    if (!tipsOn_()) return true;  // no text supplied: no tip
    auto* help = static_cast<QHelpEvent*>(event);
    QString status = TextByNumber(it->statusId);
    if (!status.isEmpty()) {
      showStatus_(status);
      tipOwner_ = watched;
    }
    QString tip = CutItemText(static_cast<QWidget*>(watched), help->pos());
    if (tip.isEmpty()) tip = TextByNumber(it->tipId);
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tip, static_cast<QWidget*>(watched));
    }
    return true;
  }
  if (event->type() == QEvent::Leave && tipOwner_ == watched) {
    tipOwner_ = nullptr;
    restoreStatus_();
  }
  return false;
}

}  // namespace lumo
