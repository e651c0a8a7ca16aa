// The pieces of the simulated device that keep state across calls: the charge
// counters with their months, the exchange's diversions, the update records
// and the permanent-memory file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "sim/byte_fields.h"
#include "sim/device_model.h"
#include "sim/exchange_diversions.h"
#include "sim/sim_charges.h"
#include "sim/state_file.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace lumo::sim {
namespace {

TEST(SimChargesTest, MonthsRollOverAsTheDeviceClockMoves) {
  SimCharges charges(DeviceDate{2024, 1, 10});
  charges.AddCall(0, 5, {2024, 1, 20});
  charges.AddCall(2, 2, {2024, 3, 2});  // January closes, February passes without calls
  EXPECT_EQ(charges.MonthUnits(0, 1), 5u);
  EXPECT_EQ(charges.MonthUnits(0, 2), 0u);
  EXPECT_EQ(charges.CurrentMonthUnits(0), 0u);
  EXPECT_EQ(charges.CurrentMonthUnits(2), 2u);
  EXPECT_EQ(charges.Units(0), 5u);

  std::vector<std::uint8_t> data = charges.Data();
  ASSERT_EQ(data.size(), SimCharges::kDataSize);
  EXPECT_EQ(GetU32(&data[0]), 5u);
  EXPECT_EQ(GetU32(&data[16 + 8]), 2u);
  EXPECT_EQ(data[32], 24);
  EXPECT_EQ(data[33], 3);
  EXPECT_EQ(GetU32(&data[34]), 5u);  // extension 1, January

  charges.MoveTo({2023, 12, 1});  // a clock set back changes nothing
  EXPECT_EQ(charges.Month(), 3);
  charges.MoveTo({2025, 3, 1});  // a year on: March of last year is the last March
  EXPECT_EQ(charges.MonthUnits(2, 3), 2u);
  EXPECT_EQ(charges.MonthUnits(0, 1), 0u);
  charges.MoveTo({2027, 1, 1});  // more than a year without calls
  EXPECT_EQ(charges.MonthUnits(2, 3), 0u);
  EXPECT_EQ(charges.Units(2), 2u);  // the unit counters run on until cleared
}

TEST(ExchangeDiversionsTest, TheExchangeKeepsDiversionsForAtMostTenMsns) {
  ExchangeDiversions exchange;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(exchange.Program(0, "10" + std::to_string(i), "999"));
  }
  EXPECT_FALSE(exchange.Program(0, "110", "999"));  // an eleventh MSN
  EXPECT_TRUE(exchange.Program(2, "105", "888"));   // another kind of a known MSN
  EXPECT_TRUE(exchange.Program(0, "", "777"));      // the one for all MSNs
  EXPECT_FALSE(exchange.Program(3, "101", "999"));  // no such kind
  ASSERT_TRUE(exchange.Program(0, "100", ""));      // cancelling frees the MSN
  EXPECT_TRUE(exchange.Program(0, "110", "999"));
  EXPECT_EQ(exchange.Active().size(), 12u);
  EXPECT_EQ(exchange.Active().front(), (ExchangeDiversions::Entry{"", 0, "777"}));
}

TEST(DeviceModelTest, UpdateRecordsBeyondTheFlashAreCountedNotKept) {
  DeviceModel model{SimOptions{}};
  const std::vector<std::uint8_t> record(1 << 20, 0x55);  // 1 MB
  for (int i = 0; i < 10; ++i) {
    Effects fx;
    model.HandleRequest(0x91, record, fx);
    ASSERT_TRUE(fx.reply);
    EXPECT_EQ(fx.reply->data, std::vector<std::uint8_t>{0});
  }
  EXPECT_EQ(model.UpdateRecordCount(), 10u);
  EXPECT_EQ(model.UpdateRecords().size(), DeviceModel::kMaxUpdateBytes / record.size());
}

class StateFileTest : public ::testing::Test {
 protected:
  std::vector<char> FileBytes() {
    std::string bytes = lumo::test::ReadFile(path_);
    return std::vector<char>(bytes.begin(), bytes.end());
  }
  void WriteBytes(const std::vector<char>& bytes) {
    lumo::test::WriteFile(path_, std::string_view(bytes.data(), bytes.size()));
  }

  lumo::test::TempFolder dir_;
  std::string path_ = dir_ / "memory.bin";
};

TEST_F(StateFileTest, StoredConfigurationLoadsBackAndDamageIsNoticed) {
  SimConfig config = SimConfig::Factory();
  config.SetMsn(2, 1, "0301234");
  config.SetSpeedDial(39, "0049301234567");
  config.groupCall = {0, 1, 0, 1};
  const StateFile file(path_);
  ASSERT_TRUE(file.Store(config));

  SimConfig loaded;
  ASSERT_EQ(file.Load(&loaded), StateFile::Status::kLoaded);
  EXPECT_EQ(loaded, config);
  EXPECT_EQ(loaded.Msn(2, 1), "0301234");
  EXPECT_EQ(loaded.SpeedDial(39), "0049301234567");
  EXPECT_EQ(loaded.SpeedDial(0), "");

  const std::vector<char> good = FileBytes();
  struct Case {
    const char* name;
    std::vector<char> bytes;
  };
  auto changed = [&](std::size_t at) {
    std::vector<char> b = good;
    b[at] ^= 0x10;
    return b;
  };
  const Case cases[] = {
      {"magic", changed(0)},
      {"length", changed(8)},
      {"a table byte", changed(300)},
      {"cut short", std::vector<char>(good.begin(), good.end() - 1)},
      {"longer",
       [&] {
         auto b = good;
         b.push_back(0);
         return b;
       }()},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(c.bytes);
    SimConfig untouched = SimConfig::Factory();
    EXPECT_EQ(file.Load(&untouched), StateFile::Status::kCorrupt);
    EXPECT_EQ(untouched, SimConfig::Factory());
  }
  EXPECT_EQ(StateFile(dir_ / "none").Load(nullptr), StateFile::Status::kMissing);
}

}  // namespace
}  // namespace lumo::sim
