#pragma once

#include <QString>
#include <memory>

#include "app/config_command_line_info.h"

namespace lumo {

class CMainDlg;
class DemoEnvironment;

// The application object: ensures a single instance per user, reads the
// command line, installs the message dialog, the progress window and the
// painting clock, and runs the main window modally; the process ends when it
// closes.
//
// Program switches besides "hidden": --demo (the built-in simulated telephone
// system, with settings and data in a demo folder of their own) and
// --screenshots DIR (writes pictures of the windows into DIR and ends). A
// link "tel:NUMBER" or "callto:NUMBER" (the desktop's handler of such links)
// dials the number: a second start hands it to the running program.
class CConfigApp {
 public:
  CConfigApp(int argc, char** argv);
  ~CConfigApp();

  // InitInstance and ExitInstance: the process's exit code.
  int Run();

  static CConfigApp* Instance();
  const CConfigCommandLineInfo& CommandLineInfo() const { return *commandLine_; }
  bool DemoMode() const { return demo_; }

 private:
  int InitInstance();
  void ExitInstance();
  int RunMainWindow(class LinkDial& links);

  int argc_;
  char** argv_;
  bool demo_ = false;
  QString screenshotFolder_;
  QString dialLink_;
  bool benchReady_ = false;
  std::unique_ptr<CConfigCommandLineInfo> commandLine_;
};

}  // namespace lumo
