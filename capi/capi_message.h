#pragma once

#include <cstdint>
#include <vector>

namespace lumo {

// CAPI 2.0 commands and subcommands (the standard's numbers).
namespace capi {
inline constexpr std::uint8_t kAlert = 0x01;
inline constexpr std::uint8_t kConnect = 0x02;
inline constexpr std::uint8_t kConnectActive = 0x03;
inline constexpr std::uint8_t kDisconnect = 0x04;
inline constexpr std::uint8_t kListen = 0x05;
inline constexpr std::uint8_t kInfo = 0x08;
inline constexpr std::uint8_t kSelectBProtocol = 0x41;
inline constexpr std::uint8_t kFacility = 0x80;
inline constexpr std::uint8_t kConnectB3 = 0x82;
inline constexpr std::uint8_t kConnectB3Active = 0x83;
inline constexpr std::uint8_t kDisconnectB3 = 0x84;
inline constexpr std::uint8_t kDataB3 = 0x86;
inline constexpr std::uint8_t kResetB3 = 0x87;
inline constexpr std::uint8_t kConnectB3T90Active = 0x88;
inline constexpr std::uint8_t kManufacturer = 0xFF;

inline constexpr std::uint8_t kReq = 0x80;
inline constexpr std::uint8_t kConf = 0x81;
inline constexpr std::uint8_t kInd = 0x82;
inline constexpr std::uint8_t kResp = 0x83;

// Results of the library calls.
inline constexpr unsigned kNoError = 0x0000;
inline constexpr unsigned kIllegalCommand = 0x1102;
inline constexpr unsigned kReceiveQueueEmpty = 0x1104;
inline constexpr unsigned kNotInstalled = 0x1009;
}  // namespace capi

// A CAPI 2.0 message with every parameter any message may carry. Only the
// parameters in the layout of (command, subcommand) travel on the wire; the
// others keep their defaults. Struct parameters hold their contents without
// the length prefix; an empty vector is the empty struct (one 0 byte).
struct CapiMessage {
  // Header.
  std::uint16_t applId = 0;
  std::uint8_t command = 0;
  std::uint8_t subcommand = 0;
  std::uint16_t messageNumber = 0;

  // Controller, PLCI or NCCI, whichever the message addresses.
  std::uint32_t address = 0;

  std::vector<std::uint8_t> additionalInfo;
  std::vector<std::uint8_t> bProtocol;
  std::vector<std::uint8_t> bc;
  std::vector<std::uint8_t> calledPartyNumber;
  std::vector<std::uint8_t> calledPartySubaddress;
  std::vector<std::uint8_t> callingPartyNumber;
  std::vector<std::uint8_t> callingPartySubaddress;
  std::uint32_t cipMask = 0;
  std::uint32_t cipMask2 = 0;
  std::uint32_t cipValue = 0;   // word
  std::uint32_t manuClass = 0;  // dword "Class" of the manufacturer messages
  std::vector<std::uint8_t> connectedNumber;
  std::vector<std::uint8_t> connectedSubaddress;
  std::uint32_t data32 = 0;      // dword: the 32-bit data address of DATA_B3
  std::uint64_t data64 = 0;      // qword: the 64-bit data address of DATA_B3
  std::uint32_t dataHandle = 0;  // word
  std::uint32_t dataLength = 0;  // word
  std::vector<std::uint8_t> facilityConfirmationParameter;
  std::vector<std::uint8_t> facilityIndicationParameter;
  std::vector<std::uint8_t> facilityRequestParameter;
  std::vector<std::uint8_t> facilityResponseParameters;
  std::uint32_t facilitySelector = 0;  // word
  std::uint32_t flags = 0;             // word
  std::uint32_t function = 0;          // dword
  std::vector<std::uint8_t> hlc;
  std::uint32_t info = 0;  // word
  std::vector<std::uint8_t> infoElement;
  std::uint32_t infoMask = 0;
  std::uint32_t infoNumber = 0;  // word
  std::vector<std::uint8_t> llc;
  std::vector<std::uint8_t> manuData;
  std::uint32_t manuId = 0;
  std::vector<std::uint8_t> ncpi;
  std::uint32_t reason = 0;    // word
  std::uint32_t reasonB3 = 0;  // word
  std::uint32_t reject = 0;    // word
  std::vector<std::uint8_t> secondCallingPartyNumber;

  // command << 16 | subcommand, the code a confirmation publishes.
  std::uint32_t CommandCode() const {
    return static_cast<std::uint32_t>(command) << 16 | subcommand;
  }
};

}  // namespace lumo
