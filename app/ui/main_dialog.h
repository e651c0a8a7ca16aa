#pragma once

#include <QDialog>
#include <QHash>
#include <deque>
#include <functional>
#include <memory>

#include "app/main_objects.h"
#include "app/ui/main_window_ids.h"
#include "ui_port/window_events.h"

class QLabel;
class QModelIndex;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;
class QTreeView;

namespace lumo {

class CallEventHandler;
class MainMenu;
class MainWindowLayout;
class StatusBar;
class StatusReportModel;
class ToolTipRouter;
class WindowEventPoster;
class WindowMessageEvent;

// The program's only main window (template 400): the address book area, the
// extension panel with the lamps, the status report with the number field,
// the tool bar, the status bar with the clock and the menus. It owns every
// long-lived object (MainObjects), routes every command by its id and handles
// the window messages of the device link's threads (never nested inside a
// command that waits for the telephone system: they are held until it ends).
//
// Its own messages and those of its objects go through the program's
// services (ProgramUi), installed before the window is made.
//
// Life cycle: construct (settings, link, tables), DoModal() = Initialise()
// (the dialog initialisation with the search for the telephone system) and
// the modal loop; closing (Exit, close box, cancel) stores ActiveSlot, the kept
// status report and WindowRect; the destructor closes the link and the tables
// and writes the settings back.
class CMainDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CMainDlg(const MainObjects::Options& options, QWidget* parent = nullptr);
  ~CMainDlg() override;

  // The dialog initialisation (texts, files, status report, controls, clock,
  // the search for the telephone system, the speed dials, the focus).
  void Initialise();
  // whenUsable runs once the window shows and takes input (the bench's mark).
  int DoModal(std::function<void()> whenUsable = {});

  MainObjects& Objects() { return *objects_; }
  MainMenu& Menu() { return *menu_; }
  WindowEventPoster& Events() { return *poster_; }

  // A control by its id (objectName), for command routing and tests.
  template <typename T = QWidget>
  T* Control(ControlId id) const {
    return findChild<T*>(QString::number(ToInt(id)));
  }
  QWidget* Client() const { return client_; }
  QToolBar* ToolBar() const { return toolBar_; }
  StatusBar* StatusBarControl() const { return statusBar_; }

  // The active extension 0..3 (the radio buttons kActiveExtension1..4).
  int ActiveExtension() const;

  // Runs the command as if chosen in a menu, by a button or the tool bar.
  void OnCommand(CommandId command);
  // The handler runs when the command comes, instead of the window's own
  // handling; the address book's commands and printing are carried out this
  // way.
  void SetCommandHandler(CommandId command, std::function<void()> handler);
  // Fills the address list (kAddressList): called at start and again after
  // the speed dials were read (AddressBookCommands sets it).
  void SetAddressListFiller(std::function<void()> filler) { fillAddressList_ = std::move(filler); }
  // Fills the address list with the filler; its labels become editable.
  void FillAddressList();
  void SetCallEventHandler(CallEventHandler* handler) { callEvents_ = handler; }
  // Replaces the settings dialog (CommandId::kSettings, CSettingsDlg): returns
  // its result; unless it is cancel (2) the charge table takes `ChargeUnit`
  // again.
  void SetSettingsDialog(std::function<int()> runDialog) { settingsDialog_ = std::move(runDialog); }
  // Window messages the main window passes on (kChargeRecordAdded to an open
  // charge list).
  using MessageHandler = std::function<void(int extension, const std::optional<std::string>&)>;
  void SetMessageHandler(WindowMessage message, MessageHandler handler);

  // The session ends (shutdown or logoff, or a signal ends the program):
  // WindowRect and the kept report are stored, ActiveSlot is not, and the
  // window closes. During DoModal the storing waits until its run is over,
  // after the command that may be running (a modal question, a wait for the
  // telephone system) has returned.
  void OnSessionEnd();
  bool Closing() const { return closing_; }
  // The display mode changed: below 700 pixels of height, message
  // kResolutionNotSupported.
  void OnDisplayChanged(int screenHeight);

  bool StatusBarVisible() const;
  bool TooltipsOn() const;

 public slots:
  // Exit, close box and the cancel command.
  void reject() override;

 signals:
  // DoModal's run is over; the link and the tables close next.
  void ModalRunEnded();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  void InitialiseControls();
  void CreateAddressListColumns();
  void CreateToolBar();
  void CreateStatusBar();
  void CreateTooltips();
  void ConnectControls();
  void SizeStatusReportColumns();

  void OnWindowMessage(const WindowMessageEvent& message);
  void HoldWindowMessage(const WindowMessageEvent& message);
  void DeliverHeldWindowMessages();
  void OnLampIcon(int extension, int iconId);
  void OnExtensionPresence(int extension, bool present);
  void OnPartnerAnswered(int extension, const std::string& partner);

  void RunSettingsDialog();
  void DialNumberField();
  void HangUp();
  void DialInternal(int extension);
  void DialGroupCall();
  void ToggleStatusBar();
  void ShowAbout();
  void ShowHelp();
  void OnCredits(bool withShift);
  WindowRectangle ScreenRectangle() const;
  bool RunHandler(CommandId command);

  std::unique_ptr<MainObjects> objects_;
  std::unique_ptr<WindowEventPoster> poster_;
  QWidget* client_ = nullptr;
  MainMenu* menu_ = nullptr;
  MainWindowLayout* layout_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  StatusBar* statusBar_ = nullptr;
  ToolTipRouter* tooltips_ = nullptr;
  StatusReportModel* reportModel_ = nullptr;
  QHash<int, std::function<void()>> handlers_;
  QHash<int, MessageHandler> messageHandlers_;
  std::function<int()> settingsDialog_;
  std::function<void()> fillAddressList_;
  CallEventHandler* callEvents_ = nullptr;
  // Window messages that came while the window was busy inside a command, in
  // their order; taken once the command is over.
  std::deque<std::unique_ptr<WindowMessageEvent>> heldMessages_;
  bool heldDeliveryDue_ = false;
  bool initialised_ = false;
  bool closing_ = false;
  bool inModalRun_ = false;
  bool sessionEnded_ = false;
};

}  // namespace lumo
