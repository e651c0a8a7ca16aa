/*
 * Runs a firmware update from the first question to the log line. Transmit wraps Run, which
 * refuses during calls, asks the user, loads the file, keeps the configuration, prepares the link,
 * sends the blocks and gives the link back. Run sets overCapi_ and capiType_ once, and the link
 * and sending steps branch on them, so none of these may run earlier. What PrepareLink takes from
 * the CAPI, RestoreLink has to return, even after sending has failed.
 */
#include "update/update_procedure.h"

#include <chrono>
#include <ctime>
#include <vector>

#include "device_link/capi_link_control.h"
#include "device_link/device_link.h"
#include "device_link/ind_thread.h"
#include "device_link/port_exception.h"
#include "platform/trace.h"
#include "resources/string_table.h"
#include "settings/settings.h"
#include "settings/snapshot_store.h"
#include "update/capi_driver_service.h"
#include "update/update_file.h"
#include "update/update_file_check.h"

namespace lumo {

namespace {

// The table's text with each "%d" replaced by the next number and "%%" by "%".
std::string FillNumbers(const std::string& format, std::initializer_list<long long> numbers) {
  // A "%d" for which no number is left, like any other "%" sequence, is copied as it stands. For
  // example "%d of %d (%d%%)" with 1, 3 and 25 gives "1 of 3 (25%)".
  std::string out;
  out.reserve(format.size() + 16);
  auto next = numbers.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (format[i + 1] == 'd' && next != numbers.end()) {
        out += std::to_string(*next++);
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

std::string FillText(const std::string& format, const std::string& text) {
  std::string out = format;
  // Only the first "%s" is replaced and the inserted text is not scanned again, so a "%" within it
  // stays as it is. A format without "%s" comes back unchanged.
  if (std::size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, text);
  return out;
}

long long ElapsedMs(Clock::TimePoint start) {
  return std::chrono::duration_cast<Clock::Duration>(GetClock().Now() - start).count();
}

// The last update's date in the table's format, the local time.
std::string LastUpdateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const std::string format = LoadString(StringId::kLastUpdateFormat);
  // strftime returns 0 when the result does not fit, and the contents of the array are then
  // undefined, so an empty text is returned instead.
  if (std::strftime(text, sizeof text, format.c_str(), &local) == 0) return {};
  return text;
}

}  // namespace

UpdateProcedure::UpdateProcedure(DeviceLink& link, CSettings& settings, UpdatePageView& view,
                                 const UiServices& ui, Options options)
    : link_(link), settings_(settings), view_(view), ui_(ui), options_(std::move(options)) {}

UpdateProcedure::~UpdateProcedure() = default;

int UpdateProcedure::Percent(std::size_t sent, std::size_t length) {
  // Multiplying before dividing keeps the integer result useful: 50 of 200 bytes give 25. It
  // rounds down, so 199 of 200 give 99 and 100 appears only when everything is counted. An empty
  // block counts as complete, which also avoids a division by zero.
  return length == 0 ? 100 : static_cast<int>(sent * 100 / length);
}

std::string UpdateProcedure::BlockStatus(int block, int blocks, std::size_t sent,
                                         std::size_t length) {
  // Blocks are numbered from 0 in the code but from 1 for the user, hence block + 1. The order of
  // the numbers must match the "%d" places in the table's text.
  return FillNumbers(LoadString(StringId::kUpdateSendingBlock),
                     {block + 1, blocks, static_cast<long long>(sent),
                      static_cast<long long>(length), Percent(sent, length)});
}

void UpdateProcedure::Status(const std::string& text) {
  view_.SetStatusText(text);
}

void UpdateProcedure::Status(StringId id) {
  Status(LoadString(id));
}

void UpdateProcedure::Message(MessageId id, Tone tone) {
  ui_.ShowMessage(id, tone, ButtonSet::kOk);
}

bool UpdateProcedure::LoopBackTest() {
  return link_.ServiceTest(kLoopBackTest);
}

bool UpdateProcedure::Test96kHz() {
  return link_.ServiceTest(k96kHzTest);
}

bool UpdateProcedure::ResetDevice() {
  return link_.ResetAndReconnect(false);
}

bool UpdateProcedure::Transmit() {
  // The entry must start empty: a file type left from an earlier run would make a refusal at the
  // first question look like a started update and log it.
  entry_ = UpdateLogEntry{};
  entry_.startedAt = static_cast<std::int64_t>(std::time(nullptr));
  // The path is taken from the page once. Run opens this same value, so the log names the file
  // that was really used.
  entry_.file = view_.UpdateFilePath();
  // Copied before Run, because IdentifyAfterRestart overwrites settings_.Version with the new
  // firmware's version.
  entry_.versionBefore = settings_.Version;
  const Clock::TimePoint start = GetClock().Now();
  // Preparing, sending and restoring return false without setting an outcome, so their failures
  // are logged under this initial value.
  Outcome outcome = Outcome::kFailed;
  const bool done = Run(outcome);
  // A refusal at the question is no update and is not logged.
  if (outcome != Outcome::kCancelled || !entry_.fileType.empty()) {
    // A run cancelled after the file was read has a file type by now and does get its line.
    entry_.seconds = static_cast<double>(ElapsedMs(start)) / 1000.0;
    entry_.versionAfter = settings_.Version;
    Log(done ? Outcome::kDone : outcome);
  }
  return done;
}

bool UpdateProcedure::Run(Outcome& outcome) {
  // A restart ends every call: none may be going on.
  if (AnyCallActive()) {
    Message(MessageId::kUpdateCallActive, Tone::kWarning);
    Status(StringId::kUpdateCancelled);
    outcome = Outcome::kCallActive;
    return false;
  }
  if (ui_.ShowMessage(MessageId::kRunUpdate, Tone::kQuestion, ButtonSet::kYesNo) !=
      MessageResult::kYes) {
    Status(StringId::kUpdateCancelled);
    outcome = Outcome::kCancelled;
    return false;
  }
  std::unique_ptr<CUpdateFile> file = CheckUpdateFile(
      entry_.file, {settings_.Controller, settings_.Version},
      [this](const std::string& text) { Status(text); }, ui_);
  if (!file) {
    outcome = Outcome::kFileRefused;
    return false;
  }
  // Only the header is read here, with the position kept. The filled-in file type also tells
  // Transmit that a later cancellation belongs in the log.
  file->ReadHeader(entry_.fileType, entry_.fileVersion, true);

  // The comparison relies on the order of the LinkMode values: only modes above kCapiReady count
  // as a link over the CAPI. The null test matters beyond this line, because the later steps use
  // options_.capi without a test of their own once overCapi_ is true.
  overCapi_ = options_.capi != nullptr && link_.LinkMode() > LinkMode::kCapiReady;
  capiType_ = settings_.UpdateType == kCapiUpdateType;
  const bool service = !options_.serviceUnit.empty();
  // Only a CAPI-type device without a driver service keeps the CAPI while it
  // is updated; every other update over CAPI takes it away.
  if (overCapi_ && !(capiType_ && !service) &&
      ui_.ShowMessage(MessageId::kDisableCapiController, Tone::kQuestion, ButtonSet::kYesNo) !=
          MessageResult::kYes) {
    Status(StringId::kUpdateCancelled);
    file->Close();
    outcome = Outcome::kCancelled;
    return false;
  }
  // The copy is read while the link is still in its original state, before PrepareLink may take
  // the CAPI away.
  if (!KeepConfiguration()) {
    Status(StringId::kUpdateCancelled);
    file->Close();
    outcome = Outcome::kCancelled;
    return false;
  }
  if (!PrepareLink()) {
    file->Close();
    return false;
  }
  // The result is held back rather than returned at once, so that RestoreLink runs after a failed
  // transfer too; otherwise the CAPI would stay switched off.
  const bool sent = SendFile(*file);
  file->Close();
  file.reset();
  const bool restored = RestoreLink();
  // Success needs both: a device that was updated but could not be given back to the CAPI is
  // reported as a failed run.
  if (!sent || !restored) return false;
  Status(StringId::kUpdateSucceeded);
  Message(MessageId::kUpdateFinished, Tone::kSuccess);
  outcome = Outcome::kDone;
  return true;
}

bool UpdateProcedure::AnyCallActive() const {
  for (int extension = 0; extension < kExtensionCount; ++extension) {
    // An extension the telephone system has not reported yet has no known call.
    const int lamp = link_.LampState(extension);
    // Any lamp state other than these three counts as a call, so an unfamiliar state blocks the
    // update rather than letting it through.
    if (lamp != CIndThread::kLampIdle && lamp != CIndThread::kLampAbsent &&
        lamp != CIndThread::kLampNotReported) {
      return true;
    }
  }
  return false;
}

// The configuration is read and kept before anything is sent; when that
// fails, the user decides whether to go on without the copy.
bool UpdateProcedure::KeepConfiguration() {
  // Without a snapshot store no copy is wanted, and the update goes on without a question.
  if (!options_.snapshots) return true;
  Status(StringId::kUpdateKeepingConfiguration);
  ConfigSnapshot snapshot;
  bool kept = ConfigBackup(link_, nullptr, options_.snapshotTiming, ui_).ReadAll(snapshot);
  if (kept) {
    snapshot.reason = kSnapshotReason;
    std::string error;
    if (!options_.snapshots->Keep(snapshot, &error)) {
      // A store that refuses the copy is treated like a failed reading: the reason goes to the
      // trace and the user is asked below.
      Trace("The configuration before the update was not kept: %s\n", error.c_str());
      kept = false;
    }
  }
  if (kept) return true;
  return ui_.ShowMessage(MessageId::kUpdateConfigurationNotKept, Tone::kWarning,
                         ButtonSet::kOkCancel) == MessageResult::kOk;
}

bool UpdateProcedure::PrepareLink() {
  return options_.serviceUnit.empty() ? PrepareLinkWithoutService() : PrepareLinkWithService();
}

bool UpdateProcedure::PrepareLinkWithoutService() {
  if (capiType_) return true;
  if (overCapi_) {
    Status(StringId::kUpdateDisablingCapi);
    if (!options_.capi->DisableCapi()) {
      Message(MessageId::kCapiNotDisconnected, Tone::kError);
      return false;
    }
    GetClock().SleepFor(kAfterDisable);
  }
  return FindSerialPort(overCapi_);
}

bool UpdateProcedure::PrepareLinkWithService() {
  bool stopped = false;
  if (overCapi_ && !capiType_) {
    // The mode is asked for again in the next condition instead of using an else, so a link that
    // has come down to kCapiReady here goes on to be released, just like one that was there
    // already.
    if (link_.LinkMode() == LinkMode::kTransparentOpen) options_.capi->EndTransparent();
    if (link_.LinkMode() == LinkMode::kCapiReady) {
      GetClock().SleepFor(kBeforeRelease);
      // The program lets go of the CAPI before the unit is stopped, with a pause on either side of
      // the release.
      options_.capi->Shutdown();
      GetClock().SleepFor(kAfterRelease);
      Status(FillText(LoadString(StringId::kUpdateStoppingService), options_.serviceUnit));
      const int result = SwitchService(options_.serviceUnit, false);
      if (result != kServiceDone) {
        Message(MessageId::kCapiNotDisconnected, Tone::kError);
        // The driver may still be on its way down: start it again and take
        // the link back. A plain failure left it as it was, running but
        // released: take the link back as well.
        if (result == kServiceTimedOut) {
          if (SwitchService(options_.serviceUnit, true) == kServiceDone) {
            GetClock().SleepFor(kAfterServiceStart);
            // The result is not needed: the update ends here whether or not the link comes back,
            // and ReopenCapi tells the user about its own failure.
            ReopenCapi(Tone::kInformation);
          }
        } else {
          ReopenCapi(Tone::kInformation);
        }
        return false;
      }
      stopped = true;
    }
  }
  return FindSerialPort(stopped || overCapi_);
}

// Opens the serial port where the telephone system answers; a failure gives
// the telephone system back to the CAPI when it was taken from it.
bool UpdateProcedure::FindSerialPort(bool restoreOnFailure) {
  // A port that is already open is used as it is, without a search.
  if (link_.Serial().IsOpen()) return true;
  Status(LoadString(ProgressTextId::kSearchingDevice));
  unsigned port = link_.Port();
  bool found = link_.SearchDevice(port);
  if (found) {
    // The port is stored only after a successful search, so a failed one leaves the link's setting
    // alone.
    link_.SetPort(port);
    try {
      link_.Serial().Open();
    } catch (const CPortException& exception) {
      Trace("The serial port of the update did not open (code %d).\n", exception.Code());
      // A port that was found but does not open is handled from here on as if no device had
      // answered.
      found = false;
    }
  }
  if (found) return true;
  Message(MessageId::kDeviceNotFound, Tone::kError);
  if (restoreOnFailure) RestoreLink();
  // Set after RestoreLink, which writes status texts of its own and would otherwise replace this
  // one.
  Status(StringId::kUpdateCancelled);
  return false;
}

bool UpdateProcedure::SendFile(const CUpdateFile& file) {
  Status(StringId::kUpdateStarting);
  const int blocks = file.BlockCount();
  for (int block = 0; block < blocks; ++block) {
    // Every block begins with its own loader reset, the first one included.
    if (!link_.Reset(kLoaderReset)) {
      Message(MessageId::kUpdateFailed, Tone::kError);
      return false;
    }
    if (!SendRecords(file, block)) {
      Message(MessageId::kUpdateFailed, Tone::kError);
      Status(StringId::kUpdateSendingReset);
      // Through the CAPI the transparent link is rebuilt after the reset, or
      // the telephone system would be left without a link.
      if (!link_.ResetAndReconnect(capiType_ && overCapi_))
        Message(MessageId::kUpdateFailed, Tone::kError);
      return false;
    }
    const bool last = block + 1 == blocks;
    // Between blocks the device has to be ready again before the next loader reset. After the last
    // block only a CAPI-type device over the CAPI needs this step, since the identification below
    // uses the rebuilt link. With three blocks over the serial port, BlockEnd runs after the first
    // and the second only.
    if ((!last || (capiType_ && overCapi_)) && !BlockEnd()) return false;
  }
  Status(StringId::kUpdateSendingReset);
  GetClock().SleepFor(kRestartWait);
  return IdentifyAfterRestart();
}

bool UpdateProcedure::SendRecords(const CUpdateFile& file, int block) {
  view_.SetProgress(0);
  const int blocks = file.BlockCount();
  const std::size_t length = file.BlockLength(block);
  std::size_t position = 0;
  std::vector<std::uint8_t> record;
  record.reserve(CUpdateFile::kMaxStoredRecord);
  // NextRecord has already moved position past the record, so the progress shown includes the
  // record about to be sent: a first record with 3 data bytes is stored as 7 bytes and shows 25
  // percent of a 28-byte block. The loop ends on the -1 returned at the block's end.
  for (int n; (n = file.NextRecord(block, position, record)) > 0;) {
    view_.SetProgress(Percent(position, length));
    Status(BlockStatus(block, blocks, position, length));
    if (!link_.SendUpdateBlock(record.data(), record.size())) return false;
    GetClock().SleepFor(Clock::Duration(0));
  }
  return true;
}

bool UpdateProcedure::BlockEnd() {
  if (capiType_ && overCapi_) {
    // The telephone system restarts behind the controller, whose driver
    // reloads: the transparent link is built anew.
    CapiLinkControl& capi = *options_.capi;
    // The link is taken down from the top, transparent link first and CAPI second, and built up
    // below in the opposite order.
    capi.EndTransparent();
    capi.Shutdown();
    GetClock().SleepFor(kAfterRelease);
    // Initialise is tried only once the reload has been seen, because the second operand is
    // skipped when the wait fails.
    if (!capi.WaitForCapiReload() || !capi.Initialise()) {
      Message(MessageId::kUpdateFailed, Tone::kInformation);
      return false;
    }
    if (!capi.OpenTransparent()) {
      Message(MessageId::kCapiNotConnected, Tone::kInformation);
      return false;
    }
    return true;
  }
  Status(StringId::kUpdateWaitingForDevice);
  if (link_.WaitForRestartReport()) return true;
  Status(StringId::kUpdateSendingReset);
  if (!link_.ResetAndReconnect(false)) {
    ui_.ShowMessage(MessageId::kDeviceNotReset, Tone::kError, ButtonSet::kOk);
  }
  // Reached even when the reset worked: without the restart report the next block cannot follow,
  // so the transfer ends and the reset only brings the device back.
  return false;
}

// The telephone system is asked until it answers, for a bounded time (each
// unanswered identification costs its three sends; one that fails at once
// is repeated after a pause).
bool UpdateProcedure::IdentifyAfterRestart() {
  Status(LoadString(ProgressTextId::kIdentifyingDevice));
  const Clock::TimePoint start = GetClock().Now();
  IdentificationInfo info;
  for (;;) {
    const Clock::TimePoint attempt = GetClock().Now();
    if (link_.Identify(&info)) break;
    // Tested after an attempt, so the device is asked at least once even with a period of zero,
    // and the last attempt may end later than the period.
    if (ElapsedMs(start) >= options_.identifyPeriod.count()) {
      Message(MessageId::kDeviceNotRecognised, Tone::kInformation);
      return false;
    }
    if (ElapsedMs(attempt) < kIdentifyRetryPause.count()) GetClock().SleepFor(kIdentifyRetryPause);
  }
  // The settings change only after the device has answered. Transmit reads Version again
  // afterwards to fill versionAfter.
  settings_.Version = info.version;
  settings_.VersionDate = info.dateTime;
  settings_.Controller = info.type;
  view_.SetProgress(0);
  Status(StringId::kUpdateSucceeded);
  view_.ShowVersion(settings_.Version, settings_.VersionDate);
  view_.SetLastUpdate(LastUpdateText());
  return true;
}

bool UpdateProcedure::RestoreLink() {
  return options_.serviceUnit.empty() ? RestoreLinkWithoutService() : RestoreLinkWithService();
}

void UpdateProcedure::CloseSerialPort() {
  try {
    if (link_.Serial().IsOpen()) link_.Serial().Close();
  } catch (const CPortException& exception) {
    // A failure to close is only traced, so that the steps giving the device back to the CAPI
    // still run.
    Trace("The serial port of the update did not close (code %d).\n", exception.Code());
  }
}

bool UpdateProcedure::RestoreLinkWithoutService() {
  // Mirrors PrepareLinkWithoutService: where that left the CAPI alone, there is nothing to give
  // back.
  if (capiType_ || !overCapi_) return true;
  // The program's hold on the serial port ends before the controller is told to take the telephone
  // system back.
  CloseSerialPort();
  Status(StringId::kUpdateEnablingCapi);
  if (!options_.capi->EnableCapi()) {
    Message(MessageId::kCapiNotConnected, Tone::kError);
    return false;
  }
  return true;
}

bool UpdateProcedure::RestoreLinkWithService() {
  if (!overCapi_ || capiType_) return true;
  CloseSerialPort();
  Status(FillText(LoadString(StringId::kUpdateStartingService), options_.serviceUnit));
  if (SwitchService(options_.serviceUnit, true) != kServiceDone) {
    Message(MessageId::kCapiNotConnected, Tone::kError);
    return false;
  }
  // The started driver gets this pause before the CAPI is initialised, as it does after the
  // restart in PrepareLinkWithService.
  GetClock().SleepFor(kAfterServiceStart);
  Status(StringId::kUpdateEnablingCapi);
  return ReopenCapi(Tone::kInformation);
}

bool UpdateProcedure::ReopenCapi(Tone tone) {
  // The transparent link is opened only on an initialised CAPI; if the first call fails, the
  // second is skipped and one message covers both.
  if (!options_.capi->Initialise() || !options_.capi->OpenTransparent()) {
    Message(MessageId::kCapiNotConnected, tone);
    return false;
  }
  return true;
}

void UpdateProcedure::Log(Outcome outcome) {
  // An empty path switches the log off.
  if (options_.logPath.empty()) return;
  // The text for a failure is the starting value, so kFailed needs no assignment in its case.
  StringId result = StringId::kUpdateLogFailed;
  switch (outcome) {
    case Outcome::kDone:
      result = StringId::kUpdateLogDone;
      break;
    case Outcome::kCancelled:
      result = StringId::kUpdateLogCancelled;
      break;
    case Outcome::kCallActive:
      result = StringId::kUpdateLogRefused;
      break;
    case Outcome::kFileRefused:
      result = StringId::kUpdateLogFileRefused;
      break;
    case Outcome::kFailed:
      break;
  }
  entry_.result = LoadString(result);
  // An unwritable log is traced but does not change the result that Transmit returns.
  if (!UpdateLog(options_.logPath).Append(entry_)) {
    Trace("The update log %s could not be written.\n", options_.logPath.c_str());
  }
}

}  // namespace lumo
