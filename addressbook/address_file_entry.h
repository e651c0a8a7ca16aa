#pragma once

#include "addressbook/address_record.h"

namespace lumo {

// One entry of an address file written by another address book, as a reader
// found it: where it begins and its exchanged fields (the others empty), or
// why it could not be read.
struct AddressFileEntry {
  enum class Problem {
    kNone,
    kMalformed,           // not in the file format (the reader says which lines)
    kUnsupportedVersion,  // a vCard of a version other than 2.1, 3.0 and 4.0
  };

  long line = 0;  // the entry's first line in the file, from 1
  Problem problem = Problem::kNone;
  AddressRecord record;
};

}  // namespace lumo
