// Opening the settings dialog with all five pages filled from full live
// settings (every MSN, name, diversion and ten exchange entries): the
// dialog built, shown and painted, beside the about box (a small template
// dialog) built, shown and painted in the same run. Offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "app/main_objects.h"
#include "app/ui/about_dialog.h"
#include "app/ui/settings_dialog.h"

namespace {

// Times the making, showing and painting of two dialogs. main builds one set of objects, fills its
// settings and lends it to the benchmarks through this pointer before they run, so filling costs
// no measured time. Each iteration makes a new dialog and paints it. Hiding it is kept off the
// clock, but its destruction at the end of the loop body is on it, in both benchmarks alike.
lumo::MainObjects* g_objects = nullptr;

void FillLiveSettings(lumo::CSettings& settings) {
  for (int e = 0; e < 4; ++e) {
    for (int k = 0; k < 3; ++k) {
      // Only the first MSN of an odd e ends in "#": e = 1 gives 5550010#, 5550011 and 5550012.
      settings.Msns.SetMsn(e, k,
                           std::to_string(5550000 + 10 * e + k) + (k == 0 && e % 2 ? "#" : ""));
    }
    settings.IntSurname[e] = "Apellido " + std::to_string(e);
    settings.IntGvName[e] = "Nombre " + std::to_string(e);
    settings.DivertNumber[e] = "03012345" + std::to_string(e);
    settings.DivertType[e] = 1 + e;
  }
  for (int i = 0; i < 10; ++i) {
    settings.ExtServedNumber[i] = std::to_string(5550000 + i);
    settings.ExtDivertNumber[i] = "0609876" + std::to_string(i);
    // Types stay within 1 to 4: i = 3 gives 4, i = 4 starts again at 1.
    settings.ExtDivertType[i] = 1 + i % 4;
  }
}

template <typename Dialog>
void Paint(Dialog& dialog) {
  dialog.show();
  // repaint() paints at once, where update() would only queue it; the event loop then handles what
  // showing has posted.
  dialog.repaint();
  QCoreApplication::processEvents();
}

void BM_OpenSettingsDialog(benchmark::State& state) {
  for (auto _ : state) {
    lumo::CSettingsDlg dialog(*g_objects, {}, nullptr);
    Paint(dialog);
    state.PauseTiming();
    dialog.hide();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenSettingsDialog)->Unit(benchmark::kMillisecond);

void BM_OpenAboutBox(benchmark::State& state) {
  for (auto _ : state) {
    lumo::CAboutDlg about(nullptr);
    Paint(about);
    state.PauseTiming();
    about.hide();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAboutBox)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed; a value set
  // by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir folder;
  qputenv("LUMO_DRIVE_C", QDir(folder.path()).filePath(QStringLiteral("c")).toLocal8Bit());
  lumo::MainObjects::Options options;
  options.registryPath = QDir(folder.path()).filePath(QStringLiteral("registry.reg")).toStdString();
  options.snapshotFolder = QDir(folder.path()).filePath(QStringLiteral("snapshots")).toStdString();
  // Declared after the folder and the application, so it is destroyed before either of them.
  auto objects = std::make_unique<lumo::MainObjects>(options);
  FillLiveSettings(objects->Settings());
  g_objects = objects.get();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_objects = nullptr;
  return 0;
}
