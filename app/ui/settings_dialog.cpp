/*
 * Builds the settings dialog from a tab control with its pages and two rows of buttons, and passes
 * the buttons' commands on to the pages. The constructor creates the pages first, because the
 * button rows are placed below the measured tab control, and enables the buttons last. kTabs,
 * indexed by page number, decides which device commands a page offers; current_ names the page
 * that load and transmit go to, and moves on only when the page being left agrees. The live
 * settings are written through the pages' Apply when OK is pressed.
 */
#include "app/ui/settings_dialog.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>

#include "app/main_objects.h"
#include "app/ui/config_app.h"
#include "app/ui/dialog_units.h"
#include "app/ui/diversion_page.h"
#include "app/ui/exchange_diversion_page.h"
#include "app/ui/help_window.h"
#include "app/ui/icon_library.h"
#include "app/ui/main_dialog.h"
#include "app/ui/msn_page.h"
#include "app/ui/preferences_page.h"
#include "app/ui/qt_text.h"
#include "app/ui/snapshot_list_dialog.h"
#include "app/ui/update_page.h"
#include "ui_port/program_ui.h"

namespace lumo {

namespace {

using S = StringId;

// The ids serve as object names, by which Control finds a direct child of the dialog, so they must
// differ from one another.
constexpr int kTemplateId = 405;
constexpr int kTabControl = 1184;
constexpr int kDeviceGroup = 1185;
constexpr int kDialogGroup = 1186;
constexpr int kFactoryButton = 1180;
constexpr int kLoadButton = 1181;
constexpr int kTransmitButton = 1182;
constexpr int kHelpButton = 1183;
constexpr int kSnapshotButton = 1187;
constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;
constexpr int kSmallScreenHeight = 600;  // pixels; below it the pages take the small font
constexpr int kSmallPoints = 6;
constexpr int kTemplatePoints = 8;
constexpr int kTabIconSize = 18;

// The tabs in order: text, icon and the telephone system's buttons each enables.
struct Tab {
  StringId text;
  int iconId;
  bool factory;
  bool load;
  bool transmit;
};
// In the order of CSettingsDlg::Page, since the entries are looked up by page number.
constexpr Tab kTabs[CSettingsDlg::kPageCount] = {
    {S::kTabGeneral, 10, false, false, false}, {S::kTabMsns, 28, true, true, true},
    {S::kTabDiversion, 34, true, true, true},  {S::kTabExchangeDiversion, 35, true, true, true},
    {S::kTabUpdate, 17, false, false, true},
};

// The buttons of the two rows: id, text and width in dialog units; the
// first row's list of kept copies stands at its right end, the second row's
// buttons at the right.
struct Button {
  int id;
  StringId text;
  int width;
};
constexpr Button kDeviceButtons[] = {{kFactoryButton, S::kFactorySettingsButton, 96},
                                     {kLoadButton, S::kLoadButton, 50},
                                     {kTransmitButton, S::kTransmitButton, 50}};
constexpr Button kSnapshotListButton = {kSnapshotButton, S::kSnapshotListButton, 70};
constexpr Button kDialogButtons[] = {{kOkButton, S::kCaptionOk, 50},
                                     {kCancelButton, S::kCaptionCancel, 50},
                                     {kHelpButton, S::kCaptionHelp, 50}};
constexpr int kGroupHeight = 28;
constexpr int kButtonHeight = 14;
constexpr int kMargin = 4;
constexpr int kGap = 4;

// A given height wins over the real screen. Without a screen 768 stands in, which is above
// kSmallScreenHeight and so keeps the 8 point font.
int ScreenHeight(int given) {
  if (given > 0) return given;
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 768;
}

}  // namespace

CSettingsDlg::CSettingsDlg(MainObjects& objects, const Options& options, QWidget* parent)
    : QDialog(parent), objects_(objects) {
  setObjectName(QString::number(kTemplateId));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogUnits::TemplateFont());
  setWindowTitle(Text(S::kSettingsCaption));
  CreatePages(options);
  CreateButtons();
  EnableButtons();
}

// Pages, buttons and shortcuts are children in Qt's object tree and go with the dialog; pages_
// owns nothing.
CSettingsDlg::~CSettingsDlg() = default;

// 599 pixels still give 6 points, 600 give 8.
int CSettingsDlg::PagePointSize(int screenHeight) {
  return screenHeight < kSmallScreenHeight ? kSmallPoints : kTemplatePoints;
}

void CSettingsDlg::CreatePages(const Options& options) {
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QString::number(kTabControl));
  tabs_->setIconSize(QSize(kTabIconSize, kTabIconSize));
  tabs_->setUsesScrollButtons(false);
  const QFont pageFont =
      DialogUnits::TemplateFont(PagePointSize(ScreenHeight(options.screenHeight)));
  CSettings& settings = objects_.Settings();
  ConfigTransfer& transfer = objects_.Transfer();
  pages_[kGeneral] = new CGeneralPage(settings, options.money, pageFont, tabs_);
  pages_[kMsns] = new CMsnPage(settings, transfer, pageFont, tabs_);
  pages_[kDiversion] = new CDiversionPage(settings, transfer, pageFont, tabs_);
  pages_[kExchangeDiversion] = new CExtDiversionPage(settings, transfer, pageFont, tabs_);
  pages_[kUpdate] = new CUpdatePage(objects_, options.serviceButtons, pageFont, tabs_);
  for (int i = 0; i < kPageCount; ++i) {
    tabs_->addTab(pages_[i], IconLibrary::Icon(kTabs[i].iconId), Text(kTabs[i].text));
  }
  tabs_->setCurrentIndex(kGeneral);
  // Connected after the tabs are added, so that building the dialog does not run OnTabChanged; the
  // dialog therefore makes no OnShow call for the general page it opens with.
  connect(tabs_, &QTabWidget::currentChanged, this, &CSettingsDlg::OnTabChanged);
  // Ctrl+Tab and Ctrl+PgDn (and back with Shift or PgUp) switch the tabs from
  // every control, also from a list that would take the key as a letter.
  const std::pair<QKeySequence, int> steps[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
      {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
      {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
  };
  // Shift with Tab commonly arrives as Backtab, hence both forms. The shortcuts change the index
  // as a click does, so a page can still refuse to be left.
  for (const auto& [keys, step] : steps) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, step = step] {
      // Adding kPageCount keeps the sum from going negative: back from page 0 gives (0 - 1 + 5) %
      // 5 = 4, and forward from page 4 gives 0.
      tabs_->setCurrentIndex((tabs_->currentIndex() + step + kPageCount) % kPageCount);
    });
  }
}

void CSettingsDlg::CreateButtons() {
  const DialogUnits du(font());
  // The tab control needs its final size first, because both rows and the dialog's own size are
  // worked out from its edges.
  tabs_->adjustSize();
  tabs_->setGeometry(QRect(QPoint(du.X(kMargin), du.Y(kMargin)), tabs_->sizeHint()));
  const int left = tabs_->x();
  const int width = tabs_->width();
  auto makeGroup = [&](int id, StringId text, int top) {
    auto* group = new QGroupBox(Text(text), this);
    group->setObjectName(QString::number(id));
    group->setGeometry(left, top, width, du.Y(kGroupHeight));
    // The group boxes are siblings of the buttons, not their parents, because Control searches
    // direct children only; lowering keeps the box behind the buttons.
    group->lower();
    // Where the buttons of this row begin, below the box's title.
    return top + du.Y(10);
  };
  auto makeButton = [&](const Button& b, int x, int y) {
    auto* button = new QPushButton(Text(b.text), this);
    button->setObjectName(QString::number(b.id));
    button->setGeometry(x, y, du.X(b.width), du.Y(kButtonHeight));
    return button;
  };

  // QRect's bottom is the last row inside, one less than top plus height.
  const int deviceTop = tabs_->geometry().bottom() + 1 + du.Y(kGap);
  int y = makeGroup(kDeviceGroup, S::kDeviceCommandsGroup, deviceTop);
  int x = left + du.X(6);
  for (const Button& b : kDeviceButtons) {
    makeButton(b, x, y);
    // In dialog units from the left edge the buttons start at 6, 106 and 160.
    x += du.X(b.width + kGap);
  }
  makeButton(kSnapshotListButton, left + width - du.X(6 + kSnapshotListButton.width), y);

  const int dialogTop = deviceTop + du.Y(kGroupHeight + 2);
  y = makeGroup(kDialogGroup, S::kDialogCommandsGroup, dialogTop);
  x = left + width - du.X(6);
  // Placed from the right edge inwards, so the last entry comes first: help starts 56 units from
  // the edge, cancel 110 and OK 164.
  for (auto it = std::rbegin(kDialogButtons); it != std::rend(kDialogButtons); ++it) {
    x -= du.X(it->width);
    makeButton(*it, x, y);
    x -= du.X(kGap);
  }
  // Enter presses OK, except inside a page, where CSettingsPage swallows the key.
  Control<QPushButton>(kOkButton)->setDefault(true);
  setFixedSize(left + width + du.X(kMargin), dialogTop + du.Y(kGroupHeight + kMargin));

  // The lookups by id need the buttons made above.
  connect(Control<QPushButton>(kFactoryButton), &QPushButton::clicked, this,
          &CSettingsDlg::OnFactorySettings);
  connect(Control<QPushButton>(kLoadButton), &QPushButton::clicked, this, &CSettingsDlg::OnLoad);
  connect(Control<QPushButton>(kTransmitButton), &QPushButton::clicked, this,
          &CSettingsDlg::OnTransmit);
  connect(Control<QPushButton>(kSnapshotButton), &QPushButton::clicked, this,
          &CSettingsDlg::OnSnapshots);
  connect(Control<QPushButton>(kOkButton), &QPushButton::clicked, this, &CSettingsDlg::accept);
  connect(Control<QPushButton>(kCancelButton), &QPushButton::clicked, this, &QDialog::reject);
  connect(Control<QPushButton>(kHelpButton), &QPushButton::clicked, this,
          [] { HelpWindow::ShowContents(); });
}

// The casts here and below rely on CreatePages having put that class at that index; nothing checks
// it at run time.
CGeneralPage& CSettingsDlg::General() const {
  return *static_cast<CGeneralPage*>(pages_[kGeneral]);
}
CMsnPage& CSettingsDlg::Msns() const {
  return *static_cast<CMsnPage*>(pages_[kMsns]);
}
CDiversionPage& CSettingsDlg::Diversion() const {
  return *static_cast<CDiversionPage*>(pages_[kDiversion]);
}
CExtDiversionPage& CSettingsDlg::ExchangeDiversion() const {
  return *static_cast<CExtDiversionPage*>(pages_[kExchangeDiversion]);
}
CUpdatePage& CSettingsDlg::Update() const {
  return *static_cast<CUpdatePage*>(pages_[kUpdate]);
}

int CSettingsDlg::Run(CMainDlg& window) {
  Options options;
  if (CConfigApp* app = CConfigApp::Instance()) {
    options.serviceButtons = app->CommandLineInfo().ServiceFlag();
  }
  CSettingsDlg dialog(window.Objects(), options, &window);
  return dialog.DoModal();
}

int CSettingsDlg::DoModal() {
  // Modal to the main window only: the help window stays usable.
  setWindowModality(Qt::WindowModal);
  return exec() == QDialog::Accepted ? kOk : kCancelled;
}

void CSettingsDlg::OnTabChanged(int index) {
  // currentChanged comes after the switch, so current_ still names the page being left; a negative
  // index means that no tab is current.
  if (index == current_ || index < 0) return;
  if (!pages_[current_]->CanLeave()) {
    // Blocks the signal of switching back, which would otherwise call this slot again.
    const QSignalBlocker blocker(tabs_);
    tabs_->setCurrentIndex(current_);
    return;
  }
  pages_[index]->OnShow();
  current_ = index;
  EnableButtons();
}

void CSettingsDlg::EnableButtons() {
  const Tab& tab = kTabs[current_];
  Control(kFactoryButton)->setEnabled(tab.factory);
  Control(kLoadButton)->setEnabled(tab.load);
  Control(kTransmitButton)->setEnabled(tab.transmit);
}

void CSettingsDlg::RunCommand(const std::function<void()>& command) {
  command();
  // The progress window and the messages belong to the main window: when they
  // close, the desktop activates it, which the dialog blocks. The keyboard
  // comes back here.
  if (isVisible()) {
    raise();
    activateWindow();
  }
}

void CSettingsDlg::OnFactorySettings() {
  // Acts on the MSN, diversion and exchange pages together, whichever of them is current.
  if (!kTabs[current_].factory) return;
  // The question, then the three groups in order, each page reloading its own.
  RunCommand(
      [this] { objects_.Transfer().FactorySettings(Msns(), Diversion(), ExchangeDiversion()); });
}

void CSettingsDlg::OnLoad() {
  if (kTabs[current_].load) RunCommand([this] { pages_[current_]->Load(); });
}

void CSettingsDlg::OnTransmit() {
  if (kTabs[current_].transmit) RunCommand([this] { pages_[current_]->Transmit(); });
}

void CSettingsDlg::OnSnapshots() {
  CSnapshotListDlg list(objects_.Snapshots().List(), this);
  if (list.exec() != QDialog::Accepted || !list.Chosen()) return;
  const ConfigSnapshot& snapshot = *list.Chosen();
  // Pages whose group the copy lacks keep what they show. Sending the copy or applying it still
  // takes the transmit button or OK.
  if (snapshot.hasExtensions) Msns().ShowConfiguration(snapshot.config);
  if (snapshot.hasSecondBChannel) Diversion().ShowConfiguration(snapshot.config);
  if (snapshot.hasExchange) ExchangeDiversion().ShowConfiguration(snapshot.config);
  // The first page the copy filled, unless one of them is shown.
  const bool shown[kPageCount] = {false, snapshot.hasExtensions, snapshot.hasSecondBChannel,
                                  snapshot.hasExchange, false};
  if (!shown[current_]) {
    for (int i = 0; i < kPageCount; ++i) {
      // With only the exchange group in the copy and the general page shown, this stops at 3. A
      // copy without groups leaves the tab alone.
      if (!shown[i]) continue;
      tabs_->setCurrentIndex(i);
      break;
    }
  }
  RunCommand([] { ShowMessage(MessageId::kSnapshotLoaded, Tone::kInformation, ButtonSet::kOk); });
}

void CSettingsDlg::accept() {
  bool all = true;
  // Apply stands before && so that each page is applied even after another has failed; one failure
  // keeps the dialog open.
  for (CSettingsPage* page : pages_) all = page->Apply() && all;
  if (all) QDialog::accept();
}

}  // namespace lumo
