#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumo {

namespace frame_codec_detail {
// Table of the bit-reflected CCITT polynomial 0x8408.
constexpr std::array<std::uint16_t, 256> MakeFcsTable() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0x8408 : value >> 1;
    table[i] = static_cast<std::uint16_t>(value);
  }
  return table;
}
inline constexpr std::array<std::uint16_t, 256> kFcsTable = MakeFcsTable();
}  // namespace frame_codec_detail

// Asynchronous HDLC-like framing of the telephone system: flag, escaped
// payload, 16-bit FCS (most significant byte first), flag. Unlike the PPP
// FCS-16, every payload byte enters the FCS register inverted.
// The decoder runs on one reader thread, the encoder on the sending threads;
// the two halves of the channel share no fields.
class FrameCodec {
 public:
  static constexpr std::size_t kMaxPayload = 1024;
  static constexpr std::size_t kMaxFrameData = 1021;  // BuildFrame's data part
  static constexpr std::size_t kTxBufferSize = 2054;
  static constexpr std::uint8_t kFlag = 0x7E;
  static constexpr std::uint8_t kEscape = 0x7D;

  enum DecodeResult : std::uint32_t { kNeedMore = 0, kFrameComplete = 1, kFrameError = 0xFFFF };

  FrameCodec();
  ~FrameCodec();
  FrameCodec(const FrameCodec&) = delete;
  FrameCodec& operator=(const FrameCodec&) = delete;

  // -1 when the channel is already open (or does not exist), else 0.
  int OpenChannel(int channel);
  void CloseChannel(int channel);

  // Returns the frame length, 0 on failure. The frame stays valid until the
  // next Encode.
  std::size_t Encode(int channel, const std::uint8_t* payload, std::size_t length,
                     const std::uint8_t** frame);
  // [address][command][data]; 1 on success, 0 on failure (data above 1021 bytes).
  int BuildFrame(std::uint8_t address, std::uint8_t command, const std::uint8_t* data,
                 std::size_t dataLength, const std::uint8_t** frame, std::size_t* frameLength);

  // Feeds one received byte. payloadLength is 0 unless a frame completes; the
  // payload stays valid until the next Decode.
  // The common case (a plain data byte inside a frame that can still grow) is
  // handled inline: the byte is only stored. The FCS is checked over the
  // stored bytes when the closing flag arrives, in one tight table-driven
  // loop, which costs far less than carrying the register through every call.
  DecodeResult Decode(int channel, std::uint8_t byte, const std::uint8_t** payload,
                      std::size_t* payloadLength) {
    if (payloadLength) *payloadLength = 0;
    Channel& ch = channel_;
    // A closed channel is never in a frame (see CloseChannel).
    if (channel == 0 && ch.rxState == kInFrame && byte != kFlag && byte != kEscape &&
        ch.rxCount < kMaxFrameBytes) {
      ch.rxBuffer[ch.rxCount++] = byte;
      return kNeedMore;
    }
    return DecodeSlow(channel, byte, payload, payloadLength);
  }

  static std::uint16_t UpdateFcs(std::uint16_t fcs, std::uint8_t byte) {
    // The byte enters the register inverted.
    return static_cast<std::uint16_t>(
        frame_codec_detail::kFcsTable[(fcs ^ static_cast<std::uint8_t>(~byte)) & 0xFF] ^
        (fcs >> 8));
  }
  // FCS of a whole payload as it goes on the wire.
  static std::uint16_t ComputeFcs(const std::uint8_t* data, std::size_t length);
  static bool NeedsEscape(std::uint8_t byte);

 private:
  enum RxState : std::uint32_t { kHunt = 0, kIdle = 1, kInFrame = 2, kEscaped = 3 };
  // Payload and FCS: a frame byte beyond these makes the frame too long.
  static constexpr std::uint32_t kMaxFrameBytes = kMaxPayload + 2;

  struct Channel {
    bool open = false;
    bool flagSeen = false;
    // Every byte of the frame being received, unescaped, the two FCS bytes
    // last; the payload is what comes before them.
    std::array<std::uint8_t, kMaxFrameBytes> rxBuffer{};
    std::array<std::uint8_t, kTxBufferSize> txBuffer{};
    std::uint32_t rxState = kHunt;
    std::uint32_t rxCount = 0;  // bytes in rxBuffer
  };

  void ResetChannel();
  void TakeByte(std::uint8_t byte, DecodeResult* result);
  DecodeResult EndFrame(const std::uint8_t** payload, std::size_t* payloadLength);
  DecodeResult DecodeSlow(int channel, std::uint8_t byte, const std::uint8_t** payload,
                          std::size_t* payloadLength);

  Channel channel_;
};

}  // namespace lumo
