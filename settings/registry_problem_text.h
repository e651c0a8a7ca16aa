#pragma once

#include <string>

namespace lumo {

class RegistryFile;

// The note for the status report about a registry file that could not be
// read completely, with the file's path and, for a damaged file, the first
// line that was skipped; empty for a sound file.
std::string RegistryProblemText(const RegistryFile& file);

}  // namespace lumo
