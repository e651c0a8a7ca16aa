/*
 * Sets up and tears down what a window test runs on: a drive C folder, the port links, the message
 * hook and, on request, a simulated device and the window. A suite calls StartDevice before
 * ShowWindow when the start is to find a device. The hook and the frame observer share mutex_ with
 * the readers of what they record.
 */
#include "tests/app/ui/main_window_fixture.h"

#include <QLabel>
#include <cstdlib>

#include "app/ui/message_dialog.h"
#include "app/ui/status_bar.h"

namespace lumo::test {

MainWindowFixture::MainWindowFixture()
    : clock_(10), scope_(clock_), programUi_(UiServices{&dialogs_, &dialogs_}) {
  std::filesystem::create_directories(dir_ / "c");
  setenv("LUMO_DRIVE_C", (dir_ / "c").c_str(), 1);
  ports_ = std::make_unique<PtyLink>(7);
  dialogs_.SetMessageHook([this](CMessageDlg& dialog) {
    // The mutex is not recursive, so an Answer override must not call Dialled, which locks it
    // again.
    std::lock_guard lock(mutex_);
    return Answer(dialog);
  });
}

MainWindowFixture::~MainWindowFixture() {
  // The simulator was built on *device_, so it goes before the device; the variable stays set
  // until the window is gone.
  window_.reset();
  simulator_.reset();
  device_.reset();
  ports_.reset();
  unsetenv("LUMO_DRIVE_C");
}

MessageResult MainWindowFixture::Answer(CMessageDlg&) {
  return MessageResult::kOk;
}

void MainWindowFixture::StartDevice(sim::SimOptions options) {
  device_ = std::make_unique<sim::SimDevice>(options);
  simulator_ = std::make_unique<sim::PtySimulator>(*device_);
  ASSERT_TRUE(ports_->LinkAlso(2, simulator_->SlavePath()));
  device_->SetFrameObserver(
      [this](bool fromPc, std::uint8_t code, const std::vector<std::uint8_t>& data) {
        if (!fromPc || code != 0x80 || data.size() < 2) return;
        // The first byte is no part of the number: {1, '3', '0', 0, 0} is recorded as "30".
        std::string number(data.begin() + 1, data.end());
        std::lock_guard lock(mutex_);
        dialled_.push_back(number.c_str());  // the field is zero-filled
      });
}

void MainWindowFixture::ShowWindow(std::function<void(CSettings&)> adjust,
                                   std::function<void(CMainDlg&)> beforeInit) {
  MainObjects::Options options;
  options.registryPath = (dir_ / "registry.reg").string();
  options.adjustSettings = [adjust = std::move(adjust)](CSettings& settings, bool) {
    // An empty adjust would throw here; only beforeInit may be empty.
    adjust(settings);
  };
  window_ = std::make_unique<CMainDlg>(options);
  if (beforeInit) beforeInit(*window_);
  dialogs_.SetMainWindow(window_.get());
  window_->Initialise();
  window_->show();
}

std::vector<std::string> MainWindowFixture::Dialled() {
  std::lock_guard lock(mutex_);
  return dialled_;
}

QString MainWindowFixture::StatusText() {
  return window_->StatusBarControl()->MessageText();
}

int MainWindowFixture::LampIcon(int extension) {
  return window_->Control<QLabel>(ForExtension(ControlId::kLamp1, extension))
      ->property("iconId")
      .toInt();
}

}  // namespace lumo::test
