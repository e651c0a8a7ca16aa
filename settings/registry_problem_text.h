#pragma once

#include <string>

namespace lumo {

class RegistryFile;

// The note for the status report about a registry file that could not be
// read completely, with the file's path and, for a damaged file, the first
// line that was skipped, and about a file that was read as UTF-8; empty for a
// sound Windows-1252 file.
std::string RegistryProblemText(const RegistryFile& file);

}  // namespace lumo
