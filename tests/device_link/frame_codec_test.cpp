/*
 * Payloads are encoded to wire bytes, fed back one byte at a time, and the frames and errors that
 * come out are compared with what was sent. A frame on the wire is 0x7E, the escaped payload, a
 * two-byte checksum with its high byte first, and 0x7E. Decoder state lives in the codec and
 * carries over from one decoding pass to the next, so within a test that shares a codec the order
 * of steps matters.
 */
#include "device_link/frame_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace lumo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the frame out, so the result does not depend on the pointer Encode hands back. A refused
// payload has length 0 and becomes an empty vector.
Bytes EncodePayload(FrameCodec& codec, const Bytes& payload) {
  const std::uint8_t* frame = nullptr;
  std::size_t length = codec.Encode(0, payload.data(), payload.size(), &frame);
  return length ? Bytes(frame, frame + length) : Bytes();
}

struct Decoded {
  std::vector<Bytes> frames;
  int errors = 0;
};

Decoded DecodeAll(FrameCodec& codec, const Bytes& wire) {
  Decoded out;
  for (std::uint8_t byte : wire) {
    const std::uint8_t* payload = nullptr;
    // A marker value: expecting 0 below proves that Decode sets the length even when no frame
    // ends.
    std::size_t length = 99;
    auto result = codec.Decode(0, byte, &payload, &length);
    if (result == FrameCodec::kFrameComplete)
      out.frames.emplace_back(payload, payload + length);
    else if (result == FrameCodec::kFrameError)
      ++out.errors;
    else
      EXPECT_EQ(length, 0u);
  }
  return out;
}

struct WireCase {
  Bytes payload;
  Bytes wire;
};

TEST(FrameCodec, KnownFramesEncodeAndDecodeExactly) {
  // The checksum of FF 01 is 0x11B6. Its high byte needs escaping, 0x11 ^ 0x20 = 0x31, hence 7D 31
  // B6. In the last case 0x20 goes out unescaped.
  const std::vector<WireCase> cases = {
      {{0xFF, 0x01}, {0x7E, 0xFF, 0x01, 0x7D, 0x31, 0xB6, 0x7E}},
      {{0xFF, 0x09}, {0x7E, 0xFF, 0x09, 0x9D, 0xFE, 0x7E}},
      {{0xFF, 0x89, 0x01}, {0x7E, 0xFF, 0x89, 0x01, 0x7C, 0x29, 0x7E}},
      {{0x7E, 0x7D, 0x11, 0x13, 0x20},
       {0x7E, 0x7D, 0x5E, 0x7D, 0x5D, 0x7D, 0x31, 0x7D, 0x33, 0x20}},  // prefix only
  };
  for (const auto& c : cases) {
    FrameCodec codec;
    Bytes wire = EncodePayload(codec, c.payload);
    ASSERT_GE(wire.size(), c.wire.size());
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + c.wire.size()), c.wire);
    Decoded decoded = DecodeAll(codec, wire);
    ASSERT_EQ(decoded.frames.size(), 1u);
    EXPECT_EQ(decoded.frames[0], c.payload);
  }
}

TEST(FrameCodec, FcsOfCheckStringDiffersFromPpp) {
  const std::string check = "123456789";
  EXPECT_EQ(FrameCodec::ComputeFcs(reinterpret_cast<const std::uint8_t*>(check.data()), 9), 0xAB3A);
  EXPECT_EQ(FrameCodec::ComputeFcs(Bytes{0xFF, 0x01}.data(), 2), 0x11B6);
}

TEST(FrameCodec, FcsOfAWholePayloadIsTheRegisterRunByteByByte) {
  std::mt19937 random(11);
  for (std::size_t length = 0; length <= 70; ++length) {
    Bytes data(length);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    // The register starts at 0xFFFF and is complemented at the end, so length 0 must give ~0xFFFF
    // = 0.
    std::uint16_t reg = 0xFFFF;
    for (std::uint8_t b : data) reg = FrameCodec::UpdateFcs(reg, b);
    EXPECT_EQ(FrameCodec::ComputeFcs(data.data(), length), static_cast<std::uint16_t>(~reg))
        << length;
  }
}

// Frames of many lengths and contents (escapes included) back to back come out
// whole; one changed byte on the wire fails its frame and not the next.
TEST(FrameCodec, RandomFramesRoundTripAndAChangedByteFailsOnlyItsFrame) {
  std::mt19937 random(5);
  FrameCodec codec;
  for (std::size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 24, 63, 255, 1021, 1023, 1024}) {
    Bytes payload(length);
    for (auto& b : payload) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0x7E : random());
    const Bytes frame = EncodePayload(codec, payload);
    Bytes wire = frame;
    // The closing flag of the first copy meets the opening flag of the second; the empty gap must
    // not count as an error.
    wire.insert(wire.end(), frame.begin(), frame.end());
    Decoded twice = DecodeAll(codec, wire);
    EXPECT_EQ(twice.errors, 0) << length;
    EXPECT_EQ(twice.frames, (std::vector<Bytes>{payload, payload})) << length;

    Bytes changed = frame;
    // The range 1 to size - 2 spares both flags. The search below steps forward and wraps: with
    // size 6, position 4 goes to 1 + 4 % 4 = 1.
    std::size_t at = 1 + random() % (frame.size() - 2);
    // Neither the byte nor the changed one may be an escape or a flag.
    auto framing = [](std::uint8_t b) { return (b | 0x01) == 0x7F || (b | 0x01) == 0x7D; };
    while (framing(changed[at])) at = 1 + (at % (frame.size() - 2));
    // Flipping bit 0 would swap 7E with 7F and 7C with 7D, which is why the search above masks
    // that bit and passes over these four values.
    changed[at] ^= 0x01;
    changed.insert(changed.end(), frame.begin(), frame.end());
    Decoded once = DecodeAll(codec, changed);
    EXPECT_EQ(once.errors, 1) << length << " at " << at;
    EXPECT_EQ(once.frames, (std::vector<Bytes>{payload})) << length;
  }
}

TEST(FrameCodec, EscapedFlagInsideFrameIsData) {
  FrameCodec codec;
  Bytes payload = {0xFF, 0x5E};
  Bytes wire = EncodePayload(codec, {0xFF, 0x7E});
  // 7D 5E carries 0x7E; build a frame whose data is 7D 7E (escape then flag byte).
  std::uint16_t fcs = FrameCodec::ComputeFcs(payload.data(), 2);
  // After an escape even 0x7E is data: 0x7E ^ 0x20 = 0x5E. The checksum is therefore taken over
  // the decoded bytes FF 5E.
  Bytes raw = {
      0x7E, 0xFF, 0x7D, 0x7E, static_cast<std::uint8_t>(fcs >> 8), static_cast<std::uint8_t>(fcs)};
  Bytes tail;
  for (std::uint8_t b : raw) tail.push_back(b);
  tail.push_back(0x7E);
  Decoded decoded = DecodeAll(codec, tail);
  ASSERT_EQ(decoded.frames.size(), 1u);
  EXPECT_EQ(decoded.frames[0], payload);
  EXPECT_EQ(DecodeAll(codec, wire).frames.at(0), (Bytes{0xFF, 0x7E}));
}

TEST(FrameCodec, NoiseExtraFlagsAndBackToBackFrames) {
  FrameCodec codec;
  Bytes a = EncodePayload(codec, {0xFF, 0x41, 0x00});
  Bytes b = EncodePayload(codec, {0xFF, 0xA0, 0x01, 0x02});
  Bytes wire = {0x11, 0x22, 0x33};  // line noise before the first flag
  wire.insert(wire.end(), {0x7E, 0x7E, 0x7E});
  wire.insert(wire.end(), a.begin(), a.end());
  // Without its own opening flag, b relies on a's closing flag to leave the decoder ready for a
  // new frame.
  wire.insert(wire.end(), b.begin() + 1, b.end());  // shares no flag, starts right after
  Decoded decoded = DecodeAll(codec, wire);
  ASSERT_EQ(decoded.frames.size(), 2u);
  EXPECT_EQ(decoded.frames[1], (Bytes{0xFF, 0xA0, 0x01, 0x02}));
  EXPECT_EQ(decoded.errors, 0);
}

TEST(FrameCodec, RejectsSwappedFcsAndShortFrames) {
  FrameCodec codec;
  Bytes wire = EncodePayload(codec, {0xFF, 0x09});  // 7E FF 09 9D FE 7E
  // Puts the low checksum byte first, which the decoder must not accept.
  std::swap(wire[3], wire[4]);
  EXPECT_EQ(DecodeAll(codec, wire).errors, 1);
  EXPECT_EQ(DecodeAll(codec, {0x7E, 0x7E, 0x55, 0x7E}).errors, 1);  // one byte between flags
  Decoded good = DecodeAll(codec, EncodePayload(codec, {0xFF, 0x09}));
  EXPECT_EQ(good.frames.size(), 1u);  // decoder recovered
}

TEST(FrameCodec, LengthLimits) {
  FrameCodec codec;
  Bytes max(1024, 0x55);
  Decoded decoded = DecodeAll(codec, EncodePayload(codec, max));
  ASSERT_EQ(decoded.frames.size(), 1u);
  EXPECT_EQ(decoded.frames[0].size(), 1024u);

  EXPECT_TRUE(EncodePayload(codec, Bytes(1025, 0x55)).empty());
  EXPECT_TRUE(EncodePayload(codec, Bytes()).empty());

  // A 1025-byte frame on the wire: error, then everything to the next flag dropped.
  Bytes tooLong = {0x7E};
  // The largest frame holds 1024 payload and 2 checksum bytes, 1026 in all. This run goes past
  // that, and the bytes that follow must not raise a second error.
  tooLong.insert(tooLong.end(), 1027, 0x55);
  tooLong.insert(tooLong.end(), {0x01, 0x02, 0x7E});
  Decoded bad = DecodeAll(codec, tooLong);
  EXPECT_EQ(bad.errors, 1);
  EXPECT_TRUE(bad.frames.empty());
  EXPECT_EQ(DecodeAll(codec, EncodePayload(codec, {0xFF, 0x01})).frames.size(), 1u);
}

TEST(FrameCodec, BuildFrameAndChannelRules) {
  FrameCodec codec;
  const std::uint8_t* frame = nullptr;
  std::size_t length = 0;
  std::uint8_t one = 0x01;
  ASSERT_EQ(codec.BuildFrame(0xFF, 0x89, &one, 1, &frame, &length), 1);
  EXPECT_EQ(Bytes(frame, frame + length), (Bytes{0x7E, 0xFF, 0x89, 0x01, 0x7C, 0x29, 0x7E}));
  Bytes big(1022, 0);
  // With the two leading bytes this makes 1024, a size Encode takes, yet BuildFrame refuses it:
  // its limit is lower.
  EXPECT_EQ(codec.BuildFrame(0xFF, 0x91, big.data(), big.size(), &frame, &length), 0);

  EXPECT_EQ(codec.OpenChannel(0), -1);  // already open
  EXPECT_EQ(codec.OpenChannel(1), -1);
  std::uint8_t payload[2] = {0xFF, 0x01};
  EXPECT_EQ(codec.Encode(1, payload, 2, &frame), 0u);
  // Closed in the middle of a frame: the rest of it is not taken.
  const Bytes wire = EncodePayload(codec, {0xFF, 0x09, 0x55, 0x66});
  // Stops after 7E FF 09, so the channel is closed with a frame half received.
  DecodeAll(codec, Bytes(wire.begin(), wire.begin() + 3));
  codec.CloseChannel(0);
  EXPECT_EQ(codec.Encode(0, payload, 2, &frame), 0u);
  Decoded closed = DecodeAll(codec, Bytes(wire.begin() + 3, wire.end()));
  EXPECT_TRUE(closed.frames.empty());
  EXPECT_EQ(closed.errors, 0);
  // On a closed channel even a flag gives kNeedMore, here with a null payload pointer.
  EXPECT_EQ(codec.Decode(0, 0x7E, nullptr, &length), FrameCodec::kNeedMore);
  EXPECT_EQ(codec.OpenChannel(0), 0);
  EXPECT_EQ(DecodeAll(codec, wire).frames.size(), 1u);
}

}  // namespace
}  // namespace lumo
