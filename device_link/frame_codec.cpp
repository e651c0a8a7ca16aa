#include "device_link/frame_codec.h"

#include <cstring>

namespace lumo {

namespace {

// Flag, escape, XON and XOFF travel escaped.
constexpr std::array<bool, 256> MakeEscapeTable() {
  std::array<bool, 256> table{};
  for (std::uint8_t byte : {0x7E, 0x7D, 0x11, 0x13}) table[byte] = true;
  return table;
}

constexpr std::array<bool, 256> kEscapeTable = MakeEscapeTable();

// The FCS table and three more: entry i of table k is the register after
// byte value i (as it meets the register, already inverted) followed by k
// zero bytes. With them four bytes take four independent look-ups in place of
// a chain of four, the register being only two bytes wide.
using FcsTables = std::array<std::array<std::uint16_t, 256>, 4>;

constexpr FcsTables MakeFcsTables() {
  FcsTables tables{};
  tables[0] = frame_codec_detail::kFcsTable;
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint16_t prev = tables[k - 1][i];
      tables[k][i] = static_cast<std::uint16_t>(tables[0][prev & 0xFF] ^ (prev >> 8));
    }
  }
  return tables;
}

constexpr FcsTables kFcsTables = MakeFcsTables();

}  // namespace

std::uint16_t FrameCodec::ComputeFcs(const std::uint8_t* data, std::size_t length) {
  std::uint32_t reg = 0xFFFF;
  std::size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    // Every byte enters the register inverted.
    const std::uint32_t low =
        reg ^ static_cast<std::uint8_t>(~data[i]) ^
        (static_cast<std::uint32_t>(static_cast<std::uint8_t>(~data[i + 1])) << 8);
    reg = kFcsTables[3][low & 0xFF] ^ kFcsTables[2][low >> 8] ^
          kFcsTables[1][static_cast<std::uint8_t>(~data[i + 2])] ^
          kFcsTables[0][static_cast<std::uint8_t>(~data[i + 3])];
  }
  for (; i < length; ++i) reg = UpdateFcs(static_cast<std::uint16_t>(reg), data[i]);
  return static_cast<std::uint16_t>(~reg);
}

bool FrameCodec::NeedsEscape(std::uint8_t byte) {
  return kEscapeTable[byte];
}

FrameCodec::FrameCodec() {
  ResetChannel();
  OpenChannel(0);
}

FrameCodec::~FrameCodec() {
  CloseChannel(0);
}

void FrameCodec::ResetChannel() {
  channel_ = Channel{};
}

int FrameCodec::OpenChannel(int channel) {
  if (channel != 0 || channel_.open) return -1;
  ResetChannel();
  channel_.open = true;
  channel_.rxState = kHunt;
  return 0;
}

// The receive state goes back to Hunt with the open mark, so that the inline
// part of Decode, which does not look at the mark, leaves a closed channel to
// the full check. Opening clears the channel anyway.
void FrameCodec::CloseChannel(int channel) {
  if (channel != 0) return;
  channel_.open = false;
  channel_.rxState = kHunt;
}

std::size_t FrameCodec::Encode(int channel, const std::uint8_t* payload, std::size_t length,
                               const std::uint8_t** frame) {
  if (channel != 0 || !channel_.open) return 0;
  if (length == 0 || length > kMaxPayload || payload == nullptr) return 0;
  std::uint8_t* out = channel_.txBuffer.data();
  std::size_t pos = 0;
  auto put = [&](std::uint8_t byte) {
    if (kEscapeTable[byte]) {
      out[pos++] = kEscape;
      out[pos++] = byte ^ 0x20;
    } else {
      out[pos++] = byte;
    }
  };
  out[pos++] = kFlag;
  for (std::size_t i = 0; i < length; ++i) put(payload[i]);
  const std::uint16_t fcs = ComputeFcs(payload, length);
  put(static_cast<std::uint8_t>(fcs >> 8));
  put(static_cast<std::uint8_t>(fcs & 0xFF));
  out[pos++] = kFlag;
  if (frame) *frame = out;
  return pos;
}

int FrameCodec::BuildFrame(std::uint8_t address, std::uint8_t command, const std::uint8_t* data,
                           std::size_t dataLength, const std::uint8_t** frame,
                           std::size_t* frameLength) {
  if (dataLength > kMaxFrameData || (dataLength > 0 && data == nullptr)) return 0;
  std::array<std::uint8_t, kMaxFrameData + 2> work;
  work[0] = address;
  work[1] = command;
  if (dataLength > 0) std::memcpy(work.data() + 2, data, dataLength);
  std::size_t length = Encode(0, work.data(), dataLength + 2, frame);
  if (frameLength) *frameLength = length;
  return length != 0 ? 1 : 0;
}

void FrameCodec::TakeByte(std::uint8_t byte, DecodeResult* result) {
  Channel& ch = channel_;
  if (ch.rxCount >= kMaxFrameBytes) {
    // More than the longest payload and its FCS: everything up to the next
    // flag is dropped.
    *result = kFrameError;
    ch.rxState = kHunt;
    ch.flagSeen = false;
    return;
  }
  ch.rxBuffer[ch.rxCount++] = byte;
}

// The last two bytes before the closing flag are the FCS, most significant
// byte first, and never enter the register.
FrameCodec::DecodeResult FrameCodec::EndFrame(const std::uint8_t** payload,
                                              std::size_t* payloadLength) {
  Channel& ch = channel_;
  ch.flagSeen = true;
  ch.rxState = kIdle;
  // Fewer than two bytes between the flags leave no room for an FCS.
  if (ch.rxCount < 2) return kFrameError;
  const std::size_t length = ch.rxCount - 2;
  const std::uint16_t received =
      static_cast<std::uint16_t>((ch.rxBuffer[length] << 8) | ch.rxBuffer[length + 1]);
  if (received != ComputeFcs(ch.rxBuffer.data(), length)) return kFrameError;
  if (payload) *payload = ch.rxBuffer.data();
  if (payloadLength) *payloadLength = length;
  return kFrameComplete;
}

FrameCodec::DecodeResult FrameCodec::DecodeSlow(int channel, std::uint8_t byte,
                                                const std::uint8_t** payload,
                                                std::size_t* payloadLength) {
  if (payloadLength) *payloadLength = 0;
  if (channel != 0 || !channel_.open) return kNeedMore;
  Channel& ch = channel_;
  DecodeResult result = kNeedMore;
  switch (ch.rxState) {
    case kHunt:
      if (byte == kFlag) {
        ch.flagSeen = true;
        ch.rxState = kIdle;
      }
      break;
    case kIdle:
      if (byte == kFlag) {
        ch.flagSeen = true;
      } else if (ch.flagSeen) {
        // Anything else after a flag opens a frame; without one it is ignored.
        ch.flagSeen = false;
        ch.rxCount = 0;
        if (byte == kEscape) {
          ch.rxState = kEscaped;
        } else {
          ch.rxState = kInFrame;
          TakeByte(byte, &result);
        }
      }
      break;
    case kInFrame:
      if (byte == kFlag) return EndFrame(payload, payloadLength);
      if (byte == kEscape) {
        ch.rxState = kEscaped;
      } else {
        TakeByte(byte, &result);
      }
      break;
    case kEscaped:
      ch.rxState = kInFrame;
      TakeByte(byte ^ 0x20, &result);
      break;
  }
  return result;
}

}  // namespace lumo
