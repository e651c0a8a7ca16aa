#include "app/ui/paint_pump.h"

#include <QCoreApplication>

namespace lumo {

namespace {
int g_depth = 0;  // user interface thread only
}  // namespace

void PaintPump::Run() {
  ++g_depth;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  --g_depth;
}

bool PaintPump::Running() {
  return g_depth > 0;
}

}  // namespace lumo
