#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capi/capi_message.h"
#include "device_link/frame_codec.h"
#include "platform/clock.h"
#include "sim/capi_controller/sim_controller_settings.h"

struct timeval;

namespace lumo::sim {

class SimDevice;

// The maker's ISDN controller as this program sees it through CAPI 2.0, with
// the simulated telephone system behind it. One controller (number 1). It
// knows the LISTEN request (CIP mask 0x400 forbids its auto disable), and the
// maker's manufacturer requests: function 97 opens and closes the transparent
// channel and carries frame bytes in blocks of 1..127 bytes, each confirmed;
// function 98 disables and enables the CAPI. The device's bytes come back in
// MANUFACTURER_IND of function 97, operation 4. After the device confirmed a
// reset the controller reloads: for reloadDelayMs it reports itself not
// installed, and the applications registered before are no longer valid.
// With serial_com set, a disabled CAPI puts the device onto a serial line of
// its own (a pseudo-terminal linked as that COM port) until it is enabled.
//
// Every call is thread-safe. Calls into the device are made without the lock.
class SimController {
 public:
  // Results in the first word of a manufacturer confirmation.
  enum ResultCode : std::uint16_t {
    kOk = 0,
    kRefused = 0x3001,      // open refused (fault, auto disable allowed, or disabled)
    kNotOpen = 0x3002,      // data without an open channel
    kBadData = 0x3003,      // malformed manufacturer data
    kChunkFailed = 0x3004,  // the fault for the n-th data request
    kUnknownOperation = 0x3005,
  };
  static constexpr unsigned kIllegalApplication = 0x1101;
  static constexpr unsigned kIllegalController = 0x2002;

  // The controller of the library.
  static SimController& Instance();

  SimController();
  ~SimController();
  SimController(const SimController&) = delete;
  SimController& operator=(const SimController&) = delete;

  // The library's entry points.
  unsigned IsInstalled();
  unsigned Register(unsigned maxLogicalConnections, unsigned maxBDataBlocks,
                    unsigned maxBDataLength, unsigned* applicationId);
  unsigned Release(unsigned applicationId);
  unsigned PutMessage(unsigned applicationId, const unsigned char* message);
  unsigned GetMessage(unsigned applicationId, unsigned char** message);
  unsigned WaitForMessage(unsigned applicationId, timeval* timeout);
  int FileNo(unsigned applicationId);
  unsigned GetProfile(unsigned controller, unsigned char* buffer);
  unsigned char* GetManufacturer(unsigned controller, unsigned char* buffer);
  unsigned GetVersion(unsigned controller, unsigned char* buffer);
  unsigned char* GetSerialNumber(unsigned controller, unsigned char* buffer);

  // Control for tests and the demo.
  // Releases every application, restores the default settings (and those of
  // LUMO_CAPI_SIM), clears the counters and puts a new device behind.
  void ResetAll();
  bool Set(const std::string& name, long value);
  // Empty: the maker's text.
  void SetManufacturer(const std::string& text);
  // Counters by name (see kCounterNames in the source); -1 for an unknown name.
  long Counter(const std::string& name) const;
  // Frames the PC sent to the device, by command code.
  long FramesToDevice(std::uint8_t code) const;
  // The block sizes of the data requests, in order.
  std::vector<int> ChunkSizes() const;
  bool TransparentOpen() const;
  sim::SimDevice& Device();

 private:
  struct Application {
    int eventFd = -1;
    bool valid = true;  // false after a reload of the controller
    std::deque<std::vector<std::uint8_t>> queue;
    std::vector<std::uint8_t> current;  // the message last handed out
  };
  struct Counters {
    long registrations = 0;
    long releases = 0;
    long listens = 0;
    long opens = 0;
    long closes = 0;
    long dataRequests = 0;
    long disables = 0;
    long enables = 0;
    long indications = 0;
    long responses = 0;
    long unmatchedResponses = 0;
    long malformed = 0;
    long droppedDeviceBytes = 0;
    long reloads = 0;
  };
  // What a request asks of the device once the lock is released.
  struct DeviceWork {
    std::vector<std::uint8_t> bytes;
    int ringExtension = -1;
    unsigned toSerial = 0;  // COM number: the device goes onto its serial line
    bool toController = false;
  };
  class SerialLine;

  bool ReloadingLocked() const;
  std::unique_ptr<sim::SimDevice> NewDevice();
  void Enqueue(unsigned applicationId, Application& application, const CapiMessage& message);
  void Confirm(unsigned applicationId, Application& application, const CapiMessage& request,
               std::uint16_t result);
  void HandleListen(unsigned applicationId, Application& application, const CapiMessage& request);
  void HandleManufacturer(unsigned applicationId, Application& application,
                          const CapiMessage& request, DeviceWork* work);
  std::uint16_t TransparentRequest(unsigned applicationId, const CapiMessage& request,
                                   DeviceWork* work);
  std::uint16_t DisableRequest(const CapiMessage& request, DeviceWork* work);
  // Outside mutex_: the device onto its serial line and back.
  void ToSerialPort(unsigned com);
  void ToController();
  void HandleResponse(const CapiMessage& response);
  void CountFramesToDevice(const std::vector<std::uint8_t>& bytes);
  // The device's bytes (any thread).
  void OnDeviceOutput(const std::uint8_t* bytes, std::size_t length);
  void StartReloadLocked();
  void DropApplicationsLocked();

  mutable std::mutex mutex_;
  SimControllerSettings settings_;
  std::string manufacturer_;
  std::map<unsigned, Application> applications_;
  unsigned nextApplicationId_ = 1;
  std::uint16_t nextIndicationNumber_ = 1;
  std::map<std::uint16_t, int> outstandingIndications_;
  bool autoDisableForbidden_ = false;
  unsigned disableCount_ = 0;
  bool transparentOpen_ = false;
  unsigned transparentOwner_ = 0;
  Clock::TimePoint reloadUntil_{};
  bool reloading_ = false;
  Counters counters_;
  std::vector<int> chunkSizes_;
  std::map<std::uint8_t, long> framesToDevice_;
  FrameCodec toDeviceDecoder_;
  FrameCodec fromDeviceDecoder_;
  std::unique_ptr<sim::SimDevice> device_;
  // While the CAPI is disabled with serial_com set: the device's serial line.
  std::mutex serialMutex_;
  std::unique_ptr<SerialLine> serial_;
};

}  // namespace lumo::sim
