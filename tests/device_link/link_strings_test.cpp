// The texts the device link shows or enters in the status report.
#include <gtest/gtest.h>

#include "resources/string_table.h"

namespace lumo {
namespace {

TEST(DeviceLinkTexts, ProgressAndStatusReportTextsReadAsTheUserSeesThem) {
  EXPECT_EQ(LoadString(StringId::kDialledLine), "Número de llamada %s marcado.");
  EXPECT_EQ(LoadString(StringId::kOffHookLine), "Descolgar auricular.");
  EXPECT_EQ(
      LoadString(ProgressTextId::kSearchingDevice),
      "El programa de configuración del Veltro Lumo está buscando el dispositivo telefónico.");
}

}  // namespace
}  // namespace lumo
