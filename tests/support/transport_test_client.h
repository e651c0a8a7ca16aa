#pragma once

#include <dirent.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "device_link/transport.h"
#include "platform/clock.h"

namespace lumo::test {

// Records the bytes a transport's reader delivers. A handler set before Open
// decides the OnByte result (default: no reply).
class RecordingClient : public TransportClient {
 public:
  using Handler = std::function<int(std::uint8_t, std::uint8_t*, std::vector<std::uint8_t>*)>;

  void SetHandler(Handler handler) { handler_ = std::move(handler); }

  int OnByte(std::uint8_t byte, std::uint8_t* code, std::vector<std::uint8_t>* data) override {
    {
      std::lock_guard lock(mutex_);
      bytes_.push_back(byte);
    }
    cv_.notify_all();
    return handler_ ? handler_(byte, code, data) : -1;
  }

  // Waits (program clock) until at least count bytes arrived.
  bool WaitForBytes(std::size_t count, Clock::Duration logical) {
    std::unique_lock lock(mutex_);
    return GetClock().WaitFor(lock, cv_, logical, [&] { return bytes_.size() >= count; });
  }

  std::vector<std::uint8_t> Bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  Handler handler_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::uint8_t> bytes_;
};

// Open descriptors of the process: a leak check around open/close cycles.
inline int OpenDescriptorCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

// The code of the CPortException that action raises; 0 when it raises none.
template <typename Action>
int PortErrorCode(Action&& action) {
  try {
    action();
  } catch (const CPortException& e) {
    return e.Code();
  }
  return 0;
}

inline std::vector<std::uint8_t> Bytes(const char* text) {
  std::vector<std::uint8_t> bytes;
  for (const char* p = text; *p != '\0'; ++p) bytes.push_back(static_cast<std::uint8_t>(*p));
  return bytes;
}

}  // namespace lumo::test
