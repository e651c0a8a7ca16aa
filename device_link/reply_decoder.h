#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo {

// Turns the data of a reply frame (everything after the address and code
// bytes) into the result and data published for the waiting request.
class ReplyDecoder {
 public:
  // Status the link publishes for a reply it cannot use.
  static constexpr int kTransmissionProblem = 4;
  // Result for a frame that is no reply at all.
  static constexpr int kNoReply = -1;
  // Result for a reply the PC cannot read (no status byte, or shorter than
  // its command's layout). It lies above every status byte, so that it never
  // passes for one (the self-test's status byte is its result code); the link
  // reports it as kTransmissionProblem.
  static constexpr int kMalformedReply = 0x100;

  // Bytes the read reply of this code carries after its status byte; 0 for
  // codes without a fixed layout (identification text, self-test).
  static std::size_t ReadLayoutLength(std::uint8_t code);

  // Read replies (0x41..0x4C): the status byte, and for status 0 the data
  // after it copied into replyData. A successful read reply shorter than its
  // command's layout is refused as malformed (a transmission problem): the
  // device did answer, so a resend would not help and "no reply" would
  // mislead the user. Codes 0x4D..0x7F give kNoReply. Write replies
  // (0xC0..0xFF): the status byte, no data. A reply without its status byte
  // is malformed.
  static int DecodeRead(std::uint8_t code, const std::uint8_t* data, std::size_t length,
                        std::vector<std::uint8_t>* replyData);
  static int DecodeWrite(const std::uint8_t* data, std::size_t length);
};

}  // namespace lumo
