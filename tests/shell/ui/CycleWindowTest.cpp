// The machining cycle in the main window against the simulated controller:
// the demo program opened, "Obrábění" started with Ctrl+M, stepped, resumed,
// paused and ended with the real keys, the panels and captions following.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "drawing/ui/View2DWidget.h"
#include "shell/TessilApp.h"
#include "shell/ui/TMainForm.h"
#include "sim/ControllerSim.h"
#include "sim/LoopbackTransport.h"
#include "tests/shell/ui/QtApp.h"
#include "tests/support/EventLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

namespace fs = std::filesystem;
using testing::FakeClock;
using testing::LoggedEvents;
using testing::QtApp;
using testing::ScriptedOperator;
using testing::TempDir;

// The window's message loop inside the run, with the test's hand on the keys.
class ScriptPump final : public Pump {
 public:
  void ProcessMessages() override {
    QApplication::processEvents();
    if (script && !inScript_) {
      inScript_ = true;
      script();
      inScript_ = false;
    }
  }
  std::function<void()> script;

 private:
  bool inScript_ = false;
};

void WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Tessil on a copy of the demo program folder, the controller simulated in
// the same process, the main window shown and its start-up tick done.
class CycleWindowTest : public ::testing::Test {
 protected:
  CycleWindowTest() {
    QtApp();
    const char* sources = std::getenv("TESSIL_SOURCE_DIR");
    fs::copy(fs::path(sources != nullptr ? sources : ".") / "data" / "demo", dir.Path(),
             fs::copy_options::recursive);
    dir.Enter();
    app = std::make_unique<TessilApp>(state, log, paths, clock, op, pump, [this](LinkKind) {
      return std::make_unique<sim::LoopbackTransport>(controller, clock);
    });
    app->ProgramEntry({});
    op.Expect("Provést nalezení počátku", kButtonNo);
    form = std::make_unique<TMainForm>(*app);
    form->resize(1000, 700);
    form->show();
    WaitUntil([&] { return form->TimSwitchMain()->isActive(); });
  }
  ~CycleWindowTest() override {
    pump.script = nullptr;
    op.Expect("Uložit soubor ?", "NE");
    form->close();
  }

  std::vector<std::string> Events() { return LoggedEvents(dir); }
  void Activate() {
    form->activateWindow();
    WaitUntil([&] { return form->isActiveWindow(); });
    ASSERT_TRUE(form->isActiveWindow());
  }

  TempDir dir;
  Paths paths{dir.Path()};
  FakeClock clock;
  ScriptedOperator op;
  ScriptPump pump;
  MachineState state;
  TLog log{paths, clock, &op};
  sim::ControllerSim controller{sim::SimConfig{}};
  std::unique_ptr<TessilApp> app;
  std::unique_ptr<TMainForm> form;
};

TEST_F(CycleWindowTest, DemoProgramSteppedResumedPausedAndEnded) {
  TMainForm& form = *this->form;
  ASSERT_TRUE(form.TimSwitchMain()->isActive());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  form.Reload3D((dir.Path() / "Demo.nc").string(), NcInputKind::Gcode);
  ASSERT_FALSE(state.NcProgram.Empty());
  EXPECT_TRUE(form.findChild<QPushButton*>("SBtnPanelEdit")->isEnabled());
  state.Params.GcodeStep = true;  // the run starts paused, with the step buttons

  auto* panelMill = form.findChild<QWidget*>("PanelMill");
  auto* panelSet = form.findChild<QWidget*>("PanelSet");
  auto* startStop = form.findChild<QPushButton*>("SBtnStartStop");
  auto* oneStep = form.findChild<QPushButton*>("SBtn1Krok");
  QWidget* keys = form.ViewWidget();

  // The lines in the order the run reached them, and the script's steps.
  std::vector<std::string> reached;
  int phase = 0;
  std::string pausedAt;
  bool menusOffInRun = true;
  pump.script = [&] {
    if (!form.Cycle().Running()) return;
    const std::string& line = state.Engine.LineText;
    if (!line.empty() && (reached.empty() || reached.back() != line)) reached.push_back(line);
    menusOffInRun = menusOffInRun && !form.findChild<QAction*>("ObrabMnu")->isEnabled();
    const bool paused = !state.Engine.RunContinuous;
    switch (phase) {
      case 0:  // paused before the first line: two single steps
      case 1:
        if (!paused || line == pausedAt) return;
        EXPECT_TRUE(panelMill->isVisible());
        EXPECT_FALSE(panelSet->isVisible());
        EXPECT_EQ(startStop->text(), "Start/pokračovat");
        EXPECT_TRUE(oneStep->isEnabled());
        pausedAt = line;
        QTest::keyClick(keys, Qt::Key_S);
        EXPECT_TRUE(state.Engine.RunStepRequest);
        ++phase;
        return;
      case 2:  // then B: the run goes on by itself
        if (!paused || line == pausedAt) return;
        QTest::keyClick(keys, Qt::Key_B);
        EXPECT_TRUE(state.Engine.RunContinuous);
        EXPECT_EQ(startStop->text(), "Stop");
        EXPECT_FALSE(oneStep->isEnabled());
        ++phase;
        return;
      case 3:  // at the rounded corner B again pauses it
        if (line.find(" G3 ") == std::string::npos) return;
        QTest::keyClick(keys, Qt::Key_B);
        EXPECT_FALSE(state.Engine.RunContinuous);
        EXPECT_EQ(startStop->text(), "Start/pokračovat");
        ++phase;
        return;
      case 4:  // paused: the override keys and Space set their flags; E ends
        if (!paused) return;
        QTest::keyClick(keys, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_TRUE(state.Line.Requests.FeedUp);
        QTest::keyClick(keys, Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_TRUE(state.Line.Requests.SpindleDown);
        QTest::keyClick(keys, Qt::Key_Space);
        EXPECT_TRUE(state.Line.Requests.Hold);
        // The stop would open the interrupt dialog at the next move: the
        // test takes it back and ends the run instead.
        state.Line.Requests = MoveRequests{};
        // The window stays open while a program runs: the link is not closed under it.
        EXPECT_FALSE(form.close());
        QTest::keyClick(keys, Qt::Key_E);
        EXPECT_TRUE(state.Engine.RunEndRequest);
        ++phase;
        return;
      default:
        return;
    }
  };

  // The load's message window has gone: the keys are the main window's again.
  Activate();
  QTest::keyClick(keys, Qt::Key_M, Qt::ControlModifier);
  pump.script = nullptr;

  EXPECT_EQ(phase, 5);
  EXPECT_TRUE(menusOffInRun);
  EXPECT_EQ(form.Cycle().Result(), RunResult::Ended);
  EXPECT_FALSE(panelMill->isVisible());
  EXPECT_TRUE(panelSet->isVisible());
  EXPECT_TRUE(form.findChild<QAction*>("ObrabMnu")->isEnabled());

  // The program ran in order up to the rounded corner and no further: the
  // drilling never started.
  ASSERT_FALSE(reached.empty());
  EXPECT_EQ(reached.front(), "N1 T1 ;flat end mill 3 mm");
  const auto at = [&](const char* part) {
    return std::find_if(reached.begin(), reached.end(), [part](const std::string& l) {
      return l.find(part) != std::string::npos;
    });
  };
  ASSERT_NE(at(" G3 "), reached.end());
  EXPECT_LT(at("G1 X140.0"), at("G1 Y70.0"));
  EXPECT_LT(at("G1 Y70.0"), at(" G3 "));
  EXPECT_EQ(at("Z-20.0"), reached.end());
  EXPECT_FALSE(controller.Machine().Taken().empty());
  // Ended on request, the machine parks.
  EXPECT_NEAR(static_cast<double>(state.MachinePos.Y), static_cast<double>(state.ParkPos.Y), 0.01);

  const std::vector<std::string> events = Events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_NE(std::find(events.begin(), events.end(), "Cycle Start"), events.end());
  EXPECT_EQ(events.back(), "Cycle End");
}

// The menus' shortcuts and the keys of the idle window: each lands where the
// command table says, and the run keys do nothing without a cycle.
TEST_F(CycleWindowTest, ShortcutsAndKeysOfTheIdleWindow) {
  TMainForm& form = *this->form;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QWidget* keys = form.ViewWidget();

  // Ctrl+A: every layer with one tool, in the bar and the log; again: off.
  QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(state.Engine.AllOneTool);
  EXPECT_EQ(form.Texts().Hi[5], "Vše jedním nástrojem ");
  EXPECT_EQ(Events().back(), "ByOneTool:Yes");
  QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
  EXPECT_FALSE(state.Engine.AllOneTool);
  EXPECT_EQ(Events().back(), "ByOneTool:No");

  // B, S, E and Space without a cycle: no request at all.
  for (Qt::Key key : {Qt::Key_B, Qt::Key_S, Qt::Key_E, Qt::Key_Space}) QTest::keyClick(keys, key);
  EXPECT_FALSE(state.Engine.RunContinuous);
  EXPECT_FALSE(state.Engine.RunStepRequest);
  EXPECT_FALSE(state.Engine.RunEndRequest);
  EXPECT_FALSE(state.Line.Requests.Hold);

  // Shift+Right pans while idle.
  const ViewRect before = form.View().Window();
  QTest::keyClick(keys, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_GT(form.View().Window().MinX, before.MinX);

  // G: the global reference point's "Změnit" (its dialog not there yet).
  op.Expect("Globální referenční bod");
  QTest::keyClick(keys, Qt::Key_G);
  EXPECT_EQ(Events().back(), "RefBodGlob Open");

  // Shift+S: the statistics window.
  QTest::keyClick(keys, Qt::Key_S, Qt::ShiftModifier);
  EXPECT_EQ(Events().back(), "ComStat Open");

  // Alt+T and Ctrl+T: the two time windows, closed with Esc.
  for (auto [key, caption] : {std::pair{Qt::Key_T, "Time Aprox"}, std::pair{Qt::Key_T, "Time Real"}}) {
    const bool alt = std::string(caption) == "Time Aprox";
    QTimer::singleShot(50, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::keyClick(keys, key, alt ? Qt::AltModifier : Qt::ControlModifier);
    EXPECT_EQ(Events().back(), std::string(caption) + " Close");
  }

  // With the key switch required and not turned, a K command does nothing.
  Activate();
  state.Params.InputKey = true;
  state.Params.InKeyNum = 6;
  QTest::keyClick(keys, Qt::Key_N, Qt::ControlModifier);
  auto* box = form.findChild<QLabel*>("TimedInfo");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Tato funkce je dostupná jen s klíčem");
  EXPECT_TRUE(op.AllAnswered());  // and the command itself asked nothing
}

}  // namespace
}  // namespace tessil
