#pragma once

#include <string>

namespace lumo {

// The device link's trace output. Lines are discarded unless a trace file was
// switched on (for support), either by SetTraceFile or by the environment
// variable LUMO_TRACE naming a file.
//
// Each call is one line of the file, whether or not its text ends with a line
// end: a missing one is added, and line ends inside the text are written as
// the two characters "\n" (or "\r"), so that a record never spills onto a
// line of its own and lines from other threads never run into it.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Empty path switches the trace off. Returns false when the file cannot be opened.
bool SetTraceFile(const std::string& path);
bool TraceEnabled();

}  // namespace lumo
