/*
 * Answers one request at a time on behalf of a simulated telephone system. HandleRequest looks the
 * code up in kCommands and runs its handler, which puts the reply, messages and delayed steps into
 * the Effects it is given. Table writes change working_ alone; StoreConfiguration copies it to
 * permanent_, and a restart copies permanent_ back, so unstored changes are lost. An update starts
 * with Reset value 1, goes on with UpdateBlock and ends in BeginRestart, whose delayed step
 * captures this, so the model must outlive it.
 */
#include "sim/device_model.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "sim/byte_fields.h"
#include "sim/device_messages.h"

namespace lumo::sim {

namespace {

constexpr std::uint8_t kOk = 0;
constexpr std::uint8_t kNoConnection = 1;
constexpr std::uint8_t kInternalError = 2;
constexpr std::uint8_t kTransmissionProblem = 4;
constexpr std::uint8_t kNotSupported = 255;

constexpr std::size_t kMaxIdentification = 1019;  // reply data: status, text, NUL
constexpr std::size_t kMaxDialNumber = 30;
constexpr std::size_t kDiversionFieldWidth = 21;
constexpr std::uint8_t kDataRecord = 0x00;
constexpr std::uint8_t kEndOfFileRecord = 0x01;

// Bit 6 marks a reply: request 0x01 is answered as 0x41 and 0x81 as 0xC1.
std::uint8_t ReplyCode(std::uint8_t code) {
  return static_cast<std::uint8_t>(code | 0x40);
}

void Status(Effects& fx, std::uint8_t code, std::uint8_t status) {
  fx.SetReply(ReplyCode(code), {status});
}

// An update record is stored as length L, address (2 bytes), record type and
// L data bytes; the end-of-file record closes a block.
bool IsEndOfFileRecord(const std::vector<std::uint8_t>& record) {
  // The size test comes first because it guards both the subtraction and record[3]. The shortest
  // match is 00 00 00 01: size 4, length 0, type 1.
  return record.size() >= 4 && record[0] == record.size() - 4 && record[3] == kEndOfFileRecord;
}

std::string BuildIdentification(const SimOptions& o) {
  if (!o.identificationText.empty()) return o.identificationText;
  // The PC does not use the value of the last pair, so a closing pair follows.
  return "$Version: " + o.version + "$Date: " + o.firmwareDate + "$Time: " + o.firmwareTime +
         "$Type: " + o.type + "$Subtype: " + o.subtype + "$Update: " + o.update + "$End: -";
}

}  // namespace

// Several codes share a handler, which is why handlers are passed the code. A second entry for a
// code would never run, since the search stops at the first match.
const DeviceModel::Command DeviceModel::kCommands[] = {
    {0x01, &DeviceModel::ReadTable},          {0x02, &DeviceModel::ReadTable},
    {0x03, &DeviceModel::ReadTable},          {0x04, &DeviceModel::ReadTable},
    {0x05, &DeviceModel::ReadTable},          {0x06, &DeviceModel::ReadTable},
    {0x07, &DeviceModel::ReadTable},          {0x08, &DeviceModel::ReportExchangeDiversions},
    {0x09, &DeviceModel::Identify},           {0x0A, &DeviceModel::SelfTest},
    {0x0B, &DeviceModel::ReadCharges},        {0x80, &DeviceModel::DialOrHangUp},
    {0x81, &DeviceModel::WriteTable},         {0x82, &DeviceModel::WriteTable},
    {0x83, &DeviceModel::WriteTable},         {0x84, &DeviceModel::WriteTable},
    {0x85, &DeviceModel::WriteTable},         {0x86, &DeviceModel::WriteTable},
    {0x87, &DeviceModel::WriteTable},         {0x88, &DeviceModel::ProgramExchangeDiversion},
    {0x89, &DeviceModel::StoreConfiguration}, {0x8A, &DeviceModel::ServiceTest},
    {0x8B, &DeviceModel::ClearCharges},       {0x90, &DeviceModel::Reset},
    {0x91, &DeviceModel::UpdateBlock},
};

// The class declares options_ first, so it is ready when Today() and BuildIdentification read it;
// keep that order. Both memories start with factory values and keep them unless the file loads.
DeviceModel::DeviceModel(SimOptions options)
    : options_(std::move(options)),
      working_(SimConfig::Factory()),
      permanent_(working_),
      charges_(Today()),
      calls_(options_, working_,
             [this](int extension, const std::string& number, std::uint32_t units,
                    std::uint32_t seconds,
                    Effects& fx) { BookCharge(extension, number, units, seconds, fx); }),
      identification_(BuildIdentification(options_)),
      selfTestCode_(options_.selfTestCode) {
  if (!options_.storageFile.empty()) {
    SimConfig stored;
    storageStatus_ = StateFile(options_.storageFile).Load(&stored);
    if (storageStatus_ == StateFile::Status::kLoaded) permanent_ = working_ = stored;
  }
}

DeviceDate DeviceModel::Today() const {
  if (options_.fixedDate) return *options_.fixedDate;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

std::string DeviceModel::IdentificationText() const {
  return identification_;
}

void DeviceModel::HandleRequest(std::uint8_t code, const std::vector<std::uint8_t>& data,
                                Effects& fx) {
  for (const Command& command : kCommands) {
    if (command.code == code) {
      (this->*command.handler)(code, data, fx);
      return;
    }
  }
  Status(fx, code, kNotSupported);
}

// Masking bit 7 lets a read and its write reach the same table: 0x83 & 0x7F is 0x03. The pointer
// leads straight into working_, so writing through it changes the live configuration.
std::uint8_t* DeviceModel::Table(std::uint8_t code, std::size_t* size) {
  auto pick = [size](auto& table) {
    *size = table.size();
    return table.data();
  };
  switch (code & 0x7F) {
    case 0x01:
      return pick(working_.msns);
    case 0x02:
      return pick(working_.externalLines);
    case 0x03:
      return pick(working_.callWaitingSuppression);
    case 0x04:
      return pick(working_.groupCall);
    case 0x05:
      return pick(working_.speedDials);
    case 0x06:
      return pick(working_.diversions);
    case 0x07:
      return pick(working_.clipClir);
    default:
      *size = 0;
      return nullptr;
  }
}

void DeviceModel::ReadTable(std::uint8_t code, const std::vector<std::uint8_t>&, Effects& fx) {
  std::size_t size = 0;
  const std::uint8_t* table = Table(code, &size);
  std::vector<std::uint8_t> reply{kOk};
  reply.insert(reply.end(), table, table + size);
  fx.SetReply(ReplyCode(code), std::move(reply));
}

void DeviceModel::WriteTable(std::uint8_t code, const std::vector<std::uint8_t>& data,
                             Effects& fx) {
  std::size_t size = 0;
  std::uint8_t* table = Table(code, &size);
  // Only a complete table is taken, which keeps the copy within bounds; a wrong length leaves the
  // table as it was.
  if (data.size() != size) return Status(fx, code, kTransmissionProblem);
  std::memcpy(table, data.data(), size);
  Status(fx, code, kOk);
}

// Answers at once, then schedules one message for each diversion active now: with a pause p they
// leave after p, 2p, 3p. Each step holds its own copy, so programming a diversion meanwhile does
// not alter the reports.
void DeviceModel::ReportExchangeDiversions(std::uint8_t code, const std::vector<std::uint8_t>&,
                                           Effects& fx) {
  Status(fx, code, kOk);
  // The device asks the exchange and passes each answer on as it comes in.
  Clock::Duration delay = options_.diversionReportPause;
  for (const ExchangeDiversions::Entry& entry : exchange_.Active()) {
    std::vector<std::uint8_t> report =
        ExchangeDiversionData(entry.kind, entry.msn, entry.destination);
    fx.After(delay, [report](Effects& later) { later.Send(kExchangeDiversionMessage, report); });
    delay += options_.diversionReportPause;
  }
}

// Cuts the text to 1019 characters before adding the closing zero, so the reply has at most 1 +
// 1019 + 1 = 1021 bytes and keeps its terminator.
void DeviceModel::Identify(std::uint8_t code, const std::vector<std::uint8_t>&, Effects& fx) {
  std::string text = identification_.substr(0, kMaxIdentification);
  std::vector<std::uint8_t> reply{kOk};
  reply.insert(reply.end(), text.begin(), text.end());
  reply.push_back(0);
  fx.SetReply(ReplyCode(code), std::move(reply));
}

// No reply is set now; the delayed step gives it. The result is fixed at the request, so
// SetSelfTestCode in the meantime counts for later tests only.
void DeviceModel::SelfTest(std::uint8_t code, const std::vector<std::uint8_t>&, Effects& fx) {
  const auto result = static_cast<std::uint8_t>(selfTestCode_);
  fx.After(options_.selfTestDuration,
           [code, result](Effects& later) { Status(later, code, result); });
}

void DeviceModel::ReadCharges(std::uint8_t code, const std::vector<std::uint8_t>&, Effects& fx) {
  charges_.MoveTo(Today());
  std::vector<std::uint8_t> reply{kOk};
  std::vector<std::uint8_t> counters = charges_.Data();
  reply.insert(reply.end(), counters.begin(), counters.end());
  fx.SetReply(ReplyCode(code), std::move(reply));
}

void DeviceModel::DialOrHangUp(std::uint8_t code, const std::vector<std::uint8_t>& data,
                               Effects& fx) {
  // Byte 0 is the extension, 0 to 3, and the rest is the number: 1 byte hangs up, 2 to 31 bytes
  // dial. The empty test must come before data[0] is read.
  if (data.empty() || data[0] > 3 || data.size() > 1 + kMaxDialNumber) {
    return Status(fx, code, kTransmissionProblem);
  }
  const int extension = data[0];
  // SimDevice sends the reply before the messages that the call model queues.
  if (data.size() == 1) {
    Status(fx, code, kOk);
    calls_.HangUp(extension, fx);
  } else {
    Status(fx, code, calls_.Dial(extension, GetText(&data[1], data.size() - 1), fx));
  }
}

void DeviceModel::ProgramExchangeDiversion(std::uint8_t code, const std::vector<std::uint8_t>& data,
                                           Effects& fx) {
  // The 44 bytes are the kind, one byte not read here, the MSN at 2 to 22 and the destination at
  // 23 to 43. With the kind checked, Program can refuse only an eleventh MSN.
  if (data.size() != 2 + 2 * kDiversionFieldWidth || data[0] > 2) {
    return Status(fx, code, kTransmissionProblem);
  }
  // The exchange refuses a diversion for more MSNs than the access has.
  const bool taken =
      exchange_.Program(data[0], GetText(&data[2], kDiversionFieldWidth),
                        GetText(&data[2 + kDiversionFieldWidth], kDiversionFieldWidth));
  Status(fx, code, taken ? kOk : kNoConnection);
}

// Value 1 stores the working configuration; value 2 first resets it to factory values. The work is
// done at once and only the reply waits for storeDuration. Without a storage file, permanent_
// alone takes the configuration.
void DeviceModel::StoreConfiguration(std::uint8_t code, const std::vector<std::uint8_t>& data,
                                     Effects& fx) {
  if (data.size() != 1) return Status(fx, code, kTransmissionProblem);
  if (data[0] == 2) {
    // This comes before the store, so factory values stay in working_ even when writing the file
    // fails.
    working_ = SimConfig::Factory();
  } else if (data[0] != 1) {
    return Status(fx, code, kNotSupported);
  }
  // The permanent memory changes only when it could be written: after a
  // failed store a restart brings back what was stored before, as the file does.
  const bool stored =
      options_.storageFile.empty() || StateFile(options_.storageFile).Store(working_);
  if (stored) permanent_ = working_;
  if (stored && !options_.storageFile.empty()) storageStatus_ = StateFile::Status::kLoaded;
  const std::uint8_t status = stored ? kOk : kInternalError;
  fx.After(options_.storeDuration, [code, status](Effects& later) { Status(later, code, status); });
}

void DeviceModel::ServiceTest(std::uint8_t code, const std::vector<std::uint8_t>& data,
                              Effects& fx) {
  if (data.size() != 1) return Status(fx, code, kTransmissionProblem);
  if (data[0] != 0x60 && data[0] != 0x61) return Status(fx, code, kNotSupported);
  serviceTests_.push_back(data[0]);
  Status(fx, code, kOk);
}

void DeviceModel::ClearCharges(std::uint8_t code, const std::vector<std::uint8_t>& data,
                               Effects& fx) {
  if (data.size() != 1) return Status(fx, code, kTransmissionProblem);
  if (data[0] > 1) return Status(fx, code, kNotSupported);
  charges_.Clear(data[0] == 1);
  Status(fx, code, kOk);
}

// The status is set as the reply, which dropQueuedMessages in BeginRestart does not remove. Values
// other than 1 restart at once; with 1 the restart waits until UpdateBlock sees an end-of-file
// record.
void DeviceModel::Reset(std::uint8_t code, const std::vector<std::uint8_t>& data, Effects& fx) {
  if (data.size() != 1) return Status(fx, code, kTransmissionProblem);
  Status(fx, code, kOk);
  if (data[0] == 1) {
    // Mode 1: the loader takes update records until a block's end record.
    updateMode_ = true;
  } else {
    BeginRestart(fx);
  }
}

void DeviceModel::UpdateBlock(std::uint8_t code, const std::vector<std::uint8_t>& data,
                              Effects& fx) {
  if (data.empty()) return Status(fx, code, kTransmissionProblem);
  ++updateRecordCount_;
  // A record that would take the total past 8 MiB is not kept, but it is still counted and
  // acknowledged and can still end the block.
  if (updateBytes_ + data.size() <= kMaxUpdateBytes) {
    updateBytes_ += data.size();
    updateRecords_.push_back(data);
    // The payload starts at byte 4: 02 00 10 00 41 42 appends the two bytes 41 42.
    if (data.size() >= 4 && data[3] == kDataRecord)
      firmwareImage_.append(data.begin() + 4, data.end());
  }
  Status(fx, code, kOk);
  if (updateMode_ && IsEndOfFileRecord(data)) {
    updateMode_ = false;
    ++updateBlocks_;
    TakeFirmwareIdentity();
    BeginRestart(fx);
  }
}

// The rebuild also replaces a text set through SetIdentificationText, as that call does not touch
// options_.identificationText.
void DeviceModel::SetUpdateType(const std::string& type) {
  options_.update = type;
  if (options_.identificationText.empty()) identification_ = BuildIdentification(options_);
}

void DeviceModel::TakeFirmwareIdentity() {
  // A field's value runs to the next '$' or zero byte, at most 29 characters
  // as the PC reads them.
  auto field = [this](const std::string& key, std::string& value) {
    // The image keeps growing from block to block, so the last occurrence is the newest. A missing
    // key leaves the old value.
    const std::size_t at = firmwareImage_.rfind("$" + key + ": ");
    if (at == std::string::npos) return;
    // The 3 covers '$', ':' and the blank: in "$Date: 15.03.01$" the value starts 7 characters
    // after the '$'.
    const std::size_t from = at + key.size() + 3;
    // The explicit length 2 keeps the zero byte in the search set. Without a terminator end is
    // npos, and the limit of 29 applies.
    const std::size_t end = firmwareImage_.find_first_of(std::string("$\0", 2), from);
    value = firmwareImage_.substr(from, std::min<std::size_t>(end - from, 29));
  };
  field("Version", options_.version);
  field("Date", options_.firmwareDate);
  field("Time", options_.firmwareTime);
  if (options_.identificationText.empty()) identification_ = BuildIdentification(options_);
}

void DeviceModel::BeginRestart(Effects& fx) {
  // The device forgets its calls and everything it still meant to do. Calls
  // it ended are reported after the restart report: the PC still shows them.
  restarting_ = true;
  // Both flags are read before Restart clears the calls, since the delayed report needs them.
  const bool hadCalls = calls_.AnyCall();
  const bool hadCallWaiting = calls_.AnyCallWaiting();
  calls_.Restart();
  // Steps from earlier requests, such as a pending self-test reply, go too; the step added next
  // stays because it belongs to this Effects.
  fx.dropQueuedMessages = true;
  fx.After(options_.restartPause, [this, hadCalls, hadCallWaiting](Effects& later) {
    restarting_ = false;
    updateMode_ = false;
    working_ = permanent_;
    // Calls() leaves the call model reachable during the pause, so it is cleared again before the
    // device reports itself.
    calls_.Restart();
    ++restarts_;
    later.Send(kRestartMessage, {0}, /*needsAck=*/false);
    calls_.ReportAfterRestart(later, hadCalls, hadCallWaiting);
  });
}

void DeviceModel::BookCharge(int extension, const std::string& number, std::uint32_t units,
                             std::uint32_t seconds, Effects& fx) {
  // The date is taken once, so the counters and the record agree even around midnight.
  const DeviceDate today = Today();
  charges_.AddCall(extension, units, today);
  ChargeRecord record;
  record.extension = extension;
  record.number = number;
  // Values are capped at 16 bits: 70000 is reported as 65535 instead of wrapping to 4464. AddCall
  // has already been given the full units.
  record.units = static_cast<std::uint16_t>(std::min<std::uint32_t>(units, 0xFFFF));
  record.seconds = static_cast<std::uint16_t>(std::min<std::uint32_t>(seconds, 0xFFFF));
  record.date = today;
  fx.Send(kChargeRecordMessage, ChargeRecordData(record, options_.longChargeRecords));
}

}  // namespace lumo::sim
