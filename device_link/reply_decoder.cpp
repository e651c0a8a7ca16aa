#include "device_link/reply_decoder.h"

#include <array>

namespace lumo {

namespace {

struct ReadLayout {
  std::uint8_t code;
  std::size_t length;  // bytes after the status byte
};

// Read replies and the bytes their command's layout needs.
constexpr std::array<ReadLayout, 12> kReadLayouts = {{
    {0x41, 240},  // MSNs: 4 extensions x 3 numbers x 20 characters
    {0x42, 4},    // external lines
    {0x43, 4},    // call waiting suppression
    {0x44, 4},    // group call
    {0x45, 800},  // speed dials: 40 x 20 characters
    {0x46, 84},   // diversions: 4 x (mode, 20 characters)
    {0x47, 16},   // CLIP/CLIR: 4 arrays of 4 bytes
    {0x48, 0},    // exchange diversions follow as device messages
    {0x49, 0},    // identification text, any length
    {0x4A, 0},    // self-test: the status byte is the code
    {0x4B, 226},  // charge counters
    {0x4C, 0},    // reserved: taken as it comes
}};

constexpr std::uint8_t kFirstRead = 0x41;
constexpr std::uint8_t kLastRead = 0x4C;

}  // namespace

std::size_t ReplyDecoder::ReadLayoutLength(std::uint8_t code) {
  for (const ReadLayout& layout : kReadLayouts) {
    if (layout.code == code) return layout.length;
  }
  return 0;
}

int ReplyDecoder::DecodeRead(std::uint8_t code, const std::uint8_t* data, std::size_t length,
                             std::vector<std::uint8_t>* replyData) {
  if (replyData) replyData->clear();
  if (code < kFirstRead || code > kLastRead) return kNoReply;
  if (length == 0) return kMalformedReply;
  int status = data[0];
  // A refusal carries no data; only a successful reply must fill its layout.
  if (status != 0) return status;
  if (length - 1 < ReadLayoutLength(code)) return kMalformedReply;
  if (replyData) replyData->assign(data + 1, data + length);
  return 0;
}

int ReplyDecoder::DecodeWrite(const std::uint8_t* data, std::size_t length) {
  if (length == 0) return kMalformedReply;
  return data[0];
}

}  // namespace lumo
