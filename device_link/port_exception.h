#pragma once

#include <exception>
#include <string>

namespace lumo {

// Failure of a port transport. Codes:
//   1 the port cannot be opened / the pipe cannot be created / no device found
//   2 a frame is sent, or Close is called, while the port is not open
//   257 setting the time-outs failed, 258 reading the line settings failed,
//   259 writing the line settings failed, 512 writing a frame failed,
//   513 fewer bytes were written than the frame holds, 514 sending through the
//   CAPI failed, 768 creating the stop signal failed, 4096 building a frame failed.
// On Linux the reader polls the port, so there are no serial time-outs to set
// and 257 is never raised; 768 also covers a reader thread that cannot start.
class CPortException : public std::exception {
 public:
  enum Code : int {
    kOpenFailed = 1,
    kNotOpen = 2,
    kTimeoutsFailed = 257,
    kReadConfigFailed = 258,
    kWriteConfigFailed = 259,
    kWriteFailed = 512,
    kShortWrite = 513,
    kCapiSendFailed = 514,
    kStopEventFailed = 768,
    kBuildFrameFailed = 4096,
  };

  // lastError is the errno value read when the exception was made (0 if none);
  // detail names the device and the cause for the message explanation
  // (for instance a missing dialout group membership).
  explicit CPortException(int code, int lastError = 0, std::string detail = {});

  int Code() const { return code_; }
  int LastError() const { return lastError_; }
  const std::string& Detail() const { return detail_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int code_;
  int lastError_;
  std::string detail_;
  std::string what_;
};

}  // namespace lumo
