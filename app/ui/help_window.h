#pragma once

#include <QWidget>

class QListWidget;
class QTextBrowser;

namespace lumo {

// The program's help: a window with the contents on the left and the page on
// the right. One window at a time; the help commands show its contents page.
// Escape closes it, as its close button does.
class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // Opens (or raises) the help window at its contents page.
  static HelpWindow* ShowContents();
  static HelpWindow* Instance();

  void ShowPage(const QString& page);
  QString CurrentPage() const;

 private:
  QListWidget* contents_;
  QTextBrowser* page_;
};

}  // namespace lumo
