#include "app/ui/main_dialog.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSessionManager>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "app/call_event_handler.h"
#include "app/ui/about_dialog.h"
#include "app/ui/address_book_commands.h"
#include "app/ui/call_notifier.h"
#include "app/ui/charge_overview_dialog.h"
#include "app/ui/dialog_units.h"
#include "app/ui/help_window.h"
#include "app/ui/icon_library.h"
#include "app/ui/main_dialog_template.h"
#include "app/ui/main_menu.h"
#include "app/ui/main_window_keys.h"
#include "app/ui/main_window_layout.h"
#include "app/ui/paint_pump.h"
#include "app/ui/qt_text.h"
#include "app/ui/settings_dialog.h"
#include "app/ui/status_bar.h"
#include "app/ui/status_report_model.h"
#include "app/ui/tool_tip_router.h"
#include "app/ui/window_event_poster.h"
#include "app/ui/window_message_event.h"
#include "dialing/dial_string.h"
#include "ui_port/message_codes.h"
#include "ui_port/program_ui.h"

namespace lumo {

namespace {

constexpr int kWindowIcon = 10;
constexpr int kToolBarHeight = 18;
constexpr int kStatusBarToggle = 18;  // the window grows or shrinks by this much
constexpr int kMaxNumberLength = 29;
constexpr int kMinScreenHeight = 700;
constexpr int kHeldMessageRetry = 50;  // ms between looks whether the command is over
constexpr int kRightColumnX = 198;     // dialog units: the extension panel's column begins

// Tool bar: image of bitmap 101, command, and k of its tip (19000 + k) and
// status bar help (18000 + k).
struct ToolButton {
  int image;
  CommandId command;
  int k;
};
constexpr ToolButton kToolButtons[] = {{0, CommandId::kSettings, 43},
                                       {1, CommandId::kChargeOverview, 41},
                                       {3, CommandId::kHelpTopics, 42}};

// Push buttons that send the command of their own number.
constexpr ControlId kCommandButtons[] = {
    ControlId::kInternalCall1, ControlId::kInternalCall2, ControlId::kInternalCall3,
    ControlId::kInternalCall4, ControlId::kCallAll,       ControlId::kDial,
    ControlId::kHangUp,        ControlId::kNewAddress,    ControlId::kDeleteMark,
    ControlId::kEditAddress,   ControlId::kSearchAddress};

}  // namespace

CMainDlg::CMainDlg(const MainObjects::Options& options, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("400"));
  poster_ = std::make_unique<WindowEventPoster>(this);
  // The objects reach the user through the program's dialogs and post their
  // window messages and lamps to this window.
  MainObjects::Options withWindow = options;
  withWindow.lamps = poster_.get();
  withWindow.ui = ProgramUi();
  withWindow.ui.windowEvents = poster_.get();
  objects_ = std::make_unique<MainObjects>(withWindow);
  setWindowIcon(IconLibrary::Icon(kWindowIcon));
  BuildWindow();
  // The address list with its commands, and the call notification.
  new AddressBookCommands(*this);
  new CallNotifier(*this);
}

CMainDlg::~CMainDlg() {
  objects_->CloseAll();
  poster_->Detach();
  // The list view and its model go before the report they show.
  if (auto* view = Control<QTreeView>(ControlId::kStatusReport)) view->setModel(nullptr);
  delete reportModel_;
  reportModel_ = nullptr;
  objects_.reset();
}

void CMainDlg::BuildWindow() {
  // Resizable, unlike the template: the lists take the room the desktop gives.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogUnits::TemplateFont());
  setWindowTitle(Text(StringId::kProgramTitle));
  setAttribute(Qt::WA_AlwaysShowToolTips);  // tips show even when the window is inactive
  menu_ = new MainMenu(this);
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  DialogUnits du(font());
  MainDialogTemplate::Create(client_, du);
  const int menuHeight = menu_->Bar()->sizeHint().height();
  const QSize clientSize = du.Size(MainDialogTemplate::kWidth, MainDialogTemplate::kHeight);
  menu_->Bar()->setGeometry(0, 0, clientSize.width(), menuHeight);
  client_->setGeometry(0, menuHeight, clientSize.width(), clientSize.height());
  layout_ =
      new MainWindowLayout(*this, *menu_->Bar(), *client_, du.X(kRightColumnX), kStatusBarToggle);
  QScreen* screen = QGuiApplication::primaryScreen();
  resize(layout_->KeptSize(objects_->Settings().WindowRect,
                           screen ? screen->availableGeometry().size() : QSize()));
  layout_->Apply();
  client_->installEventFilter(this);
  ConnectControls();
  new MainWindowKeys(*this);
}

void CMainDlg::ConnectControls() {
  for (ControlId id : kCommandButtons) {
    connect(Control<QPushButton>(id), &QPushButton::clicked, this,
            [this, command = CommandOf(id)] { OnCommand(command); });
  }
  connect(menu_, &MainMenu::CommandChosen, this, &CMainDlg::OnCommand);
  auto* addresses = Control<QTreeView>(ControlId::kAddressList);
  connect(addresses, &QWidget::customContextMenuRequested, this, [this, addresses](QPoint at) {
    menu_->ContextMenu()->popup(addresses->viewport()->mapToGlobal(at));
  });
  connect(menu_->DisplayMenu(), &QMenu::aboutToShow, this,
          [this] { menu_->Action(CommandId::kStatusBar)->setChecked(StatusBarVisible()); });
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    connect(screen, &QScreen::geometryChanged, this,
            [this](const QRect& geometry) { OnDisplayChanged(geometry.height()); });
  }
  // The labels under the dial and hang-up buttons carry their mnemonics: a
  // label presses the button it is the buddy of (a second shortcut on the
  // same key would make it ambiguous, and the label would only move the focus).
  for (auto [label, button] : {std::pair{ControlId::kDialLabel, ControlId::kDial},
                               std::pair{ControlId::kHangUpLabel, ControlId::kHangUp}}) {
    Control<QLabel>(label)->setBuddy(Control<QPushButton>(button));
  }
}

int CMainDlg::DoModal(std::function<void()> whenUsable) {
  inModalRun_ = true;
  Initialise();
  int result = 0;
  if (!closing_) {  // an end during the initialisation skips the run
    if (whenUsable) QTimer::singleShot(0, this, std::move(whenUsable));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      // The window opens centred, whatever WindowRect holds.
      move(screen->availableGeometry().center() - rect().center());
    }
    // The modal run would block every other window of the program, the help
    // window among them; modal to its (absent) parent it blocks none.
    // Messages and dialogs still block it, being modal themselves.
    setWindowModality(Qt::WindowModal);
    result = exec();
  }
  inModalRun_ = false;
  // The session's end (or a run left from outside, the application quitting)
  // stores what it stores now that no command runs any more.
  if (sessionEnded_ || !closing_) {
    closing_ = true;
    objects_->SaveOnSessionEnd(ScreenRectangle());
  }
  emit ModalRunEnded();
  // The window is gone: close the link and the tables, stop the clock.
  objects_->CloseAll();
  if (statusBar_) statusBar_->StopClock();
  return result;
}

void CMainDlg::Initialise() {
  if (initialised_) return;
  initialised_ = true;
  // A file that cannot be opened leads to the address book's file selection.
  if (!objects_->OpenAddressBook()) OnCommand(CommandId::kOpenAddressFile);
  objects_->LoadSpeedDialFile();
  objects_->OpenChargeTable();
  InitialiseControls();
  statusBar_->StartClock();
  if (objects_->SearchTelephoneSystem()) objects_->ReadSpeedDials([this] { FillAddressList(); });
  if (auto* dial = Control<QPushButton>(ControlId::kDial)) dial->setFocus();
}

void CMainDlg::InitialiseControls() {
  CreateAddressListColumns();
  FillAddressList();

  auto* view = Control<QTreeView>(ControlId::kStatusReport);
  reportModel_ = new StatusReportModel(objects_->StatusReport(), this);
  view->setModel(reportModel_);
  connect(reportModel_, &StatusReportModel::RowsAppended, view, &QTreeView::scrollToBottom);
  objects_->LoadKeptStatusReportAndWelcome();
  reportModel_->CatchUp();
  SizeStatusReportColumns();
  // The selected line shows in full in the status bar, whatever the tips.
  auto showLine = [this](const QModelIndex& index) {
    if (index.isValid() && statusBar_) {
      statusBar_->ShowMessage(reportModel_->index(index.row(), 0).data().toString());
    }
  };
  connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, showLine);
  connect(view, &QAbstractItemView::clicked, this, showLine);

  unsigned slot = objects_->Settings().ActiveSlot;
  if (auto* radio = Control<QRadioButton>(
          ForExtension(ControlId::kActiveExtension1, static_cast<int>(slot % 4)))) {
    radio->setChecked(slot < 4);
  }
  Control<QLineEdit>(ControlId::kNumberField)->setMaxLength(kMaxNumberLength);
  CreateToolBar();
  CreateStatusBar();
  CreateTooltips();
  MainWindowLayout::StretchFirstColumn(*view);
  MainWindowLayout::StretchFirstColumn(*Control<QTreeView>(ControlId::kAddressList));
  layout_->Apply();
}

void CMainDlg::CreateAddressListColumns() {
  // The columns are those of the list's model (AddressBookCommands).
  auto* list = Control<QTreeView>(ControlId::kAddressList);
  const DialogUnits du(font());
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int client = list->width() - 2 * list->frameWidth();
  list->header()->setStretchLastSection(false);
  list->setColumnWidth(0, client - scrollBar - du.ScalePixels(145));
  list->setColumnWidth(1, du.ScalePixels(104));
  list->setColumnWidth(2, du.ScalePixels(41));
}

void CMainDlg::SizeStatusReportColumns() {
  auto* view = Control<QTreeView>(ControlId::kStatusReport);
  const DialogUnits du(font());
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int client = view->width() - 2 * view->frameWidth();
  view->header()->setStretchLastSection(false);
  view->setColumnWidth(0, client - scrollBar - du.ScalePixels(151));
  view->setColumnWidth(1, du.ScalePixels(31));
  view->setColumnWidth(2, du.ScalePixels(66));
  view->setColumnWidth(3, du.ScalePixels(54));
}

void CMainDlg::FillAddressList() {
  if (fillAddressList_) fillAddressList_();
}

void CMainDlg::CreateToolBar() {
  toolBar_ = new QToolBar(client_);
  toolBar_->setObjectName(QString::number(ToInt(ControlId::kToolBar)));
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(16, 16));
  toolBar_->setGeometry(0, 0, client_->width(), kToolBarHeight);
  toolBar_->setContentsMargins(0, 0, 0, 0);
  // 16-pixel images in an 18-pixel bar: the buttons take no padding.
  toolBar_->setStyleSheet(
      QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 1px; }"
                     "QToolButton { padding: 0px; margin: 0px; border: 1px solid transparent; }"
                     "QToolButton:hover { border: 1px solid palette(mid); }"));
  bool first = true;
  for (const ToolButton& button : kToolButtons) {
    if (!first) toolBar_->addSeparator();
    first = false;
    QAction* action = toolBar_->addAction(IconLibrary::ToolBarImage(button.image), QString());
    action->setData(ToInt(button.command));
    action->setObjectName(QStringLiteral("tool%1").arg(ToInt(button.command)));
    connect(action, &QAction::triggered, this, [this, c = button.command] { OnCommand(c); });
  }
  toolBar_->show();
}

void CMainDlg::CreateStatusBar() {
  statusBar_ = new StatusBar(client_);
  statusBar_->setGeometry(0, client_->height() - StatusBar::kHeight, client_->width(),
                          StatusBar::kHeight);
  statusBar_->show();
}

void CMainDlg::CreateTooltips() {
  tooltips_ = new ToolTipRouter([this] { return TooltipsOn(); },
                                [this](const QString& text) { statusBar_->ShowMessage(text); },
                                [this] { statusBar_->ShowReady(); }, this);
  for (QWidget* child : client_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    bool ok = false;
    int id = child->objectName().toInt(&ok);
    // Statics have no tips, but the lamps tell what their colours mean.
    const bool lamp = id >= ToInt(ControlId::kLamp1) && id <= ToInt(ControlId::kLamp4);
    if (!ok || (qobject_cast<QLabel*>(child) && !lamp) || child == toolBar_ || child == statusBar_)
      continue;
    tooltips_->AddControl(child, id + 18000, id + 17000);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(child)) {
      tooltips_->AddControl(area->viewport(), id + 18000, id + 17000);
    }
  }
  for (const ToolButton& button : kToolButtons) {
    for (QAction* action : toolBar_->actions()) {
      if (action->data().toInt() != ToInt(button.command)) continue;
      if (QWidget* widget = toolBar_->widgetForAction(action)) {
        widget->setObjectName(QStringLiteral("tool%1").arg(ToInt(button.command)));
        tooltips_->AddControl(widget, 19000 + button.k, 18000 + button.k);
      }
    }
  }
  connect(menu_, &MainMenu::HelpText, statusBar_, &StatusBar::ShowMessage);
  connect(menu_, &MainMenu::MenuClosed, statusBar_, &StatusBar::ShowReady);
}

bool CMainDlg::TooltipsOn() const {
  return objects_->Settings().Flags & kFlagTooltips;
}

bool CMainDlg::StatusBarVisible() const {
  return statusBar_ && statusBar_->isVisible();
}

int CMainDlg::ActiveExtension() const {
  for (int i = 0; i < 4; ++i) {
    auto* radio = Control<QRadioButton>(ForExtension(ControlId::kActiveExtension1, i));
    if (radio && radio->isChecked()) return i;
  }
  return 0;
}

// --- Commands -----------------------------------------------------------------

void CMainDlg::SetCommandHandler(CommandId command, std::function<void()> handler) {
  handlers_.insert(ToInt(command), std::move(handler));
}

void CMainDlg::SetMessageHandler(WindowMessage message, MessageHandler handler) {
  messageHandlers_.insert(static_cast<int>(message), std::move(handler));
}

bool CMainDlg::RunHandler(CommandId command) {
  auto it = handlers_.constFind(ToInt(command));
  if (it == handlers_.constEnd() || !*it) return false;
  (*it)();
  return true;
}

void CMainDlg::OnCommand(CommandId command) {
  if (RunHandler(command)) return;
  switch (command) {
    case CommandId::kDial:
      return DialNumberField();
    case CommandId::kHangUp:
      return HangUp();
    case CommandId::kInternalCall1:
    case CommandId::kInternalCall2:
    case CommandId::kInternalCall3:
    case CommandId::kInternalCall4:
      return DialInternal(ToInt(command) - ToInt(CommandId::kInternalCall1));
    case CommandId::kCallAll:
      return DialGroupCall();
    case CommandId::kSettings:
      return RunSettingsDialog();
    case CommandId::kChargeOverview:
      ChargeOverviewDialog::Run(*this);
      return;
    case CommandId::kExit:
      return reject();
    case CommandId::kStatusBar:
      return ToggleStatusBar();
    case CommandId::kClearReport:
      return objects_->StatusReport().Clear();
    case CommandId::kHelpTopics:
      return ShowHelp();
    case CommandId::kAbout:
      return ShowAbout();
    default:
      // The address book's buttons and commands and printing run through the
      // handlers set with SetCommandHandler; without one the command does
      // nothing here.
      return;
  }
}

void CMainDlg::RunSettingsDialog() {
  constexpr int kCancelled = 2;
  const int result = settingsDialog_ ? settingsDialog_() : CSettingsDlg::Run(*this);
  if (result != kCancelled) {
    objects_->Charges().SetUnitPrice(objects_->Settings().ChargeUnit);
  }
}

void CMainDlg::DialNumberField() {
  auto* field = Control<QLineEdit>(ControlId::kNumberField);
  std::optional<std::string> dialString = ComposeDialString(ToStd(field->text()), ProgramUi());
  if (!dialString) return;
  objects_->Link().Dial(ActiveExtension(), *dialString);
  // The next typed number replaces this one.
  field->selectAll();
}

void CMainDlg::HangUp() {
  objects_->Link().HangUp(ActiveExtension());
  Control<QLineEdit>(ControlId::kNumberField)->clear();
}

void CMainDlg::DialInternal(int extension) {
  objects_->Link().Dial(ActiveExtension(), InternalCallDialString(extension));
}

void CMainDlg::DialGroupCall() {
  std::string digits = objects_->Link().GroupCallDigits();
  objects_->Link().Dial(ActiveExtension(), digits.empty() ? "9" : digits);
}

void CMainDlg::ToggleStatusBar() {
  const bool visible = StatusBarVisible();
  const int change = visible ? -kStatusBarToggle : kStatusBarToggle;
  const QPoint position = pos();
  const QSize size(width(), height() + change);  // before the smallest size follows
  statusBar_->setVisible(!visible);
  layout_->SetStatusBarShown(!visible);
  resize(size);
  layout_->Apply();
  move(position);  // the window keeps its position and width
}

void CMainDlg::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CMainDlg::ShowHelp() {
  HelpWindow::ShowContents();
}

void CMainDlg::OnCredits(bool withShift) {
  CSettings& settings = objects_->Settings();
  StringId text = StringId::kCreditsFirst;
  if (withShift) {
    if (settings.Gzz >= 5) {
      settings.Gzz = 0;
      text = StringId::kCreditsSecond;
    } else {
      ++settings.Gzz;
    }
  }
  QMessageBox box(QMessageBox::Information, Text(StringId::kCreditsTitle), Text(text),
                  QMessageBox::Ok, this);
  box.exec();
}

void CMainDlg::OnDisplayChanged(int screenHeight) {
  if (screenHeight < kMinScreenHeight) {
    ShowMessage(MessageId::kResolutionNotSupported, Tone::kNote, ButtonSet::kOk);
  }
}

// Without the desktop's frame: the size comes back as the window's own at the
// next start (the frame's size is the desktop's, known only once shown).
WindowRectangle CMainDlg::ScreenRectangle() const {
  QRect window = geometry();
  return WindowRectangle{window.left(), window.top(), window.right() + 1, window.bottom() + 1};
}

void CMainDlg::reject() {
  if (closing_) return;
  closing_ = true;
  objects_->SaveOnExit(static_cast<unsigned>(ActiveExtension()), ScreenRectangle());
  done(0);
}

void CMainDlg::OnSessionEnd() {
  if (closing_) return;
  closing_ = true;
  sessionEnded_ = true;
  // ActiveSlot is not stored here; DoModal stores the rest after its run.
  if (!inModalRun_) objects_->SaveOnSessionEnd(ScreenRectangle());
  done(0);
}

// --- Events -------------------------------------------------------------------

void CMainDlg::keyPressEvent(QKeyEvent* event) {
  // Escape does not end the main window. Enter reaches here only with a
  // modifier (MainWindowKeys takes the plain key): it does nothing.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier) &&
        at.x() > client_->width() - 10 && at.y() > client_->height() - 40) {
      OnCredits(mouse->modifiers() & Qt::ShiftModifier);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool CMainDlg::event(QEvent* event) {
  if (event->type() == WindowMessageEvent::MessageType()) {
    auto* message = static_cast<WindowMessageEvent*>(event);
    // Inside a command (a wait for the telephone system, the progress
    // window's repaint) a handler would run nested in it: held, as messages
    // from other threads are. A message behind held ones waits its turn.
    if (PaintPump::Running() || !heldMessages_.empty()) {
      HoldWindowMessage(*message);
    } else {
      OnWindowMessage(*message);
    }
    return true;
  }
  if (event->type() == WindowMessageEvent::LampType()) {
    auto* lamp = static_cast<WindowMessageEvent*>(event);
    OnLampIcon(lamp->Extension(), lamp->IconId());
    return true;
  }
  return QDialog::event(event);
}

void CMainDlg::HoldWindowMessage(const WindowMessageEvent& message) {
  heldMessages_.push_back(std::make_unique<WindowMessageEvent>(
      message.Message(), message.Extension(), message.TextBlock()));
  if (heldDeliveryDue_) return;
  heldDeliveryDue_ = true;
  QTimer::singleShot(PaintPump::Running() ? kHeldMessageRetry : 0, this,
                     [this] { DeliverHeldWindowMessages(); });
}

void CMainDlg::DeliverHeldWindowMessages() {
  heldDeliveryDue_ = false;
  while (!heldMessages_.empty()) {
    if (PaintPump::Running()) {  // still busy (or busy again after a handler)
      heldDeliveryDue_ = true;
      QTimer::singleShot(kHeldMessageRetry, this, [this] { DeliverHeldWindowMessages(); });
      return;
    }
    std::unique_ptr<WindowMessageEvent> message = std::move(heldMessages_.front());
    heldMessages_.pop_front();
    OnWindowMessage(*message);
  }
}

void CMainDlg::OnWindowMessage(const WindowMessageEvent& message) {
  const int extension = message.Extension();
  if (extension < 0 || extension > 3) return;  // kChargeRecordAdded carries 0
  switch (message.Message()) {
    case WindowMessage::kCallStateChanged:
      if (callEvents_) callEvents_->OnIncomingCall(extension, message.TextBlock());
      break;
    case WindowMessage::kExtensionPresence:
      OnExtensionPresence(extension, message.TextBlock().value_or("0") != "255");
      break;
    case WindowMessage::kCallWaiting:
      if (callEvents_) callEvents_->OnCallWaiting(extension, message.TextBlock());
      break;
    case WindowMessage::kPartnerAnswered:
      OnPartnerAnswered(extension, message.TextBlock().value_or(std::string()));
      break;
    default:  // kLampChanged: no action; kChargeRecordAdded goes to the charge list
      break;
  }
  auto handler = messageHandlers_.constFind(static_cast<int>(message.Message()));
  if (handler != messageHandlers_.constEnd() && *handler)
    (*handler)(extension, message.TextBlock());
}

void CMainDlg::OnLampIcon(int extension, int iconId) {
  auto* lamp = Control<QLabel>(ForExtension(ControlId::kLamp1, extension));
  if (!lamp) return;
  lamp->setPixmap(iconId ? IconLibrary::Pixmap(iconId, QSize(16, 16)) : QPixmap());
  lamp->setProperty("iconId", iconId);
}

void CMainDlg::OnExtensionPresence(int extension, bool present) {
  if (!present) OnLampIcon(extension, 0);
  for (ControlId first :
       {ControlId::kInternalCall1, ControlId::kActiveExtension1, ControlId::kExtensionNumber1}) {
    ControlId id = ForExtension(first, extension);
    if (QWidget* control = Control(id)) control->setEnabled(present);
  }
}

void CMainDlg::OnPartnerAnswered(int extension, const std::string& partner) {
  std::string line;
  if (partner.empty()) {
    line = LoadString(StringId::kPartnerAnswered);
  } else {
    QString format = Text(StringId::kPartnerAnsweredNamed);
    line = ToStd(format.replace(QStringLiteral("%s"), FromStd(partner)));
  }
  objects_->StatusReport().AddEntry(line, extension);
}

}  // namespace lumo
