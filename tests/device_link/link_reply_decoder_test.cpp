/*
 * Feeds hand-made payloads to the reply decoder and checks what comes out. Read replies run as a
 * table through one parameterised test, which compares the returned result and the size of the
 * output vector. Write replies have a test of their own, because there the status byte alone
 * decides the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "device_link/reply_decoder.h"

namespace lumo {
namespace {

struct ReadCase {
  std::uint8_t code;
  std::vector<std::uint8_t> data;  // status byte first
  int result;
  // Size of the output afterwards, without the status byte: the 241 bytes of Reply(0, 240) give
  // 240. It is 0 wherever the result is not 0.
  std::size_t replyBytes;
};

// dataBytes leaves out the status, so Reply(0, 4) is five bytes long: the 0, then four times 0x33.
std::vector<std::uint8_t> Reply(std::uint8_t status, std::size_t dataBytes) {
  std::vector<std::uint8_t> bytes(1 + dataBytes, 0x33);
  bytes[0] = status;
  return bytes;
}

class ReadReplyTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadReplyTest, PublishesStatusAndDataOnlyWhenTheLayoutIsFilled) {
  const ReadCase& c = GetParam();
  // Starts with three old bytes, so a refused reply that left the output untouched would show up
  // as size 3 instead of 0.
  std::vector<std::uint8_t> reply{9, 9, 9};
  EXPECT_EQ(ReplyDecoder::DecodeRead(c.code, c.data.data(), c.data.size(), &reply), c.result);
  EXPECT_EQ(reply.size(), c.replyBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadReplyTest,
    ::testing::Values(ReadCase{0x41, Reply(0, 240), 0, 240},
                      ReadCase{0x41, Reply(0, 239), ReplyDecoder::kMalformedReply, 0},
                      ReadCase{0x42, Reply(0, 4), 0, 4},
                      ReadCase{0x44, Reply(0, 3), ReplyDecoder::kMalformedReply, 0},
                      ReadCase{0x45, Reply(0, 800), 0, 800},
                      ReadCase{0x45, Reply(0, 20), ReplyDecoder::kMalformedReply, 0},
                      ReadCase{0x46, Reply(0, 83), ReplyDecoder::kMalformedReply, 0},
                      ReadCase{0x47, Reply(0, 16), 0, 16},
                      ReadCase{0x4B, Reply(0, 225), ReplyDecoder::kMalformedReply, 0},
                      ReadCase{0x4B, Reply(0, 230), 0, 230},  // longer replies are taken
                      // Text and self-test replies have no fixed layout.
                      ReadCase{0x49, Reply(0, 0), 0, 0}, ReadCase{0x4A, Reply(7, 0), 7, 0},
                      // A refusal needs no data.
                      ReadCase{0x41, Reply(3, 0), 3, 0}, ReadCase{0x45, Reply(255, 0), 255, 0},
                      // No status byte at all.
                      ReadCase{0x42, {}, ReplyDecoder::kMalformedReply, 0},
                      // Not a reply of the command set.
                      ReadCase{0x4D, Reply(0, 4), ReplyDecoder::kNoReply, 0},
                      ReadCase{0x7F, Reply(0, 4), ReplyDecoder::kNoReply, 0}));

TEST(WriteReplyTest, TheStatusByteIsTheResult) {
  // The 1 and 2 behind the status must not change the result.
  std::vector<std::uint8_t> busy{3, 1, 2};
  EXPECT_EQ(ReplyDecoder::DecodeWrite(busy.data(), busy.size()), 3);
  EXPECT_EQ(ReplyDecoder::DecodeWrite(nullptr, 0), ReplyDecoder::kMalformedReply);
}

}  // namespace
}  // namespace lumo
