#include "app/ui/tool_tip_router.h"

#include <QHelpEvent>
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

bool ToolTipRouter::eventFilter(QObject* watched, QEvent* event) {
  auto it = controls_.constFind(watched);
  if (it == controls_.constEnd()) return false;
  if (event->type() == QEvent::ToolTip) {
    if (!tipsOn_()) return true;  // no text supplied: no tip
    auto* help = static_cast<QHelpEvent*>(event);
    QString status = Text(it->statusId);
    if (!status.isEmpty()) {
      showStatus_(status);
      tipOwner_ = watched;
    }
    QString tip = Text(it->tipId);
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
