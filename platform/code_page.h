#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumo {

// Text inside the program is UTF-8. Files and the device keep 8-bit code pages:
// the dBASE tables the OEM code page 850, the device, the status report file and
// REGEDIT4 files the Windows code page 1252. Conversion goes through iconv;
// characters that the target code page lacks become '?'.
enum class CodePage { Cp850, Cp1252 };

std::string ToUtf8(std::string_view bytes, CodePage from);
std::string FromUtf8(std::string_view utf8, CodePage to);

// Cuts a UTF-8 text so that its encoding in the code page fits maxBytes
// (code pages 850 and 1252 take one byte per character).
std::string TruncateToBytes(std::string_view utf8, std::size_t maxBytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// Text in a character set named as files name it ("ISO-8859-1", "utf-8",
// "windows-1252", "Shift_JIS", ...) converted to UTF-8; bytes the set does not
// define become '?'. nullopt when the name is not a character set iconv knows.
std::optional<std::string> CharsetToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace lumo
