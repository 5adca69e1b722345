#pragma once
// What the settings dialogs' offscreen tests share: acting on a modal dialog
// once it is up, a key to its focused control, and a program folder with a
// state set up as at start-up for the dialogs to edit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

#include "base/Paths.h"
#include "config/MachineParamFile.h"
#include "drawing/GlobalSetup.h"
#include "drawing/ToolsBlock.h"
#include "link/UniLog.h"
#include "shell/MachineState.h"
#include "shell/StateSlices.h"
#include "shell/ui/DialogEnv.h"
#include "tests/shell/ui/QtApp.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil::testing {

// Runs `act` on the modal dialog once it is up.
template <class Dialog>
void WhenShown(std::function<void(Dialog&)> act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
}

inline void Key(QWidget& dialog, Qt::Key key) {
  QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
  QTest::keyClick(target, key);
}

class SettingsDialogTest : public ::testing::Test {
 protected:
  SettingsDialogTest() : paths_(dir_.Path()), log_(paths_, clock_, &op_) {
    InitParam(ConfigSlice(state_));
    SetSetupDefaults(state_.Setup, state_.Layers, "");
    InitTool(state_.Tools, state_.Common);
    dir_.WriteBytes("Gcode.cfg", "NasobitelSouradnic='1'\r\n");
  }

  QApplication& qt_ = QtApp();
  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  TLog log_;
  MachineState state_;
  DialogEnv env_{state_, paths_, log_, op_, clock_};
};

}  // namespace tessil::testing
