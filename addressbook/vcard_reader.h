#pragma once

#include <string_view>
#include <vector>

#include "addressbook/vcard_card.h"

namespace lumo {

// Reads vCard files of versions 2.1, 3.0 (RFC 2426) and 4.0 (RFC 6350) as
// common address book programs write them:
//  - lines end with CR LF, LF or CR; a line that begins with a space or a tab
//    continues the one before (folding); quoted-printable values continue
//    after a line that ends with "=" (soft line break); base64 data of 2.1
//    may go on in lines of their own;
//  - the file may be UTF-8 (with or without a byte order mark) or UTF-16
//    with a byte order mark; a value takes its CHARSET parameter, else UTF-8
//    when it is well-formed UTF-8, else Windows-1252;
//  - parameters as 2.1 writes them (TEL;WORK;FAX), as 3.0 does (TYPE=WORK,VOICE,
//    repeated or not) and as 4.0 does (TYPE="voice,work";PREF=1), with the
//    RFC 6868 escapes of 4.0; property and parameter names in any case, with
//    or without a group ("item1.TEL");
//  - an embedded 2.1 AGENT card is passed over.
// It is strict about the rest: a line that is not a content line, a card
// without END:VCARD and text outside the cards make an entry malformed; the
// reading goes on with the next card.
class VcardReader {
 public:
  enum class Problem {
    kNone,
    kMalformed,           // problemLine says where
    kUnsupportedVersion,  // VERSION other than 2.1, 3.0, 4.0 (none means 2.1)
    kStrayText,           // lines outside any card, up to the next card
  };
  struct Entry {
    long line = 0;  // BEGIN:VCARD, or the first line of stray text (from 1)
    Problem problem = Problem::kNone;
    long problemLine = 0;
    VcardCard card;  // filled when problem is kNone
  };

  // Every card of the file's bytes in file order. No entry for an empty file.
  static std::vector<Entry> Read(std::string_view bytes);
};

}  // namespace lumo
