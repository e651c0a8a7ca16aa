/*
 * Feeds hand-built byte messages to the static functions of DeviceMessageDecoder and checks the
 * decoded fields. The length passed with the bytes does much of the work: it selects between
 * layouts with 20- and 32-character names, shows where a cut text ends and decides whether a
 * message is refused. A refused message gives a result that tests false, so the result is asserted
 * before its fields are read; the restart status gives 0xFF instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_link/device_message_decoder.h"

namespace lumo {
namespace {

// Copies the characters without a terminator or a bounds check, so the vector must already reach
// offset + text.size().
void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::string& text) {
  std::memcpy(bytes.data() + offset, text.data(), text.size());
}

TEST(ExtensionStatesDecoderTest, ReadsStatusBytesAndNamesOfBothWidths) {
  for (std::size_t width : {20u, 32u}) {
    std::vector<std::uint8_t> data(12 + 4 * width, 0);
    for (int e = 0; e < 4; ++e) {
      // The status bytes lie in three blocks of four, one byte per extension in each, while the
      // result groups them by extension: status[2] collects bytes 2, 6 and 10, which hold 2, 12
      // and 22.
      data[e] = static_cast<std::uint8_t>(e);
      data[4 + e] = static_cast<std::uint8_t>(10 + e);
      data[8 + e] = static_cast<std::uint8_t>(20 + e);
      Put(data, 12 + e * width, "Name" + std::to_string(e));
    }
    auto states = DeviceMessageDecoder::DecodeExtensionStates(data.data(), data.size());
    ASSERT_TRUE(states) << width;
    EXPECT_EQ(states->status[2], (std::array<std::uint8_t, 3>{2, 12, 22}));
    EXPECT_EQ(states->names[3], "Name3");
  }
}

TEST(ExtensionStatesDecoderTest, CutsNamesAtTheFieldAndAtTheMessageEnd) {
  std::vector<std::uint8_t> data(92, 'x');  // no terminator anywhere
  auto full = DeviceMessageDecoder::DecodeExtensionStates(data.data(), data.size());
  ASSERT_TRUE(full);
  EXPECT_EQ(full->names[0], std::string(20, 'x'));
  EXPECT_EQ(full->names[3], std::string(20, 'x'));

  // 12 + 40 bytes: 32-character names, the second one cut by the end.
  std::vector<std::uint8_t> shortData(52, 'y');
  auto cut = DeviceMessageDecoder::DecodeExtensionStates(shortData.data(), shortData.size());
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->names[0], std::string(32, 'y'));
  EXPECT_EQ(cut->names[1], std::string(8, 'y'));
  // The third name would start at 12 + 2 * 32 = 76, past the 52 bytes, and comes out empty instead
  // of making the message fail.
  EXPECT_EQ(cut->names[2], "");

  EXPECT_FALSE(DeviceMessageDecoder::DecodeExtensionStates(data.data(), 11));
}

TEST(ExtensionStatesDecoderTest, ConvertsWindows1252NamesToUtf8) {
  std::vector<std::uint8_t> data(92, 0);
  Put(data, 12, "Mu\xF1oz");
  auto states = DeviceMessageDecoder::DecodeExtensionStates(data.data(), data.size());
  ASSERT_TRUE(states);
  EXPECT_EQ(states->names[0], "Mu\xC3\xB1oz");
}

TEST(CallWaitingDecoderTest, NamesStartAtByteFourInEitherWidth) {
  struct Case {
    std::size_t length;
    std::size_t width;
  };
  // 84: four 20-character names exactly; 92: as the extension states; 132: long names.
  for (Case c : {Case{84, 20}, Case{92, 20}, Case{132, 32}}) {
    SCOPED_TRACE(c.length);
    std::vector<std::uint8_t> data(c.length, 0);
    data[1] = 1;
    data[3] = 1;
    // With 92 bytes the fourth name still starts at 4 + 3 * 20 = 64 and ends before 84, so the
    // last 8 bytes belong to no name.
    Put(data, 4 + c.width, "0301234");
    Put(data, 4 + 3 * c.width, "Ana");
    auto states = DeviceMessageDecoder::DecodeCallWaiting(data.data(), data.size());
    ASSERT_TRUE(states);
    EXPECT_EQ(states->state[1], 1);
    EXPECT_EQ(states->names[1], "0301234");
    EXPECT_EQ(states->names[3], "Ana");
  }
  std::vector<std::uint8_t> shortMessage(3, 1);
  EXPECT_FALSE(DeviceMessageDecoder::DecodeCallWaiting(shortMessage.data(), 3));
}

TEST(StatusTextsDecoderTest, ReadsLittleEndianIds) {
  // The low byte comes first: 0x52, 0x4E is 0x4E52 = 20050.
  std::vector<std::uint8_t> data{0x52, 0x4E, 0, 0, 0x01, 0x02, 0xFF, 0xFF};
  auto texts = DeviceMessageDecoder::DecodeStatusTexts(data.data(), data.size());
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->ids, (std::array<std::uint16_t, 4>{20050, 0, 0x0201, 0xFFFF}));
  EXPECT_FALSE(DeviceMessageDecoder::DecodeStatusTexts(data.data(), 7));
}

// Builds a 32-byte charge record. Two-byte values start at 21, 23 and 25 with the low byte first
// (0x2C, 0x01 is 0x012C = 300); date and time take the last five bytes.
std::vector<std::uint8_t> ShortCharge(std::uint8_t year, std::uint8_t month) {
  std::vector<std::uint8_t> data(32, 0);
  data[0] = 2;
  Put(data, 1, "0891234567");
  data[21] = 0x2C;  // 300 units
  data[22] = 0x01;
  data[23] = 0x3C;  // 60 s
  data[25] = 7;
  data[27] = year;
  data[28] = month;
  data[29] = 15;
  data[30] = 30;  // hour clamped to 23
  data[31] = 99;  // minute clamped to 59
  return data;
}

TEST(ChargeRecordDecoderTest, ThirtyTwoByteForm) {
  auto data = ShortCharge(99, 13);
  auto charge = DeviceMessageDecoder::DecodeChargeRecord(data.data(), data.size());
  ASSERT_TRUE(charge);
  EXPECT_EQ(charge->extension, 2);
  EXPECT_EQ(charge->number, "0891234567");
  EXPECT_EQ(charge->units, 300);
  EXPECT_EQ(charge->duration, 60);
  EXPECT_EQ(charge->thirdValue, 7);
  EXPECT_EQ(charge->localTime.tm_year + 1900, 1999);
  EXPECT_EQ(charge->localTime.tm_mon + 1, 12);
  EXPECT_EQ(charge->localTime.tm_mday, 15);
  EXPECT_EQ(charge->localTime.tm_hour, 23);
  EXPECT_EQ(charge->localTime.tm_min, 59);
  EXPECT_EQ(charge->localTime.tm_sec, 0);
  // Converting the time back must give the same local day. At 23:59 a shift of one minute forward
  // would already show the 16th.
  std::tm back{};
  localtime_r(&charge->time, &back);
  EXPECT_EQ(back.tm_mday, 15);
}

TEST(ChargeRecordDecoderTest, YearBytes) {
  struct YearCase {
    std::uint8_t byte;
    int year;
  };
  // The bytes 0, 5 and 37 count from 2000, while 70, 99 and 137 count from 1900 (1900 + 137 =
  // 2037). The values 38, 50 and 69 in between give 1970.
  for (YearCase c : {YearCase{0, 2000}, YearCase{5, 2005}, YearCase{37, 2037}, YearCase{38, 1970},
                     YearCase{50, 1970}, YearCase{69, 1970}, YearCase{70, 1970}, YearCase{99, 1999},
                     YearCase{137, 2037}}) {
    auto data = ShortCharge(c.byte, 0);
    auto charge = DeviceMessageDecoder::DecodeChargeRecord(data.data(), data.size());
    ASSERT_TRUE(charge);
    EXPECT_EQ(charge->localTime.tm_year + 1900, c.year) << int(c.byte);
    EXPECT_EQ(charge->localTime.tm_mon, 0) << "month 0 gives January";
  }
}

TEST(ChargeRecordDecoderTest, LongFormAndRefusals) {
  std::vector<std::uint8_t> data(44, 0);
  data[0] = 3;
  Put(data, 1, std::string(32, '5'));  // fills the field: no terminator
  // The number field is 12 bytes longer than in the 32-byte form, so the later fields move by 12:
  // units from 21 to 33, duration from 23 to 35, the year from 27 to 39.
  data[33] = 9;
  data[35] = 120;
  data[39] = 5;
  data[40] = 6;
  data[41] = 7;
  auto charge = DeviceMessageDecoder::DecodeChargeRecord(data.data(), data.size());
  ASSERT_TRUE(charge);
  EXPECT_EQ(charge->number, std::string(32, '5'));
  EXPECT_EQ(charge->units, 9);
  EXPECT_EQ(charge->duration, 120);
  EXPECT_EQ(charge->localTime.tm_year + 1900, 2005);

  // 43 bytes would be enough for the 32-byte form, yet the message is refused, so a long record
  // that lost its end is not read as a short one.
  EXPECT_FALSE(DeviceMessageDecoder::DecodeChargeRecord(data.data(), 43));
  EXPECT_FALSE(DeviceMessageDecoder::DecodeChargeRecord(data.data(), 31));
  data[0] = 4;  // no such extension
  EXPECT_FALSE(DeviceMessageDecoder::DecodeChargeRecord(data.data(), data.size()));
}

TEST(ExchangeDiversionDecoderTest, ReadsEntryAndCutsShortMessages) {
  std::vector<std::uint8_t> data(44, 0);
  data[0] = 1;
  data[1] = 7;
  Put(data, 2, "123456");
  Put(data, 23, "0987654321");
  auto entry = DeviceMessageDecoder::DecodeExchangeDiversion(data.data(), data.size());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->kind, 1);
  EXPECT_EQ(entry->byte1, 7);
  EXPECT_EQ(entry->msn, "123456");
  EXPECT_EQ(entry->destination, "0987654321");

  auto cut = DeviceMessageDecoder::DecodeExchangeDiversion(data.data(), 26);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->destination, "098");
  EXPECT_FALSE(DeviceMessageDecoder::DecodeExchangeDiversion(data.data(), 1));
}

TEST(RestartReportDecoderTest, MissingStatusCountsAsFault) {
  std::uint8_t ok = 0;
  EXPECT_EQ(DeviceMessageDecoder::DecodeRestartStatus(&ok, 1), 0);
  // The byte itself is still 0; the length of 0 alone makes the result 0xFF.
  EXPECT_EQ(DeviceMessageDecoder::DecodeRestartStatus(&ok, 0), 0xFF);
}

}  // namespace
}  // namespace lumo
