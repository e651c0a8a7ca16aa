#pragma once

#include <string>
#include <string_view>

namespace lumo {

// Key and value names are compared without regard to case, as the registry
// does. Names are Windows-1252 bytes: ASCII letters and the accented letters of
// the code page fold to lower case.
std::string FoldRegistryName(std::string_view windows1252);

// A REGEDIT4 line cannot hold a line break or a zero byte; such names are refused.
bool IsStorableRegistryName(std::string_view windows1252);

}  // namespace lumo
