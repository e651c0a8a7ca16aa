#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"

namespace lumo::sim {

// A calendar date and time as the telephone system's own clock shows it
// (used in charge records and for the months of the charge counters).
struct DeviceDate {
  int year = 2001;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;

  bool operator==(const DeviceDate&) const = default;
};

// How the simulated telephone system presents itself and how fast it works.
// Every duration is logical: it passes through the program clock.
struct SimOptions {
  // Fields of the identification text (reply to 0x09).
  std::string version = "01.03.36";
  std::string firmwareDate = "15.03.01";
  std::string firmwareTime = "10:30";
  std::string type = "KBQ-V2";
  std::string subtype = "1";
  std::string update = "COM";
  // When not empty, sent instead of the text built from the fields above.
  std::string identificationText;

  // Self-test code answered to 0x0A (0 = no fault).
  int selfTestCode = 0;

  // File of the permanent memory: loaded at construction, written on 0x89 [1]
  // and [2]. Empty: the permanent memory lives only as long as the object.
  std::string storageFile;

  // Names of 32 characters in 0xA0 (140 bytes) and 0xA2 (132 bytes) instead
  // of 20 (92 bytes each).
  bool longNames = false;
  // Charge records (0xA3) in the 44-byte form with 32-character numbers
  // instead of the 32-byte form.
  bool longChargeRecords = false;

  // Sends of a device message that the PC does not acknowledge (1 = send once
  // and do not wait for the acknowledgement). The restart report 0xB0 is never
  // acknowledged and goes out once.
  int messageSends = 3;
  Clock::Duration ackTimeout{1000};

  // Pauses of the device's own work.
  Clock::Duration restartPause{1500};         // 0x90 (and after an update block) until 0xB0
  Clock::Duration storeDuration{1000};        // 0x89 until its reply
  Clock::Duration selfTestDuration{300};      // 0x0A until its reply
  Clock::Duration liftDelay{1000};            // dialled from the PC: until the handset is lifted
  Clock::Duration answerDelay{2000};          // until an external party answers; negative: never
  Clock::Duration diversionReportPause{300};  // between the 0xA5 reports after 0x08

  // The device clock; unset: the local time of the machine.
  std::optional<DeviceDate> fixedDate;
};

}  // namespace lumo::sim
