#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addressbook/address_table.h"
#include "addressbook/speed_dial_directory.h"
#include "app/call_hooks/call_hooks.h"
#include "app/call_hooks/ui_thread_naming.h"
#include "app/lamp_thread.h"
#include "app/status_report.h"
#include "device_link/device_link.h"
#include "platform/registry/registry_file.h"
#include "records/charge_table.h"
#include "resources/string_ids.h"
#include "settings/config_transfer.h"
#include "settings/drive_mapping.h"
#include "settings/known_configuration.h"
#include "settings/settings.h"
#include "settings/snapshot_store.h"
#include "ui_port/message_codes.h"
#include "ui_port/ui_services.h"

namespace lumo {

class CapiLinkControl;
class LampDisplay;

// The long-lived objects the main window owns, and the steps of the program's
// start-up and shutdown that do not touch a widget. The main window runs them
// in the fixed order:
//   construction     settings (loaded from every registry section), the
//                    status report's lines, device link on COM `Port` (19200,
//                    handshake 1, not opened), address table, speed dial
//                    directory, charge table;
//   dialog init      OpenAddressBook (false: the window runs the open-file
//                    command), LoadSpeedDialFile, OpenChargeTable, (controls)
//                    LoadKeptStatusReport and the welcome line,
//                    SearchTelephoneSystem, ReadSpeedDials;
//   exit             SaveOnExit (or SaveOnSessionEnd);
//   window gone      CloseAll;
//   destruction      everything deleted, then the settings written back.
// The status report is made with the objects, not at the dialog
// initialisation: the device link and its threads write into it from their
// first line, so they are given this one report and never see it change.
class MainObjects {
 public:
  struct Options {
    std::string registryPath = RegistryFile::DefaultPath();
    ScreenSize screen{1920, 1080};
    // The link tries the ISDN controller's CAPI before the COM ports (the
    // program does; the demo and most tests use the serial port only). A
    // channel given here is used instead of the program's own CAPI link.
    bool tryCapi = false;
    CapiLinkControl* capi = nullptr;
    LampDisplay* lamps = nullptr;  // where the lamp thread shows the lamps
    // Where the configuration snapshots are kept before the telephone
    // system's configuration is overwritten.
    std::string snapshotFolder = SnapshotStore::DefaultFolder();
    // The dialogs and the main window's events, handed to every object that
    // reaches the user. Status report lines go to the program's own report,
    // whatever ui.statusReport says.
    UiServices ui;
    // Runs right after the settings were loaded (the demo fixes its port);
    // registryWasNew: there was no registry file yet.
    std::function<void(CSettings&, bool registryWasNew)> adjustSettings;
    // The call hooks' folder (the program: CallHooks::DefaultFolder()); empty
    // runs no hooks. They name numbers from the address book on the user
    // interface thread through runOnUiThread (none: no names).
    std::string hookFolder;
    UiThreadNaming::Post runOnUiThread;
  };

  explicit MainObjects(const Options& options);
  // Deletes the objects, then saves all settings to the registry file
  // (SaveSettings).
  ~MainObjects();
  MainObjects(const MainObjects&) = delete;
  MainObjects& operator=(const MainObjects&) = delete;

  CSettings& Settings() { return *settings_; }
  DeviceLink& Link() { return *link_; }
  AddressTable& Addresses() { return *addresses_; }
  SpeedDialDirectory& SpeedDials() { return *speedDials_; }
  ChargeTable& Charges() { return *charges_; }
  CStatusReport& StatusReport() { return *statusReport_; }
  RegistryFile& Registry() { return registry_; }
  // The CAPI link behind the device link (ending the transparent mode,
  // disabling and enabling the CAPI, waiting for it to reload: the firmware
  // update); nullptr when the program does not use the CAPI.
  CapiLinkControl* Capi() { return capi_; }
  // The transfers of the telephone system's configuration for the settings
  // dialog's pages (snapshots kept in Snapshots(), the device's identity
  // taken from the live settings), and the configuration last seen of it.
  ConfigTransfer& Transfer() { return *transfer_; }
  SnapshotStore& Snapshots() { return snapshots_; }
  bool RegistryWasNew() const { return registryWasNew_; }

  // The Linux path of a path kept in the settings (drive letters mapped).
  std::string LocalPath(const std::string& settingsPath) const;

  // --- Dialog initialisation ------------------------------------------------
  // Opens `AddressFile`; on failure shows MessageId::kAddressBookNotOpened and
  // returns false
  // (the window then runs the open-file command). Then the table takes
  // `StdDialling` as the area code of its number search.
  bool OpenAddressBook();
  void LoadSpeedDialFile();
  // The charge table is not built yet: this is where it opens `ChargeFile`
  // (failure: MessageId::kChargeFileNotOpened) and takes its unit price from
  // `ChargeUnit`.
  void OpenChargeTable();
  // With bit 0x20 of Flags the stored report is loaded; then the welcome line,
  // and a note when the registry file could not be read completely.
  void LoadKeptStatusReportAndWelcome();
  // The search for the telephone system: open the link, identify it (into
  // Version, VersionDate, Controller, UpdateType), read its self-test and set
  // the group-call digits. false: the program goes on without the device.
  bool SearchTelephoneSystem();
  // Progress kReadingSpeedDials, the speed dials from the device into the directory, then
  // fillList (the address list shows them), then the progress closes.
  bool ReadSpeedDials(const std::function<void()>& fillList = {});

  // --- Shutdown ---------------------------------------------------------------
  // Exit, close box, cancel: ActiveSlot, the kept status report, WindowRect.
  void SaveOnExit(unsigned activeSlot, const WindowRectangle& windowRect);
  // The session ends (shutdown or logoff): WindowRect and the kept report only.
  void SaveOnSessionEnd(const WindowRectangle& windowRect);
  // The window is destroyed: close the link and the tables, write the speed
  // dial file. Safe to call twice.
  void CloseAll();

 private:
  void StartCallHooks(const Options& options);
  bool OpenLink();
  bool LeaveCapiMode();
  bool FindAndOpenSerialPort();
  bool IdentifyInto(bool withUpdateType);
  bool CheckSelfTest();
  bool FailSearch(MessageId message, Tone tone);
  void SaveKeptStatusReport();
  // Writes the settings to the registry file. A failure shows
  // MessageId::kSettingsNotSaved with the file and the system's reason and
  // offers to try again; when the user (or a silent one) ends without them,
  // the loss goes to the error output and the trace.
  void SaveSettings();

  const UiServices ui_;
  RegistryFile registry_;
  bool registryWasNew_ = false;
  DriveMapping drives_;
  CapiLinkControl* capi_;
  std::unique_ptr<CapiLinkControl> ownCapi_;
  std::unique_ptr<CSettings> settings_;
  std::unique_ptr<DeviceLink> link_;
  SnapshotStore snapshots_;
  KnownConfiguration knownConfiguration_;
  std::unique_ptr<ConfigTransfer> transfer_;
  std::unique_ptr<AddressTable> addresses_;
  std::unique_ptr<SpeedDialDirectory> speedDials_;
  std::unique_ptr<ChargeTable> charges_;
  std::unique_ptr<CStatusReport> statusReport_;
  std::unique_ptr<CLampThread> lampThread_;
  std::unique_ptr<UiThreadNaming> hookNaming_;
  std::unique_ptr<CallHooks> callHooks_;
  bool closed_ = false;
};

}  // namespace lumo
