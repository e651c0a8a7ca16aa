/*
 * Sets up the QApplication around the test run and lets tests run the event loop until a condition
 * holds.
 */
#include "tests/app/ui/qt_test_environment.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <memory>

namespace lumo::test {

namespace {

// One QApplication for the whole test program, offscreen unless told otherwise.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps referring to argc and argv, so they must outlive it; hence static.
    static int argc = 1;
    static char name[] = "lumo_ui_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

}  // namespace

// GoogleTest takes ownership of the environment; the comma expression only supplies a bool, so
// registration happens during static initialisation.
const bool kQtEnvironmentRegistered =
    (::testing::AddGlobalTestEnvironment(new QtEnvironment), true);

bool ProcessUntil(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace lumo::test
