#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumo {

class AddressTable;

// Names a caller, a partner or a called number: the number as the telephone
// system gave it, the name or none.
using CallerNaming = std::function<std::optional<std::string>(const std::string& number)>;

// The designation of the first address (in designation order) whose
// telephone or fax number matches the number reduced to digits. None for an
// empty number, an internal caller ("#" and the extension digit), a number
// without digits, no match or a record that cannot be read. Runs on the
// thread that owns the table (the user interface thread).
std::optional<std::string> NameFromAddressBook(AddressTable& table, const std::string& number);

}  // namespace lumo
