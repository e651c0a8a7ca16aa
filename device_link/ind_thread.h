#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "device_link/call_event_sink.h"
#include "device_link/charge_record_sink.h"
#include "device_link/device_data.h"
#include "device_link/device_messages.h"
#include "device_link/exchange_diversion_sink.h"
#include "device_link/lamp_thread_control.h"
#include "platform/clock.h"
#include "ui_port/ui_services.h"

namespace lumo {

// The indication thread: a thread with its own message queue that turns what
// the telephone system reports by itself into lamp states, status report
// lines, charge records, diversion entries for the settings page and window
// messages for the main window. The reader threads only post to it and never
// wait for it, so a slow receiver never holds up the device link.
class CIndThread {
 public:
  // Thread messages.
  enum Message : int {
    kMainWindowKnown = 1044,
    kExtensionState = 1045,
    kStatusText = 1046,
    kChargeRecord = 1047,
    kDiversionEntry = 1048,
    kCallWaitingState = 1049,
  };

  // Lamp states read by the lamp thread.
  enum Lamp : int {
    // Before the telephone system was found or reported the extension: the
    // lamp shows nothing rather than a "free" it does not know.
    kLampNotReported = -1,
    kLampIdle = 0,
    kLampOffHook = 1,
    kLampRinging = 2,
    kLampDialling = 3,
    kLampConnected = 4,
    kLampCallWaiting = 5,
    kLampAbsent = 255,
  };

  struct ExtensionRecord {
    std::array<std::uint8_t, 3> status{};
    std::string name;
  };

  // Status report lines and window messages go to ui.
  explicit CIndThread(const UiServices& ui);
  // Ends a running thread (posting quit and waiting for it).
  ~CIndThread();
  CIndThread(const CIndThread&) = delete;
  CIndThread& operator=(const CIndThread&) = delete;

  // Starts the thread; does nothing when it runs already.
  void Start();
  bool IsRunning() const;
  // Posts the quit message and waits without limit for the thread to end.
  void Quit();

  // Posting never waits. Messages posted while the thread does not run are
  // dropped, as a message to a thread that does not exist would be.
  void PostMainWindowKnown();
  void PostExtensionState(int extension, ExtensionRecord record);
  void PostStatusText(int extension, std::uint16_t stringId);
  void PostChargeRecord(ReportedCharge charge);
  void PostDiversionEntry(ExchangeDiversionEntry entry, ExchangeDiversionSink* sink);
  // name: present when the call-waiting byte is not 0.
  void PostCallWaitingState(int extension, std::optional<std::string> name);

  // Waits until every message posted so far has been handled (tests, tools).
  bool WaitIdle(Clock::Duration logicalTimeout);

  // 0..5 or 255; 0 for an index outside 0..3.
  int LampState(int extension) const;
  // The telephone system was found: lamps it has not reported yet show it
  // free (it reports an extension only when its state changes).
  void SetUnreportedLampsIdle();

  // The charge table; nullptr drops reported charges. When this returns, a
  // call of the previous sink in progress has ended, so it may go away; a
  // sink must not call this from inside OnChargeRecord.
  void SetChargeRecordSink(ChargeRecordSink* sink);
  // The page that may receive exchange diversion entries; an entry posted for
  // another page (one that has gone since) is dropped. Same guarantee as
  // SetChargeRecordSink.
  void SetExchangeDiversionSink(ExchangeDiversionSink* sink);
  // Told of every call event posted to the main window, just before it is
  // posted (the call hooks); nullptr for none. Same guarantee as
  // SetChargeRecordSink.
  void SetCallEventSink(CallEventSink* sink);
  // The main window's lamp thread, started on kMainWindowKnown.
  void SetLampThreadControl(LampThreadControl* lamps) { lamps_.store(lamps); }

 private:
  struct Quit_ {};
  struct DiversionRecord {
    ExchangeDiversionEntry entry;
    ExchangeDiversionSink* sink = nullptr;
  };
  using Payload = std::variant<std::monostate, ExtensionRecord, std::uint16_t, ReportedCharge,
                               DiversionRecord, std::optional<std::string>, Quit_>;
  struct Item {
    int message = 0;
    int extension = 0;
    Payload payload;
  };

  void Post(Item item);
  void Run();
  void Dispatch(Item& item);
  void OnMainWindowKnown();
  void OnExtensionState(int extension, const ExtensionRecord& record);
  void OnStatusText(int extension, std::uint16_t stringId);
  void OnChargeRecord(const ReportedCharge& charge);
  void OnDiversionEntry(const DiversionRecord& record);
  void OnCallWaitingState(int extension, const std::optional<std::string>& name);
  void StopLampThread();
  template <typename Notify>
  void NotifyCallSink(Notify notify);
  void SetLamp(int extension, int state);

  const UiServices ui_;
  std::array<std::atomic<int>, kExtensionCount> lampState_{};
  std::mutex sinkMutex_;  // held while a sink is called
  ChargeRecordSink* chargeSink_ = nullptr;
  ExchangeDiversionSink* diversionSink_ = nullptr;
  CallEventSink* callSink_ = nullptr;
  std::atomic<LampThreadControl*> lamps_{nullptr};
  bool mainWindowKnown_ = false;    // indication thread only
  bool lampThreadStarted_ = false;  // indication thread only

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  bool running_ = false;
  bool busy_ = false;
  std::thread thread_;
};

}  // namespace lumo
