#pragma once

#include <string>

namespace lumo {

// The device link's trace output. Lines are discarded unless a trace file was
// switched on (for support), either by SetTraceFile or by the environment
// variable LUMO_TRACE naming a file.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Empty path switches the trace off. Returns false when the file cannot be opened.
bool SetTraceFile(const std::string& path);
bool TraceEnabled();

}  // namespace lumo
