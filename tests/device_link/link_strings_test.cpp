// The texts the device link shows or enters in the status report.
#include <gtest/gtest.h>

#include "resources/string_table.h"

namespace lumo {
namespace {

TEST(DeviceLinkTexts, ProgressAndStatusReportTextsReadAsTheUserSeesThem) {
  const std::pair<int, const char*> kTexts[] = {
      {20000, "Número de llamada %s marcado."},
      {20007, "Descolgar auricular."},
      {22088,
       "El programa de configuración del Veltro Lumo está buscando el dispositivo telefónico."},
  };
  for (const auto& [id, text] : kTexts) EXPECT_EQ(LoadString(id), text) << id;
}

}  // namespace
}  // namespace lumo
