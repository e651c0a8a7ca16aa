#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "records/monetary_format.h"

namespace lumo {

class AddressTable;
class ChargeTable;

// The columns of the charge list, in their order on screen.
enum class ChargeColumn : int {
  kStart = 0,
  kExtension = 1,
  kNumber = 2,
  kName = 3,
  kDuration = 4,
  kUnits = 5,
  kPrice = 6,
};
inline constexpr int kChargeColumnCount = 7;

// One row of the charge list: a stored call, or the units an extension's
// counter holds beyond its stored calls (a "Varios" row).
struct ChargeListRow {
  // The call's record number, or -(extension index + 1) for a "Varios" row.
  long id = 0;
  std::time_t start = 0;  // a "Varios" row: the time the list was read
  // A "Varios" row: the missing units, negative when more units are stored
  // than counted.
  std::int64_t units = 0;
  std::uint32_t duration = 0;
  // The name's place in ChargeList::Names(), which is sorted, so that names
  // compare as their places do; 0 is the empty name.
  std::uint32_t nameRank = 0;
  int extension = 0;
  std::string number;

  bool IsVarious() const { return id < 0; }
};

// Orders rows by a column, ascending, as the list sorts them: "Varios" rows
// after every call, among themselves by id (extension 4 first); calls by the
// column's value (numbers and names byte by byte). Negative, 0 or positive.
int CompareChargeRows(const ChargeListRow& a, const ChargeListRow& b, ChargeColumn column);

// Per-extension sums over the calls read (extension indexes 0..3).
struct ChargeListSums {
  std::array<std::uint64_t, 4> calls{};
  std::array<std::uint64_t, 4> units{};
  std::array<std::uint64_t, 4> duration{};
  std::uint64_t allDuration = 0;  // every call, whatever its extension
};

// The rows of the charge overview's list, read from the charge table once,
// with their names from the address book, and their texts.
class ChargeList {
 public:
  using Progress = std::function<void(int percent)>;

  ChargeList() = default;

  // Reads every stored call in index order, then looks up each distinct
  // number once. When the device's counters are known, adds a "Varios" row
  // for every extension whose counter differs from the units of its calls
  // read here (the rows and the "Varios" units always agree, even when a call
  // is appended while the table is read). progress gets 0..100 as the calls
  // are read.
  static ChargeList Read(ChargeTable& charges, AddressTable* addresses, std::time_t now,
                         const Progress& progress = {},
                         const MonetaryFormat& money = MonetaryFormat::Current());

  std::size_t Size() const { return rows_.size(); }
  bool Empty() const { return rows_.empty(); }
  const ChargeListRow& Row(std::size_t index) const { return rows_[index]; }
  const std::vector<ChargeListRow>& Rows() const { return rows_; }
  const std::vector<std::string>& Names() const { return names_; }
  const ChargeListSums& Sums() const { return sums_; }
  float UnitPrice() const { return unitPrice_; }

  // The text of a cell.
  std::string Text(const ChargeListRow& row, ChargeColumn column) const;
  std::string Text(std::size_t index, ChargeColumn column) const {
    return Text(rows_[index], column);
  }
  const std::string& Name(const ChargeListRow& row) const { return names_[row.nameRank]; }

  // Sorts ascending by the column; rows that compare equal keep their order.
  void Sort(ChargeColumn column);

 private:
  // Gives every row the rank of its number's designation (rowNumber: the
  // place of each row's number in designations).
  void NameRows(const std::vector<std::string>& designations,
                const std::vector<std::uint32_t>& rowNumber);

  std::vector<ChargeListRow> rows_;
  std::vector<std::string> names_{std::string()};
  ChargeListSums sums_;
  float unitPrice_ = 0;
  MonetaryFormat money_;
};

}  // namespace lumo
