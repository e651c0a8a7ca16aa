#include "app/main_objects.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "app/caller_naming.h"
#include "capi/capi_transparent_link.h"
#include "device_link/capi_link_control.h"
#include "device_link/self_test_message.h"
#include "device_link/serial_port.h"
#include "dialing/dial_string.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "resources/string_table.h"
#include "settings/registry_problem_text.h"

namespace lumo {

namespace {

constexpr unsigned kBaudRate = 19200;
constexpr unsigned kHandshake = 1;
constexpr std::chrono::milliseconds kWaitAfterOpen{2000};

// Shows MessageId::kDeviceNotFound; a port failure that names its cause (a
// device without permission, a missing mapping) adds that to the explanation.
void ShowDeviceNotFound(const UiServices& ui, const CPortException& exception) {
  if (exception.Detail().empty()) {
    ui.ShowMessage(MessageId::kDeviceNotFound, Tone::kError, ButtonSet::kOk);
    return;
  }
  ui.ShowMessageText(LoadString(MessageId::kDeviceNotFound),
                     LoadExplanation(MessageId::kDeviceNotFound) + "\n\n" + exception.Detail(),
                     Tone::kError, ButtonSet::kOk);
}

// The note for a speed dial file that Load left alone (empty when none).
std::string SpeedDialProblemText(const SpeedDialDirectory& speedDials) {
  using Problem = SpeedDialDirectory::FileProblem;
  if (speedDials.Problem() == Problem::kNone) return {};
  std::string text =
      LoadString(speedDials.Problem() == Problem::kTooLong ? StringId::kSpeedDialFileTooLong
                                                           : StringId::kSpeedDialFileOtherBytes);
  // The byte first: a "%1" in the path stays as it is.
  if (std::size_t at = text.find("%2"); at != std::string::npos) {
    text.replace(at, 2, std::to_string(speedDials.ProblemOffset() + 1));
  }
  if (std::size_t at = text.find("%1"); at != std::string::npos) {
    text.replace(at, 2, speedDials.Path());
  }
  return text;
}

// The note for a kept status report of which only the last lines were loaded.
std::string LinesLeftOutText(const std::string& path) {
  std::string text = LoadString(StringId::kStatusReportLinesLeftOut);
  if (std::size_t at = text.find("%2"); at != std::string::npos) {
    text.replace(at, 2, std::to_string(CStatusReport::kMaxLoadedLines));
  }
  if (std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, path);
  return text;
}

std::string ErrorText(int error) {
  if (error == 0) error = EIO;  // failed without saying why
  return std::generic_category().message(error);
}

// text with "%1" replaced by the file and "%2" by the reason (the reason first:
// a "%2" in the path stays as it is).
std::string WithFileAndReason(std::string text, const std::string& path,
                              const std::string& reason) {
  if (std::size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, reason);
  if (std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, path);
  return text;
}

}  // namespace

MainObjects::MainObjects(const Options& options)
    : ui_(options.ui),
      registry_(options.registryPath),
      drives_(DriveMapping::FromEnvironment()),
      capi_(options.capi),
      snapshots_(options.snapshotFolder) {
  RegistryLoadResult loaded = registry_.Load();
  registryWasNew_ = loaded.status == RegistryFileStatus::kMissing;
  settings_ = std::make_unique<CSettings>();
  settings_->LoadAll(registry_.Store(), options.screen);  // the result is not needed
  if (options.adjustSettings) options.adjustSettings(*settings_, registryWasNew_);
  // The report exists before the link: the link's threads write into this one
  // report from their start to their end.
  statusReport_ =
      std::make_unique<CStatusReport>(ui_, CStatusReport::kDateColumn | CStatusReport::kTimeColumn);
  UiServices linkUi = ui_;
  linkUi.statusReport = statusReport_.get();
  link_ = std::make_unique<DeviceLink>(settings_->Port, kBaudRate, kHandshake, linkUi);
  if (!capi_ && options.tryCapi) {
    ownCapi_ = std::make_unique<CapiTransparentLink>(*link_);
    capi_ = ownCapi_.get();
  }
  link_->SetTransparentChannel(capi_);
  transfer_ = std::make_unique<ConfigTransfer>(
      *link_, knownConfiguration_, ConfigTransfer::Options{&snapshots_, settings_.get()}, linkUi);
  addresses_ = std::make_unique<AddressTable>();
  speedDials_ = std::make_unique<SpeedDialDirectory>();
  charges_ = std::make_unique<ChargeTable>(ui_);
  if (options.lamps) {
    lampThread_ = std::make_unique<CLampThread>(
        [link = link_.get()](int extension) { return link->LampState(extension); }, *options.lamps,
        ui_);
    link_->SetLampThreadControl(lampThread_.get());
  }
  if (!options.hookFolder.empty()) StartCallHooks(options);
}

// The hooks see the call events where they arise and the charge records on
// their way to the table.
void MainObjects::StartCallHooks(const Options& options) {
  hookNaming_ = std::make_unique<UiThreadNaming>(
      options.runOnUiThread, [table = addresses_.get()](const std::string& number) {
        return NameFromAddressBook(*table, number);
      });
  CallHooks::Options hooks;
  hooks.folder = options.hookFolder;
  hooks.naming = hookNaming_->Naming();
  hooks.amountOf = [table = charges_.get()](unsigned units) -> std::optional<double> {
    if (table->UnitPrice() <= 0) return std::nullopt;
    return table->Amount(units);
  };
  hooks.chargeTable = charges_.get();
  callHooks_ = std::make_unique<CallHooks>(std::move(hooks));
  link_->SetCallEventSink(callHooks_.get());
}

MainObjects::~MainObjects() {
  CloseAll();
  // Deletion order: device link, address table, speed dial directory, status
  // report, charge table; then the settings reach the registry.
  // The CAPI link refers to the device link: it goes first, after the link
  // stopped using it.
  transfer_.reset();  // it is the link's receiver of exchange diversion reports
  link_->SetTransparentChannel(nullptr);
  ownCapi_.reset();
  link_.reset();
  callHooks_.reset();
  hookNaming_.reset();
  lampThread_.reset();
  addresses_.reset();
  speedDials_.reset();
  statusReport_.reset();
  charges_.reset();
  SaveSettings();
}

void MainObjects::SaveSettings() {
  settings_->SaveAll(registry_.Store());
  for (;;) {
    if (registry_.Save()) return;
    const std::string& path = registry_.FilePath();
    const std::string reason = ErrorText(registry_.LastError());
    Trace("Settings could not be written to %s: %s", path.c_str(), reason.c_str());
    // The message names the file and the reason; the user may make room (or
    // the folder writable) and try again before the settings are gone.
    MessageResult answer = ui_.ShowMessageText(
        LoadString(MessageId::kSettingsNotSaved),
        WithFileAndReason(LoadExplanation(MessageId::kSettingsNotSaved), path, reason),
        Tone::kError, ButtonSet::kRetryCancel);
    if (answer == MessageResult::kRetry) continue;
    // Also said where it outlives the window: a program ended by a signal
    // answers its messages as a silent user, and nobody saw the message.
    std::string lost = WithFileAndReason(LoadString(StringId::kSettingsLost), path, reason);
    std::fprintf(stderr, "%s\n", lost.c_str());
    Trace("Settings of this session not saved: %s: %s", path.c_str(), reason.c_str());
    return;
  }
}

std::string MainObjects::LocalPath(const std::string& settingsPath) const {
  return drives_.ToLocalPath(settingsPath).value_or(std::string());
}

bool MainObjects::OpenAddressBook() {
  bool opened = addresses_->Open(LocalPath(settings_->AddressFile));
  if (!opened) ui_.ShowMessage(MessageId::kAddressBookNotOpened, Tone::kError, ButtonSet::kOk);
  addresses_->SetAreaCode(settings_->StdDialling);
  return opened;
}

void MainObjects::LoadSpeedDialFile() {
  speedDials_->Load(LocalPath(settings_->HotDialFile));
}

void MainObjects::OpenChargeTable() {
  if (!charges_->Open(LocalPath(settings_->ChargeFile))) {
    ui_.ShowMessage(MessageId::kChargeFileNotOpened, Tone::kError, ButtonSet::kOk);
  }
  charges_->SetUnitPrice(settings_->ChargeUnit);
  // Reported calls go to the table (a closed one counts them as missing),
  // through the hooks when there are any.
  link_->SetChargeRecordSink(callHooks_ ? static_cast<ChargeRecordSink*>(callHooks_.get())
                                        : charges_.get());
}

void MainObjects::LoadKeptStatusReportAndWelcome() {
  if (settings_->Flags & kFlagKeepStatusReport) {
    statusReport_->Load(LocalPath(settings_->ProtocolFile));
  }
  statusReport_->AddEntry(LoadString(StringId::kWelcomeLine), -1);
  // A registry file that could not be read completely is said here, once the
  // report exists: the settings came from defaults for what was not read, and
  // the file is kept as ".bad" before the end overwrites it.
  std::string registryNote = RegistryProblemText(registry_);
  if (!registryNote.empty()) statusReport_->AddEntry(registryNote, -1);
  // So is a speed dial file that is not read and will not be written.
  std::string speedDialNote = SpeedDialProblemText(*speedDials_);
  if (!speedDialNote.empty()) statusReport_->AddEntry(speedDialNote, -1);
  // And a kept report too long to load whole.
  if (statusReport_->LeftOutOlderLines()) {
    statusReport_->AddEntry(LinesLeftOutText(LocalPath(settings_->ProtocolFile)), -1);
  }
}

bool MainObjects::FailSearch(MessageId message, Tone tone) {
  ui_.ShowMessage(message, tone, ButtonSet::kOk);
  ui_.ShowProgress(kProgressClose, 100);
  return false;
}

bool MainObjects::OpenLink() {
  try {
    link_->Open(true);
    return true;
  } catch (const CPortException& exception) {
    ShowDeviceNotFound(ui_, exception);
  } catch (const std::exception& exception) {
    // A CAPI failure ends the search without a message.
    Trace("Opening the device link failed: %s\n", exception.what());
  }
  ui_.ShowProgress(kProgressClose, 100);
  return false;
}

// The transparent mode did not give an identification: leave the CAPI.
bool MainObjects::LeaveCapiMode() {
  if (link_->LinkMode() <= LinkMode::kCapiReady || !capi_) return true;
  capi_->CloseTransparent();
  if (link_->LinkMode() > LinkMode::kCapiReady)
    return FailSearch(MessageId::kCapiNotDisconnected, Tone::kError);
  capi_->Shutdown();
  if (link_->LinkMode() > LinkMode::kCapiNotLoaded)
    return FailSearch(MessageId::kCapiNotDisconnected, Tone::kError);
  return true;
}

bool MainObjects::FindAndOpenSerialPort() {
  if (link_->Serial().IsOpen()) return true;
  unsigned port = link_->Port();
  if (!link_->SearchDevice(port)) return FailSearch(MessageId::kDeviceNotFound, Tone::kError);
  link_->SetPort(port);
  try {
    link_->Serial().Open();
  } catch (const CPortException& exception) {
    ShowDeviceNotFound(ui_, exception);
    ui_.ShowProgress(kProgressClose, 100);
    return false;
  }
  return true;
}

bool MainObjects::IdentifyInto(bool withUpdateType) {
  IdentificationInfo info;
  if (!link_->Identify(&info)) return false;
  settings_->Version = info.version;
  settings_->VersionDate = info.dateTime;
  settings_->Controller = info.type;
  if (withUpdateType) settings_->UpdateType = info.update;
  return true;
}

bool MainObjects::CheckSelfTest() {
  int code = 0;
  if (!link_->ReadSelfTest(code)) return true;  // not readable: go on
  // Code 3 has no message but ends the search like every other fault.
  if (std::optional<MessageId> message = SelfTestMessage(code)) {
    ui_.ShowMessage(*message, Tone::kWarning, ButtonSet::kOk);
  }
  if (code == 0) return true;
  ui_.ShowProgress(kProgressClose, 100);
  return false;
}

bool MainObjects::SearchTelephoneSystem() {
  ui_.ShowProgress(ProgressTextId::kSearchingDevice, 20);
  if (!OpenLink()) return false;
  ui_.ShowProgress(ProgressTextId::kIdentifyingDevice, 70);
  GetClock().SleepFor(kWaitAfterOpen);
  if (!IdentifyInto(true)) {
    if (!LeaveCapiMode()) return false;
    if (!FindAndOpenSerialPort()) return false;
    if (!IdentifyInto(false))
      return FailSearch(MessageId::kDeviceNotRecognised, Tone::kInformation);
  }
  // Identified: the telephone system is there, and its lamps count as free.
  link_->SetUnreportedLampsIdle();
  if (!CheckSelfTest()) return false;
  link_->SetGroupCallDigits(GroupCallCode(settings_->Controller));
  ui_.ShowProgress(kProgressClose, 100);
  return true;
}

bool MainObjects::ReadSpeedDials(const std::function<void()>& fillList) {
  ui_.ShowProgress(ProgressTextId::kReadingSpeedDials, 50);
  SpeedDialList list;
  bool ok = link_->ReadSpeedDials(list);
  if (ok) speedDials_->TakeFromDevice(list.numbers);
  if (fillList) fillList();
  ui_.ShowProgress(kProgressClose, 100);
  return ok;
}

void MainObjects::SaveKeptStatusReport() {
  if (settings_->Flags & kFlagKeepStatusReport) {
    statusReport_->Save(LocalPath(settings_->ProtocolFile));
  }
}

void MainObjects::SaveOnExit(unsigned activeSlot, const WindowRectangle& windowRect) {
  settings_->ActiveSlot = activeSlot;
  SaveKeptStatusReport();
  settings_->WindowRect = windowRect;
}

void MainObjects::SaveOnSessionEnd(const WindowRectangle& windowRect) {
  settings_->WindowRect = windowRect;
  SaveKeptStatusReport();
}

void MainObjects::CloseAll() {
  if (closed_) return;
  closed_ = true;
  try {
    link_->Close();
  } catch (const std::exception& exception) {
    Trace("Closing the device link: %s\n", exception.what());
  }
  if (callHooks_) {
    hookNaming_->Disable();  // the address table closes next
    callHooks_->Stop();
  }
  addresses_->Close();
  speedDials_->Save();  // written in any case
  charges_->Close();
  if (lampThread_) lampThread_->Stop();
}

}  // namespace lumo
