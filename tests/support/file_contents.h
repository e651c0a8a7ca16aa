#pragma once

#include <string>
#include <string_view>

namespace lumo::test {

// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Replaces the file's content with bytes (creating it).
void WriteFile(const std::string& path, std::string_view bytes);

}  // namespace lumo::test
