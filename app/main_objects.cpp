#include "app/main_objects.h"

#include <chrono>

#include "app/caller_naming.h"
#include "app/message_codes.h"
#include "app/ui_services.h"
#include "capi/capi_transparent_link.h"
#include "device_link/serial_port.h"
#include "device_link/transparent_channel.h"
#include "dialing/dial_string.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "resources/string_table.h"
#include "settings/registry_problem_text.h"

namespace lumo {

namespace {

constexpr unsigned kBaudRate = 19200;
constexpr unsigned kHandshake = 1;
constexpr int kProgressSearching = 22088;
constexpr int kProgressConnecting = 22073;
constexpr int kProgressSpeedDials = 22095;
constexpr int kWelcomeLine = 22191;
constexpr std::chrono::milliseconds kWaitAfterOpen{2000};

struct SelfTestRow {
  int code;
  int message;
};

// Code 3 has no message but ends the search like every other fault.
constexpr SelfTestRow kSelfTestMessages[] = {
    {1, 10450}, {2, 10451}, {4, 10452}, {5, 10453},  {6, 10454},
    {7, 10455}, {8, 10456}, {9, 10458}, {10, 10457},
};

// Shows message 10903; a port failure that names its cause (a device without
// permission, a missing mapping) adds that to the explanation.
void ShowDeviceNotFound(const CPortException& exception) {
  if (exception.Detail().empty()) {
    ShowMessage(10903, kToneError, kButtonsOk);
    return;
  }
  ShowMessageText(LoadString(10903), LoadString(11903) + "\n\n" + exception.Detail(), kToneError,
                  kButtonsOk);
}

}  // namespace

MainObjects::MainObjects(const Options& options)
    : registry_(options.registryPath),
      drives_(DriveMapping::FromEnvironment()),
      capi_(options.capi) {
  RegistryLoadResult loaded = registry_.Load();
  registryWasNew_ = loaded.status == RegistryFileStatus::kMissing;
  settings_ = std::make_unique<CSettings>();
  settings_->LoadAll(registry_.Store(), options.screen);  // the result is not needed
  if (options.adjustSettings) options.adjustSettings(*settings_, registryWasNew_);
  link_ = std::make_unique<DeviceLink>(settings_->Port, kBaudRate, kHandshake);
  if (!capi_ && options.tryCapi) {
    ownCapi_ = std::make_unique<CapiTransparentLink>(*link_);
    capi_ = ownCapi_.get();
  }
  link_->SetTransparentChannel(capi_);
  addresses_ = std::make_unique<AddressTable>();
  speedDials_ = std::make_unique<SpeedDialDirectory>();
  charges_ = std::make_unique<ChargeTable>();
  if (options.lamps) {
    lampThread_ = std::make_unique<CLampThread>(
        [link = link_.get()](int extension) { return link->LampState(extension); }, *options.lamps);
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
  link_->SetTransparentChannel(nullptr);
  ownCapi_.reset();
  link_.reset();
  callHooks_.reset();
  hookNaming_.reset();
  lampThread_.reset();
  addresses_.reset();
  speedDials_.reset();
  if (Ui().statusReport == statusReport_.get()) Ui().statusReport = nullptr;
  statusReport_.reset();
  charges_.reset();
  settings_->SaveAll(registry_.Store());
  if (!registry_.Save())
    Trace("Settings could not be written to %s\n", registry_.FilePath().c_str());
}

std::string MainObjects::LocalPath(const std::string& settingsPath) const {
  return drives_.ToLocalPath(settingsPath).value_or(std::string());
}

bool MainObjects::OpenAddressBook() {
  bool opened = addresses_->Open(LocalPath(settings_->AddressFile));
  if (!opened) ShowMessage(10152, kToneError, kButtonsOk);
  addresses_->SetAreaCode(settings_->StdDialling);
  return opened;
}

void MainObjects::LoadSpeedDialFile() {
  speedDials_->Load(LocalPath(settings_->HotDialFile));
}

void MainObjects::CreateStatusReport() {
  statusReport_ =
      std::make_unique<CStatusReport>(CStatusReport::kDateColumn | CStatusReport::kTimeColumn);
  // From now on the core's lines (and the indication thread's) go here.
  Ui().statusReport = statusReport_.get();
}

void MainObjects::OpenChargeTable() {
  if (!charges_->Open(LocalPath(settings_->ChargeFile))) {
    ShowMessage(10500, kToneError, kButtonsOk);
  }
  charges_->SetUnitPrice(settings_->ChargeUnit);
  // Reported calls go to the table (a closed one counts them as missing),
  // through the hooks when there are any.
  link_->SetChargeRecordSink(callHooks_ ? static_cast<ChargeRecordSink*>(callHooks_.get())
                                        : charges_.get());
}

void MainObjects::LoadKeptStatusReportAndWelcome() {
  if (!statusReport_) CreateStatusReport();
  if (settings_->Flags & kFlagKeepStatusReport) {
    statusReport_->Load(LocalPath(settings_->ProtocolFile));
  }
  statusReport_->AddEntry(LoadString(kWelcomeLine), -1);
  // A registry file that could not be read completely is said here, once the
  // report exists: the settings came from defaults for what was not read, and
  // the file is kept as ".bad" before the end overwrites it.
  std::string registryNote = RegistryProblemText(registry_);
  if (!registryNote.empty()) statusReport_->AddEntry(registryNote, -1);
}

bool MainObjects::FailSearch(int messageId, int tone) {
  if (messageId) ShowMessage(messageId, tone, kButtonsOk);
  ShowProgress(kProgressClose, 100);
  return false;
}

bool MainObjects::OpenLink() {
  try {
    link_->Open(true);
    return true;
  } catch (const CPortException& exception) {
    ShowDeviceNotFound(exception);
  } catch (const std::exception& exception) {
    // A CAPI failure ends the search without a message.
    Trace("Opening the device link failed: %s\n", exception.what());
  }
  ShowProgress(kProgressClose, 100);
  return false;
}

// The transparent mode did not give an identification: leave the CAPI.
bool MainObjects::LeaveCapiMode() {
  if (link_->LinkMode() <= 3 || !capi_) return true;
  capi_->CloseTransparent();
  if (link_->LinkMode() > 3) return FailSearch(10402, kToneError);
  capi_->Shutdown();
  if (link_->LinkMode() > 0) return FailSearch(10402, kToneError);
  return true;
}

bool MainObjects::FindAndOpenSerialPort() {
  if (link_->Serial().IsOpen()) return true;
  unsigned port = link_->Port();
  if (!link_->SearchDevice(port)) return FailSearch(10903, kToneError);
  link_->SetPort(port);
  try {
    link_->Serial().Open();
  } catch (const CPortException& exception) {
    ShowDeviceNotFound(exception);
    ShowProgress(kProgressClose, 100);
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

int MainObjects::SelfTestMessage(int code) {
  for (const auto& row : kSelfTestMessages) {
    if (row.code == code) return row.message;
  }
  return 0;
}

bool MainObjects::CheckSelfTest() {
  int code = 0;
  if (!link_->ReadSelfTest(code)) return true;  // not readable: go on
  int message = SelfTestMessage(code);
  if (message) ShowMessage(message, kToneWarning, kButtonsOk);
  if (code == 0) return true;
  ShowProgress(kProgressClose, 100);
  return false;
}

bool MainObjects::SearchTelephoneSystem() {
  ShowProgress(kProgressSearching, 20);
  if (!OpenLink()) return false;
  ShowProgress(kProgressConnecting, 70);
  GetClock().SleepFor(kWaitAfterOpen);
  if (!IdentifyInto(true)) {
    if (!LeaveCapiMode()) return false;
    if (!FindAndOpenSerialPort()) return false;
    if (!IdentifyInto(false)) return FailSearch(10904, kToneInformation);
  }
  if (!CheckSelfTest()) return false;
  link_->SetGroupCallDigits(GroupCallCode(settings_->Controller));
  ShowProgress(kProgressClose, 100);
  return true;
}

bool MainObjects::ReadSpeedDials(const std::function<void()>& fillList) {
  ShowProgress(kProgressSpeedDials, 50);
  SpeedDialList list;
  bool ok = link_->ReadSpeedDials(list);
  if (ok) speedDials_->TakeFromDevice(list.numbers);
  if (fillList) fillList();
  ShowProgress(kProgressClose, 100);
  return ok;
}

void MainObjects::SaveKeptStatusReport() {
  if (statusReport_ && (settings_->Flags & kFlagKeepStatusReport)) {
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
