#include "app/ui/config_app.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/demo_environment.h"
#include "app/event_pump_clock.h"
#include "app/ui/help_window.h"
#include "app/ui/link_dial.h"
#include "app/ui/main_dialog.h"
#include "app/ui/orderly_end.h"
#include "app/ui/paint_pump.h"
#include "app/ui/qt_text.h"
#include "app/ui/qt_translation.h"
#include "app/ui/qt_ui_services.h"
#include "app/ui/screenshot_writer.h"
#include "app/ui/simulator_menu.h"
#include "app/ui/single_instance.h"
#include "dialing/dial_link.h"
#include "platform/clock.h"
#include "ui_port/program_ui.h"

namespace lumo {

namespace {

CConfigApp* g_app = nullptr;

ScreenSize PrimaryScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return ScreenSize{1920, 1080};
  return ScreenSize{screen->geometry().width(), screen->geometry().height()};
}

}  // namespace

CConfigApp::CConfigApp(int argc, char** argv) : argc_(argc), argv_(argv) {
  g_app = this;
  for (int i = 1; i < argc; ++i) {
    QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == QLatin1String("--demo")) demo_ = true;
    if (arg == QLatin1String("--screenshots") && i + 1 < argc) {
      screenshotFolder_ = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (arg == QLatin1String("--bench")) benchReady_ = true;
    if (IsDialLink(ToStd(arg))) dialLink_ = arg;
  }
}

CConfigApp::~CConfigApp() {
  if (g_app == this) g_app = nullptr;
}

CConfigApp* CConfigApp::Instance() {
  return g_app;
}

int CConfigApp::Run() {
  int result = InitInstance();
  ExitInstance();
  return result;
}

int CConfigApp::InitInstance() {
  QApplication::setApplicationDisplayName(QString());
  InstallQtTranslation();
  const QString title = Text(StringId::kProgramTitle);
  // A second start only brings the first window to the front.
  SingleInstance instance(demo_ ? QStringLiteral("lumo-config-demo")
                                : QStringLiteral("lumo-config"));
  if (screenshotFolder_.isEmpty() && !instance.Claim()) {
    std::fprintf(stderr, "%s\n", Text(StringId::kAlreadyRunning).toLocal8Bit().constData());
    instance.ActivateRunningInstance(3000, dialLink_);
    return 0;
  }
  commandLine_ = std::make_unique<CConfigCommandLineInfo>();
  commandLine_->ParseCommandLine(argc_, argv_);
  QObject::connect(&instance, &SingleInstance::ActivationRequested, [] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == QLatin1String("400")) {
        window->showNormal();
        window->raise();
        window->activateWindow();
      }
    }
  });
  LinkDial links;
  QObject::connect(&instance, &SingleInstance::DialLinkRequested, &links, &LinkDial::Request);
  if (!dialLink_.isEmpty() && screenshotFolder_.isEmpty()) links.Request(dialLink_);
  return RunMainWindow(links);
}

int CConfigApp::RunMainWindow(LinkDial& links) {
  QtUiServices dialogs;
  // Installed before any thread starts and kept until the window is gone.
  ScopedProgramUi programUi(UiServices{&dialogs, &dialogs});
  // Waits for the telephone system keep the windows painting.
  EventPumpClock clock(GetClock(), PaintPump::Run);
  ScopedClock useClock(clock);
  dialogs.SetHoldWhile(PaintPump::Running);
  // From here a signal or the session's end runs the normal shutdown.
  OrderlyEnd end(dialogs, &clock);

  // The demo (and the pictures) run against the simulated telephone system
  // with a folder of their own; it must exist before the settings are read.
  std::unique_ptr<QTemporaryDir> pictureRoot;
  std::unique_ptr<DemoEnvironment> demo;
  if (!screenshotFolder_.isEmpty()) {
    pictureRoot = std::make_unique<QTemporaryDir>();
    demo = std::make_unique<DemoEnvironment>(ToStd(pictureRoot->path()));
  } else if (demo_) {
    demo = std::make_unique<DemoEnvironment>();
  }
  // Without its folder and simulated port the demo would reach the user's
  // own settings and data: it does not start.
  if (demo && !demo->Ready()) {
    QString text =
        Text(StringId::kDemoFolderFailed).replace(QStringLiteral("%s"), FromStd(demo->Root()));
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return 1;
  }

  MainObjects::Options options;
  options.screen = PrimaryScreen();
  options.tryCapi = !demo;
  if (screenshotFolder_.isEmpty()) {
    options.hookFolder = CallHooks::DefaultFolder();
    options.runOnUiThread = [](std::function<void()> run) {
      QMetaObject::invokeMethod(qApp, std::move(run), Qt::QueuedConnection);
    };
  }
  if (demo) {
    options.registryPath = demo->RegistryPath();
    options.adjustSettings = [](CSettings& settings, bool registryWasNew) {
      settings.Port = DemoEnvironment::kDemoPort;
      if (registryWasNew) settings.Flags = DemoEnvironment::kFirstRunFlags;
    };
  }
  CMainDlg window(options);
  dialogs.SetMainWindow(&window);
  QObject::connect(&window, &CMainDlg::ModalRunEnded, &end, &OrderlyEnd::ShutdownBegins);
  end.SetMainWindow(&window);
  if (demo) {
    new SimulatorMenu(window, demo->Device());
    window.setWindowTitle(window.windowTitle() + QStringLiteral(" ") +
                          Text(StringId::kDemoTitleSuffix));
  }
  int result = 0;
  if (!screenshotFolder_.isEmpty()) {
    window.Initialise();
    result = ScreenshotWriter(screenshotFolder_, window, demo->Device()).WriteAll();
    window.reject();
  } else {
    links.SetMainWindow(&window);
    std::function<void()> whenUsable;
    if (benchReady_) {
      // The bench program measures the start until the window is usable.
      whenUsable = [&clock] {
        std::printf("READY slept=%lld\n", static_cast<long long>(clock.Slept().count()));
        std::fflush(stdout);
      };
    }
    result = window.DoModal(whenUsable);
  }
  links.SetMainWindow(nullptr);
  dialogs.SetMainWindow(nullptr);
  dialogs.SetHoldWhile({});       // the clock goes first
  delete HelpWindow::Instance();  // the help goes with the program
  // Ended by a signal: the shell's convention for it, after the orderly end.
  return end.EndSignal() ? 128 + end.EndSignal() : result;
}

void CConfigApp::ExitInstance() {
  commandLine_.reset();
}

}  // namespace lumo
