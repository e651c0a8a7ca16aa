// Compares our encoding with the one of the CAPI 2.0 utilities of libcapi20.
#include <capiutils.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "capi/capi_message_codec.h"

namespace lumo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Encode returns the number of bytes it wrote and the buffer is cut to that, so a refused message
// (0) gives an empty vector, which cannot equal a reference message.
Bytes Ours(const CapiMessage& message) {
  Bytes buffer(CapiMessageCodec::kBufferSize);
  buffer.resize(CapiMessageCodec::Encode(message, buffer.data(), buffer.size()));
  return buffer;
}

// The length is taken from the message itself: its first two bytes hold the total, low byte first,
// so 29 and 0 mean 29 bytes.
Bytes Reference(_cmsg& cmsg) {
  Bytes buffer(CapiMessageCodec::kBufferSize, 0);
  capi_cmsg2message(&cmsg, buffer.data());
  buffer.resize(buffer[0] | buffer[1] << 8);
  return buffer;
}

// Our message with the header that capi_cmsg_header gives the reference.
CapiMessage OurHeader(std::uint16_t applId, std::uint8_t command, std::uint16_t number) {
  CapiMessage message;
  message.applId = applId;
  message.command = command;
  message.subcommand = capi::kReq;
  message.messageNumber = number;
  message.address = 1;
  return message;
}

// A struct as the utilities take it: the length byte, then the contents.
struct CStruct {
  // The parentheses matter: they make a vector of one element holding the size, where braces would
  // list two elements. The size must fit one byte; five bytes of contents become 5 followed by
  // those five.
  explicit CStruct(const Bytes& contents) : bytes(1, static_cast<std::uint8_t>(contents.size())) {
    bytes.insert(bytes.end(), contents.begin(), contents.end());
  }
  unsigned char* get() { return bytes.data(); }
  Bytes bytes;
};

TEST(CapiCodecReference, ListenRequestMatchesTheUtilities) {
  for (std::uint32_t cipMask : {0x400u, 0u}) {
    const Bytes calling = {0x00, 0x80, '1', '2', '3'};
    CapiMessage ours = OurHeader(3, capi::kListen, 0xBEEF);
    ours.infoMask = 0x44;
    ours.cipMask = cipMask;
    ours.cipMask2 = 0;
    ours.callingPartyNumber = calling;

    _cmsg cmsg;
    // Whatever is not set below, pointers among it, would otherwise be indeterminate when the
    // utilities read it.
    std::memset(&cmsg, 0, sizeof cmsg);
    capi_cmsg_header(&cmsg, 3, CAPI_LISTEN, CAPI_REQ, 0xBEEF, 1);
    cmsg.InfoMask = 0x44;
    cmsg.CIPmask = cipMask;
    cmsg.CIPmask2 = 0;
    // cmsg keeps a bare pointer into this object's vector, so the object has to live until
    // Reference has built the message.
    CStruct callingStruct(calling);
    cmsg.CallingPartyNumber = callingStruct.get();
    EXPECT_EQ(Ours(ours), Reference(cmsg)) << "CIP mask " << cipMask;
  }
}

TEST(CapiCodecReference, ManufacturerRequestMatchesTheUtilities) {
  const Bytes dataRequests[] = {{1, 0, 0}, {3, 0, 4, 0x7E, 0xFF, 0x09, 0x7E}, {0, 0}};
  for (const Bytes& data : dataRequests) {
    CapiMessage ours = OurHeader(2, capi::kManufacturer, 77);
    ours.manuId = 0x2142455A;
    ours.manuClass = 0;
    ours.function = 97;
    ours.manuData = data;

    _cmsg cmsg;
    std::memset(&cmsg, 0, sizeof cmsg);
    capi_cmsg_header(&cmsg, 2, CAPI_MANUFACTURER, CAPI_REQ, 77, 1);
    cmsg.ManuID = 0x2142455A;
    cmsg.Class = 0;
    cmsg.Function = 97;
    // Named for the same reason as in the listen test: a temporary would be gone before Reference
    // follows the pointer.
    CStruct manuData(data);
    cmsg.ManuData = manuData.get();
    EXPECT_EQ(Ours(ours), Reference(cmsg)) << "data of " << data.size() << " bytes";
  }
}

}  // namespace
}  // namespace lumo
