#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace lumo::test {

// Registers the test program's one QApplication (offscreen); referenced here
// so that every test that includes this header links it in.
extern const bool kQtEnvironmentRegistered;
[[maybe_unused]] inline const bool kUsesQtEnvironment = kQtEnvironmentRegistered;

// Runs action on the next pass of the event loop (for example to answer the
// modal dialog that the code under test is about to show).
inline void Soon(std::function<void()> action, int delayMs = 0) {
  QTimer::singleShot(delayMs, qApp, std::move(action));
}

// Processes events until pred() holds or timeoutMs (real) passed.
bool ProcessUntil(const std::function<bool()>& pred, int timeoutMs = 20000);

}  // namespace lumo::test
