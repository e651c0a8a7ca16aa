#include "platform/xbase/mapped_header.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <mutex>

namespace lumo::xbase {

namespace {

// The store in progress on this thread, where a bus error returns to
// (volatile: the handler reads it between the stores around the copy).
thread_local sigjmp_buf* volatile storeInProgress = nullptr;
struct sigaction previousBusError;

void OnBusError(int, siginfo_t*, void*) {
  if (storeInProgress != nullptr) siglongjmp(*storeInProgress, 1);
  // Not one of our stores: the handling that was there before takes the
  // fault when the instruction runs again (by default, the end of the program).
  ::sigaction(SIGBUS, &previousBusError, nullptr);
}

void GuardBusErrors() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;  // no mask to restore after the jump
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousBusError);
  });
}

}  // namespace

bool MappedHeader::Map(int fd, std::size_t size) {
  Unmap();
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  GuardBusErrors();
  bytes_ = static_cast<std::uint8_t*>(p);
  size_ = size;
  return true;
}

void MappedHeader::Unmap() {
  if (bytes_ != nullptr) ::munmap(bytes_, size_);
  bytes_ = nullptr;
  size_ = 0;
}

bool MappedHeader::Store(std::size_t offset, const std::uint8_t* data, std::size_t size) {
  if (bytes_ == nullptr || offset + size > size_) return false;
  sigjmp_buf fault;
  if (sigsetjmp(fault, 0) != 0) {
    storeInProgress = nullptr;
    return false;
  }
  storeInProgress = &fault;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  volatile std::uint8_t* out = bytes_ + offset;
  for (std::size_t i = 0; i < size; ++i) out[i] = data[i];
  std::atomic_signal_fence(std::memory_order_seq_cst);
  storeInProgress = nullptr;
  return true;
}

}  // namespace lumo::xbase
