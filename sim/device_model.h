#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/call_model.h"
#include "sim/effects.h"
#include "sim/exchange_diversions.h"
#include "sim/sim_charges.h"
#include "sim/sim_config.h"
#include "sim/sim_options.h"
#include "sim/state_file.h"

namespace lumo::sim {

// The telephone system's logic without threads or bytes on a line: it takes
// one request (code and data) and says what to answer, what to report and what
// to do later (Effects). Not thread-safe: SimDevice serialises every call.
//
// Status bytes of the replies: 0 done, 1 no connection possible, 2 internal
// error (the permanent memory could not be written), 3 extension busy,
// 4 transmission problem (request data of the wrong length or form), 255 not
// supported (unknown request code or sub-function).
class DeviceModel {
 public:
  explicit DeviceModel(SimOptions options);

  const SimOptions& Options() const { return options_; }

  void HandleRequest(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx);

  // While the device restarts it takes no requests.
  bool Restarting() const { return restarting_; }

  SimConfig& Config() { return working_; }
  const SimConfig& Config() const { return working_; }
  const SimConfig& PermanentConfig() const { return permanent_; }
  StateFile::Status StorageStatus() const { return storageStatus_; }
  ExchangeDiversions& Exchange() { return exchange_; }
  const ExchangeDiversions& Exchange() const { return exchange_; }
  SimCharges& Charges() { return charges_; }
  const SimCharges& Charges() const { return charges_; }
  CallModel& Calls() { return calls_; }
  const CallModel& Calls() const { return calls_; }

  std::string IdentificationText() const;
  void SetIdentificationText(std::string text) { identification_ = std::move(text); }
  int SelfTestCode() const { return selfTestCode_; }
  void SetSelfTestCode(int code) { selfTestCode_ = code; }
  void SetDate(std::optional<DeviceDate> date) { options_.fixedDate = date; }
  DeviceDate Today() const;

  // The update records received, in order; after kMaxUpdateBytes of them
  // only their count goes on (the device's flash is full).
  static constexpr std::size_t kMaxUpdateBytes = 8u << 20;
  const std::vector<std::vector<std::uint8_t>>& UpdateRecords() const { return updateRecords_; }
  std::size_t UpdateRecordCount() const { return updateRecordCount_; }
  int UpdateBlocksCompleted() const { return updateBlocks_; }
  bool InUpdateMode() const { return updateMode_; }
  int Restarts() const { return restarts_; }
  // The firmware version and date the identification reports ("01.03.36",
  // "15.03.01"); an update whose data carry "$Version: " (and "$Date: ",
  // "$Time: ") texts, as the firmware's own identification, changes them
  // when its block ends.
  const std::string& FirmwareVersion() const { return options_.version; }
  const std::string& FirmwareDate() const { return options_.firmwareDate; }
  // The update type the identification reports ("COM", "Capi").
  void SetUpdateType(const std::string& type);
  const std::vector<int>& ServiceTests() const { return serviceTests_; }

 private:
  using Handler = void (DeviceModel::*)(std::uint8_t code, const std::vector<std::uint8_t>& data,
                                        Effects& fx);
  struct Command {
    std::uint8_t code;
    Handler handler;
  };
  static const Command kCommands[];

  void ReadTable(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx);
  void WriteTable(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx);
  void ReportExchangeDiversions(std::uint8_t code, const std::vector<std::uint8_t>& data,
                                Effects& fx);
  void Identify(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx);
  void SelfTest(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx);
  void ReadCharges(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx);
  void DialOrHangUp(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx);
  void ProgramExchangeDiversion(std::uint8_t code, const std::vector<std::uint8_t>& data,
                                Effects& fx);
  void StoreConfiguration(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx);
  void ServiceTest(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx);
  void ClearCharges(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx);
  void Reset(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx);
  void UpdateBlock(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx);

  // The table a read (0x01..0x07) or write (0x81..0x87) code works on.
  std::uint8_t* Table(std::uint8_t code, std::size_t* size);
  void BeginRestart(Effects& fx);
  // Takes the firmware's identification fields from the update data received.
  void TakeFirmwareIdentity();
  void BookCharge(int extension, const std::string& number, std::uint32_t units,
                  std::uint32_t seconds, Effects& fx);

  SimOptions options_;
  SimConfig working_;
  SimConfig permanent_;
  StateFile::Status storageStatus_ = StateFile::Status::kMissing;
  ExchangeDiversions exchange_;
  SimCharges charges_;
  CallModel calls_;
  std::string identification_;
  int selfTestCode_;
  bool restarting_ = false;
  bool updateMode_ = false;
  int updateBlocks_ = 0;
  int restarts_ = 0;
  std::vector<std::vector<std::uint8_t>> updateRecords_;
  std::size_t updateRecordCount_ = 0;
  std::size_t updateBytes_ = 0;
  // The data bytes of the update's data records, in the order received.
  std::string firmwareImage_;
  std::vector<int> serviceTests_;
};

}  // namespace lumo::sim
