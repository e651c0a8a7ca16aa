#pragma once

#include "device_link/device_messages.h"

namespace lumo {

// Takes the charge record of every finished call the telephone system reports
// (the charge table). Called on the indication thread.
class ChargeRecordSink {
 public:
  virtual ~ChargeRecordSink() = default;
  virtual void OnChargeRecord(const ReportedCharge& charge) = 0;
};

}  // namespace lumo
