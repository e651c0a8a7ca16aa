#include "platform/trace.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace lumo {

namespace {
struct TraceState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  bool initialised = false;
};

TraceState& State() {
  static TraceState state;
  return state;
}

void InitialiseFromEnvironment(TraceState& state) {
  if (state.initialised) return;
  state.initialised = true;
  if (const char* path = std::getenv("LUMO_TRACE"); path && *path) {
    state.file = std::fopen(path, "a");
  }
}

std::string Format(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  char small[256];
  int length = std::vsnprintf(small, sizeof small, format, args);
  std::string text;
  if (length < 0) {
    text = format;  // a format the library refuses: its text at least
  } else if (static_cast<std::size_t>(length) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(length));
  } else {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

// The record as one line: the line ends at its end (LF or CR LF, any number)
// are dropped, those inside are escaped, and one LF ends it. Escaping keeps
// what was written (a multi-line exception text stays readable) where
// splitting would give lines that no longer say which call they came from.
std::string OneLine(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  std::string line;
  line.reserve(end + 1);
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      line += "\\n";
    } else if (text[i] == '\r') {
      line += "\\r";
    } else {
      line += text[i];
    }
  }
  line += '\n';
  return line;
}

// One write() per record where the system takes it whole: the file is opened
// for appending, so records of other processes that trace into the same file
// (the simulator) land between lines, never inside one.
void WriteRecord(std::FILE* file, const std::string& line) {
  const int fd = ::fileno(file);
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disk: the trace is not worth more
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void Trace(const char* format, ...) {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  InitialiseFromEnvironment(state);
  if (!state.file) return;
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  WriteRecord(state.file, OneLine(text));
}

bool SetTraceFile(const std::string& path) {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  state.initialised = true;
  if (state.file) std::fclose(state.file);
  state.file = nullptr;
  if (path.empty()) return true;
  state.file = std::fopen(path.c_str(), "a");
  return state.file != nullptr;
}

bool TraceEnabled() {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  InitialiseFromEnvironment(state);
  return state.file != nullptr;
}

}  // namespace lumo
