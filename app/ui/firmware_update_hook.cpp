#include "app/ui/firmware_update_hook.h"

#include "ui_port/program_ui.h"

namespace lumo {

// This build loads no firmware: the user is told so, and nothing is sent.
bool RunFirmwareUpdate(UpdatePageView& /*page*/, MainObjects& /*objects*/) {
  ShowMessage(MessageId::kUpdateNotAvailable, Tone::kInformation, ButtonSet::kOk);
  return false;
}

}  // namespace lumo
