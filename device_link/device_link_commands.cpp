// The device's command set: one operation per request, each building its
// request data, running Transact, decoding the reply into the caller's
// structures and showing its own errors.
#include <algorithm>
#include <array>

#include "device_link/byte_order.h"
#include "device_link/device_date.h"
#include "device_link/device_link.h"
#include "device_link/device_text.h"
#include "device_link/identification_parser.h"
#include "device_link/msn_block.h"
#include "device_link/reply_decoder.h"
#include "platform/code_page.h"
#include "platform/trace.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

// Request codes.
enum Command : std::uint8_t {
  // The reply to a request carries its code with 0x40 set: 0x01 is answered by 0x41, 0x81 by 0xC1.
  // From 0x01 to 0x08 the write or programming request is the read code plus 0x80; beyond that the
  // two halves do not pair throughout (0x09 identifies, 0x89 stores).
  kReadMsns = 0x01,
  kReadExternalLines = 0x02,
  kReadCallWaitingSuppression = 0x03,
  kReadGroupCall = 0x04,
  kReadSpeedDials = 0x05,
  kReadDiversions = 0x06,
  kReadClipClir = 0x07,
  kRequestExchangeDiversions = 0x08,
  kIdentify = 0x09,
  kReadSelfTest = 0x0A,
  kReadChargeCounters = 0x0B,
  // Shared by Dial and HangUp: Dial sends the extension plus a number field (21 or 31 bytes),
  // HangUp the extension byte alone.
  kDialOrHangUp = 0x80,
  kWriteMsns = 0x81,
  kWriteExternalLines = 0x82,
  kWriteCallWaitingSuppression = 0x83,
  kWriteGroupCall = 0x84,
  kWriteSpeedDials = 0x85,
  kWriteDiversions = 0x86,
  kWriteClipClir = 0x87,
  kWriteExchangeDiversion = 0x88,
  kStoreConfiguration = 0x89,
  kServiceTest = 0x8A,
  kClearCharges = 0x8B,
  kReset = 0x90,
  kSendUpdateBlock = 0x91,
};

constexpr std::uint8_t kLoopBackTest = 0x61;
constexpr std::uint8_t kResetAndReconnectMode = 3;

// Dial: the number field is 20 bytes, or 30 for longer numbers.
constexpr std::size_t kShortNumberField = 20;
constexpr std::size_t kLongNumberField = 30;

// Exchange diversion request (0x88): step, byte 1, MSN, target.
constexpr std::size_t kExchangeRequestSize = 44;
constexpr std::size_t kExchangeMsnOffset = 2;
// The MSN field fills bytes 2 to 22 and the target field bytes 23 to 43, which gives the 44 bytes
// of the request.
constexpr std::size_t kExchangeTargetOffset = 23;
constexpr std::size_t kExchangeNumberChars = 20;  // in a 21-byte field, always terminated

// Charge counters (reply to 0x0B).
constexpr std::size_t kChargeSecondCounters = 16;
// With four extensions, two groups of four 32-bit counters fill bytes 0 to 31, so the date follows
// at 32. The monthly counters start at 34, not a multiple of four, so read them bytewise and do
// not lay a struct over them.
constexpr std::size_t kChargeYear = 32;
constexpr std::size_t kChargeMonth = 33;
constexpr std::size_t kChargeMonthly = 34;

// CLIP/CLIR: the device keeps the first three arrays inverted.
constexpr std::size_t kClipClirInverted = 12;

// Which of the three exchange diversion steps carry the target, per mode.
constexpr std::array<std::array<bool, 3>, 5> kExchangeDiversionSteps = {{
    {false, false, false},
    {true, false, false},
    {false, true, false},
    {false, false, true},
    {false, true, true},
}};
// With an MSN the first pause is the caller's pauseMs instead, so no constant exists for that
// case.
constexpr int kFirstPauseWithoutMsn = 6000;  // ms
constexpr int kLaterPauseWithMsn = 100;      // ms
constexpr int kLaterPauseWithoutMsn = 4000;  // ms

// Replaces the first "%s" of a table text; the number is never a format.
std::string FillIn(std::string text, const std::string& value) {
  // Only one replacement is made, so a "%s" inside the value itself stays as text. A table text
  // without the placeholder comes back unchanged.
  std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// Callers check this before narrowing the number to the request's single byte, where -1 would turn
// into 255.
bool ValidExtension(int extension) {
  return extension >= 0 && extension < kExtensionCount;
}

}  // namespace

// --- Helpers ----------------------------------------------------------------------

int DeviceLink::Request(std::uint8_t code, const std::uint8_t* data, std::size_t length,
                        int timeoutMs) {
  return Transact(code, data, length, timeoutMs);
}

// Common path of the read requests. True means that reply holds at least the layout length for
// this code, so callers index it without further checks; after false its content must not be used.
bool DeviceLink::ReadCommand(std::uint8_t code, std::vector<std::uint8_t>& reply, int timeoutMs) {
  reply.clear();
  try {
    int result = Request(code, nullptr, 0, timeoutMs);
    if (result != 0) {
      ShowLinkError(result);
      return false;
    }
    // The collected data belongs to the last request, so it has to be taken before another one
    // runs.
    reply = TakeCollectedData();
    // The reply router refuses short replies already; this keeps every read
    // below inside the data even if that ever changes.
    if (reply.size() < ReplyDecoder::ReadLayoutLength(static_cast<std::uint8_t>(code | 0x40))) {
      ShowLinkError(ReplyDecoder::kTransmissionProblem);
      return false;
    }
    return true;
  } catch (const CPortException& exception) {
    // Port failures become a plain false here. Only codes 2 and 514 produce a message; with others
    // the caller sees false and the user sees nothing.
    HandlePortException(exception);
    return false;
  }
}

// Counterpart of ReadCommand for requests whose reply matters only by its status byte; no data is
// taken from the reply.
bool DeviceLink::WriteCommand(std::uint8_t code, const std::uint8_t* data, std::size_t length,
                              int timeoutMs) {
  try {
    int result = Request(code, data, length, timeoutMs);
    if (result != 0) {
      ShowLinkError(result);
      return false;
    }
    return true;
  } catch (const CPortException& exception) {
    HandlePortException(exception);
    return false;
  }
}

bool DeviceLink::ReadExtensionBytes(std::uint8_t code, ExtensionValues& values) {
  // Cleared before the request, so that a failed read leaves zeros and not the values of an
  // earlier one.
  values.fill(0);
  std::vector<std::uint8_t> reply;
  if (!ReadCommand(code, reply)) return false;
  for (int e = 0; e < kExtensionCount; ++e) values[e] = reply[e];
  return true;
}

bool DeviceLink::WriteExtensionBytes(std::uint8_t code, const ExtensionValues& values) {
  std::array<std::uint8_t, kExtensionCount> request{};
  // Only the low byte of each value is sent: 256 would arrive as 0.
  for (int e = 0; e < kExtensionCount; ++e) request[e] = static_cast<std::uint8_t>(values[e]);
  return WriteCommand(code, request.data(), request.size());
}

// --- MSNs and per-extension settings ---------------------------------------------------

bool DeviceLink::ReadMsns(MsnBlock& block) {
  block.fill(0);
  std::vector<std::uint8_t> reply;
  if (!ReadCommand(kReadMsns, reply)) return false;
  std::copy_n(reply.begin(), block.size(), block.begin());
  return true;
}

bool DeviceLink::WriteMsns(const MsnBlock& block) {
  return WriteCommand(kWriteMsns, block.data(), block.size());
}

bool DeviceLink::ReadMsns(MsnTable& msns) {
  MsnBlock block;
  bool read = ReadMsns(block);
  // Converted even when the read failed: the block is then all zero, and the caller's former table
  // is overwritten all the same.
  msns = FromMsnBlock(block);
  return read;
}

bool DeviceLink::WriteMsns(const MsnTable& msns) {
  return WriteMsns(ToMsnBlock(msns));
}

bool DeviceLink::ReadExternalLines(ExtensionValues& values) {
  return ReadExtensionBytes(kReadExternalLines, values);
}

bool DeviceLink::ReadCallWaitingSuppression(ExtensionValues& values) {
  return ReadExtensionBytes(kReadCallWaitingSuppression, values);
}

bool DeviceLink::ReadGroupCall(ExtensionValues& values) {
  return ReadExtensionBytes(kReadGroupCall, values);
}

bool DeviceLink::WriteExternalLines(const ExtensionValues& values) {
  return WriteExtensionBytes(kWriteExternalLines, values);
}

bool DeviceLink::WriteCallWaitingSuppression(const ExtensionValues& values) {
  return WriteExtensionBytes(kWriteCallWaitingSuppression, values);
}

bool DeviceLink::WriteGroupCall(const ExtensionValues& values) {
  return WriteExtensionBytes(kWriteGroupCall, values);
}

bool DeviceLink::ReadClipClir(ClipClirTable& settings) {
  for (auto& row : settings) row.fill(0);
  std::vector<std::uint8_t> reply;
  if (!ReadCommand(kReadClipClir, reply)) return false;
  // The flat index runs through the table row by row: with four extensions, i = 9 is row 2,
  // extension 1.
  for (std::size_t i = 0; i < 4 * kExtensionCount; ++i) {
    std::uint8_t byte = reply[i];
    // In the first three rows a 0 from the device becomes 1 and anything else 0; the fourth row is
    // taken as it is. So a 0 at i = 5 sets settings[1][1] to 1, while a 2 at i = 13 stays 2 in
    // settings[3][1].
    settings[i / kExtensionCount][i % kExtensionCount] =
        i < kClipClirInverted ? (byte == 0 ? 1u : 0u) : byte;
  }
  return true;
}

bool DeviceLink::WriteClipClir(const ClipClirTable& settings) {
  std::array<std::uint8_t, 4 * kExtensionCount> request{};
  for (std::size_t i = 0; i < request.size(); ++i) {
    std::uint32_t value = settings[i / kExtensionCount][i % kExtensionCount];
    // Mirrors ReadClipClir. Any nonzero value in the inverted rows is sent as 0, so a 5 there
    // would read back as 1.
    request[i] = i < kClipClirInverted ? (value == 0 ? 1 : 0) : static_cast<std::uint8_t>(value);
  }
  return WriteCommand(kWriteClipClir, request.data(), request.size());
}

// --- Speed dials and diversions ---------------------------------------------------------

bool DeviceLink::ReadSpeedDials(SpeedDialList& speedDials) {
  speedDials = SpeedDialList{};
  std::vector<std::uint8_t> reply;
  if (!ReadCommand(kReadSpeedDials, reply)) return false;
  // The raw block is kept beside the decoded numbers. An entry starting with 0xFF is skipped below
  // and leaves its number an empty string.
  std::copy_n(reply.begin(), SpeedDialList::kWireSize, speedDials.raw.begin());
  for (std::size_t i = 0; i < SpeedDialList::kEntries; ++i) {
    const std::uint8_t* entry = speedDials.raw.data() + i * SpeedDialList::kEntryWidth;
    if (entry[0] == 0xFF) continue;  // empty entry
    speedDials.numbers[i] = DecodeDeviceText(entry, SpeedDialList::kEntryWidth);
  }
  return true;
}

bool DeviceLink::WriteSpeedDials(const std::array<std::uint8_t, SpeedDialList::kWireSize>& block) {
  return WriteCommand(kWriteSpeedDials, block.data(), block.size());
}

bool DeviceLink::ReadDiversions(DiversionTable& diversions) {
  diversions = DiversionTable{};
  std::vector<std::uint8_t> reply;
  if (!ReadCommand(kReadDiversions, reply)) return false;
  for (int e = 0; e < kExtensionCount; ++e) {
    // Each extension has one mode byte followed by its number field; WriteDiversions builds the
    // same layout.
    const std::uint8_t* entry = reply.data() + e * (1 + DiversionTable::kNumberWidth);
    diversions.modes[e] = entry[0];
    diversions.numbers[e] = DecodeDeviceText(entry + 1, DiversionTable::kNumberWidth);
  }
  return true;
}

bool DeviceLink::WriteDiversions(const DiversionTable& diversions) {
  std::array<std::uint8_t, DiversionTable::kWireSize> request{};
  for (int e = 0; e < kExtensionCount; ++e) {
    std::uint8_t* entry = request.data() + e * (1 + DiversionTable::kNumberWidth);
    entry[0] = static_cast<std::uint8_t>(diversions.modes[e]);
    EncodeDeviceText(diversions.numbers[e], entry + 1, DiversionTable::kNumberWidth);
  }
  return WriteCommand(kWriteDiversions, request.data(), request.size());
}

bool DeviceLink::RequestExchangeDiversions(ExchangeDiversionSink* page) {
  // Both sinks are set before the request goes out, because entries can arrive as device messages
  // before ReadCommand returns. They stay set when the request fails, so the page must release
  // itself in that case too.
  exchangeDiversionSink_.store(page);
  indThread_.SetExchangeDiversionSink(page);
  std::vector<std::uint8_t> reply;
  return ReadCommand(kRequestExchangeDiversions, reply);
}

void DeviceLink::ReleaseExchangeDiversionSink(ExchangeDiversionSink* page) {
  ExchangeDiversionSink* expected = page;
  // Clears the sink only while this page is still the registered one. If another page has asked
  // since, the exchange fails and that page keeps receiving its entries.
  if (exchangeDiversionSink_.compare_exchange_strong(expected, nullptr)) {
    indThread_.SetExchangeDiversionSink(nullptr);
  }
}

bool DeviceLink::WriteExchangeDiversion(const std::string& msn, const std::string& target,
                                        std::uint8_t byte1, std::uint8_t step) {
  std::array<std::uint8_t, kExchangeRequestSize> request{};
  request[0] = step;
  request[1] = byte1;
  // Each text may use 20 of its 21 bytes; the last one, byte 22 here and byte 43 for the target,
  // keeps the zero from the initialisation.
  EncodeDeviceText(msn, request.data() + kExchangeMsnOffset, kExchangeNumberChars);
  EncodeDeviceText(target, request.data() + kExchangeTargetOffset, kExchangeNumberChars);
  return WriteCommand(kWriteExchangeDiversion, request.data(), request.size());
}

bool DeviceLink::ProgramExchangeDiversion(const std::string& msn, const std::string& target,
                                          int mode, int pauseMs) {
  // An unknown mode sends nothing and counts as success.
  if (mode < 0 || mode >= static_cast<int>(kExchangeDiversionSteps.size())) return true;
  bool allSucceeded = true;
  // All three steps are sent in every mode; those not marked in the table carry an empty target.
  // Mode 4 sends step 0 empty and steps 1 and 2 with the target.
  for (std::uint8_t step = 0; step < 3; ++step) {
    const std::string& number = kExchangeDiversionSteps[mode][step] ? target : std::string();
    // The call stands left of the && so that the remaining steps are still sent after one has
    // failed.
    allSucceeded = WriteExchangeDiversion(msn, number, 0, step) && allSucceeded;
    // The exchange needs time to take each step; more without an MSN.
    int pause = step == 0 ? (msn.empty() ? kFirstPauseWithoutMsn : pauseMs)
                          : (msn.empty() ? kLaterPauseWithoutMsn : kLaterPauseWithMsn);
    // Blocks the calling thread, after the last step as well. Without an MSN the pauses add up to
    // 6000 + 4000 + 4000 = 14000 ms; with one and a pauseMs of 500, to 700 ms. A negative pauseMs
    // means no wait.
    GetClock().SleepFor(Clock::Duration(std::max(pause, 0)));
  }
  return allSucceeded;
}

// --- Identification, self-test, charges ------------------------------------------------------

bool DeviceLink::RunIdentify(IdentificationInfo* info, bool once) {
  // Emptied first, so that a device that does not answer leaves no old identification behind.
  if (info) *info = IdentificationInfo{};
  int result = once ? TransactOnce(kIdentify, nullptr, 0) : Transact(kIdentify, nullptr, 0);
  if (result != 0) return false;
  std::vector<std::uint8_t> reply = TakeCollectedData();
  IdentificationFields fields;
  ParseIdentification(std::string(reply.begin(), reply.end()), fields);
  if (info) {
    auto text = [](const std::string& bytes) { return ToUtf8(bytes, CodePage::Cp1252); };
    info->version = text(fields.version);
    info->type = text(fields.type);
    info->subtype = text(fields.subtype);
    info->update = text(fields.update);
    // The time is used only together with a date; a reply with a time alone leaves dateTime empty.
    if (!fields.date.empty()) {
      info->dateTime = text(fields.date);
      if (!fields.time.empty()) info->dateTime += " " + text(fields.time);
    }
  }
  return true;
}

bool DeviceLink::Identify(IdentificationInfo* info) {
  try {
    return RunIdentify(info, false);
  } catch (const CPortException& exception) {
    HandlePortException(exception);
    return false;
  }
}

bool DeviceLink::IdentifyOnce(IdentificationInfo* info) {
  // No catch here: the caller must be ready for a CPortException, unlike with Identify.
  return RunIdentify(info, true);
}

bool DeviceLink::ReadSelfTest(int& code) {
  code = 0;
  try {
    // ReadCommand would not do here, since it treats a nonzero status as a link error. Here 3 is
    // self-test result 3, not a busy extension; only negative results and unreadable replies are
    // failures.
    int result = Request(kReadSelfTest, nullptr, 0, kSelfTestTimeout);
    // A reply without its status byte carries no code: a transmission
    // problem, as for every other command, not the code 4 it was reported as.
    if (result < 0 || CollectedReplyMalformed()) {
      ShowLinkError(result);
      return false;
    }
    code = result;  // the status byte is the self-test code
    return true;
  } catch (const CPortException& exception) {
    HandlePortException(exception);
    return false;
  }
}

bool DeviceLink::ReadChargeCounters(ChargeCounters& counters) {
  counters = ChargeCounters{};
  std::vector<std::uint8_t> reply;
  if (!ReadCommand(kReadChargeCounters, reply)) return false;
  const std::uint8_t* data = reply.data();
  for (int e = 0; e < kExtensionCount; ++e) {
    counters.units[e] = ReadLe32(data + 4 * e);
    // Row 0 of monthly holds the second group of counters; rows 1 to 12 are the months.
    counters.monthly[0][e] = ReadLe32(data + kChargeSecondCounters + 4 * e);
    for (int month = 1; month <= 12; ++month) {
      // The device groups these by extension, the table by month. Extension 2, month 3 is read at
      // 34 + 4 * (24 + 2) = 138.
      counters.monthly[month][e] = ReadLe32(data + kChargeMonthly + 4 * (12 * e + month - 1));
    }
  }
  counters.year = DeviceYear(data[kChargeYear]);
  // Keeps the month within 1 to 12, the rows filled above, whatever byte the device sent.
  counters.month = ClampToRange(data[kChargeMonth], 1, 12);
  return true;
}

bool DeviceLink::ClearCharges(bool clear) {
  std::uint8_t flag = clear ? 1 : 0;
  return WriteCommand(kClearCharges, &flag, 1);
}

// --- Calls -------------------------------------------------------------------------------

bool DeviceLink::Dial(int extension, const std::string& number) {
  if (!ValidExtension(extension)) {
    Trace("Dial refused: no extension %d.\n", extension);
    return false;
  }
  // Extension indexes start at 0 but their call numbers at 1: index 2 is reached by "3", so
  // dialling "3" from it is refused.
  if (number.size() == 1 && number[0] == static_cast<char>('1' + extension)) {
    ui_.ShowMessage(MessageId::kOwnExtension, Tone::kWarning, ButtonSet::kOk);
    return false;
  }
  std::size_t length = DeviceTextLength(number);
  // A number the field cannot hold would be dialled cut short: a wrong number.
  if (length > kLongNumberField) {
    ui_.ShowMessage(MessageId::kInvalidNumber, Tone::kWarning, ButtonSet::kOk);
    return false;
  }
  // A length of exactly 20 still takes the short field, giving a request of 21 bytes; 21 to 30
  // give one of 31 bytes.
  std::size_t field = length <= kShortNumberField ? kShortNumberField : kLongNumberField;
  std::vector<std::uint8_t> request(1 + field, 0);
  request[0] = static_cast<std::uint8_t>(extension);
  EncodeDeviceText(number, request.data() + 1, field);
  if (!WriteCommand(kDialOrHangUp, request.data(), request.size())) return false;
  // A leading 0 is left out of the status line only; the device has received the full number.
  // "0123" is shown as "123".
  std::string shown = (!number.empty() && number[0] == '0') ? number.substr(1) : number;
  // The line names the extension that dialled.
  ui_.AddStatusEntry(FillIn(LoadString(StringId::kDialledLine), shown), extension);
  return true;
}

bool DeviceLink::HangUp(int extension) {
  if (!ValidExtension(extension)) return false;
  std::uint8_t request = static_cast<std::uint8_t>(extension);
  return WriteCommand(kDialOrHangUp, &request, 1);
}

// --- Configuration store, service, reset, update -----------------------------------------------

bool DeviceLink::StoreConfiguration(std::uint8_t mode) {
  // The longer timeout applies to each send, so with three sends an unanswered store can block for
  // about 24 seconds.
  return WriteCommand(kStoreConfiguration, &mode, 1, kStoreTimeout);
}

bool DeviceLink::ServiceTest(std::uint8_t test) {
  try {
    // Request is used directly because WriteCommand would show an error for the loop-back test
    // too. Port exceptions are still reported for both tests.
    int result = Request(kServiceTest, &test, 1);
    if (result == 0) return true;
    // A failed loop-back test is no link error: its caller reports it.
    if (test != kLoopBackTest) ShowLinkError(result);
    return false;
  } catch (const CPortException& exception) {
    HandlePortException(exception);
    return false;
  }
}

bool DeviceLink::Reset(std::uint8_t mode) {
  // Drops the signal of an earlier restart before the request leaves, so that a signal found
  // afterwards comes from a later report.
  restartEvent_.Reset();
  return WriteCommand(kReset, &mode, 1);
}

bool DeviceLink::ResetAndReconnect(bool reconnect) {
  std::uint8_t mode = kResetAndReconnectMode;
  // True on the COM port path means only that the device accepted the reset; nothing is reopened
  // here. On the CAPI path with reconnect set, the result is that of the rebuild.
  if (!WriteCommand(kReset, &mode, 1)) return false;
  // Through the CAPI: the transparent link is rebuilt after the reset.
  if (reconnect && channel_ != nullptr && LinkMode() > lumo::LinkMode::kCapiReady) {
    return channel_->ReconnectTransparent();
  }
  return true;
}

bool DeviceLink::WaitForRestartReport() {
  // A report that arrived before this point does not count, even if it belongs to the reset just
  // requested.
  restartEvent_.Reset();
  bool came = restartEvent_.WaitFor(Clock::Duration(kRestartWait));
  restartEvent_.Reset();
  if (!came) return false;
  // The status is shared with the reader thread, hence the lock. A restart reported with a nonzero
  // status gives false, just like a timeout.
  std::lock_guard lock(cacheMutex_);
  return reported_.restartStatus == 0;
}

bool DeviceLink::SendUpdateBlock(const std::uint8_t* block, std::size_t length) {
  // The block goes out as one request with the default timeout; dividing an update into blocks is
  // up to the caller.
  return WriteCommand(kSendUpdateBlock, block, length);
}

}  // namespace lumo
