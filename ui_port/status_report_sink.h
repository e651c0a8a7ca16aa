#pragma once

#include <string>

namespace lumo {

// Where lines of the status report go. The extension is 0..3 or -1 for none;
// the third parameter is ignored (callers pass 0). May be called from the
// indication thread.
class StatusReportSink {
 public:
  virtual ~StatusReportSink() = default;
  virtual void AddEntry(const std::string& text, int extension, int unused = 0) = 0;
};

}  // namespace lumo
