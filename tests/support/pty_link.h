#pragma once

#include <string>

#include "platform/serial/pseudo_terminal.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace lumo::test {

// A pseudo-terminal that the program reaches as COMn, for tests and the
// simulator:
//   lumo::test::PtyLink link(3);             // COM3 -> the pty slave
//   lumo::SerialPort port(&client, 3, 19200, 1);
//   port.Open();                              // opens the slave
//   link.Pty().WriteMaster(bytes);            // the device side talks here
//
// While the object lives, LUMO_COM_DIR names a temporary links folder holding
// com<n> -> slave, and LUMO_DEV_DIR an empty temporary folder, so the
// machine's own serial ports never take a COM number in a test. Both variables
// get their previous values back (or are unset again) at destruction, and the
// folders are removed. Not thread-safe: make it before starting threads that
// read the environment. One PtyLink at a time per process (use LinkAlso for
// more numbers).
class PtyLink {
 public:
  explicit PtyLink(unsigned com = 3);
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  unsigned Com() const { return com_; }
  PseudoTerminal& Pty() { return pty_; }
  int MasterFd() const { return pty_.MasterFd(); }
  const std::string& SlavePath() const { return pty_.SlavePath(); }
  const std::string& LinksDir() const { return linksDir_; }
  const std::string& DevDir() const { return devDir_; }

  // Adds com<com> -> target to the same links folder (target need not exist).
  bool LinkAlso(unsigned com, const std::string& target);

 private:
  unsigned com_;
  PseudoTerminal pty_;
  TempFolder root_;
  std::string linksDir_;
  std::string devDir_;
  ScopedEnv comDirVariable_{"LUMO_COM_DIR", linksDir_.c_str()};
  ScopedEnv devDirVariable_{"LUMO_DEV_DIR", devDir_.c_str()};
};

}  // namespace lumo::test
