#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumo {

// Links that ask the program to dial: "tel:" (RFC 3966) and "callto:", as
// the desktop hands them over from a web page, a mail or another program.
// Such a link is outside input: only a plain telephone number is taken from
// it, and everything else refuses the whole link.

// True when the text names one of the two schemes (any case); it may still
// be refused by NumberOfDialLink.
bool IsDialLink(std::string_view text);

// The number of a link: digits, '*' and '#', and a '+' only as its first
// character. Visual separators ("-", ".", "(", ")", blanks, also written as
// "%20") are dropped; "%23" is '#'; "callto://" is taken as "callto:". The
// number has at most 29 characters (the number field's room). Anything else
// (parameters after ';', letters, other escapes, a number that is too long
// or empty) gives no number.
std::optional<std::string> NumberOfDialLink(std::string_view link);

}  // namespace lumo
