#pragma once
// The one QApplication of the windows' tests. It lives until the process
// ends: destroyed among the static objects, after the input devices that
// QTest made for its events, it would crash the exit.

#include <QApplication>

namespace tessil::testing {

inline QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "shell_windows_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace tessil::testing
