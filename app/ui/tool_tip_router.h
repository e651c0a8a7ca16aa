#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QPoint;
class QWidget;

namespace lumo {

// The main window's tooltips and status bar help. Every control (no labels)
// is registered with the string ids of its tip and of its status bar text.
// When a tip is due and tooltips are on, the tip shows string tipId and the
// status bar string statusId (unless it is empty); when the pointer leaves
// the control, the status bar returns to its ready text. With tooltips off no
// text is supplied: no tip shows and the status bar is left alone. Over a list
// row whose text is cut off by its column, the tip is the row's full text.
class ToolTipRouter : public QObject {
  Q_OBJECT

 public:
  ToolTipRouter(std::function<bool()> tipsOn, std::function<void(const QString&)> showStatus,
                std::function<void()> restoreStatus, QObject* parent = nullptr);

  void AddControl(QWidget* control, int tipId, int statusId);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static QString CutItemText(QWidget* control, const QPoint& at);

  struct Texts {
    int tipId;
    int statusId;
  };

  std::function<bool()> tipsOn_;
  std::function<void(const QString&)> showStatus_;
  std::function<void()> restoreStatus_;
  QHash<QObject*, Texts> controls_;
  QPointer<QObject> tipOwner_;  // the control whose tip set the status bar
};

}  // namespace lumo
