/*
 * Builds the rows of the charge list from the table in one pass, adding up units, calls and
 * durations on the way. Names are looked up after the pass and turned into ranks, so that sorting
 * by name compares integers. Last come the balancing rows for extensions whose counter differs
 * from the sum of their calls. Text and Sort then work on the finished rows alone, without going
 * back to the table.
 */
#include "records/charge_list.h"

#include <algorithm>

#include "records/charge_name_lookup.h"
#include "records/charge_table.h"
#include "records/charge_texts.h"
#include "records/format_money.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

template <typename T>
int Compare(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// Guards the per-extension arrays, which are indexed with a number taken from the record.
bool ValidExtension(int extension) {
  return extension >= 0 && extension < ChargeTable::kExtensionCount;
}

// Calls the progress with 0..100 whenever the percentage changes.
class ReadProgress {
 public:
  // Keeps a reference to the callback, which must outlive this object.
  ReadProgress(const ChargeList::Progress& progress, long expected)
      : progress_(progress), expected_(expected) {}
  void Report(std::size_t read) {
    if (!progress_) return;
    const long long done = static_cast<long long>(read);
    // Calls appended while the table is read may take the count past 100 %.
    const int percent =
        expected_ > 0 ? static_cast<int>(std::min<long long>(100, done * 100 / expected_)) : 100;
    if (percent != shown_) progress_(shown_ = percent);
  }

 private:
  const ChargeList::Progress& progress_;
  long expected_;
  int shown_ = -1;
};

}  // namespace

int CompareChargeRows(const ChargeListRow& a, const ChargeListRow& b, ChargeColumn column) {
  // Various rows stay below the calls whatever the column. Among themselves the lower id comes
  // first, so -4 stands before -1.
  if (a.IsVarious() || b.IsVarious()) {
    if (a.IsVarious() && b.IsVarious()) return Compare(a.id, b.id);
    return a.IsVarious() ? 1 : -1;
  }
  switch (column) {
    case ChargeColumn::kStart:
      return Compare(a.start, b.start);
    case ChargeColumn::kExtension:
      return Compare(a.extension, b.extension);
    case ChargeColumn::kNumber:
      // std::string compares its bytes as unsigned characters.
      return Compare(a.number, b.number);
    case ChargeColumn::kName:
      return Compare(a.nameRank, b.nameRank);
    case ChargeColumn::kDuration:
      return Compare(a.duration, b.duration);
    case ChargeColumn::kUnits:
    // The whole list has one unit price, so the order by units serves for the price as well.
    case ChargeColumn::kPrice:
      return Compare(a.units, b.units);
  }
  return 0;
}

ChargeList ChargeList::Read(ChargeTable& charges, AddressTable* addresses, std::time_t now,
                            const Progress& progress, const MonetaryFormat& money) {
  ChargeList list;
  list.unitPrice_ = charges.UnitPrice();
  list.money_ = money;
  ReadProgress shown(progress, charges.RecordCount());
  shown.Report(0);

  ChargeNameLookup names(addresses);
  std::vector<std::uint32_t> rowNumber;  // the place of each row's number
  ChargeRecord record;
  for (long recno = charges.First(record); recno != 0; recno = charges.Next(record)) {
    ChargeListRow row;
    row.id = recno;
    row.start = record.startTime;
    row.units = record.units;
    row.duration = record.duration;
    row.extension = record.extension;
    row.number = std::move(record.number);
    // Uses row.number because record.number has just been moved from. The value returned is the
    // row's index into the result of LookUp.
    rowNumber.push_back(names.Add(row.number));
    if (ValidExtension(row.extension)) {
      const auto e = static_cast<std::size_t>(row.extension);
      ++list.sums_.calls[e];
      list.sums_.units[e] += record.units;
      list.sums_.duration[e] += record.duration;
    }
    // Counts calls with an extension out of range too, which the sums above leave out.
    list.sums_.allDuration += record.duration;
    list.rows_.push_back(std::move(row));
    shown.Report(list.rows_.size());
  }
  // Has to run before the balancing rows are added: rowNumber has one entry for each call row,
  // matched by position.
  list.NameRows(names.LookUp(), rowNumber);

  if (charges.CountersKnown()) {
    for (int e = 0; e < ChargeTable::kExtensionCount; ++e) {
      // Signed, since the calls may exceed the counter: a counter of 120 against 100 units gives a
      // row of 20, one of 90 gives -10. These rows are not added to sums_.
      const std::int64_t missing = static_cast<std::int64_t>(charges.Counter(e)) -
                                   static_cast<std::int64_t>(list.sums_.units[e]);
      if (missing == 0) continue;
      ChargeListRow row;
      // Extension 0 gets -1, extension 1 gets -2; starting at -1 avoids 0, which ends the record
      // loop.
      row.id = -(e + 1);
      row.start = now;
      row.units = missing;
      row.extension = e;
      list.rows_.push_back(std::move(row));
    }
  }
  return list;
}

void ChargeList::NameRows(const std::vector<std::string>& designations,
                          const std::vector<std::uint32_t>& rowNumber) {
  names_ = designations;
  // The empty name sorts first, so rank 0 always exists and stands for no name.
  names_.emplace_back();
  std::sort(names_.begin(), names_.end());
  names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
  std::vector<std::uint32_t> rank(designations.size());
  for (std::size_t i = 0; i < designations.size(); ++i) {
    // Every designation is in names_, so the search finds it exactly. Designations Shop, Bank,
    // Shop leave names_ as empty, Bank, Shop and get ranks 2, 1, 2; numbers with the same name
    // share a rank.
    rank[i] = static_cast<std::uint32_t>(
        std::lower_bound(names_.begin(), names_.end(), designations[i]) - names_.begin());
  }
  for (std::size_t r = 0; r < rowNumber.size(); ++r) rows_[r].nameRank = rank[rowNumber[r]];
}

std::string ChargeList::Text(const ChargeListRow& row, ChargeColumn column) const {
  switch (column) {
    case ChargeColumn::kStart:
      return FormatChargeTime(row.start);
    case ChargeColumn::kExtension:
      // Extensions count from 0 in the rows and from 1 on display.
      return std::to_string(row.extension + 1);
    case ChargeColumn::kNumber:
      return row.IsVarious() ? LoadString(StringId::kChargeVarious) : row.number;
    case ChargeColumn::kName:
      return names_[row.nameRank];
    case ChargeColumn::kDuration:
      return row.IsVarious() ? std::string() : FormatChargeDuration(row.duration);
    case ChargeColumn::kUnits:
      return std::to_string(row.units);
    case ChargeColumn::kPrice:
      return FormatMoney(static_cast<double>(row.units) * static_cast<double>(unitPrice_), money_);
  }
  return {};
}

void ChargeList::Sort(ChargeColumn column) {
  // Stable, so equal rows keep their earlier order: sorting by start and then by extension leaves
  // each extension's calls in order of time.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [column](const ChargeListRow& a, const ChargeListRow& b) {
                     return CompareChargeRows(a, b, column) < 0;
                   });
}

}  // namespace lumo
