#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "database/context.h"
#include "database/table.h"
#include "device_link/charge_record_sink.h"
#include "records/charge_record.h"
#include "ui_port/ui_services.h"

namespace lumo {

// The charge table: the calls the telephone system reported, in a dBASE
// table with the non-unique index tag T_DATE on the start (key text
// "dd/mm/yyyy hh/mm", so index order is not time order), the device's unit
// counters while they are known, and the unit price. Calls arrive on the
// indication thread while the user interface thread reads the table: every
// operation runs under one lock held for the whole operation, except that
// no user interface service is called with it held.
// Operations on a closed table return 0, false or an empty result.
class ChargeTable : public ChargeRecordSink {
 public:
  static constexpr int kExtensionCount = 4;
  static constexpr const char* kTagName = "T_DATE";

  // ui shows the progress of ChronologicalOrder; none given: no progress.
  explicit ChargeTable(const UiServices& ui = {});
  ~ChargeTable() override;
  ChargeTable(const ChargeTable&) = delete;
  ChargeTable& operator=(const ChargeTable&) = delete;

  // Opens the table, creating it when the file does not exist and building
  // the index anew when it is missing, filtered, unique or out of date.
  // Fails when the table is open already.
  bool Open(const std::string& path);
  bool Close();
  bool IsOpen() const;

  // True when stored. A number longer than 30 bytes is cut; a value that
  // does not fit its field (an extension beyond 9, more than 999999 seconds
  // or units) is refused.
  bool Append(const ChargeRecord& record);
  // ChargeRecordSink: the indication thread's reported calls. A call that
  // cannot be stored is lost; its units show as missing units.
  void OnChargeRecord(const ReportedCharge& charge) override;

  // Record number of the first / following record in index order, read into
  // record; 0 at the end or when the table is not open.
  long First(ChargeRecord& record);
  long Next(ChargeRecord& record);
  bool Read(long recno, ChargeRecord& record);
  long RecordCount() const;

  // Marks every record deleted; Pack removes the marked records.
  bool DeleteAll();
  bool Pack();

  long CountCalls(int extension) const;
  // Totals over the table; extension -1 for all extensions.
  std::uint64_t SumDuration(int extension) const;
  std::uint64_t SumUnits(int extension) const;
  // The device's counter of the extension minus SumUnits(extension): units
  // the device counted for which no call is stored.
  std::int64_t MissingUnits(int extension) const;
  bool CountersMismatch() const;

  void SetCounters(const std::array<std::uint32_t, kExtensionCount>& counters);
  bool CountersKnown() const;
  std::uint32_t Counter(int extension) const;

  void SetUnitPrice(float price);
  float UnitPrice() const;
  // units x unit price.
  double Amount(std::int64_t units) const;

  // Record numbers 1..n by start time, exactly as the charge list's selection
  // procedure orders them (see ChronologicalPermutation), with progress
  // kSortingCharges (shown with the lock released; records appended meanwhile
  // are not in the order).
  std::vector<long> ChronologicalOrder();

 private:
  bool OpenLocked(const std::string& path);
  void LookUpFields();
  void ReadCurrent(ChargeRecord& record) const;
  bool WriteCurrent(const ChargeRecord& record);
  template <typename Visit>
  void ForEachRecord(Visit visit) const;
  // The total of one value over the extension's records (-1: all).
  std::uint64_t Sum(int extension, unsigned ChargeRecord::*value) const;

  const UiServices ui_;
  mutable std::mutex mutex_;
  mutable db::Context context_;  // the totals reset its error code
  std::unique_ptr<db::Table> table_;
  std::string path_;
  db::Field* date_ = nullptr;
  db::Field* slot_ = nullptr;
  db::Field* number_ = nullptr;
  db::Field* duration_ = nullptr;
  db::Field* units_ = nullptr;
  ChargeRecord current_;
  std::array<std::uint32_t, kExtensionCount> counters_{};
  bool countersKnown_ = false;
  float unitPrice_ = 0.12f;
  bool open_ = false;
};

}  // namespace lumo
