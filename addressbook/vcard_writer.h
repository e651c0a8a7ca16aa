#pragma once

#include <string>
#include <vector>

#include "addressbook/address_record.h"

namespace lumo {

// Writes addresses as vCard 4.0 (RFC 6350), UTF-8 with CR LF line ends and
// lines folded at 75 bytes (never inside a character):
//   FN designation; N surname;first name; ORG company;department;
//   ADR ;;street;place;;postal code; (no type: the address book does not know
//   whether it is a work or a home address); TEL;VALUE=text;TYPE=voice telephone;
//   TEL;VALUE=text;TYPE=fax fax; NOTE notes; NOTE;X-LUMO-FIELD=KOMMENT comment.
// Empty fields are left out, but every card has its FN, as 4.0 requires.
class VcardWriter {
 public:
  static std::string Write(const std::vector<AddressRecord>& records);
  static std::string Card(const AddressRecord& record);
};

}  // namespace lumo
