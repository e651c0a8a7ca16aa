// What the telephone system sends by itself, handled on the reader thread:
// acknowledged at once, remembered, and posted to the indication thread.
#include <array>

#include "device_link/device_link.h"
#include "device_link/device_message_decoder.h"
#include "platform/trace.h"

namespace lumo {

namespace {

// A null handle marks a message that is only acknowledged; its data goes to no handler, though the
// observer still gets it.
struct MessageRoute {
  std::uint8_t code;
  bool acknowledge;
  void (DeviceLink::*handle)(const std::uint8_t*, std::size_t);
};

}  // namespace

// Looks the code up in a fixed table, acknowledges, runs the handler and last calls the observer.
// A new message needs a row in the table, otherwise it is answered with 0xFF and its data reaches
// the observer alone.
void DeviceLink::HandleDeviceMessage(std::uint8_t code, const std::uint8_t* data,
                                     std::size_t length) {
  static const std::array<MessageRoute, 7> kRoutes = {{
      {kDeviceExtensionStates, true, &DeviceLink::OnExtensionStates},
      {kDeviceStatusTexts, true, &DeviceLink::OnStatusTexts},
      {kDeviceCallWaiting, true, &DeviceLink::OnCallWaiting},
      {kDeviceChargeRecord, true, &DeviceLink::OnChargeRecord},
      {kDeviceUnused, true, nullptr},
      {kDeviceExchangeDiversion, true, &DeviceLink::OnExchangeDiversion},
      {kDeviceRestartReport, false, &DeviceLink::OnRestartReport},  // never acknowledged
  }};
  const MessageRoute* route = nullptr;
  for (const MessageRoute& candidate : kRoutes) {
    if (candidate.code == code) route = &candidate;
  }
  if (route == nullptr) {
    Acknowledge(code, 0xFF);  // not supported
  } else {
    // The acknowledgement goes out before the data is decoded, so a message that its handler then
    // drops as too short has still been answered with 0.
    if (route->acknowledge) Acknowledge(code, 0);
    if (route->handle) (this->*route->handle)(data, length);
  }
  // Called for unknown codes too, and after the handler, so what the handler stores in reported_
  // is already there.
  if (observer_) observer_(code, data, length);
}

// Only a change in the three status bytes of an extension is posted. A new name with the same
// status bytes is stored in reported_ but posts nothing.
void DeviceLink::OnExtensionStates(const std::uint8_t* data, std::size_t length) {
  std::optional<ExtensionStates> states = DeviceMessageDecoder::DecodeExtensionStates(data, length);
  if (!states) {
    Trace("Extension state message too short: %zu bytes.\n", length);
    return;
  }
  // Filled under the lock and read after it, so that cacheMutex_ is not held while posting.
  std::array<bool, kExtensionCount> changed{};
  {
    std::lock_guard lock(cacheMutex_);
    for (int e = 0; e < kExtensionCount; ++e) {
      changed[e] = reported_.extensionStatus[e] != states->status[e];
      reported_.extensionStatus[e] = states->status[e];
      reported_.extensionNames[e] = states->names[e];
    }
  }
  for (int e = 0; e < kExtensionCount; ++e) {
    if (changed[e]) indThread_.PostExtensionState(e, {states->status[e], states->names[e]});
  }
}

void DeviceLink::OnStatusTexts(const std::uint8_t* data, std::size_t length) {
  std::optional<StatusTexts> texts = DeviceMessageDecoder::DecodeStatusTexts(data, length);
  if (!texts) {
    Trace("Status text message too short: %zu bytes.\n", length);
    return;
  }
  {
    std::lock_guard lock(cacheMutex_);
    reported_.statusTexts = texts->ids;
  }
  // Unlike the extension states, the ids are not compared with the stored ones: every message
  // posts one text per extension, unchanged or not.
  for (int e = 0; e < kExtensionCount; ++e) indThread_.PostStatusText(e, texts->ids[e]);
}

void DeviceLink::OnCallWaiting(const std::uint8_t* data, std::size_t length) {
  std::optional<CallWaitingStates> states = DeviceMessageDecoder::DecodeCallWaiting(data, length);
  if (!states) {
    Trace("Call waiting message too short: %zu bytes.\n", length);
    return;
  }
  std::array<bool, kExtensionCount> changed{};
  {
    std::lock_guard lock(cacheMutex_);
    for (int e = 0; e < kExtensionCount; ++e) {
      changed[e] = reported_.callWaitingStatus[e] != states->state[e];
      reported_.callWaitingStatus[e] = states->state[e];
      reported_.callWaitingNames[e] = states->names[e];
    }
  }
  for (int e = 0; e < kExtensionCount; ++e) {
    if (!changed[e]) continue;
    // An empty optional tells that the state byte is now 0. A change from 0 to 1 posts the name, a
    // change from 1 to 0 posts no name even if the message carries one.
    std::optional<std::string> name;
    if (states->state[e] != 0) name = states->names[e];
    indThread_.PostCallWaitingState(e, std::move(name));
  }
}

void DeviceLink::OnChargeRecord(const std::uint8_t* data, std::size_t length) {
  std::optional<ReportedCharge> charge = DeviceMessageDecoder::DecodeChargeRecord(data, length);
  if (!charge) {
    Trace("Charge record refused: %zu bytes.\n", length);
    return;
  }
  indThread_.PostChargeRecord(std::move(*charge));
}

void DeviceLink::OnExchangeDiversion(const std::uint8_t* data, std::size_t length) {
  std::optional<ExchangeDiversionEntry> entry =
      DeviceMessageDecoder::DecodeExchangeDiversion(data, length);
  if (!entry) {
    Trace("Exchange diversion message too short: %zu bytes.\n", length);
    return;
  }
  // The sink is loaded once, when the entry arrives, and handed over together with it.
  indThread_.PostDiversionEntry(std::move(*entry), exchangeDiversionSink_.load());
}

void DeviceLink::OnRestartReport(const std::uint8_t* data, std::size_t length) {
  {
    std::lock_guard lock(cacheMutex_);
    reported_.restartStatus = DeviceMessageDecoder::DecodeRestartStatus(data, length);
  }
  // Set only after the status is stored and the lock released, so a thread woken by the event
  // finds the new status and need not wait for this one to leave the mutex.
  restartEvent_.Set();
}

}  // namespace lumo
