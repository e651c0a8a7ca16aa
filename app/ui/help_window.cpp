/*
 * Shows the help pages from the program's resources in a window with a topic list beside a text
 * browser. Choosing a topic passes its file name, kept in the list item's user data, to ShowPage,
 * which loads it into the browser. ShowContents is the entry for the help commands: it creates the
 * window if there is none, otherwise it reuses the open one, and returns to the first topic.
 */
#include "app/ui/help_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/ui/icon_library.h"
#include "app/ui/qt_text.h"
#include "app/ui/window_placement.h"

namespace lumo {

namespace {

struct Topic {
  const char* page;
  StringId title;
};

// The first entry must remain the contents page, because ShowContents selects row 0 and loads
// kTopics[0].
const Topic kTopics[] = {
    {"index.html", StringId::kHelpContents},
    {"ventana_principal.html", StringId::kHelpTopicMainWindow},
    {"marcar.html", StringId::kHelpTopicDialling},
    {"informe.html", StringId::kHelpTopicStatusReport},
    {"agenda.html", StringId::kHelpTopicAddressBook},
    {"configuracion.html", StringId::kHelpTopicSettings},
    {"importes.html", StringId::kHelpTopicCharges},
    {"inicio.html", StringId::kHelpTopicStartup},
    {"demostracion.html", StringId::kHelpTopicDemo},
    {"problemas.html", StringId::kHelpTopicTroubleshooting},
};

QPointer<HelpWindow>& TheWindow() {
  // A QPointer turns null by itself when the window is destroyed, so no dangling pointer stays
  // behind and the next ShowContents builds a new window.
  static QPointer<HelpWindow> window;
  return window;
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("help"));
  setWindowTitle(Text(StringId::kHelpTitle));
  setWindowIcon(IconLibrary::Icon(10));
  // Closing destroys the window instead of hiding it, which is what empties the pointer in
  // TheWindow.
  setAttribute(Qt::WA_DeleteOnClose);
  contents_ = new QListWidget(this);
  for (const Topic& topic : kTopics) {
    auto* item = new QListWidgetItem(Text(topic.title), contents_);
    item->setData(Qt::UserRole, QString::fromLatin1(topic.page));
  }
  contents_->setFixedWidth(190);
  page_ = new QTextBrowser(this);
  page_->setSearchPaths({QStringLiteral(":/help")});
  page_->setOpenLinks(true);
  auto* close = new QPushButton(Text(StringId::kHelpClose), this);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::close);
  // Connected only after the list is filled and page_ exists, since the handler uses page_. The
  // item is null when the list has no current entry; the page then stays as it is.
  connect(contents_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item) ShowPage(item->data(Qt::UserRole).toString());
  });

  auto* columns = new QHBoxLayout;
  columns->addWidget(contents_);
  columns->addWidget(page_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(720, 480);
}

void HelpWindow::ShowPage(const QString& page) {
  page_->setSource(QUrl(QStringLiteral("qrc:/help/") + page));
}

QString HelpWindow::CurrentPage() const {
  // Gives the file name alone, such as "agenda.html", also after the user followed a link inside
  // the browser.
  return page_->source().fileName();
}

HelpWindow* HelpWindow::Instance() {
  return TheWindow().data();
}

HelpWindow* HelpWindow::ShowContents() {
  QPointer<HelpWindow>& window = TheWindow();
  if (!window) {
    window = new HelpWindow;
    // Over the window it was asked from, as the program's other windows open.
    WindowPlacement::Centre(*window, QApplication::activeWindow());
  }
  window->contents_->setCurrentRow(0);
  // Needed besides the row: if row 0 is already current no signal comes, yet a followed link may
  // have led the browser to another page.
  window->ShowPage(QString::fromLatin1(kTopics[0].page));
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace lumo
