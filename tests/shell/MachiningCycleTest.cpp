/*
 * Tests MachiningCycle, which checks the program, the layers, the travel limits and the cover
 * before running, then runs the machined layers' part of the program and runs the spindle down
 * afterwards. FakeMachine records the commands sent and the programs run, and FakeWindow records
 * each display call as one word, so every test compares these lists and the logged events. The
 * fixture sets a 100 by 100 by -50 travel and a program whose T1 and T2 lines belong to layers 1
 * and 2. Rule tests call CornersFitTravel and RunDownSeconds directly.
 */
#include "shell/MachiningCycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/EventLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::FakeClock;
using testing::LoggedEvents;
using testing::ScriptedOperator;
using testing::TempDir;

// The machine as the cycle sees it: inputs to read, and the programs run.
class FakeMachine final : public CycleMachine {
 public:
  // The link is always reported online, so no test stops on a missing connection.
  bool Online() const override { return true; }
  bool HasMpg() const override { return mpg; }
  bool SendMain(std::string_view command) override {
    sent.emplace_back(command);
    return true;
  }
  // The argument is ignored; the fixed text is what the cycle logs as "ComBuff" followed by it.
  std::string ReadRest(int) override { return rest; }
  // Bit n of levels is the level of input n, as the cover and key cases set it.
  bool ReadInputs(uint16_t& levels) override {
    levels = inputs;
    return true;
  }
  bool SendOutputs() override {
    sent.push_back("O");
    return true;
  }
  // Each run's lines are copied so a test can compare them after the program is gone. The
  // duringRun hook lets a test act while the cycle is inside Run.
  RunResult Run(const NcProgram& program) override {
    std::vector<std::string>& lines = runs.emplace_back();
    for (std::string_view line : program) lines.emplace_back(line);
    if (duringRun) duringRun();
    return RunResult::Completed;
  }
  void Event(PlcEvent event) override { events.push_back(event); }

  bool mpg = false;
  std::string rest;
  uint16_t inputs = 0;
  std::vector<std::string> sent;
  std::vector<std::vector<std::string>> runs;
  std::vector<PlcEvent> events;
  std::function<void()> duringRun;
};

// What the cycle showed, as one word per call.
class FakeWindow final : public CycleWindow {
 public:
  // Text and duration are joined into one word, so a test can check both, for example
  // "warning:Zavři kryt:2000".
  void TimedWarning(std::string_view text, int ms) override {
    shown.push_back("warning:" + std::string(text) + ":" + std::to_string(ms));
  }
  void StartWatch(bool on) override {
    watch = on;
    shown.push_back(on ? "watch on" : "watch off");
  }
  void StepButtons(bool visible) override { shown.push_back(visible ? "step" : "through"); }
  void FillEstimate() override { shown.push_back("estimate"); }
  void RunBegins() override { shown.push_back("begins"); }
  void RunEnds() override { shown.push_back("ends"); }
  void RunDownBox(bool visible) override { shown.push_back(visible ? "rundown" : "rundown off"); }
  void RefreshPlc() override { shown.push_back("plc"); }

  // The watch starts on, so a test that finds it on afterwards shows the cycle switched it back.
  bool watch = true;
  std::vector<std::string> shown;
};

class MachiningCycleTest : public ::testing::Test {
 protected:
  MachiningCycleTest() : paths_(dir_.Path()), log_(paths_, clock_, &op_) {
    // X and Y travel 100, Z down to -50, as the out-of-limits cases rely on.
    state_.Limit = {100, 100, -50, 360};
    state_.Layers[1].Machine = true;
    state_.Layers[2].Machine = true;
    // "T1" begins tool 1's lines and "T2" tool 2's; each tool's lines belong to the layer of the
    // same number.
    for (const char* line : {"G0 X0 Y0 Z0", "T1", "G0 X10 Y10 Z0", "G1 Z-1 F5", "G1 X90",
                             "T2", "G0 X20 Y20 Z0", "G1 Z-2 F5", "G1 Y80"}) {
      state_.NcProgram.Append(line);
    }
  }

  // Each call builds a fresh cycle over the shared state, machine and window.
  CycleOutcome Run() {
    MachiningCycle cycle(state_, machine_, window_, op_, log_, clock_, pump_);
    return cycle.Run();
  }
  std::vector<std::string> Events() { return LoggedEvents(dir_); }

  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  NoPump pump_;
  TLog log_;
  MachineState state_;
  FakeMachine machine_;
  FakeWindow window_;
};

TEST_F(MachiningCycleTest, RunsTheMachinedLayersBetweenItsLogLines) {
  state_.Layers[2].Machine = false;  // tool 2's lines stay out
  // Bit 0x10 of the output byte is the one the cycle clears at the end, taking 0x1F to 0x0F.
  state_.Line.OutputByte = 0x1F;
  // These link counters are logged as Errs, Rprs and Packs just before "Cycle End".
  state_.Line.Counters.Errors = 2;
  state_.Line.Counters.Repaired = 1;
  state_.Line.Counters.Packets = 40;
  // With a handwheel and a rest text, the cycle sends "Y-" three times but logs "Mpg Y-" only
  // once.
  machine_.mpg = true;
  machine_.rest = "#12";
  bool runningDuringRun = false;
  MachiningCycle cycle(state_, machine_, window_, op_, log_, clock_, pump_);
  // The hook captures the cycle by reference, so it reads Running() while Run is still executing.
  machine_.duringRun = [&] { runningDuringRun = cycle.Running(); };

  EXPECT_EQ(cycle.Run(), CycleOutcome::Ran);
  EXPECT_TRUE(runningDuringRun);
  EXPECT_FALSE(cycle.Running());
  ASSERT_EQ(machine_.runs.size(), 1u);
  EXPECT_EQ(machine_.runs[0], (std::vector<std::string>{"G0 X0 Y0 Z0", "T1", "G0 X10 Y10 Z0",
                                                        "G1 Z-1 F5", "G1 X90"}));
  EXPECT_TRUE(state_.Engine.RunContinuous);  // no stepping: straight through
  // The handwheel left three times; the cover lock cleared and sent at the end.
  EXPECT_EQ(machine_.sent, (std::vector<std::string>{"Y-", "Y-", "Y-", "O"}));
  EXPECT_EQ(state_.Line.OutputByte, 0x0F);
  // The watch is switched on twice: once before the PLC refresh and once at the very end.
  EXPECT_EQ(window_.shown, (std::vector<std::string>{"watch off", "through", "estimate", "begins",
                                                     "ends", "watch on", "plc", "watch on"}));
  // The link's statistics close the cycle's log lines.
  EXPECT_EQ(Events(), (std::vector<std::string>{"Cycle Start", "Mpg Y-", "ComBuff#12", "Errs:2",
                                                "Rprs:1", "Packs:40", "Cycle End"}));
}

// An empty program is refused with a message, and the log still closes with the link counters and
// "Cycle End".
TEST_F(MachiningCycleTest, NothingToMachineEndsTheCycleWithItsLogLines) {
  state_.NcProgram.Clear();
  op_.Expect("Není co obrábět");
  EXPECT_EQ(Run(), CycleOutcome::NoData);
  EXPECT_EQ(Events(), (std::vector<std::string>{"Cycle Start", "Error:No data", "Errs:0",
                                                "Rprs:0", "Packs:0", "Cycle End"}));
  EXPECT_TRUE(machine_.runs.empty());
  EXPECT_TRUE(window_.watch);
}

// With G-code stepping on, the window shows the step buttons and the run starts paused. A leftover
// end request is cleared, so it cannot end the new run.
TEST_F(MachiningCycleTest, SteppingStartsPaused) {
  state_.Params.GcodeStep = true;
  state_.Engine.RunContinuous = true;
  state_.Engine.RunEndRequest = true;  // a request left from before counts for nothing
  EXPECT_EQ(Run(), CycleOutcome::Ran);
  EXPECT_EQ(window_.shown[1], "step");
  EXPECT_FALSE(state_.Engine.RunContinuous);
  EXPECT_FALSE(state_.Engine.RunEndRequest);
}

// Input n is bit n of the levels, and ActiveHigh makes a set bit active. With no cover input the
// cover state is ignored. An open cover stops the cycle unless the key input is in use and the key
// is turned.
TEST_F(MachiningCycleTest, CoverAndKey) {
  constexpr int kCover = 3, kKey = 5;
  struct Case {
    const char* what;
    bool inputCover, inputKey, coverClosed, keyTurned;
    CycleOutcome expected;
  };
  const Case cases[] = {
      {"no cover input", false, false, false, false, CycleOutcome::Ran},
      {"cover closed", true, false, true, false, CycleOutcome::Ran},
      {"cover open", true, false, false, false, CycleOutcome::CoverOpen},
      {"cover open, key turned", true, true, false, true, CycleOutcome::Ran},
      {"cover open, key not turned", true, true, false, false, CycleOutcome::CoverOpen},
  };
  state_.Params.Intr[kCover].ActiveHigh = true;
  state_.Params.Intr[kKey].ActiveHigh = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_.Params.InputCover = c.inputCover;
    state_.Params.InCoverNum = kCover;
    state_.Params.InputKey = c.inputKey;
    state_.Params.InKeyNum = kKey;
    // The lock bit is set before each case so the check below shows it is cleared whether the
    // cycle ran or not.
    state_.Line.OutputByte = 0x10;
    machine_.inputs = static_cast<uint16_t>((c.coverClosed ? 1 << kCover : 0) |
                                            (c.keyTurned ? 1 << kKey : 0));
    machine_.runs.clear();
    window_.shown.clear();
    EXPECT_EQ(Run(), c.expected);
    EXPECT_EQ(machine_.runs.size(), c.expected == CycleOutcome::Ran ? 1u : 0u);
    EXPECT_EQ(state_.Line.OutputByte, 0);  // the lock opens either way
    EXPECT_TRUE(window_.watch);
    if (c.expected == CycleOutcome::CoverOpen) {
      // A refusal shows a two-second warning between switching the watch off and back on, and runs
      // nothing.
      EXPECT_EQ(window_.shown, (std::vector<std::string>{"watch off", "warning:Zavři kryt:2000",
                                                         "watch on"}));
      EXPECT_EQ(Events().back(), "Error:Cover open");
    }
  }
}

// Each case is refused with its message before anything is sent to run. The loop first restores
// the reference point, the layers and the program, so every case starts from the fixture's setup.
TEST_F(MachiningCycleTest, RefusedBeforeAnythingMoves) {
  struct Case {
    const char* what;
    std::function<void(MachineState&)> setUp;
    CycleOutcome expected;
    const char* message;
    const char* event;
  };
  const Case cases[] = {
      {"a path beyond the travel in X",
       [](MachineState& s) { s.NcProgram.Append("G1 X100.001"); }, CycleOutcome::OutOfLimits,
       "Strojní dráhy mimo prostor stroje", "Error:Data out of limits"},
      {"the global reference point puts the data below zero",
       [](MachineState& s) { s.RefBodGlob.Y = -20.5; }, CycleOutcome::OutOfLimits,
       "Strojní dráhy mimo prostor stroje", "Error:Data out of limits"},
      {"every tool layer switched off",
       [](MachineState& s) {
         s.Layers[1].Machine = false;
         s.Layers[2].Machine = false;
       },
       CycleOutcome::AllLayersOff, "Všechny hladiny jsou vypnuté", "Error:All layers off"},
      {"the machined layers are hidden",
       [](MachineState& s) {
         s.Layers[1].Show = false;
         s.Layers[2].Show = false;
       },
       CycleOutcome::AllLayersOff, "Všechny hladiny jsou vypnuté", "Error:All layers off"},
      {"no program", [](MachineState& s) { s.NcProgram.Clear(); }, CycleOutcome::NoData,
       "Není co obrábět", "Error:No data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_.RefBodGlob = {};
    state_.Layers[1].Show = state_.Layers[2].Show = true;
    state_.Layers[1].Machine = state_.Layers[2].Machine = true;
    // This restores a program if an earlier case cleared it.
    if (state_.NcProgram.Empty()) state_.NcProgram.Append("G0 X10 Y10 Z0");
    c.setUp(state_);
    op_.Expect(c.message);
    EXPECT_EQ(Run(), c.expected);
    EXPECT_TRUE(machine_.runs.empty());
    const std::vector<std::string> events = Events();
    // The case's error may appear anywhere in the log, but "Cycle End" must always come last.
    EXPECT_NE(std::find(events.begin(), events.end(), c.event), events.end());
    EXPECT_EQ(events.back(), "Cycle End");
    // This drops the line the first case appended, returning the program to its nine fixture
    // lines.
    if (state_.NcProgram.Size() > 9) state_.NcProgram.Truncate(9);
  }
  EXPECT_TRUE(op_.AllAnswered());
}

// A max corner equal to the travel fits and 0.001 beyond does not. Min X and Y may dip below zero
// only within a tolerance, as -0.0000005 does. Z must lie between 0 and the negative Z travel.
TEST(MachiningCycleRulesTest, DataAgainstTheTravel) {
  MachineState state;
  state.Limit = {180, 120, -50, 360};
  struct Case {
    const char* what;
    Vec4 min, max;
    bool fits;
  };
  const Case cases[] = {
      {"max X equal to LimitX", {0, 0, -10, 0}, {180, 50, 0, 0}, true},
      {"max X at LimitX + 0.001", {0, 0, -10, 0}, {180.001L, 50, 0, 0}, false},
      {"min X a hair below zero, within the tolerance", {-0.0000005L, 0, -1, 0}, {10, 10, 0, 0},
       true},
      {"min Y below zero", {0, -0.01L, -1, 0}, {10, 10, 0, 0}, false},
      {"Z above the top", {0, 0, -1, 0}, {10, 10, 0.01L, 0}, false},
      {"Z deeper than the travel", {0, 0, -50.01L, 0}, {10, 10, 0, 0}, false},
      {"Z down to the travel", {0, 0, -50, 0}, {10, 10, 0, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(CornersFitTravel(c.min, c.max, state), c.fits) << c.what;
}

// Worked cases: 10 × 12600 / 10000 = 12.6 rounds to 13. With 4900 ms since the stop, 4 whole
// seconds are taken off, so 12 − 4 = 8. With 20000 ms the result is 12 − 20 = -8. Only the
// milliseconds beyond whole days count, so two days plus 3000 ms leaves 12 − 3 = 9.
TEST(MachiningCycleRulesTest, RunDownSeconds) {
  struct Case {
    const char* what;
    int32_t waitTime10;
    int64_t counter;
    int64_t sinceStopMs;
    int64_t seconds;
  };
  const Case cases[] = {
      {"no factor", 0, 24000, 0, 0},
      {"10 x 12000 / 10000", 10, 12000, 0, 12},
      {"rounded to whole seconds", 10, 12600, 0, 13},
      {"less the whole seconds since the stop", 10, 12000, 4900, 8},
      {"already run down", 10, 12000, 20000, -8},
      {"only the time beyond whole days counts", 10, 12000, 2 * 86400000LL + 3000, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunDownSeconds(c.waitTime10, c.counter, c.sinceStopMs), c.seconds) << c.what;
}

// The peak counter 12000 at factor 10 gives 12 seconds of run-down, counted from the note of 0.
// Two seconds pass before the run ends, so the cycle sleeps 10000 ms, with a dwell on/off pair and
// the run-down box around the wait.
TEST_F(MachiningCycleTest, SpindleRunsDownAfterTheRun) {
  state_.Params.WaitTime10 = 10;
  MachiningCycle cycle(state_, machine_, window_, op_, log_, clock_, pump_);
  machine_.duringRun = [&] {
    cycle.Spindle().Note(12000, clock_.NowMs());
    clock_.Advance(60000);
    cycle.Spindle().Note(8000, clock_.NowMs());  // the peak counts
    clock_.Advance(2000);
    cycle.Spindle().Note(0, clock_.NowMs());
    clock_.Advance(2000);  // two seconds of the twelve passed before the run ends
  };
  const int64_t before = clock_.TotalSleptMs();
  EXPECT_EQ(cycle.Run(), CycleOutcome::Ran);
  EXPECT_EQ(clock_.TotalSleptMs() - before, 10000);
  EXPECT_EQ(machine_.events, (std::vector<PlcEvent>{PlcEvent::DwellOn, PlcEvent::DwellOff}));
  EXPECT_NE(std::find(window_.shown.begin(), window_.shown.end(), "rundown"),
            window_.shown.end());
}

}  // namespace
}  // namespace tessil
