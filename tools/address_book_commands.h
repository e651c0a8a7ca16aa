#pragma once

#include <string>

#include "tools/console_ui.h"

namespace lumo {

class AddressTable;

// lumo-cli's address book commands: export-addresses FILE and
// import-addresses FILE. They work on the address book the program uses: the
// settings file's AddressFile, its drive letter mapped as the program maps it.
// The counts go to standard output, failures to standard error.
class AddressBookCommands {
 public:
  explicit AddressBookCommands(ConsoleUi& ui) : ui_(ui) {}

  // CliCommands' exit codes.
  int Export(const std::string& file);
  int Import(const std::string& file);

 private:
  // The Linux path of the address book; empty (after a message) when the
  // settings cannot say it.
  std::string AddressBookPath();
  // Opens the address book (creating it only when create is true); false
  // after a message.
  bool OpenBook(AddressTable& table, bool create);
  // False after a message when the file's extension names no format.
  bool CheckFormat(const std::string& file);

  ConsoleUi& ui_;
};

}  // namespace lumo
