#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"

namespace lumo::test {

// The simulated controller library for a test: names it as the CAPI library
// the client loads, keeps it loaded (so that its state survives the client's
// unloads), gives it the test's clock and starts it afresh. Everything is
// undone at destruction. Make it after the test's ScopedClock.
class SimControllerLibrary {
 public:
  explicit SimControllerLibrary(Clock* clock);
  ~SimControllerLibrary();
  SimControllerLibrary(const SimControllerLibrary&) = delete;
  SimControllerLibrary& operator=(const SimControllerLibrary&) = delete;

  static std::string Path();

  void Reset();
  void Set(const char* name, long value);
  void SetManufacturer(const char* text);
  long Counter(const char* name) const;
  long FramesToDevice(int code) const;
  std::vector<int> ChunkSizes() const;
  bool TransparentOpen() const;
  void Ring(int extension, const char* caller);
  void DeviceFailure(int command, int mode, int param = 0);
  int DeviceSends(int command) const;
  int DeviceAcks(int code) const;

 private:
  template <typename Fn>
  Fn Symbol(const char* name) const;

  void* handle_ = nullptr;
};

}  // namespace lumo::test
