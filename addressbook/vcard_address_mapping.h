#pragma once

#include <string_view>
#include <vector>

#include "addressbook/address_file_entry.h"
#include "addressbook/address_record.h"
#include "addressbook/vcard_card.h"

namespace lumo {

// Which parts of a vCard become which fields of an address:
//  - designation: FN (the most preferred, else the first); an address
//    without one is named by the import from its names or its company;
//  - surname and first name: N (family name; given and additional names);
//  - company and department: ORG (organisation; its units);
//  - street, postal code, place: one ADR, chosen as the telephone is (without
//    the mobile step): its street (with the extended address after a comma,
//    or the post office box when there is no street), its postal code and
//    its locality; region and country are left out;
//  - fax: the TEL with the type FAX that is most preferred, else the first;
//  - telephone: of the TEL entries without FAX, the most preferred (PREF=n,
//    or the type PREF), else the first of work numbers, then numbers without
//    a place (VOICE, MAIN or no type), home numbers, mobile numbers (CELL)
//    and then the others (PAGER, VIDEO, TEXTPHONE, ...); "tel:" URIs give
//    their number;
//  - notes: the NOTE texts, each on its own line, then every TEL that became
//    neither telephone nor fax as "TEL TYPES: number";
//  - comment: the NOTE with the parameter X-LUMO-FIELD=KOMMENT (what our
//    own export writes for it).
// Everything else (e-mail, photo, birthday, ...) stays out.
class VcardAddressMapping {
 public:
  static AddressRecord ToRecord(const VcardCard& card);

  // The entries of a vCard file; *isVcard is false for a file that holds
  // text but no card (its entries are then all malformed).
  static std::vector<AddressFileEntry> ReadEntries(std::string_view bytes, bool* isVcard);
};

}  // namespace lumo
