#include "app/ui/firmware_update_hook.h"

#include "app/message_codes.h"
#include "app/ui_services.h"

namespace lumo {

namespace {
constexpr int kUpdateNotAvailable = 10480;
}  // namespace

// This build loads no firmware: the user is told so, and nothing is sent.
bool RunFirmwareUpdate(UpdatePageView& /*page*/, MainObjects& /*objects*/) {
  ShowMessage(kUpdateNotAvailable, kToneInformation, kButtonsOk);
  return false;
}

}  // namespace lumo
