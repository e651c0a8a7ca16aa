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

}  // namespace

std::uint16_t FrameCodec::ComputeFcs(const std::uint8_t* data, std::size_t length) {
  std::uint16_t reg = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) reg = UpdateFcs(reg, data[i]);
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

void FrameCodec::CloseChannel(int channel) {
  if (channel == 0) channel_.open = false;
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
  std::uint16_t reg = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) {
    reg = UpdateFcs(reg, payload[i]);
    put(payload[i]);
  }
  std::uint16_t fcs = static_cast<std::uint16_t>(~reg);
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
  ++ch.rxCount;
  std::uint8_t oldest = ch.rxDelay[2];
  ch.rxDelay[2] = ch.rxDelay[1];
  ch.rxDelay[1] = ch.rxDelay[0];
  ch.rxDelay[0] = byte;
  (void)oldest;
  if (ch.rxCount < 3) return;
  // The byte now oldest in the delay line cannot belong to the FCS.
  std::uint8_t settled = ch.rxDelay[2];
  ch.rxCrc = UpdateFcs(static_cast<std::uint16_t>(ch.rxCrc), settled);
  if (ch.rxCount >= kMaxPayload + 3) {
    *result = kFrameError;
    ch.rxState = kHunt;
    ch.flagSeen = false;
    return;
  }
  ch.rxBuffer[ch.rxCount - 3] = settled;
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
      } else if (!ch.flagSeen) {
        // ignored
      } else {
        ch.flagSeen = false;
        ch.rxCrc = 0xFFFF;
        ch.rxDelay = {};
        if (byte == kEscape) {
          ch.rxCount = 0;
          ch.rxState = kEscaped;
        } else {
          ch.rxCount = 0;
          ch.rxState = kInFrame;
          TakeByte(byte, &result);
        }
      }
      break;
    case kInFrame:
      if (byte == kFlag) {
        ch.flagSeen = true;
        ch.rxState = kIdle;
        // Fewer than two bytes between the flags leave no room for an FCS.
        if (ch.rxCount < 2) return kFrameError;
        std::uint16_t received = static_cast<std::uint16_t>((ch.rxDelay[1] << 8) | ch.rxDelay[0]);
        if (received == static_cast<std::uint16_t>(~ch.rxCrc & 0xFFFF)) {
          if (payload) *payload = ch.rxBuffer.data();
          if (payloadLength) *payloadLength = ch.rxCount - 2;
          return kFrameComplete;
        }
        return kFrameError;
      }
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
