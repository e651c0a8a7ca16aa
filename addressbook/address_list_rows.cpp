/*
 * Builds the rows of the address list and compares two of them by a column. Build walks the table
 * once and marks in an array the speed dial slots its rows carry, then adds a row for each used
 * slot left unmarked. ForAddress and ForSpeedDial fill in the sort keys together with the shown
 * texts, so Compare needs nothing but the two rows.
 */
#include "addressbook/address_list_rows.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "addressbook/address_record.h"
#include "addressbook/address_table.h"
#include "addressbook/speed_dial_directory.h"
#include "dialing/number_filter.h"
#include "resources/string_table.h"

namespace lumo {

namespace {

// The "%d" or "%02d" of a format, filled with the number.
std::string FormatNumber(const std::string& format, int number) {
  std::string text = format;
  if (std::size_t at = text.find("%02d"); at != std::string::npos) {
    std::string digits = std::to_string(number);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return text.replace(at, 4, digits);
  }
  if (std::size_t at = text.find("%d"); at != std::string::npos) {
    text.replace(at, 2, std::to_string(number));
  }
  return text;
}

int Sign(int value) {
  return (value > 0) - (value < 0);
}

int CompareCaseless(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The cast is needed because tolower is undefined for negative values other than EOF, and
    // bytes of UTF-8 text can be negative as char.
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // Equal up to the shorter length, so the shorter text comes first: "Ann" before "Anna".
  return Sign(static_cast<int>(a.size()) - static_cast<int>(b.size()));
}

}  // namespace

int AddressListRow::Image() const {
  if (IsSpeedDialRow()) return 3;
  // The two marks add up like bits: a deleted address with a speed dial gives 1 + 2 = 3.
  return (deleted ? 1 : 0) + (speedDial >= 0 ? 2 : 0);
}

AddressListRow AddressListRows::ForAddress(long recno, const AddressRecord& record, bool deleted,
                                           const SpeedDialDirectory& directory) {
  AddressListRow row;
  row.itemData = recno;
  row.text = record[AddressRecord::kDesignation];
  row.sortText = row.text;
  row.number = record[AddressRecord::kTelephone];
  row.digits = FilterNumber(row.number, kFilterDigits);
  const int slot = directory.FindSlot(row.number);
  row.speedDial = slot < 0 ? -1 : SpeedDialDirectory::SpeedDialCode(slot);
  row.deleted = deleted;
  return row;
}

AddressListRow AddressListRows::ForSpeedDial(int slot, const SpeedDialDirectory& directory) {
  AddressListRow row;
  // Shifted by one because slot 0 would otherwise give 0, which IsSpeedDialRow does not accept;
  // slot 7 gives -8.
  row.itemData = -(slot + 1);
  row.speedDial = SpeedDialDirectory::SpeedDialCode(slot);
  row.text = FormatNumber(LoadString(StringId::kSpeedDialRowText), row.speedDial);
  row.sortText = FormatNumber(LoadString(StringId::kSpeedDialRowSortText), row.speedDial);
  row.number = directory.GetNumber(slot);
  row.digits = FilterNumber(row.number, kFilterDigits);
  return row;
}

std::vector<AddressListRow> AddressListRows::Build(AddressTable& table,
                                                   const SpeedDialDirectory& directory) {
  std::vector<AddressListRow> rows;
  rows.reserve(static_cast<std::size_t>(std::max(0L, table.RecordCount())) +
               SpeedDialDirectory::kSlotCount);
  std::array<bool, SpeedDialDirectory::kSlotCount> shown{};
  AddressRecord record;
  for (long recno = table.First(record); recno > 0; recno = table.Next(record)) {
    if (record[AddressRecord::kTelephone].empty()) continue;
    // CurrentIsDeleted reads the mark where the table stands, while IsDeleted would position the
    // table in the middle of the walk.
    AddressListRow row = ForAddress(recno, record, table.CurrentIsDeleted(), directory);
    // An address with the delete mark claims its slot as well, so its number does not appear again
    // in a speed dial row.
    if (row.speedDial >= 0) shown[static_cast<std::size_t>(row.Slot())] = true;
    rows.push_back(std::move(row));
  }
  for (int slot = 0; slot < SpeedDialDirectory::kSlotCount; ++slot) {
    if (directory.IsUsed(slot) && !shown[static_cast<std::size_t>(slot)]) {
      rows.push_back(ForSpeedDial(slot, directory));
    }
  }
  return rows;
}

int AddressListRows::Compare(const AddressListRow& a, const AddressListRow& b, int column) {
  switch (column) {
    case kAddedOrder:
      return CompareCaseless(a.text, b.text);
    case 0:
      return Sign(a.sortText.compare(b.sortText));
    case 1:
      return Sign(a.digits.compare(b.digits));
    case 2: {
      // Rows without a speed dial sort after those with one: 99 against 89 leaves 10, which Sign
      // turns into 1.
      const int ka = a.speedDial < 0 ? kNoSpeedDialKey : a.speedDial;
      const int kb = b.speedDial < 0 ? kNoSpeedDialKey : b.speedDial;
      return Sign(ka - kb);
    }
    default:
      return 0;
  }
}

}  // namespace lumo
