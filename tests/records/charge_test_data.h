#pragma once

// Helpers of the charge overview tests: local times in a fixed zone, calls,
// and a scratch folder with a charge table and an address book.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "addressbook/address_table.h"
#include "records/charge_table.h"
#include "records/monetary_format.h"
#include "tests/database/table_files.h"

namespace lumo::test {

// Central European time with its daylight saving rules, independent of the
// machine's zone files. Tests install it as a global environment.
class CentralEuropeanTime : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
  }
};

inline std::time_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

inline ChargeRecord Call(int extension, std::time_t start, unsigned units, unsigned duration,
                         const std::string& number) {
  ChargeRecord r;
  r.extension = extension;
  r.startTime = start;
  r.units = units;
  r.duration = duration;
  r.number = number;
  return r;
}

// Money as a Spanish locale writes it, whatever the machine's locale.
inline MonetaryFormat Euros() {
  MonetaryFormat money;
  money.decimalSeparator = ",";
  money.currencySymbol = "€";
  return money;
}

struct Address {
  std::string designation;
  std::string telephone;
  std::string fax;
};

// A charge table and an address book in a scratch folder, both open.
class ChargeFiles {
 public:
  ChargeFiles() {
    EXPECT_TRUE(charges.Open(dir / "LumoCharge.dbf"));
    EXPECT_TRUE(addresses.Open(dir / "Lumoadr.dbf"));
    addresses.SetAreaCode("030");
    charges.SetUnitPrice(0.12f);
  }
  void Store(const std::vector<ChargeRecord>& calls) {
    for (const ChargeRecord& c : calls) ASSERT_TRUE(charges.Append(c));
  }
  void Store(const std::vector<Address>& book) {
    for (const Address& a : book) {
      AddressRecord r;
      r[AddressRecord::kDesignation] = a.designation;
      r[AddressRecord::kTelephone] = a.telephone;
      r[AddressRecord::kFax] = a.fax;
      ASSERT_EQ(addresses.Append(r), AddressTable::kStored);
    }
  }

  TempFolder dir;
  ChargeTable charges;
  AddressTable addresses;
};

}  // namespace lumo::test
