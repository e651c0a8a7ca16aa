#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "device_link/charge_record_sink.h"
#include "device_link/device_messages.h"
#include "device_link/exchange_diversion_sink.h"

namespace lumo::test {

// Stands for the charge table: keeps what the indication thread hands over,
// readable from the test's thread.
class RecordingChargeSink : public ChargeRecordSink {
 public:
  void OnChargeRecord(const ReportedCharge& charge) override {
    std::lock_guard lock(mutex_);
    records_.push_back(charge);
  }
  std::vector<ReportedCharge> Records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ReportedCharge> records_;
};

// Stands for the settings page that asked for the exchange diversions; each
// entry reads "msn>destination:byte1/kind".
class RecordingDiversionPage : public ExchangeDiversionSink {
 public:
  void OnDiversionEntry(const std::string& msn, const std::string& destination, std::uint8_t byte1,
                        std::uint8_t kind) override {
    std::lock_guard lock(mutex_);
    entries_.push_back(msn + ">" + destination + ":" + std::to_string(byte1) + "/" +
                       std::to_string(kind));
  }
  std::vector<std::string> Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace lumo::test
