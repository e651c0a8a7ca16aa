/*
 * Drives the simulated controller through C functions that are looked up by name on each call, and
 * points CapiLibrary at the same library file. The constructor loads the library, sets the path,
 * hands over the clock and resets; the destructor resets again on a null clock before it closes
 * the handle. A failed load or a missing symbol becomes a std::runtime_error.
 */
#include "tests/support/sim_controller_library.h"

#include <dlfcn.h>

#include <stdexcept>

#include "capi/capi_library.h"

namespace lumo::test {

SimControllerLibrary::SimControllerLibrary(Clock* clock) {
  // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps the
  // library's names out of the global scope, so they are looked up through handle_.
  handle_ = dlopen(Path().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw std::runtime_error(std::string("simulated controller: ") + dlerror());
  CapiLibrary::SetPath(Path());
  // The clock goes in before Reset, so that the device made anew there runs on it.
  Symbol<void (*)(void*)>("lumo_capi_sim_set_clock")(clock);
  Reset();
}

SimControllerLibrary::~SimControllerLibrary() {
  // The library stays loaded after dlclose (it outlives its clients, as a
  // controller does): its device is made anew on the real clock, so that no
  // thread of it waits on the test's clock once the test is over.
  Symbol<void (*)(void*)>("lumo_capi_sim_set_clock")(nullptr);
  Reset();
  CapiLibrary::SetPath("");
  dlclose(handle_);
}

std::string SimControllerLibrary::Path() {
  return LUMO_CAPI_SIM_LIBRARY;
}

// Fn must match the function's real signature: the cast from dlsym's pointer is unchecked, and a
// wrong type still compiles.
template <typename Fn>
Fn SimControllerLibrary::Symbol(const char* name) const {
  auto symbol = reinterpret_cast<Fn>(dlsym(handle_, name));
  if (!symbol) throw std::runtime_error(std::string("simulated controller lacks ") + name);
  return symbol;
}

void SimControllerLibrary::Reset() {
  Symbol<void (*)()>("lumo_capi_sim_reset")();
}

void SimControllerLibrary::Set(const char* name, long value) {
  // A zero result means the library does not know the name, so a misspelt setting stops the test.
  if (!Symbol<int (*)(const char*, long)>("lumo_capi_sim_set")(name, value)) {
    throw std::invalid_argument(std::string("unknown controller setting ") + name);
  }
}

void SimControllerLibrary::SetManufacturer(const char* text) {
  Symbol<void (*)(const char*)>("lumo_capi_sim_set_manufacturer")(text);
}

long SimControllerLibrary::Counter(const char* name) const {
  return Symbol<long (*)(const char*)>("lumo_capi_sim_counter")(name);
}

long SimControllerLibrary::FramesToDevice(int code) const {
  return Symbol<long (*)(int)>("lumo_capi_sim_frames_to_device")(code);
}

std::vector<int> SimControllerLibrary::ChunkSizes() const {
  // Called twice: with a null buffer it returns the count, then it fills the vector. A count of 3
  // gives three ints and a second call with length 3.
  auto sizes = Symbol<int (*)(int*, int)>("lumo_capi_sim_chunk_sizes");
  std::vector<int> chunks(static_cast<std::size_t>(sizes(nullptr, 0)));
  sizes(chunks.data(), static_cast<int>(chunks.size()));
  return chunks;
}

bool SimControllerLibrary::TransparentOpen() const {
  return Symbol<int (*)()>("lumo_capi_sim_transparent_open")() != 0;
}

void SimControllerLibrary::Ring(int extension, const char* caller) {
  Symbol<void (*)(int, const char*)>("lumo_capi_sim_ring")(extension, caller);
}

void SimControllerLibrary::DeviceFailure(int command, int mode, int param) {
  Symbol<void (*)(int, int, int)>("lumo_capi_sim_device_failure")(command, mode, param);
}

int SimControllerLibrary::DeviceSends(int command) const {
  return Symbol<int (*)(int)>("lumo_capi_sim_device_sends")(command);
}

int SimControllerLibrary::DeviceAcks(int code) const {
  return Symbol<int (*)(int)>("lumo_capi_sim_device_acks")(code);
}

}  // namespace lumo::test
