// The exported functions of the simulated controller library: the CAPI 2.0
// entry points with the Linux signatures, and the control functions.
#include <sys/time.h>

#include <algorithm>

#include "platform/clock.h"
#include "sim/capi_controller/sim_control_api.h"
#include "sim/capi_controller/sim_controller.h"
#include "sim/sim_device.h"

using lumo::sim::SimController;

namespace {
// The CAPI functions and the control functions both go through this one instance, so a setting
// made by a test acts on the same controller the program under test is using.
SimController& Controller() {
  return SimController::Instance();
}
}  // namespace

extern "C" {

unsigned capi20_isinstalled(void) {
  return Controller().IsInstalled();
}

unsigned capi20_register(unsigned maxLogicalConnection, unsigned maxBDataBlocks,
                         unsigned maxBDataLen, unsigned* applId) {
  return Controller().Register(maxLogicalConnection, maxBDataBlocks, maxBDataLen, applId);
}

unsigned capi20_release(unsigned applId) {
  return Controller().Release(applId);
}

unsigned capi20_put_message(unsigned applId, unsigned char* msg) {
  return Controller().PutMessage(applId, msg);
}

unsigned capi20_get_message(unsigned applId, unsigned char** buf) {
  return Controller().GetMessage(applId, buf);
}

unsigned capi20_waitformessage(unsigned applId, struct timeval* timeout) {
  return Controller().WaitForMessage(applId, timeout);
}

int capi20_fileno(unsigned applId) {
  return Controller().FileNo(applId);
}

unsigned capi20_get_profile(unsigned controller, unsigned char* buf) {
  return Controller().GetProfile(controller, buf);
}

unsigned char* capi20_get_manufacturer(unsigned controller, unsigned char* buf) {
  return Controller().GetManufacturer(controller, buf);
}

unsigned capi20_get_version(unsigned controller, unsigned char* buf) {
  return Controller().GetVersion(controller, buf);
}

unsigned char* capi20_get_serial_number(unsigned controller, unsigned char* buf) {
  return Controller().GetSerialNumber(controller, buf);
}

void lumo_capi_sim_reset(void) {
  Controller().ResetAll();
}

int lumo_capi_sim_set(const char* name, long value) {
  // The null test comes first because a std::string must not be built from a null pointer; a null
  // name gives 0, the same answer as an unknown one.
  return name && Controller().Set(name, value) ? 1 : 0;
}

void lumo_capi_sim_set_manufacturer(const char* text) {
  Controller().SetManufacturer(text ? text : "");
}

long lumo_capi_sim_counter(const char* name) {
  // A null name gives the same -1 that Counter returns for an unknown name.
  return name ? Controller().Counter(name) : -1;
}

long lumo_capi_sim_frames_to_device(int code) {
  // Only the low eight bits of the code count, so 0x1A0 asks for the same counter as 0xA0.
  return Controller().FramesToDevice(static_cast<std::uint8_t>(code));
}

// Returns the full number of recorded blocks even when fewer fit: with 5 blocks and a capacity of
// 3, it copies 3 and returns 5. A call with null sizes or capacity 0 just asks for the count.
int lumo_capi_sim_chunk_sizes(int* sizes, int capacity) {
  const std::vector<int> chunks = Controller().ChunkSizes();
  // The capacity must be known to be positive before min converts it to size_t, where a negative
  // value would become a huge one and no longer limit the copy.
  if (sizes && capacity > 0) {
    std::copy_n(chunks.begin(), std::min<std::size_t>(chunks.size(), capacity), sizes);
  }
  return static_cast<int>(chunks.size());
}

int lumo_capi_sim_transparent_open(void) {
  return Controller().TransparentOpen() ? 1 : 0;
}

void lumo_capi_sim_set_clock(void* clock) {
  // The pointer must have been converted to void* from a lumo::Clock*. A pointer to a derived
  // clock needs converting to the base first, since the cast back from void* adjusts no address.
  lumo::SetClock(static_cast<lumo::Clock*>(clock));
}

void lumo_capi_sim_ring(int extension, const char* caller) {
  // The device is fetched anew for each call because ResetAll puts a new one in place, which would
  // leave a kept reference dangling.
  Controller().Device().RingExtension(extension, caller ? caller : "");
}

void lumo_capi_sim_device_failure(int command, int mode, int param) {
  // The mode is the numeric value of a SimFailure enumerator, passed as an int to keep the C
  // interface free of C++ types.
  Controller().Device().SetFailure(command, static_cast<lumo::sim::SimFailure>(mode), param);
}

int lumo_capi_sim_device_sends(int command) {
  return Controller().Device().SendsReceived(command);
}

int lumo_capi_sim_device_acks(int code) {
  return Controller().Device().AcksReceived(code);
}

}  // extern "C"
