/*
 * Builds the message once, on construction: code 2, errno 5 and detail "x" give "port error 2
 * (errno 5): x".
 */
#include "device_link/port_exception.h"

#include <utility>

namespace lumo {

CPortException::CPortException(int code, int lastError, std::string detail)
    : code_(code), lastError_(lastError), detail_(std::move(detail)) {
  what_ = "port error " + std::to_string(code_);
  if (lastError_ != 0) what_ += " (errno " + std::to_string(lastError_) + ")";
  if (!detail_.empty()) what_ += ": " + detail_;
}

}  // namespace lumo
