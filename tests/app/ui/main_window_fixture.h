#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/ui/main_dialog.h"
#include "app/ui/qt_ui_services.h"
#include "platform/clock.h"
#include "sim/pty_simulator.h"
#include "sim/sim_device.h"
#include "tests/support/pty_link.h"
#include "tests/support/temp_folder.h"
#include "ui_port/message_codes.h"
#include "ui_port/program_ui.h"

namespace lumo::test {

// The real main window against the simulated telephone system on COM2 (or
// none), with a fast clock and drive C in a temporary folder. Each message
// shown goes to Answer, which a suite overrides to record it and pick the
// button; numbers the PC dials are recorded for Dialled.
class MainWindowFixture : public ::testing::Test {
 protected:
  MainWindowFixture();
  ~MainWindowFixture() override;

  // Called with mutex_ held. Messages shown while the fixture is torn down
  // reach this default, which answers OK.
  virtual MessageResult Answer(CMessageDlg& dialog);

  void StartDevice(sim::SimOptions options = {});
  // Makes, initialises and shows window_ with the registry in the temporary
  // folder; adjust sets the settings read at start, beforeInit runs on the
  // window before it initialises.
  void ShowWindow(std::function<void(CSettings&)> adjust,
                  std::function<void(CMainDlg&)> beforeInit = {});

  std::vector<std::string> Dialled();
  QString StatusText();
  int LampIcon(int extension);

  ScaledClock clock_;
  ScopedClock scope_;
  QtUiServices dialogs_;
  ScopedProgramUi programUi_;
  TempFolder temp_;
  std::filesystem::path dir_{temp_.Path()};
  std::mutex mutex_;
  std::vector<std::string> dialled_;
  std::unique_ptr<PtyLink> ports_;
  std::unique_ptr<sim::SimDevice> device_;
  std::unique_ptr<sim::PtySimulator> simulator_;
  std::unique_ptr<CMainDlg> window_;
};

}  // namespace lumo::test
