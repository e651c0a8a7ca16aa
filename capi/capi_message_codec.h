#pragma once

#include <cstddef>
#include <cstdint>

#include "capi/capi_message.h"

namespace lumo {

// Wire form of CAPI 2.0 messages, driven by the standard's parameter list for
// each command and subcommand: an 8-byte header (total length, ApplID,
// Command, Subcommand, MessageNumber; little-endian) and the parameters in
// order. Decoding never reads beyond the bytes it was given nor beyond the
// message's own length field.
class CapiMessageCodec {
 public:
  static constexpr std::size_t kHeaderSize = 8;
  // Every outgoing message is built in a buffer of this size.
  static constexpr std::size_t kBufferSize = 3072;

  enum class DecodeStatus {
    kOk,
    kTooShort,          // fewer bytes than a header, or a length field below 8
    kLengthBeyondData,  // the length field claims more bytes than were given
    kUnknownMessage,    // no parameter list for this command and subcommand
    kTruncated,         // a parameter runs past the end of the message
  };

  // True when the standard defines a parameter list for the pair.
  static bool IsKnown(std::uint8_t command, std::uint8_t subcommand);

  // Writes the message (its length field included) and returns its length;
  // 0 when the pair is unknown or the message does not fit the capacity.
  static std::size_t Encode(const CapiMessage& message, std::uint8_t* buffer, std::size_t capacity);

  // Reads one message from bytes[0..available). Parameters missing at the end
  // are refused, except those the standard added later (Data64 of DATA_B3,
  // the second calling party number of CONNECT_IND), which may be absent.
  // Bytes after the last known parameter are ignored.
  static DecodeStatus Decode(const std::uint8_t* bytes, std::size_t available,
                             CapiMessage* message);

  // The total length field of a message header (bytes must hold at least 2).
  static std::uint16_t LengthField(const std::uint8_t* bytes);
};

}  // namespace lumo
