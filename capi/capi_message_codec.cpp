/*
 * Converts CapiMessage objects to CAPI 2.0 bytes and back, with one table of parameter lists
 * serving both directions. Encode and Decode handle the fixed header themselves, then look up the
 * layout for the command and subcommand and walk its parameters in order. Each step goes through a
 * bounds-checked Writer or Reader, which carries the position from one parameter to the next, so
 * one wrong entry shifts everything behind it. Either direction gives up at the first parameter
 * that does not fit. The tables are constant and the cursors local to a call, so no state survives
 * between calls.
 */
#include "capi/capi_message_codec.h"

#include <algorithm>
#include <span>

namespace lumo {

namespace {

// Decides both the width on the wire and which member pointer of a Parameter is followed.
enum class Kind : std::uint8_t { kWord, kDword, kQword, kStruct };

// One parameter of the standard and where it lives in CapiMessage.
struct Parameter {
  Kind kind;
  // Exactly one of the three member pointers is set, the one that matches kind. WriteParameter and
  // ReadParameter follow it without a null check, so build entries through the helpers below
  // rather than by hand.
  std::uint32_t CapiMessage::*number = nullptr;             // word and dword parameters
  std::uint64_t CapiMessage::*wide = nullptr;               // qword parameters
  std::vector<std::uint8_t> CapiMessage::*bytes = nullptr;  // struct parameters
  // Only decoding looks at this; Encode writes the parameter regardless. Decode stops at the first
  // absent one, so the flag belongs on the last entries of a list.
  bool mayBeAbsent = false;  // added by a later edition of the standard
};

// Word and Dword take the same field type, so the compiler cannot catch a mix-up. The wrong one
// moves every later parameter by two bytes.
constexpr Parameter Word(std::uint32_t CapiMessage::*field) {
  return {Kind::kWord, field};
}
constexpr Parameter Dword(std::uint32_t CapiMessage::*field) {
  return {Kind::kDword, field};
}
constexpr Parameter Qword(std::uint64_t CapiMessage::*field, bool mayBeAbsent) {
  return {Kind::kQword, nullptr, field, nullptr, mayBeAbsent};
}
constexpr Parameter Struct(std::vector<std::uint8_t> CapiMessage::*field,
                           bool mayBeAbsent = false) {
  return {Kind::kStruct, nullptr, nullptr, field, mayBeAbsent};
}

using M = CapiMessage;
const Parameter kAddressParam = Dword(&M::address);
const Parameter kInfoParam = Word(&M::info);
const Parameter kNcpiParam = Struct(&M::ncpi);
const Parameter kAdditionalInfoParam = Struct(&M::additionalInfo);

// The parameter lists of the standard, after the header.
const Parameter kAlertReqList[] = {kAddressParam, kAdditionalInfoParam};
const Parameter kAddressInfoList[] = {kAddressParam, kInfoParam};  // the plain confirmations
const Parameter kAddressOnlyList[] = {kAddressParam};              // the plain responses
const Parameter kAddressNcpiList[] = {kAddressParam, kNcpiParam};
// List order is wire order, and nothing in the bytes names a parameter, so an entry may not be
// moved or left out. Empty structs still take one byte each: with all nine empty, this message is
// 8 + 4 + 2 + 9 = 23 bytes.
const Parameter kConnectReqList[] = {kAddressParam,
                                     Word(&M::cipValue),
                                     Struct(&M::calledPartyNumber),
                                     Struct(&M::callingPartyNumber),
                                     Struct(&M::calledPartySubaddress),
                                     Struct(&M::callingPartySubaddress),
                                     Struct(&M::bProtocol),
                                     Struct(&M::bc),
                                     Struct(&M::llc),
                                     Struct(&M::hlc),
                                     kAdditionalInfoParam};
// Differs from the request: there is no B protocol here, and the second calling party number
// closes the list.
const Parameter kConnectIndList[] = {kAddressParam,
                                     Word(&M::cipValue),
                                     Struct(&M::calledPartyNumber),
                                     Struct(&M::callingPartyNumber),
                                     Struct(&M::calledPartySubaddress),
                                     Struct(&M::callingPartySubaddress),
                                     Struct(&M::bc),
                                     Struct(&M::llc),
                                     Struct(&M::hlc),
                                     kAdditionalInfoParam,
                                     Struct(&M::secondCallingPartyNumber, true)};
const Parameter kConnectRespList[] = {kAddressParam,
                                      Word(&M::reject),
                                      Struct(&M::bProtocol),
                                      Struct(&M::connectedNumber),
                                      Struct(&M::connectedSubaddress),
                                      Struct(&M::llc),
                                      kAdditionalInfoParam};
const Parameter kConnectActiveIndList[] = {kAddressParam, Struct(&M::connectedNumber),
                                           Struct(&M::connectedSubaddress), Struct(&M::llc)};
const Parameter kConnectB3RespList[] = {kAddressParam, Word(&M::reject), kNcpiParam};
// Without Data64 the message is 8 + 4 + 4 + 2 + 2 + 2 = 22 bytes, with it 30. Encode produces 30;
// Decode takes both and leaves data64 at 0 for the short form. The payload is not part of the
// message, which carries just its address and length.
const Parameter kDataB3ReqIndList[] = {kAddressParam,        Dword(&M::data32),
                                       Word(&M::dataLength), Word(&M::dataHandle),
                                       Word(&M::flags),      Qword(&M::data64, true)};
const Parameter kDataB3ConfList[] = {kAddressParam, Word(&M::dataHandle), kInfoParam};
const Parameter kDataB3RespList[] = {kAddressParam, Word(&M::dataHandle)};
const Parameter kDisconnectB3IndList[] = {kAddressParam, Word(&M::reasonB3), kNcpiParam};
const Parameter kDisconnectIndList[] = {kAddressParam, Word(&M::reason)};
const Parameter kFacilityReqList[] = {kAddressParam, Word(&M::facilitySelector),
                                      Struct(&M::facilityRequestParameter)};
// The confirmation has Info ahead of the selector, unlike the other three facility messages. Each
// of the four also has its own struct field in CapiMessage, so a decoded indication never fills
// the request's field.
const Parameter kFacilityConfList[] = {kAddressParam, kInfoParam, Word(&M::facilitySelector),
                                       Struct(&M::facilityConfirmationParameter)};
const Parameter kFacilityIndList[] = {kAddressParam, Word(&M::facilitySelector),
                                      Struct(&M::facilityIndicationParameter)};
const Parameter kFacilityRespList[] = {kAddressParam, Word(&M::facilitySelector),
                                       Struct(&M::facilityResponseParameters)};
const Parameter kInfoReqList[] = {kAddressParam, Struct(&M::calledPartyNumber),
                                  kAdditionalInfoParam};
const Parameter kInfoIndList[] = {kAddressParam, Word(&M::infoNumber), Struct(&M::infoElement)};
const Parameter kListenReqList[] = {kAddressParam,
                                    Dword(&M::infoMask),
                                    Dword(&M::cipMask),
                                    Dword(&M::cipMask2),
                                    Struct(&M::callingPartyNumber),
                                    Struct(&M::callingPartySubaddress)};
const Parameter kManufacturerList[] = {kAddressParam, Dword(&M::manuId), Dword(&M::manuClass),
                                       Dword(&M::function), Struct(&M::manuData)};
const Parameter kSelectBProtocolReqList[] = {kAddressParam, Struct(&M::bProtocol)};

// The span does not own its list; it refers to one of the arrays above, which live as long as the
// program.
struct Layout {
  std::uint8_t command;
  std::uint8_t subcommand;
  std::span<const Parameter> parameters;
};

using namespace capi;
// A pair without a row here can be neither encoded nor decoded. Some commands have only two rows,
// for instance kSelectBProtocol with request and confirmation.
const Layout kLayouts[] = {
    {kAlert, kReq, kAlertReqList},
    {kAlert, kConf, kAddressInfoList},
    {kConnect, kReq, kConnectReqList},
    {kConnect, kConf, kAddressInfoList},
    {kConnect, kInd, kConnectIndList},
    {kConnect, kResp, kConnectRespList},
    {kConnectActive, kInd, kConnectActiveIndList},
    {kConnectActive, kResp, kAddressOnlyList},
    {kDisconnect, kReq, kAlertReqList},  // PLCI, Additional Info
    {kDisconnect, kConf, kAddressInfoList},
    {kDisconnect, kInd, kDisconnectIndList},
    {kDisconnect, kResp, kAddressOnlyList},
    {kListen, kReq, kListenReqList},
    {kListen, kConf, kAddressInfoList},
    {kInfo, kReq, kInfoReqList},
    {kInfo, kConf, kAddressInfoList},
    {kInfo, kInd, kInfoIndList},
    {kInfo, kResp, kAddressOnlyList},
    {kSelectBProtocol, kReq, kSelectBProtocolReqList},
    {kSelectBProtocol, kConf, kAddressInfoList},
    {kFacility, kReq, kFacilityReqList},
    {kFacility, kConf, kFacilityConfList},
    {kFacility, kInd, kFacilityIndList},
    {kFacility, kResp, kFacilityRespList},
    {kConnectB3, kReq, kAddressNcpiList},
    {kConnectB3, kConf, kAddressInfoList},
    {kConnectB3, kInd, kAddressNcpiList},
    {kConnectB3, kResp, kConnectB3RespList},
    {kConnectB3Active, kInd, kAddressNcpiList},
    {kConnectB3Active, kResp, kAddressOnlyList},
    {kDisconnectB3, kReq, kAddressNcpiList},
    {kDisconnectB3, kConf, kAddressInfoList},
    {kDisconnectB3, kInd, kDisconnectB3IndList},
    {kDisconnectB3, kResp, kAddressOnlyList},
    {kDataB3, kReq, kDataB3ReqIndList},
    {kDataB3, kConf, kDataB3ConfList},
    {kDataB3, kInd, kDataB3ReqIndList},
    {kDataB3, kResp, kDataB3RespList},
    {kResetB3, kReq, kAddressNcpiList},
    {kResetB3, kConf, kAddressInfoList},
    {kResetB3, kInd, kAddressNcpiList},
    {kResetB3, kResp, kAddressOnlyList},
    {kConnectB3T90Active, kInd, kAddressNcpiList},
    {kConnectB3T90Active, kResp, kAddressOnlyList},
    {kManufacturer, kReq, kManufacturerList},
    {kManufacturer, kConf, kManufacturerList},
    {kManufacturer, kInd, kManufacturerList},
    {kManufacturer, kResp, kManufacturerList},
};

// Linear search in which the first match wins, so a second row for the same pair would never be
// reached. The result points into the static table; nullptr means the pair is unknown.
const Layout* FindLayout(std::uint8_t command, std::uint8_t subcommand) {
  for (const Layout& layout : kLayouts) {
    if (layout.command == command && layout.subcommand == subcommand) return &layout;
  }
  return nullptr;
}

std::size_t WidthOf(Kind kind) {
  switch (kind) {
    case Kind::kWord:
      return 2;
    case Kind::kDword:
      return 4;
    case Kind::kQword:
      return 8;
    case Kind::kStruct:
      // A struct has no fixed width, since its size comes from its length prefix.
      break;
  }
  return 0;
}

// A struct longer than 254 bytes is written as 0xFF and a 16-bit length.
constexpr std::uint8_t kLongStructMark = 0xFF;

// Appends to a buffer it does not own. position_ never exceeds capacity_, so capacity_ - position_
// cannot wrap around.
class Writer {
 public:
  Writer(std::uint8_t* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

  // Writes the low byte first and drops whatever lies above width: 0x1234 with width 2 becomes 34
  // 12, and a word field holding 0x12345 goes out as 0x2345. Nothing is written when the value
  // does not fit.
  bool PutLittleEndian(std::uint64_t value, std::size_t width) {
    if (capacity_ - position_ < width) return false;
    for (std::size_t i = 0; i < width; ++i) buffer_[position_++] = (value >> (8 * i)) & 0xFF;
    return true;
  }
  bool PutStruct(const std::vector<std::uint8_t>& contents) {
    // The long form has a 16-bit length, so larger contents cannot be expressed.
    if (contents.size() > 0xFFFF) return false;
    // 254 bytes still get the one-byte prefix FE. 255 needs the long form FF FF 00, because a lone
    // FF is the mark; 300 gives FF 2C 01.
    bool ok = contents.size() < kLongStructMark
                  ? PutLittleEndian(contents.size(), 1)
                  : PutLittleEndian(kLongStructMark, 1) && PutLittleEndian(contents.size(), 2);
    // The prefix may already be in the buffer when the contents turn out not to fit, so after
    // false the output is unusable as a whole.
    if (!ok || capacity_ - position_ < contents.size()) return false;
    std::copy(contents.begin(), contents.end(), buffer_ + position_);
    position_ += contents.size();
    return true;
  }
  std::size_t Position() const { return position_; }

 private:
  std::uint8_t* buffer_;
  std::size_t capacity_;
  std::size_t position_ = 0;
};

// Mirror of Writer over bytes it does not own. The starting position must not exceed length, or
// length_ - position_ would wrap; Decode ensures this by rejecting lengths below the header size.
class Reader {
 public:
  Reader(const std::uint8_t* bytes, std::size_t length, std::size_t position)
      : bytes_(bytes), length_(length), position_(position) {}

  bool AtEnd() const { return position_ >= length_; }
  bool GetLittleEndian(std::size_t width, std::uint64_t* value) {
    if (length_ - position_ < width) return false;
    *value = 0;
    // Each byte is widened to 64 bits before the shift, since a qword shifts by up to 56, more
    // than an int can take.
    for (std::size_t i = 0; i < width; ++i) {
      *value |= static_cast<std::uint64_t>(bytes_[position_++]) << (8 * i);
    }
    return true;
  }
  bool GetStruct(std::vector<std::uint8_t>* contents) {
    std::uint64_t size = 0;
    if (!GetLittleEndian(1, &size)) return false;
    // The second read replaces the mark in size with the real length. The long form is accepted
    // for short contents too: FF 05 00 announces five bytes.
    if (size == kLongStructMark && !GetLittleEndian(2, &size)) return false;
    if (length_ - position_ < size) return false;
    // Copies the contents, so the decoded message does not depend on the caller's buffer. A 0
    // prefix gives an empty vector.
    contents->assign(bytes_ + position_, bytes_ + position_ + size);
    position_ += size;
    return true;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t length_;
  std::size_t position_;
};

bool WriteParameter(Writer& writer, const Parameter& parameter, const CapiMessage& message) {
  switch (parameter.kind) {
    case Kind::kWord:
    case Kind::kDword:
      return writer.PutLittleEndian(message.*parameter.number, WidthOf(parameter.kind));
    case Kind::kQword:
      return writer.PutLittleEndian(message.*parameter.wide, 8);
    case Kind::kStruct:
      return writer.PutStruct(message.*parameter.bytes);
  }
  return false;
}

// On false the message may already hold earlier parameters, which is why Decode passes its local
// copy.
bool ReadParameter(Reader& reader, const Parameter& parameter, CapiMessage* message) {
  std::uint64_t value = 0;
  switch (parameter.kind) {
    case Kind::kWord:
    case Kind::kDword:
      if (!reader.GetLittleEndian(WidthOf(parameter.kind), &value)) return false;
      message->*parameter.number = static_cast<std::uint32_t>(value);
      return true;
    case Kind::kQword:
      if (!reader.GetLittleEndian(8, &value)) return false;
      message->*parameter.wide = value;
      return true;
    case Kind::kStruct:
      return reader.GetStruct(&(message->*parameter.bytes));
  }
  return false;
}

// Assembles the value bytewise, so bytes needs no alignment and the host's byte order does not
// matter: 1E 00 gives 30.
std::uint16_t ReadWord(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace

// Uses the same table as Encode and Decode, so the three agree on what is known.
bool CapiMessageCodec::IsKnown(std::uint8_t command, std::uint8_t subcommand) {
  return FindLayout(command, subcommand) != nullptr;
}

std::uint16_t CapiMessageCodec::LengthField(const std::uint8_t* bytes) {
  return ReadWord(bytes);
}

std::size_t CapiMessageCodec::Encode(const CapiMessage& message, std::uint8_t* buffer,
                                     std::size_t capacity) {
  const Layout* layout = FindLayout(message.command, message.subcommand);
  if (!layout || capacity < kHeaderSize) return 0;
  // The cap keeps the final length within the 16-bit length field, however large the buffer is.
  Writer writer(buffer, std::min<std::size_t>(capacity, 0xFFFF));
  // The results of these header writes can be ignored because capacity was checked against
  // kHeaderSize above.
  writer.PutLittleEndian(0, 2);  // the length, filled in below
  writer.PutLittleEndian(message.applId, 2);
  writer.PutLittleEndian(message.command, 1);
  writer.PutLittleEndian(message.subcommand, 1);
  writer.PutLittleEndian(message.messageNumber, 2);
  for (const Parameter& parameter : layout->parameters) {
    // The buffer then holds a partial message whose length field is still 0.
    if (!WriteParameter(writer, parameter, message)) return 0;
  }
  const std::size_t length = writer.Position();
  buffer[0] = length & 0xFF;
  buffer[1] = (length >> 8) & 0xFF;
  return length;
}

CapiMessageCodec::DecodeStatus CapiMessageCodec::Decode(const std::uint8_t* bytes,
                                                        std::size_t available,
                                                        CapiMessage* message) {
  if (!bytes || available < kHeaderSize) return DecodeStatus::kTooShort;
  // From here on the message's own length counts, not available, so bytes of a following message
  // in the same buffer are left alone.
  const std::size_t length = LengthField(bytes);
  if (length < kHeaderSize) return DecodeStatus::kTooShort;
  if (length > available) return DecodeStatus::kLengthBeyondData;

  // Filled separately and moved out only on success, so a failed call leaves *message untouched.
  // On success the whole object is replaced, and fields outside the layout return to their
  // defaults.
  CapiMessage decoded;
  decoded.applId = ReadWord(bytes + 2);
  decoded.command = bytes[4];
  decoded.subcommand = bytes[5];
  decoded.messageNumber = ReadWord(bytes + 6);
  const Layout* layout = FindLayout(decoded.command, decoded.subcommand);
  if (!layout) return DecodeStatus::kUnknownMessage;

  Reader reader(bytes, length, kHeaderSize);
  for (const Parameter& parameter : layout->parameters) {
    // Absent means that no byte is left. A DATA_B3 message of length 22 ends here and is fine; one
    // of length 25 has three bytes of Data64 and is reported as truncated.
    if (parameter.mayBeAbsent && reader.AtEnd()) break;
    if (!ReadParameter(reader, parameter, &decoded)) return DecodeStatus::kTruncated;
  }
  *message = std::move(decoded);
  return DecodeStatus::kOk;
}

}  // namespace lumo
