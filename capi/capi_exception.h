#pragma once

#include <exception>
#include <string>

#include "ui_port/ui_services.h"

namespace lumo {

// Failure of the CAPI client. Codes: 1 the abort signal of the receive thread
// cannot be created; 16 the auto disable feature cannot be used.
class CCapiException : public std::exception {
 public:
  enum Code : int { kAbortSignalFailed = 1, kAutoDisableFailed = 16 };

  explicit CCapiException(int code, int lastError = 0);

  int Code() const { return code_; }
  int LastError() const { return lastError_; }
  const char* what() const noexcept override { return what_.c_str(); }

  // Shows the failure in a message box through ui (the handlers of the
  // program delete the exception without a report; this is the report of last
  // resort).
  void ReportError(const UiServices& ui) const;

 private:
  int code_;
  int lastError_;
  std::string what_;
};

}  // namespace lumo
