#pragma once

namespace lumo {

class MainObjects;
class UpdatePageView;

// The firmware update that the settings dialog's transmit button starts on
// the update page: the file named by the page, the telephone system reached
// through objects (its link, Capi(), the live settings). The page's display
// during the update goes through page. Returns true when the telephone system
// runs the new firmware.
bool RunFirmwareUpdate(UpdatePageView& page, MainObjects& objects);

}  // namespace lumo
