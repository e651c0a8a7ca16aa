#pragma once

namespace lumo {

class MainObjects;
class UpdatePageView;

// The firmware update that the settings dialog's transmit button starts on
// the update page: the file named by the page, the telephone system reached
// through objects (its link, Capi(), the live settings, the CAPI driver's
// service unit from the registry), the configuration kept among the
// snapshots first and the outcome appended to the update log. The page's
// display during the update goes through page. Returns true when the
// telephone system runs the new firmware.
bool RunFirmwareUpdate(UpdatePageView& page, MainObjects& objects);

// The update page's service buttons (shown by the "hidden" switch).
enum class ServiceButton { kLoopBack, k96kHz, kReset };
void RunServiceButton(ServiceButton button, UpdatePageView& page, MainObjects& objects);

}  // namespace lumo
