#include "records/charge_table.h"

#include <algorithm>

#include "database/indexed_table.h"
#include "platform/code_page.h"
#include "platform/trace.h"
#include "records/charge_date.h"
#include "records/chronological_order.h"

namespace lumo {

namespace {

constexpr const char* kDateField = "DATUM";
constexpr const char* kSlotField = "SLOT";
constexpr const char* kNumberField = "NUMMER";
constexpr const char* kDurationField = "DAUER";
constexpr const char* kUnitsField = "EINH";

db::IndexedTableSchema Schema() {
  db::IndexedTableSchema schema;
  schema.fields = {{kDateField, 'C', 16, 0, 0},
                   {kSlotField, 'N', 1, 0, 0},
                   {kNumberField, 'C', 30, 0, 0},
                   {kDurationField, 'N', 6, 0, 0},
                   {kUnitsField, 'N', 6, 0, 0}};
  // Duplicates allowed: several calls start in the same minute. A unique tag
  // found in the file is built anew, since it would refuse such calls.
  schema.tag = {ChargeTable::kTagName, kDateField, "", false};
  schema.requiredField = kDateField;
  return schema;
}

// Counts and durations are never negative; another program's table may say so.
unsigned NonNegative(long value) {
  return value < 0 ? 0u : static_cast<unsigned>(std::min<long>(value, 0xFFFFFFFFL));
}

bool ValidExtension(int extension) {
  return extension >= 0 && extension < ChargeTable::kExtensionCount;
}

}  // namespace

ChargeTable::ChargeTable(const UiServices& ui) : ui_(ui) {}

ChargeTable::~ChargeTable() {
  std::lock_guard lock(mutex_);
  if (table_) table_->Close();
}

// ---- Open and close ----

bool ChargeTable::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  return OpenLocked(path);
}

bool ChargeTable::OpenLocked(const std::string& path) {
  if (open_) return false;
  path_ = path;
  table_ = db::OpenIndexedTable(context_, path_, Schema());
  if (!table_) {
    current_ = ChargeRecord();
    return false;
  }
  LookUpFields();
  open_ = true;
  if (table_->Top() == db::kOk) {
    ReadCurrent(current_);
  } else {
    current_ = ChargeRecord();
  }
  context_.SetErrorCode(0);
  return true;
}

void ChargeTable::LookUpFields() {
  date_ = table_->FindField(kDateField);
  slot_ = table_->FindField(kSlotField);
  number_ = table_->FindField(kNumberField);
  duration_ = table_->FindField(kDurationField);
  units_ = table_->FindField(kUnitsField);
}

bool ChargeTable::Close() {
  std::lock_guard lock(mutex_);
  if (!table_) return true;
  // The table stores its index as it closes, and keeps it when the close
  // fails and the table stays open.
  const int rc = table_->Close();
  context_.SetErrorCode(0);
  if (rc != db::kOk) return false;
  table_.reset();
  date_ = slot_ = number_ = duration_ = units_ = nullptr;
  open_ = false;
  return true;
}

bool ChargeTable::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

// ---- Records ----

void ChargeTable::ReadCurrent(ChargeRecord& record) const {
  record.startTime = ParseChargeDate(date_->Bytes());
  record.extension = slot_ ? static_cast<int>(slot_->Long()) : 0;
  record.number = number_ ? ToUtf8(number_->TrimmedBytes(), table_->TextCodePage()) : "";
  record.duration = duration_ ? NonNegative(duration_->Long()) : 0;
  record.units = units_ ? NonNegative(units_->Long()) : 0;
}

// Fields the file does not have are not written.
bool ChargeTable::WriteCurrent(const ChargeRecord& record) {
  char date[kChargeDateLength];
  WriteChargeDate(record.startTime, date);
  date_->AssignBytes(std::string_view(date, sizeof date));
  if (number_) number_->AssignBytes(FromUtf8(record.number, table_->TextCodePage()));
  bool fits = true;
  if (slot_) fits &= slot_->AssignLong(record.extension);
  if (duration_) fits &= duration_->AssignLong(static_cast<long>(record.duration));
  if (units_) fits &= units_->AssignLong(static_cast<long>(record.units));
  return fits;
}

bool ChargeTable::Append(const ChargeRecord& record) {
  std::lock_guard lock(mutex_);
  if (!open_) return false;
  // Calls arrive while the user interface walks the table with First and
  // Next: the append must not move the walk to the new record.
  const db::Table::Bookmark walk = table_->GetBookmark();
  bool stored = table_->AppendStart() == db::kOk && WriteCurrent(record) &&
                table_->Append() == db::kOk && table_->Flush() == db::kOk;
  table_->GoBookmark(walk);
  context_.SetErrorCode(0);
  return stored;
}

void ChargeTable::OnChargeRecord(const ReportedCharge& charge) {
  ChargeRecord record;
  record.extension = charge.extension;
  record.number = charge.number;
  record.units = charge.units;
  record.duration = charge.duration;
  record.startTime = charge.time;
  if (!Append(record)) {
    Trace("Charge record of extension %d not stored.\n", charge.extension);
  }
}

long ChargeTable::First(ChargeRecord& record) {
  std::lock_guard lock(mutex_);
  if (!open_) return 0;
  const int rc = table_->Top();
  context_.SetErrorCode(0);
  if (rc != db::kOk) return 0;
  ReadCurrent(record);
  return table_->RecNo();
}

long ChargeTable::Next(ChargeRecord& record) {
  std::lock_guard lock(mutex_);
  if (!open_) return 0;
  const int rc = table_->Skip(1);
  context_.SetErrorCode(0);
  if (rc != db::kOk) return 0;
  ReadCurrent(record);
  return table_->RecNo();
}

bool ChargeTable::Read(long recno, ChargeRecord& record) {
  std::lock_guard lock(mutex_);
  if (!open_) return false;
  const int rc = table_->Go(recno);
  context_.SetErrorCode(0);
  if (rc != db::kOk) return false;
  ReadCurrent(record);
  return true;
}

long ChargeTable::RecordCount() const {
  std::lock_guard lock(mutex_);
  return open_ ? table_->RecCount() : 0;
}

bool ChargeTable::DeleteAll() {
  std::lock_guard lock(mutex_);
  if (!open_) return false;
  bool ok = true;
  for (long r = 1; r <= table_->RecCount(); ++r) {
    ok &= table_->Go(r) == db::kOk && table_->Delete() == db::kOk;
  }
  context_.SetErrorCode(0);
  return ok;
}

bool ChargeTable::Pack() {
  std::lock_guard lock(mutex_);
  if (!open_) return false;
  const bool packed = table_->Pack() == db::kOk;
  if (table_->Top() == db::kOk) {
    ReadCurrent(current_);
  } else {
    current_ = ChargeRecord();
  }
  context_.SetErrorCode(0);
  return packed;
}

// ---- Totals ----

// Visits every record in record order, the lock held by the caller.
template <typename Visit>
void ChargeTable::ForEachRecord(Visit visit) const {
  if (!open_) return;
  const db::Table::Bookmark walk = table_->GetBookmark();
  ChargeRecord record;
  for (long r = 1; r <= table_->RecCount(); ++r) {
    if (table_->Go(r) != db::kOk) continue;
    ReadCurrent(record);
    visit(record);
  }
  table_->GoBookmark(walk);
  // Reading totals does not count as a failure of the next operation.
  context_.SetErrorCode(0);
}

long ChargeTable::CountCalls(int extension) const {
  std::lock_guard lock(mutex_);
  long count = 0;
  ForEachRecord([&](const ChargeRecord& r) { count += r.extension == extension; });
  return count;
}

std::uint64_t ChargeTable::Sum(int extension, unsigned ChargeRecord::*value) const {
  std::lock_guard lock(mutex_);
  std::uint64_t sum = 0;
  ForEachRecord([&](const ChargeRecord& r) {
    if (extension == -1 || r.extension == extension) sum += r.*value;
  });
  return sum;
}

std::uint64_t ChargeTable::SumDuration(int extension) const {
  return Sum(extension, &ChargeRecord::duration);
}

std::uint64_t ChargeTable::SumUnits(int extension) const {
  return Sum(extension, &ChargeRecord::units);
}

std::int64_t ChargeTable::MissingUnits(int extension) const {
  if (!ValidExtension(extension)) return 0;
  const std::int64_t stored = static_cast<std::int64_t>(SumUnits(extension));
  std::lock_guard lock(mutex_);
  return static_cast<std::int64_t>(counters_[extension]) - stored;
}

bool ChargeTable::CountersMismatch() const {
  for (int e = 0; e < kExtensionCount; ++e) {
    if (MissingUnits(e) != 0) return true;
  }
  return false;
}

void ChargeTable::SetCounters(const std::array<std::uint32_t, kExtensionCount>& counters) {
  std::lock_guard lock(mutex_);
  counters_ = counters;
  countersKnown_ = true;
}

bool ChargeTable::CountersKnown() const {
  std::lock_guard lock(mutex_);
  return countersKnown_;
}

std::uint32_t ChargeTable::Counter(int extension) const {
  std::lock_guard lock(mutex_);
  return ValidExtension(extension) ? counters_[extension] : 0;
}

void ChargeTable::SetUnitPrice(float price) {
  std::lock_guard lock(mutex_);
  unitPrice_ = price;
}

float ChargeTable::UnitPrice() const {
  std::lock_guard lock(mutex_);
  return unitPrice_;
}

double ChargeTable::Amount(std::int64_t units) const {
  return static_cast<double>(units) * static_cast<double>(UnitPrice());
}

// ---- Order in time ----

// The progress window paints through the user interface's event loop, so it
// is never shown with the lock held: nothing that runs meanwhile (the
// indication thread's appends, a handler reading the table) waits for this
// thread, which waits for the window.
std::vector<long> ChargeTable::ChronologicalOrder() {
  std::unique_lock lock(mutex_);
  if (!open_) return {};
  const long n = table_->RecCount();
  const db::Table::Bookmark walk = table_->GetBookmark();
  std::vector<std::time_t> times(static_cast<std::size_t>(n));
  int shown = -1;
  for (long r = 1; r <= n; ++r) {
    times[static_cast<std::size_t>(r - 1)] =
        table_->Go(r) == db::kOk ? ParseChargeDate(date_->Bytes()) : 0;
    // The window is told only when the percentage changes, not once per record.
    const int percent = static_cast<int>(r * 100 / n);
    if (percent == shown) continue;
    lock.unlock();
    ui_.ShowProgress(ProgressTextId::kSortingCharges, shown = percent);
    lock.lock();
    if (!open_) {  // closed meanwhile
      lock.unlock();
      ui_.ShowProgress(kProgressClose, 0);
      return {};
    }
  }
  table_->GoBookmark(walk);
  context_.SetErrorCode(0);
  lock.unlock();
  std::vector<long> order = ChronologicalPermutation(
      times, [this](int percent) { ui_.ShowProgress(ProgressTextId::kSortingCharges, percent); });
  ui_.ShowProgress(kProgressClose, 0);
  return order;
}

}  // namespace lumo
