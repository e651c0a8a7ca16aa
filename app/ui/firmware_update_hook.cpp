/*
 * Connects the update page to UpdateProcedure, for the firmware update itself and for the service
 * buttons. Each call builds a new procedure on the stack from the program's objects, runs one
 * operation and drops it, so no state is carried from one call to the next.
 */
#include "app/ui/firmware_update_hook.h"

#include "app/main_objects.h"
#include "ui_port/program_ui.h"
#include "update/capi_driver_service.h"
#include "update/update_log.h"
#include "update/update_procedure.h"

namespace lumo {

namespace {

UpdateProcedure::Options ProgramOptions(MainObjects& objects) {
  UpdateProcedure::Options options;
  options.capi = objects.Capi();
  options.serviceUnit = CapiServiceUnit(objects.Registry().Store());
  // Only a pointer is passed, so objects must outlive the procedure that gets these options; both
  // callers hold it by reference throughout.
  options.snapshots = &objects.Snapshots();
  options.logPath = UpdateLog::DefaultPath();
  return options;
}

}  // namespace

bool RunFirmwareUpdate(UpdatePageView& page, MainObjects& objects) {
  UpdateProcedure procedure(objects.Link(), objects.Settings(), page, ProgramUi(),
                            ProgramOptions(objects));
  return procedure.Transmit();
}

void RunServiceButton(ServiceButton button, UpdatePageView& page, MainObjects& objects) {
  // Built with the same options as for an update, although a button runs just one test or the
  // reset.
  UpdateProcedure procedure(objects.Link(), objects.Settings(), page, ProgramUi(),
                            ProgramOptions(objects));
  // The results are the link's own messages; the page shows nothing of them.
  switch (button) {
    case ServiceButton::kLoopBack:
      procedure.LoopBackTest();
      break;
    case ServiceButton::k96kHz:
      procedure.Test96kHz();
      break;
    case ServiceButton::kReset:
      procedure.ResetDevice();
      break;
  }
}

}  // namespace lumo
