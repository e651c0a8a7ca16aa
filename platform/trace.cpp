#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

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
}  // namespace

void Trace(const char* format, ...) {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  InitialiseFromEnvironment(state);
  if (!state.file) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(state.file, format, args);
  va_end(args);
  std::fflush(state.file);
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
