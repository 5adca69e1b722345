/*
 * Starts the application against the simulated controller, which runs in the same process over a
 * loopback transport, then builds and shows the main form. Showing the form runs the start-up tick
 * from the event loop. That tick asks the scripted operator about the reference run, and the test
 * answers no. Closing the form asks about saving. The test then checks that the start-up
 * milestones stand in the event log in their order.
 */
#include "shell/ui/TMainForm.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>

#include "base/Clock.h"
#include "shell/TessilApp.h"
#include "sim/ControllerSim.h"
#include "sim/LoopbackTransport.h"
#include "tests/support/EventLog.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::LoggedEvents;
using testing::ScriptedOperator;
using testing::TempDir;

// The QApplication is made once, on the first call. The argument count and vector are static
// because QApplication keeps referring to them after its constructor returns.
QApplication& Qt() {
  static int argc = 1;
  static char name[] = "shell_ui_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

TEST(MainFormTest, FirstShowingRunsTheStartUpTickAndLogsTheMilestonesInOrder) {
  Qt();
  TempDir dir;
  // These files are written before ProgramEntry runs, because start-up reads Default.cfg; the log
  // later shows "GlobalCfg:Default.cfg".
  dir.WriteBytes("Default.cfg", "MACHINE\r\n  CheckSum=TRUE\r\nENDMACHINE\r\n");
  dir.WriteBytes("Gcode.cfg", "NasobitelSouradnic='1'\r\n");
  Paths paths(dir.Path());
  SystemClock clock;
  ScriptedOperator op;
  NoPump pump;
  MachineState state;
  TLog log(paths, clock, &op);
  // The controller: the simulated one, in the same process.
  sim::ControllerSim controller{sim::SimConfig{}};
  // Every link kind gets a fresh loopback transport to the one controller object, so each
  // connection reaches the same simulated machine.
  TessilApp app(state, log, paths, clock, op, pump, [&](LinkKind) {
    return std::make_unique<sim::LoopbackTransport>(controller, clock);
  });
  ASSERT_TRUE(app.ProgramEntry({}));

  // The answer is queued before the form is shown because the question comes from the start-up
  // tick; answering no is what logs "RefMove:No".
  op.Expect("Provést nalezení počátku", kButtonNo);
  TMainForm form(app);
  EXPECT_EQ(form.windowTitle(), "Tessil 1.173");
  form.show();
  QElapsedTimer waited;
  waited.start();
  while (op.Seen().empty() && waited.elapsed() < 5000) QApplication::processEvents();
  ASSERT_EQ(op.Seen().size(), 1u);
  EXPECT_EQ(op.Seen()[0].offsetX, -200);
  EXPECT_EQ(op.Seen()[0].offsetY, -100);

  // Closing asks whether to save, and the answer "NE" lets close() return true.
  op.Expect("Uložit soubor ?", "NE");
  EXPECT_TRUE(form.close());

  // The milestones picked out of the event log.
  const std::vector<std::string> milestones = {"StartUp", "GlobalCfg:Default.cfg", "RefMove:No",
                                               "StartUp End"};
  // Only the milestones are kept, in log order, so other events between them do not matter; a
  // milestone logged twice would make the comparison fail.
  std::vector<std::string> order;
  for (const std::string& event : LoggedEvents(dir)) {
    if (std::find(milestones.begin(), milestones.end(), event) != milestones.end())
      order.push_back(event);
  }
  EXPECT_EQ(order, milestones);
}

}  // namespace
}  // namespace tessil
