// Feeds arbitrary bytes to the table reader: the first two bytes give the
// length of the table file, the rest (if any) becomes the index file beside it.
// The table is opened, its index opened or built, every record read field by
// field in record and index order, and the address and charge tables open it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "addressbook/address_table.h"
#include "database/table.h"
#include "platform/xbase/dbf_header.h"
#include "records/charge_table.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace {

// A scratch folder of this process, removed when the fuzzer exits.
const lumo::test::TempFolder& Dir() {
  static const lumo::test::TempFolder dir;
  return dir;
}

void Put(const std::string& path, const std::uint8_t* data, std::size_t size) {
  lumo::test::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
}

void ReadAll(lumo::db::Table& table) {
  // Unsigned, so that adding up any field values cannot overflow.
  volatile unsigned long sink = 0;
  for (int rc = table.Top(); rc == lumo::db::kOk; rc = table.Skip(1)) {
    for (const lumo::db::Field& f : table.Fields()) {
      sink = sink + static_cast<unsigned long>(f.Long()) + f.TrimmedBytes().size();
    }
    sink = sink + table.Deleted();
  }
  table.Skip(-1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t tableSize = (data[0] | (data[1] << 8)) % (size - 1);
  if (tableSize == 0) tableSize = size - 2;
  const std::uint8_t* tableBytes = data + 2;
  const std::uint8_t* indexBytes = tableBytes + tableSize;
  const std::size_t indexSize = size - 2 - tableSize;

  (void)lumo::xbase::DbfHeader::Parse({tableBytes, tableSize});

  const std::string tablePath = Dir() / "t.dbf";
  const std::string indexPath = Dir() / "t.lumoidx";
  Put(tablePath, tableBytes, tableSize);
  std::filesystem::remove(indexPath);
  if (indexSize > 0) Put(indexPath, indexBytes, indexSize);

  lumo::db::Context context;
  if (auto table = lumo::db::Table::Open(context, tablePath)) {
    ReadAll(*table);
    lumo::db::Index* index = table->OpenIndex();
    if (index == nullptr && !table->Fields().empty()) {
      index = table->CreateIndex({"T_FUZZ", table->Fields()[0].Name(), "", (data[0] & 1) != 0});
    }
    if (index != nullptr) {
      table->SelectTag(&index->OnlyTag());
      ReadAll(*table);
      table->Seek(std::string(reinterpret_cast<const char*>(data), size % 5));
      table->Skip(1);
    }
    for (long r = 0; r <= table->RecCount() + 1; ++r) table->Go(r);
    table->Close();
  }

  lumo::AddressTable addresses;
  if (addresses.Open(tablePath)) {
    lumo::AddressRecord record;
    for (long n = addresses.First(record); n != 0; n = addresses.Next(record)) {
    }
    addresses.FindNumber("0301234", 3);
    addresses.FindDesignation("A");
    addresses.Close();
  }
  lumo::ChargeTable charges;
  if (charges.Open(tablePath)) {
    lumo::ChargeRecord record;
    for (long n = charges.First(record); n != 0; n = charges.Next(record)) {
    }
    charges.ChronologicalOrder();
    charges.SumUnits(-1);
    charges.Close();
  }
  return 0;
}
