#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumo {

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
  DecodeResult Decode(int channel, std::uint8_t byte, const std::uint8_t** payload,
                      std::size_t* payloadLength);

  static std::uint16_t UpdateFcs(std::uint16_t fcs, std::uint8_t byte);
  // FCS of a whole payload as it goes on the wire.
  static std::uint16_t ComputeFcs(const std::uint8_t* data, std::size_t length);
  static bool NeedsEscape(std::uint8_t byte);

 private:
  enum RxState : std::uint32_t { kHunt = 0, kIdle = 1, kInFrame = 2, kEscaped = 3 };

  struct Channel {
    bool open = false;
    bool flagSeen = false;
    std::array<std::uint8_t, kMaxPayload> rxBuffer{};
    std::array<std::uint8_t, kTxBufferSize> txBuffer{};
    std::uint32_t rxState = kHunt;
    std::uint32_t rxCrc = 0;
    std::uint32_t rxCount = 0;
    std::array<std::uint8_t, 3> rxDelay{};  // newest first
  };

  void ResetChannel();
  void TakeByte(std::uint8_t byte, DecodeResult* result);

  Channel channel_;
};

}  // namespace lumo
