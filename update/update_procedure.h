#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "settings/config_backup.h"
#include "ui_port/ui_services.h"
#include "update/update_log.h"
#include "update/update_page_view.h"

namespace lumo {

class CapiLinkControl;
class CSettings;
class CUpdateFile;
class DeviceLink;
class SnapshotStore;

// The firmware update of the update page: checks the file, takes the
// telephone system's connection from the CAPI onto the serial port where
// needed, sends every block record by record, lets the telephone system
// restart, identifies it again and gives the connection back to the CAPI.
// The page's status text, progress bar and version fields go through the
// view; messages through ui. Runs on the user interface thread; its waits go
// through the program clock (the desktop's keeps the windows painting).
//
// The link is over CAPI when its mode is above kCapiReady; the telephone
// system is a CAPI-type device when its update type (the `UpdateType`
// setting) is "Capi". Where the CAPI driver runs as a service (a unit is
// named, see capi_driver_service.h) the connection is handed over by
// stopping and starting that service; otherwise the controller is told to
// disable and enable its CAPI.
class UpdateProcedure {
 public:
  static constexpr const char* kCapiUpdateType = "Capi";
  // Why the snapshot before an update was taken.
  static constexpr const char* kSnapshotReason = "update";

  struct Options {
    // The CAPI link behind the device link; nullptr when the program does not
    // use the CAPI.
    CapiLinkControl* capi = nullptr;
    // The CAPI driver's service unit; empty: the driver is no service.
    std::string serviceUnit;
    // Where the configuration read before sending is kept (nullptr: it is
    // neither read nor kept).
    SnapshotStore* snapshots = nullptr;
    ConfigBackup::Timing snapshotTiming;
    // Where each update's outcome is appended (empty: nowhere).
    std::string logPath;
    // How long the telephone system is asked for its identification after it
    // restarted with the new firmware.
    Clock::Duration identifyPeriod{60000};
  };

  static constexpr Clock::Duration kAfterDisable{2000};
  static constexpr Clock::Duration kRestartWait{7000};
  static constexpr Clock::Duration kBeforeRelease{1000};
  static constexpr Clock::Duration kAfterRelease{2000};
  static constexpr Clock::Duration kAfterServiceStart{2000};
  static constexpr Clock::Duration kIdentifyRetryPause{500};
  static constexpr std::uint8_t kLoaderReset = 1;
  static constexpr std::uint8_t kLoopBackTest = 0x61;
  static constexpr std::uint8_t k96kHzTest = 0x60;

  // settings: the live settings (Controller, Version, VersionDate and
  // UpdateType are read; the identification after the restart writes
  // Version, VersionDate and Controller).
  UpdateProcedure(DeviceLink& link, CSettings& settings, UpdatePageView& view, const UiServices& ui,
                  Options options);
  ~UpdateProcedure();
  UpdateProcedure(const UpdateProcedure&) = delete;
  UpdateProcedure& operator=(const UpdateProcedure&) = delete;

  // The whole update; true when the telephone system runs the new firmware
  // and the link is back as it was.
  bool Transmit();

  // The service buttons (results as the link gives them).
  bool LoopBackTest();
  bool Test96kHz();
  bool ResetDevice();

  // The status text of a block's record: block (0-based) of blocks, bytes
  // sent of the block's length, and the percentage.
  static std::string BlockStatus(int block, int blocks, std::size_t sent, std::size_t length);
  static int Percent(std::size_t sent, std::size_t length);

 private:
  enum class Outcome { kDone, kFailed, kCancelled, kCallActive, kFileRefused };

  bool Run(Outcome& outcome);
  bool AnyCallActive() const;
  bool KeepConfiguration();
  bool PrepareLink();
  bool PrepareLinkWithoutService();
  bool PrepareLinkWithService();
  bool FindSerialPort(bool restoreOnFailure);
  bool SendFile(const CUpdateFile& file);
  bool SendRecords(const CUpdateFile& file, int block);
  bool BlockEnd();
  bool IdentifyAfterRestart();
  bool RestoreLink();
  bool RestoreLinkWithoutService();
  bool RestoreLinkWithService();
  bool ReopenCapi(Tone tone);
  void CloseSerialPort();
  void Status(const std::string& text);
  void Status(StringId id);
  void Message(MessageId id, Tone tone);
  void Log(Outcome outcome);

  DeviceLink& link_;
  CSettings& settings_;
  UpdatePageView& view_;
  const UiServices ui_;
  Options options_;
  // Decided when an update begins.
  bool overCapi_ = false;
  bool capiType_ = false;
  UpdateLogEntry entry_;
};

}  // namespace lumo
