#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "capi/capi_client.h"

namespace lumo {

// The CAPI client of the device link: the maker's requests on controller 1 --
// the auto disable feature (LISTEN with CIP mask 0x400), disabling and
// enabling the CAPI (manufacturer function 98) and the transparent channel
// (function 97) that carries the device's frames. Adds the states
// kAutoDisableForbidden and kTransparentOpen. While a disable is outstanding no
// auto disable or transparent request is sent.
class DeviceCapiClient : public CapiClient {
 public:
  static constexpr unsigned kController = 1;
  static constexpr int kConfirmationTimeoutMs = 2000;
  static constexpr std::uint32_t kClass = 0;
  static constexpr std::uint32_t kTransparentFunction = 97;
  static constexpr std::uint32_t kDisableFunction = 98;
  static constexpr std::uint32_t kAutoDisableCipMask = 0x400;
  static constexpr std::size_t kMaxChunk = 127;

  // Operation codes of the manufacturer data.
  enum Operation : std::uint16_t {
    kOpDisable = 0,  // function 98
    kOpEnable = 1,   // function 98
    kOpOpen = 1,     // function 97
    kOpClose = 2,
    kOpDataToDevice = 3,
    kOpDataFromDevice = 4,
  };

  DeviceCapiClient() = default;
  ~DeviceCapiClient() override;

  // Each returns true on success; a request whose condition does not hold
  // fails without sending.
  bool ForbidAutoDisable();
  bool PermitAutoDisable();
  bool PermitAutoDisableForced();
  bool CapiDisable();
  bool CapiEnable();
  bool TransparentOpen();
  bool TransparentClose();
  // 0, or the first nonzero confirmation result (which stops the sending).
  // The chunks of one frame go out together: a frame sent from another thread
  // (an acknowledgement from the pipe reader) waits until they are through.
  int TransparentSend(const std::uint8_t* frame, std::size_t length);
  void ManufacturerResponse(std::uint16_t messageNumber);

  unsigned DisableCount() const { return disableCount_.load(); }

 protected:
  std::string RequiredManufacturer() const override;
  int OnManufacturerConf(const CapiMessage& message, CapiOutcome* outcome) override;
  int OnManufacturerInd(const CapiMessage& message, CapiOutcome* outcome) override;
  // Slot 34: the frame bytes of a data indication (receive thread).
  virtual int OnTransparentData(const std::uint8_t* /*data*/, std::size_t /*length*/) { return -1; }

 private:
  int Listen(std::uint32_t cipMask);
  // A MANUFACTURER_REQ with an operation and an optional block.
  int Manufacturer(std::uint32_t function, std::uint16_t operation, const std::uint8_t* block,
                   std::size_t blockLength, bool withBlock, std::uint16_t messageNumber);

  std::atomic<unsigned> disableCount_{0};
  std::mutex frameMutex_;
};

}  // namespace lumo
