#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "records/monetary_format.h"

class QTabWidget;

namespace lumo {

class CDiversionPage;
class CExtDiversionPage;
class CGeneralPage;
class CMainDlg;
class CMsnPage;
class CSettingsPage;
class CUpdatePage;
class MainObjects;

// The settings dialog (template 405): a tab control with the five pages
// (general, MSNs, second-B-channel diversion, exchange diversion, update) and
// two rows of buttons, one acting on the telephone system (factory settings,
// load, transmit, and the list of kept copies of its configuration) and one
// on the dialog (OK, cancel, help). The pages read the live settings when the
// dialog opens and write them only on OK; cancel leaves them as they were,
// whatever was loaded from or sent to the telephone system meanwhile.
class CSettingsDlg : public QDialog {
  Q_OBJECT

 public:
  enum Page { kGeneral, kMsns, kDiversion, kExchangeDiversion, kUpdate, kPageCount };
  // Results of DoModal.
  static constexpr int kOk = 1;
  static constexpr int kCancelled = 2;

  struct Options {
    bool serviceButtons = false;  // the command line's "hidden": the update page's service buttons
    int screenHeight = 0;         // pixels; 0: the primary screen's
    MonetaryFormat money = MonetaryFormat::Current();
  };

  CSettingsDlg(MainObjects& objects, const Options& options, QWidget* parent);
  ~CSettingsDlg() override;

  // The dialog over the main window, with the program's command line.
  static int Run(CMainDlg& window);
  // Runs the dialog modally: kOk or kCancelled.
  int DoModal();

  // The font size of the page templates on a screen of this height.
  static int PagePointSize(int screenHeight);

  // A control of the dialog itself by its id (OK is 1, cancel 2).
  template <typename T = QWidget>
  T* Control(int id) const {
    return findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
  }
  CSettingsPage* PageAt(int index) const { return pages_.at(index); }
  CGeneralPage& General() const;
  CMsnPage& Msns() const;
  CDiversionPage& Diversion() const;
  CExtDiversionPage& ExchangeDiversion() const;
  CUpdatePage& Update() const;
  int CurrentPage() const { return current_; }
  QTabWidget* Tabs() const { return tabs_; }

 public slots:
  // OK: every page applies itself to the live settings.
  void accept() override;

 private:
  void CreatePages(const Options& options);
  void CreateButtons();
  void OnTabChanged(int index);
  void EnableButtons();
  // Runs a command on the telephone system (or a message), then gives the
  // dialog the keyboard back.
  void RunCommand(const std::function<void()>& command);
  void OnFactorySettings();
  void OnLoad();
  void OnTransmit();
  void OnSnapshots();

  MainObjects& objects_;
  QTabWidget* tabs_ = nullptr;
  std::array<CSettingsPage*, kPageCount> pages_{};
  int current_ = kGeneral;
};

}  // namespace lumo
