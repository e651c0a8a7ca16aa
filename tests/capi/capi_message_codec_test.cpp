/*
 * Checks how CAPI messages turn into bytes and back: fixed layouts compared byte by byte, round
 * trips, and the inputs that must be refused. Most tests start from Header, fill in the parameters
 * of interest and pass the message through the local Encode, whose result then goes to Decode or
 * into a comparison. The refusal cases begin with a valid encoded message and spoil one thing in
 * it, so the status returned belongs to that one fault. The tests share no state and can run in
 * any order.
 */
#include "capi/capi_message_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Status = CapiMessageCodec::DecodeStatus;

// The buffer is cut to the length the codec returns. A refused message returns 0 and so ends as an
// empty vector, which callers can test for.
Bytes Encode(const CapiMessage& message) {
  Bytes buffer(CapiMessageCodec::kBufferSize);
  buffer.resize(CapiMessageCodec::Encode(message, buffer.data(), buffer.size()));
  return buffer;
}

// The values are chosen to be visible on the wire: the message number 0x1234 appears as 0x34,
// 0x12, low byte first.
CapiMessage Header(std::uint8_t command, std::uint8_t subcommand) {
  CapiMessage message;
  message.applId = 7;
  message.command = command;
  message.subcommand = subcommand;
  message.messageNumber = 0x1234;
  message.address = 1;
  return message;
}

TEST(CapiMessageCodec, ListenRequestHasTheStandardLayout) {
  CapiMessage listen = Header(capi::kListen, capi::kReq);
  listen.cipMask = 0x400;
  listen.callingPartyNumber = {0x00, 0x80, '5'};
  // The first byte is the total: 8 header bytes, five fields of 4, a struct of 1 + 3 bytes and an
  // empty struct of one zero byte make 29. The mask 0x400 is written as 0, 4, 0, 0.
  const Bytes expected = {29,   0,    7,    0,   0x05, 0x80, 0x34, 0x12,  // header
                          1,    0,    0,    0,                            // controller
                          0,    0,    0,    0,                            // info mask
                          0x00, 4,    0,    0,                            // CIP mask
                          0,    0,    0,    0,                            // CIP mask 2
                          3,    0x00, 0x80, '5',                          // calling party number
                          0};  // calling party subaddress
  EXPECT_EQ(Encode(listen), expected);
}

TEST(CapiMessageCodec, ManufacturerIndicationDecodesItsData) {
  // The total is 12 bytes up to the controller, 12 for ManuID, class and function, and 3 for the
  // struct: 27. The four letters are 0x5A, 0x45, 0x42, 0x21, which read low byte first give
  // 0x2142455A.
  const Bytes wire = {27,  0,   3,   0,   0xFF, 0x82, 9, 0, 1,  0, 0, 0,  // header, controller
                      'Z', 'E', 'B', '!', 0,    0,    0, 0, 97, 0, 0, 0,  // ManuID, class, function
                      2,   4,   0};  // a struct too short for the block: still a valid message
  CapiMessage message;
  ASSERT_EQ(CapiMessageCodec::Decode(wire.data(), wire.size(), &message), Status::kOk);
  EXPECT_EQ(message.command, capi::kManufacturer);
  EXPECT_EQ(message.subcommand, capi::kInd);
  EXPECT_EQ(message.messageNumber, 9);
  EXPECT_EQ(message.manuId, 0x2142455Au);
  EXPECT_EQ(message.function, 97u);
  // The length byte 2 is consumed by the decoder and is not part of the data.
  EXPECT_EQ(message.manuData, (Bytes{4, 0}));
}

// Every kind of parameter survives the trip through the wire form.
TEST(CapiMessageCodec, RoundTripsEveryParameterKind) {
  CapiMessage connectInd = Header(capi::kConnect, capi::kInd);
  connectInd.cipValue = 16;
  connectInd.calledPartyNumber = {0x80, '1', '2'};
  connectInd.callingPartyNumber = {0x00, 0x80, '9', '9'};
  connectInd.bc = {0x04, 0x03};
  connectInd.secondCallingPartyNumber = {0x01};

  CapiMessage dataInd = Header(capi::kDataB3, capi::kInd);
  dataInd.data32 = 0xDEADBEEF;
  dataInd.dataLength = 300;
  dataInd.dataHandle = 5;
  dataInd.flags = 4;
  // Eight different bytes, so a swapped or dropped byte would change the value.
  dataInd.data64 = 0x0102030405060708ULL;

  CapiMessage manufacturer = Header(capi::kManufacturer, capi::kReq);
  manufacturer.manuId = 0x2142455A;
  manufacturer.function = 97;
  manufacturer.manuData = Bytes(300, 0x7E);  // a long struct: 0xFF and a 16-bit length

  CapiMessage facility = Header(capi::kFacility, capi::kConf);
  facility.info = 0x3001;
  facility.facilitySelector = 1;
  facility.facilityConfirmationParameter = {1, 2, 3};

  for (const CapiMessage& original : {connectInd, dataInd, manufacturer, facility}) {
    const Bytes wire = Encode(original);
    ASSERT_FALSE(wire.empty());
    CapiMessage decoded;
    ASSERT_EQ(CapiMessageCodec::Decode(wire.data(), wire.size(), &decoded), Status::kOk);
    // Compares the bytes of a second encoding instead of the fields one by one, so a parameter
    // that Decode loses or misplaces shows up whichever message it belongs to.
    EXPECT_EQ(Encode(decoded), wire) << "command " << int(original.command);
  }
  const Bytes longStruct = Encode(manufacturer);
  // 8 bytes of header, 16 for controller, ManuID, class and function, 3 for the long length and
  // 300 of data: 327 in all. The struct therefore starts at index 24, and its length 300 (0x012C)
  // lies in the next two bytes as 0x2C, 0x01.
  EXPECT_EQ(longStruct.size(), 8u + 16u + 3u + 300u);
  EXPECT_EQ(longStruct[24], 0xFF);
  EXPECT_EQ(longStruct[25] | longStruct[26] << 8, 300);
}

TEST(CapiMessageCodec, LaterAddedParametersMayBeAbsent) {
  CapiMessage dataInd = Header(capi::kDataB3, capi::kInd);
  dataInd.dataLength = 10;
  dataInd.data64 = 0;
  Bytes wire = Encode(dataInd);
  // Data64 is the last parameter, so cutting 8 bytes from the end removes exactly that one.
  wire.resize(wire.size() - 8);  // the 32-bit form without Data64
  // The length field has to shrink along with the bytes, or Decode would refuse the message for
  // claiming more than it was given. The low byte is enough because the message is far shorter
  // than 256 bytes.
  wire[0] = static_cast<std::uint8_t>(wire.size());
  CapiMessage decoded;
  ASSERT_EQ(CapiMessageCodec::Decode(wire.data(), wire.size(), &decoded), Status::kOk);
  EXPECT_EQ(decoded.dataLength, 10u);
}

TEST(CapiMessageCodec, RefusesWhatItCannotReadSafely) {
  const Bytes listenConf = Encode(Header(capi::kListen, capi::kConf));  // 14 bytes
  // Takes the bytes by value, so listenConf itself stays intact for the other cases. Only the
  // length field changes, low byte first; the contents keep their size.
  auto withLength = [](Bytes bytes, std::size_t length) {
    bytes[0] = static_cast<std::uint8_t>(length);
    bytes[1] = static_cast<std::uint8_t>(length >> 8);
    return bytes;
  };
  CapiMessage unknown = Header(0x77, capi::kConf);
  Bytes unknownWire = listenConf;
  // Byte 4 is the command, after two bytes of length and two of application id.
  unknownWire[4] = 0x77;
  Bytes manufacturer = Encode(Header(capi::kManufacturer, capi::kInd));
  // The message ends with the empty data struct, whose one byte is its length 0; overwriting it
  // turns it into a claim.
  manufacturer.back() = 40;  // the struct claims 40 bytes that are not there

  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t available;
    Status expected;
  };
  // The length field is tested from both sides: 6 is less than the 8 header bytes, and 200 is more
  // than the 14 given. With 13 the message is long enough for a header, but Info occupies bytes 12
  // and 13 and loses its second one.
  const Case cases[] = {
      {"fewer bytes than a header", Bytes(listenConf.begin(), listenConf.begin() + 7), 7,
       Status::kTooShort},
      {"length field below the header", withLength(listenConf, 6), listenConf.size(),
       Status::kTooShort},
      {"length beyond the bytes given", withLength(listenConf, 200), listenConf.size(),
       Status::kLengthBeyondData},
      {"unknown command", unknownWire, unknownWire.size(), Status::kUnknownMessage},
      {"Info cut off by the length field", withLength(listenConf, 13), listenConf.size(),
       Status::kTruncated},
      {"struct running past the end", manufacturer, manufacturer.size(), Status::kTruncated},
  };
  for (const Case& c : cases) {
    CapiMessage decoded;
    // A marker that a decoder writing parameters before it has checked them would overwrite.
    decoded.info = 0xAAAA;
    EXPECT_EQ(CapiMessageCodec::Decode(c.bytes.data(), c.available, &decoded), c.expected)
        << c.name;
    EXPECT_EQ(decoded.info, 0xAAAAu) << c.name << ": a refused message leaves no parameters";
  }
}

TEST(CapiMessageCodec, EncodeRefusesUnknownMessagesAndSmallBuffers) {
  // 16 bytes lie between the two listen messages: the confirmation needs 14 and fits, while the
  // empty request needs 8 + 4 * 4 + 2 = 26 and must be refused without a partial length.
  std::uint8_t buffer[16];
  EXPECT_EQ(CapiMessageCodec::Encode(Header(0x77, capi::kReq), buffer, sizeof buffer), 0u);
  CapiMessage listen = Header(capi::kListen, capi::kReq);
  EXPECT_EQ(CapiMessageCodec::Encode(listen, buffer, sizeof buffer), 0u);  // needs 26 bytes
  EXPECT_EQ(CapiMessageCodec::Encode(Header(capi::kListen, capi::kConf), buffer, sizeof buffer),
            14u);
}

}  // namespace
}  // namespace lumo
