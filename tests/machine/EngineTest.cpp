// The execution engine against the simulated controller in the same process:
// the command sequences of a run, pause and end, busy moves, outputs and
// spindle units, overrides, and the ways a run ends early.

#include "machine/Engine.h"

#include <algorithm>

#include "machine/WorkTime.h"
#include "tests/machine/EngineRig.h"

namespace tessil {
namespace {

using testing::EngineRig;

// Index of the first `command` in `sent` at or after `from`; -1 when none.
long Find(const std::vector<std::string>& sent, const std::string& command, size_t from = 0) {
  auto it = std::find(sent.begin() + static_cast<long>(std::min(from, sent.size())), sent.end(),
                      command);
  return it == sent.end() ? -1 : it - sent.begin();
}

class EngineTest : public EngineRig {};

TEST_F(EngineTest, RunStartEndAndParkInOrder) {
  state_.Params.Intr[4].Enabled = true;      // the stop key interrupts
  state_.Params.Intr[10].ActiveHigh = true;  // polarity high byte
  Connect();
  EXPECT_EQ(engine_->RunProgram(Program({"N1 G17"})), RunResult::Completed);
  const std::vector<std::string> masks = {"1SW0,10", "1SW1,00", "1SW2,00", "1SW3,04"};
  std::vector<std::string> expected = {"0D"};
  expected.insert(expected.end(), masks.begin(), masks.end());
  expected.insert(expected.end(), {"1MU", "0@", "0T5", "0VN", "0VL14400,9600,4000,3600",
                                   "0O0,FF",   // all devices off
                                   "0O0,FF"});  // the spindle speed update: stopped
  expected.insert(expected.end(), masks.begin(), masks.end());
  expected.insert(expected.end(), {"0A16", "0$40", "0V800",  // feed 10 mm/s x 80
                                   // End of the program: devices off, stop, park Z first.
                                   "0O0,FF", "0L0", "0XM100", "0B16000", "0V1600", "0L0,0,-800",
                                   "0V1131", "0L-8000,-8000",
                                   // Run end.
                                   "0O0,FF", "1MD"});
  EXPECT_EQ(Sent(), expected);
  SettleMotion();
  EXPECT_EQ(sim_->Machine().CounterPosition(), (sim::Axes{0, 0, 0, 0}));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Obrab.log"));
  EXPECT_FALSE(state_.Engine.Busy);
}

TEST_F(EngineTest, DebugFlagWritesEveryCornerDecisionToGcodeLog) {
  Connect();
  dir_.WriteBytes("Gcode.log", "from an earlier run\r\n");
  log_.SetDebug(true);
  engine_->RunProgram(Program({"N1 G1 X110.0", "N2 G1 X120.0", "N3 G1 Y110.0"}));
  log_.SetDebug(false);
  std::vector<std::string> lines = dir_.ReadLines("Gcode.log");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "C 0.0 N-L:10.0 L-O:10.0 O-N:20.0 x=110.0 y=100.0 z=-10.0 a=0.0");
  EXPECT_TRUE(lines[1].starts_with("L 90.0 N-L:10.0 L-O:10.0 O-N:14.142135623731 x=120.0"))
      << lines[1];
  EXPECT_TRUE(lines[2].starts_with("L 0.0 N-L:10.0 L-O:0.0 O-N:10.0 x=120.0 y=110.0")) << lines[2];
}

TEST_F(EngineTest, PauseSendsMdWaitsAndSendsMuBeforeTheLine) {
  Connect();
  state_.Engine.RunContinuous = false;
  int waits = 0;
  pump_.onPump = [&] {
    // Waiting between lines: the last command was "MD".
    if (loop_->Written().empty() || loop_->Written().back() != "!1MD") return;
    ++waits;
    if (waits == 1) state_.Engine.RunStepRequest = true;  // one line
    if (waits == 40) state_.Engine.RunContinuous = true;  // then run on
  };
  EXPECT_EQ(engine_->RunProgram(Program({"N1 M8", "N2 M9", "N3 M8"})), RunResult::Completed);
  std::vector<std::string> sent = Sent();
  long v = Find(sent, "0V800");
  ASSERT_GE(v, 0);
  std::vector<std::string> loop(sent.begin() + v + 1, sent.begin() + v + 13);
  EXPECT_EQ(loop, (std::vector<std::string>{"0L0", "1MD", "1MU",   // pause, one step
                                            "0L0", "0O0,FB",       // N1: coolant on
                                            "0L0", "1MD", "1MU",   // pause, run on
                                            "0L0", "0O0,FF",       // N2: coolant off
                                            "0L0", "0O0,FB"}));    // N3
  EXPECT_GE(waits, 40);
  EXPECT_FALSE(state_.Engine.RunStepRequest);
}

TEST_F(EngineTest, EndRequestWhilePausedSkipsTheRestAndParks) {
  Connect();
  state_.Engine.RunContinuous = false;
  pump_.onPump = [&] {
    if (!loop_->Written().empty() && loop_->Written().back() == "!1MD") {
      state_.Engine.RunEndRequest = true;
      pump_.onPump = nullptr;
    }
  };
  EXPECT_EQ(engine_->RunProgram(Program({"N1 M3", "N2 M8"})), RunResult::Ended);
  std::vector<std::string> sent = Sent();
  long md = Find(sent, "1MD");
  ASSERT_GE(md, 0);
  EXPECT_EQ(sent[md + 1], "1MU");
  EXPECT_EQ(sent[md + 2], "0O0,FF");  // the end of the program; M3 never ran
  EXPECT_EQ(Find(sent, "0O0,FE"), -1);
  EXPECT_GE(Find(sent, "0L-8000,-8000"), 0);  // parked
  EXPECT_FALSE(state_.Engine.RunEndRequest);
}

TEST_F(EngineTest, MoveAnsweredBusyIsOfferedAgainUnchangedAfterFiveMs) {
  Connect();
  sim_->Faults().Script(sim::FaultKind::Busy, "0L800");
  std::vector<std::pair<int64_t, size_t>> pumps;  // clock and lines written at each exchange
  pump_.onPump = [&] { pumps.emplace_back(clock_.NowMs(), loop_->Written().size()); };
  EXPECT_EQ(engine_->RunProgram(Program({"N1 G1 X110.0"})), RunResult::Completed);
  std::vector<int64_t> moveTimes;
  for (const auto& [ms, written] : pumps) {
    if (written < loop_->Written().size() && loop_->Written()[written] == "!0L800") {
      moveTimes.push_back(ms);
    }
  }
  ASSERT_EQ(moveTimes.size(), 2u);
  EXPECT_GE(moveTimes[1] - moveTimes[0], 5);
  EXPECT_EQ(std::count(sim_->Machine().Taken().begin(), sim_->Machine().Taken().end(),
                       sim::Axes{800, 0, 0, 0}),
            1);
}

TEST_F(EngineTest, ZeroLengthSegmentGoesWithRateThousand) {
  Connect();
  // The machine stands at X 100, Y 100, Z -10 (steps 8000, 8000, 800).
  engine_->RunProgram(Program({"N1 G1 X100.0 Y100.0 Z-10.0"}));
  std::vector<std::string> sent = Sent();
  long v = Find(sent, "0V800");
  ASSERT_GE(v, 0);
  EXPECT_EQ(sent[v + 1], "0V1000");
  EXPECT_EQ(sent[v + 2], "0L0");
}

TEST_F(EngineTest, MCodesSwitchOutputsAndReportEvents) {
  Connect();
  struct Case {
    const char* line;
    std::vector<std::string> sent;
    std::vector<std::string> events;
  } cases[] = {
      {"N1 M8", {"0L0", "0O0,FB"}, {"coolant on"}},
      {"N1 M9", {"0L0", "0O0,FF"}, {"coolant off"}},
      {"N1 M13", {"0L0", "0O0,F7"}, {"air on"}},        // the configured air code
      {"N1 M14", {"0L0", "0O0,FF"}, {"air off"}},
      {"N1 M12", {"0L0", "0O0,FF"}, {"laser off"}},
      {"N1 M90", {}, {"M90"}},                          // not M9
      {"N1 M10", {}, {"M10"}},
      {"N1 M3", {"0O0,FE"}, {"spindle CW on"}},
      {"N1 M5", {"0O0,FF"}, {"spindle CW off", "spindle CCW off"}},
      {"N1 M4", {"0O0,FE"}, {"spindle CCW on"}},
      {"N1 M5 ;M8", {"0O0,FF"}, {"spindle CW off", "spindle CCW off"}},  // comments do nothing
  };
  for (const Case& c : cases) {
    loop_->ClearWritten();
    record_.events.clear();
    engine_->ExecuteLine(c.line);
    EXPECT_EQ(Sent(), c.sent) << c.line;
    EXPECT_EQ(record_.events, c.events) << c.line;
  }
  EXPECT_EQ(state_.Engine.SpindleRunning, false);
}

TEST_F(EngineTest, SpindleSpeedByTheUnitFamilyAndThePulseOption) {
  config_.AddrSpindle = '2';
  state_.Link.AddrSpindle = '2';
  state_.Params.MinOtacky = 3000;
  state_.Params.MaxOtacky = 24000;
  Connect();
  ASSERT_TRUE(engine_->ReadSpindleUnitId());
  EXPECT_EQ(state_.Engine.SpindleUnitId, "U1-A SIM");
  struct Case {
    const char* what;
    const char* unit;
    bool inverted;
    bool pulses;
    std::vector<std::string> on, off;
  } cases[] = {
      {"0..1000 scale", "U1-A SIM", false, false, {"0O0,FE", "2V750"}, {"0O0,FF", "2V0"}},
      {"0..1000 scale, reversed", "U1-J", true, false, {"0O0,FE", "2V250"},
       {"0O0,FF", "2V1000"}},
      {"0..20000 scale", "U2-B", false, false, {"0O0,FE", "2V15000"}, {"0O0,FF", "2V0"}},
      {"a unit of no known family", "X9", false, false, {"0O0,FE"}, {"0O0,FF"}},
      {"start and stop pulses", "U1-A", false, true, {"0O0,FE", "0O0,FF", "2V750"},
       {"0O0,DF", "0O0,FF", "2V0"}},
  };
  for (const Case& c : cases) {
    state_.Engine.SpindleUnitId = c.unit;
    state_.Params.InvertRpmSignal = c.inverted;
    state_.Params.TwoRelaysSpindle = c.pulses;
    state_.Engine.SpindleSpeed = 18000;
    loop_->ClearWritten();
    int64_t before = clock_.NowMs();
    ASSERT_TRUE(engine_->SpindleOn(false));
    EXPECT_EQ(Sent(), c.on) << c.what;
    if (c.pulses) {
      EXPECT_GE(clock_.NowMs() - before, 600) << c.what;
    }
    loop_->ClearWritten();
    ASSERT_TRUE(engine_->SpindleOff());
    EXPECT_EQ(Sent(), c.off) << c.what;
  }
  // Limits of the speed: raised to the minimum, lowered to the maximum.
  state_.Engine.SpindleUnitId = "U1-A";
  state_.Engine.SpindleSpeed = 30000;
  engine_->SpindleOn(false);
  EXPECT_EQ(state_.Engine.SpindleRpm, 24000);
  state_.Engine.SpindleSpeed = 100;
  engine_->SpindleSpeedUpdate();
  EXPECT_EQ(state_.Engine.SpindleRpm, 3000);
}

TEST_F(EngineTest, OverrideLimits) {
  Connect();
  struct Case {
    const char* what;
    bool feed, up;
    Real factor, step;
    bool accepted;
    Real after;
    const char* sent;
  } cases[] = {
      {"feed up at 9.95 by 10 %: 10.05", true, true, 9.95L, 10, false, 9.95L, nullptr},
      {"feed up at 9.95 by 4 %: 9.99", true, true, 9.95L, 4, true, 9.99L, "0XM999"},
      {"feed down at 0.15 by 10 %: 0.05", true, false, 0.15L, 10, false, 0.15L, nullptr},
      {"feed down at 1 by 5 %", true, false, 1, 5, true, 0.95L, "0XM95"},
      {"spindle up over the top speed", false, true, 1.45L, 10, false, 1.45L, nullptr},
      {"spindle down below 0.1", false, false, 0.15L, 10, false, 0.15L, nullptr},
      {"spindle up by 5 %", false, true, 1, 5, true, 1.05L, "0O0,FE"},
  };
  state_.Engine.Feed = 1;              // mm/s; the machine's fastest axis does 20
  state_.Engine.SpindleSpeed = 10000;  // the top speed is 15000
  state_.Engine.SpindleRunning = true;
  for (const Case& c : cases) {
    loop_->ClearWritten();
    Real& factor = c.feed ? state_.Engine.FeedOverride : state_.Engine.SpindleOverride;
    factor = c.factor;
    (c.feed ? state_.Params.ZmenaPosuvu : state_.Params.ZmenaOtacek) = c.step;
    bool done = c.feed ? (c.up ? engine_->FeedOverrideUp() : engine_->FeedOverrideDown())
                       : (c.up ? engine_->SpindleOverrideUp() : engine_->SpindleOverrideDown());
    EXPECT_EQ(done, c.accepted) << c.what;
    EXPECT_NEAR(static_cast<double>(factor), static_cast<double>(c.after), 1e-12) << c.what;
    std::vector<std::string> sent = Sent();
    if (c.sent != nullptr) {
      ASSERT_FALSE(sent.empty()) << c.what;
      EXPECT_EQ(sent.front(), c.sent) << c.what;
    } else {
      EXPECT_TRUE(sent.empty()) << c.what;
    }
  }
  // The feed with its override must stay within the fastest axis (20 mm/s).
  state_.Engine.Feed = 3;
  state_.Params.ZmenaPosuvu = 10;
  state_.Engine.FeedOverride = 6.5L;
  EXPECT_TRUE(engine_->FeedOverrideUp());   // 19.8 mm/s
  EXPECT_FALSE(engine_->FeedOverrideUp());  // 20.1 mm/s
  // No change of the feed override while rapid moves run.
  state_.Engine.Rapid = true;
  state_.Engine.FeedOverride = 1;
  EXPECT_FALSE(engine_->FeedOverrideUp());
  EXPECT_EQ(state_.Engine.FeedOverride, 1);
}

TEST_F(EngineTest, KeyRequestsAreServedByTheMoveLoop) {
  Connect();
  state_.Params.ZmenaPosuvu = 10;
  pump_.onPump = [&] {
    if (state_.Engine.LineText.starts_with("N2")) {
      state_.Line.Requests.FeedUp = true;
      state_.Line.Requests.SpindleUp = true;
      pump_.onPump = nullptr;
    }
  };
  engine_->RunProgram(Program({"N1 G1 X101.0", "N2 G1 X102.0", "N3 G1 X110.0"}));
  std::vector<std::string> sent = Sent();
  long xm = Find(sent, "0XM110");
  ASSERT_GE(xm, 2);
  // After the rate of N2: the spindle override (its speed update), the feed
  // override, then the move of N2.
  EXPECT_EQ(std::vector<std::string>(sent.begin() + xm - 2, sent.begin() + xm + 2),
            (std::vector<std::string>{"0V800", "0O0,FF", "0XM110", "0C80"}));
  EXPECT_NEAR(static_cast<double>(state_.Engine.FeedOverride), 1.1, 1e-12);
  EXPECT_NEAR(static_cast<double>(state_.Engine.SpindleOverride), 1.05, 1e-12);

  // "H" asks the controller to hold: the motion stops on a software interrupt.
  loop_->ClearWritten();
  pump_.onPump = [&] {
    if (state_.Engine.LineText.starts_with("N2")) {
      state_.Line.Requests.Hold = true;
      pump_.onPump = nullptr;
    }
  };
  EXPECT_EQ(engine_->RunProgram(Program({"N1 G1 X150.0", "N2 G1 X160.0"})),
            RunResult::LinkFailed);
  sent = Sent();
  long hold = Find(sent, "0H");
  ASSERT_GE(hold, 0);
  EXPECT_EQ(sent[hold + 1], "0R");  // handed to the interrupt handler
}

TEST_F(EngineTest, ToolChangeForTheFirstToolAndWithOneToolForAllNotAgain) {
  struct Changes final : ToolChangeHandler {
    bool ManualToolChange(Engine& engine, int tool) override {
      tools.push_back(tool);
      return engine.StoppingMove();
    }
    std::vector<int> tools;
  } changes;
  Connect();
  EngineSeams seams{&record_, &record_, &record_, nullptr, &changes};
  engine_->SetSeams(seams);
  state_.Tools[2].JmNastroje = "fréza 3";
  state_.Engine.AllOneTool = true;
  EXPECT_EQ(engine_->RunProgram(Program({"N1 T3", "N2 M3", "N3 T4", "N4 G4 X2.0"})),
            RunResult::Completed);
  EXPECT_EQ(changes.tools, (std::vector<int>{3}));
  EXPECT_EQ(record_.tools, (std::vector<std::string>{"T3=fréza 3", "T4=???"}));
  std::vector<std::string> sent = Sent();
  long xm = Find(sent, "0XM100");
  ASSERT_GE(xm, 3);
  // Spindle stopped, devices off, the change, then the feed override back to 100 %.
  EXPECT_EQ(std::vector<std::string>(sent.begin() + xm - 3, sent.begin() + xm + 1),
            (std::vector<std::string>{"0O0,FF", "0O0,FF", "0L0", "0XM100"}));
  // Tool 3 ran from its change until T4 (the spindle start and nothing else).
  EXPECT_GE(state_.ToolWorkTime[2], 0);
  EXPECT_GT(state_.ToolWorkTime[3], 1.9L);  // tool 4 ran the two-second dwell
  EXPECT_NE(std::find(record_.events.begin(), record_.events.end(), "dwell on"),
            record_.events.end());
}

TEST_F(EngineTest, ToolUsedTwiceIsChargedForBothPeriodsAndTheRunIsRecorded) {
  Connect();
  state_.DataName = "Priruba";
  EXPECT_EQ(engine_->RunProgram(
                Program({"N1 T7", "N2 G4 X60.0", "N3 T12", "N4 G4 X15.0", "N5 T7", "N6 G4 X30.0"})),
            RunResult::Completed);
  // T12 ran its dwell; T7 both of its dwells, the second one followed by the
  // park at the end of the run, which its time still covers.
  EXPECT_NEAR(static_cast<double>(state_.ToolWorkTime[11]), 15, 0.5);
  EXPECT_GT(state_.ToolWorkTime[6], 89.9L);
  EXPECT_LT(state_.ToolWorkTime[6], 90 + 15);
  const std::vector<std::string> record = dir_.ReadLines(kWorkTimeFileName);
  EXPECT_EQ(record, WorkTimeRecord("Priruba", clock_.Now(), state_.ToolWorkTime));
  ASSERT_EQ(record.size(), 5u);
  EXPECT_EQ(record[1], "Soubor: Priruba Date: 5.3.2026 Time: 7:04:09");
}

TEST_F(EngineTest, PositionThatCannotBeSentIsRefusedAndTheRunEnds) {
  Connect();
  op_.Expect("Chybná souřadnice: N2 G1 X1000000000000000000000.0");
  EXPECT_EQ(engine_->RunProgram(Program({"N1 G1 X101.0", "N2 G1 X1000000000000000000000.0",
                                         "N3 G1 X102.0"})),
            RunResult::Refused);
  std::vector<std::string> sent = Sent();
  long first = std::max(Find(sent, "0C80"), Find(sent, "0L80"));
  ASSERT_GE(first, 0);
  // Nothing moves after N1; the run end still switches off and sends "MD".
  EXPECT_EQ(std::vector<std::string>(sent.begin() + first + 1, sent.end()),
            (std::vector<std::string>{"0O0,FF", "1MD"}));
  std::vector<std::string> events = Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "Error:BadTarget"), events.end());
}

TEST_F(EngineTest, LinkFailedEndsTheRunThroughTheRunEnd) {
  Connect();
  // The rate of N2 never arrives, and no recall query can confirm it.
  pump_.onPump = [&] {
    if (state_.Engine.LineText.starts_with("N2")) {
      sim_->Faults().Script(sim::FaultKind::CommandLost, "0V800");
      pump_.onPump = nullptr;
    }
  };
  EXPECT_EQ(engine_->RunProgram(Program({"N1 G1 X101.0", "N2 G1 X102.0", "N3 G1 X103.0"})),
            RunResult::LinkFailed);
  // N1 moved; N2 failed on its rate; then only the run end is tried: the
  // outputs off and "MD", no park.
  const std::vector<std::string>& written = loop_->Written();
  auto has = [&](const char* line) {
    return std::find(written.begin(), written.end(), line) != written.end();
  };
  EXPECT_TRUE(has("!0C80"));
  EXPECT_FALSE(has("!0L80"));
  EXPECT_FALSE(has("!0XM100"));
  long off = -1, md = -1;
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] == "!0O0,FF") off = static_cast<long>(i);
    if (written[i] == "!1MD") md = static_cast<long>(i);
  }
  EXPECT_GT(off, Find(written, "!0V800", static_cast<size_t>(Find(written, "!0C80"))));
  EXPECT_GT(md, off);
}

TEST_F(EngineTest, WithoutTheLinkARunFailsAtOnce) {
  Connect();
  state_.Line.LinkOnline = false;
  EXPECT_EQ(engine_->RunProgram(Program({"N1 G1 X110.0"})), RunResult::LinkFailed);
  EXPECT_TRUE(loop_->Written().empty());
  EXPECT_FALSE(RunReference(*engine_));
  EXPECT_FALSE(engine_->PositioningMove({1, 1, 0, 0}));
  EXPECT_TRUE(loop_->Written().empty());
}

TEST_F(EngineTest, InterruptEndsTheRunUntilTheHandlerComes) {
  state_.Params.Intr[4].Enabled = true;  // the stop key, active low
  Connect(0.1);
  pump_.onPump = [&] {
    if (state_.Engine.LineText.starts_with("N2")) {
      sim_->Machine().AdvanceTo(static_cast<double>(clock_.NowMs()) * 0.1);
      sim_->Machine().Press(config_.StopInput);
      pump_.onPump = nullptr;
    }
  };
  EXPECT_EQ(engine_->RunProgram(Program({"N1 G1 X150.0", "N2 G1 X160.0", "N3 G1 X170.0"})),
            RunResult::LinkFailed);
  std::vector<std::string> sent = Sent();
  long r = Find(sent, "0R");
  ASSERT_GE(r, 0);
  EXPECT_EQ(std::vector<std::string>(sent.begin() + r, sent.end()),
            (std::vector<std::string>{"0R", "0D", "0O0,FF", "1MD"}));
  std::vector<std::string> events = Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "Intr Stop"), events.end());
  EXPECT_EQ(state_.Engine.InterruptLevel, 0);
}

TEST_F(EngineTest, PositioningMoveReportsAnInterruptInsteadOfHandlingIt) {
  state_.Params.Intr[4].Enabled = true;
  state_.Params.Intr[4].Name = "STOP";
  Connect();
  pump_.onPump = [&] {
    if (!loop_->Written().empty() && loop_->Written().back().starts_with("!0L")) {
      sim_->Machine().Press(config_.StopInput);
      pump_.onPump = nullptr;
    }
  };
  EXPECT_FALSE(engine_->PositioningMove({10, 10, 0, 0}));
  EXPECT_EQ(record_.interrupts, (std::vector<std::string>{"Intr: STOP"}));
  std::vector<std::string> events = Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "Error:Int4"), events.end());
  std::vector<std::string> sent = Sent();
  EXPECT_EQ(sent.back(), "1MD");
  EXPECT_GE(Find(sent, "0D", 1), 1);  // the interrupted motion dropped
  EXPECT_FALSE(state_.Engine.Busy);
}

// A dwell far beyond any wait answers the requests: the end request ends it
// and the run (the end button leaves RunContinuous set); the stop request
// sends "H" as during a move and pauses the run before its next line.
TEST_F(EngineTest, LongDwellAnswersTheEndAndTheStopRequests) {
  Connect();
  const NcProgram program = Program({"N1 G1 X101.0", "N2 G4 X100000", "N3 G1 X105.0"});
  int64_t start = clock_.NowMs();
  pump_.onPump = [&] {
    if (state_.Engine.LineText.starts_with("N2") && clock_.NowMs() - start > 5000) {
      state_.Engine.RunEndRequest = true;
      pump_.onPump = nullptr;
    }
  };
  EXPECT_EQ(engine_->RunProgram(program), RunResult::Ended);
  EXPECT_LT(clock_.NowMs() - start, 100'000);  // simulated ms: the dwell was cut short
  EXPECT_EQ(Find(Sent(), "0L320"), -1);        // N3 never moved
  EXPECT_FALSE(state_.Engine.RunEndRequest);
  EXPECT_EQ(state_.Engine.Current, (Steps4{0, 0, 0, 0}));  // parked

  loop_->ClearWritten();
  start = clock_.NowMs();
  bool held = false;
  pump_.onPump = [&] {
    // Once the machine stands (N1 from the park takes some 10 s): "H" then
    // stops nothing, and the run pauses.
    if (!held && state_.Engine.LineText.starts_with("N2") && clock_.NowMs() - start > 20000) {
      state_.Line.Requests.Hold = true;
      held = true;
    }
    // Paused before N3: the operator ends the run there.
    if (held && loop_->Written().back() == "!1MD") state_.Engine.RunEndRequest = true;
  };
  EXPECT_EQ(engine_->RunProgram(program), RunResult::Ended);
  EXPECT_LT(clock_.NowMs() - start, 100'000);
  std::vector<std::string> sent = Sent();
  long hold = Find(sent, "0H");
  ASSERT_GE(hold, 0);
  EXPECT_GT(Find(sent, "1MD", static_cast<size_t>(hold)), hold);
  EXPECT_EQ(Find(sent, "0C-5280"), -1);  // N3 (X105 from the park) never moved
  EXPECT_EQ(Find(sent, "0L-5280"), -1);
}

// A unit that answers busy for good while the machine stands ends the run
// with a message; the end request ends the waiting for it at once.
TEST_F(EngineTest, MoveAnsweredBusyForGoodEndsTheRun) {
  Connect();
  state_.Line.ShowLinkErrors = true;
  sim_->Faults().SetRates({.Busy = 1});
  op_.Expect(
      "Chyba komunikace: jednotka odpovídá na povel 0L800 stále \"obsazeno\" a stroj stojí 10 s.");
  int64_t start = clock_.NowMs();
  EXPECT_EQ(engine_->RunProgram(Program({"N1 G1 X110.0"})), RunResult::LinkFailed);
  EXPECT_GE(clock_.NowMs() - start, kBusyStallMs);
  EXPECT_LT(clock_.NowMs() - start, 2 * kBusyStallMs);
  std::vector<std::string> events = Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "Error:Busy"), events.end());
  EXPECT_TRUE(sim_->Machine().Taken().empty());

  start = clock_.NowMs();
  bool requested = false;
  pump_.onPump = [&] {
    if (!requested && clock_.NowMs() - start > 1000) {
      state_.Engine.RunEndRequest = true;
      requested = true;
    } else if (requested && !state_.Engine.RunEndRequest) {
      sim_->Faults().SetRates({});  // taken: the unit may take the park
    }
  };
  EXPECT_EQ(engine_->RunProgram(Program({"N1 G1 X110.0", "N2 G1 X120.0"})), RunResult::Ended);
  EXPECT_LT(clock_.NowMs() - start, kBusyStallMs);
  const std::vector<sim::Axes>& taken = sim_->Machine().Taken();
  EXPECT_EQ(std::count(taken.begin(), taken.end(), sim::Axes{800, 0, 0, 0}), 0);
  SettleMotion();
  EXPECT_EQ(sim_->Machine().CounterPosition(), (sim::Axes{0, 0, 0, 0}));  // parked
}

// A position answer that does not read ends the run, and the box says what
// came: during a move, and in the stable read after its retries.
TEST_F(EngineTest, UnreadablePositionAnswerEndsTheRunAndSaysWhatCame) {
  const struct {
    const char* what;
    const char* garbleFrom;  // the line from which every position answer is garbled
  } cases[] = {{"during a move", "N2"}, {"in the stable read of the run start", ""}};
  Connect();
  state_.Line.ShowLinkErrors = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool garble = *c.garbleFrom == '\0';
    pump_.onPump = [&] {
      if (!garble && state_.Engine.LineText.starts_with(c.garbleFrom)) {
        garble = true;
        clock_.Advance(kPollIntervalMs + 1);  // the next move polls first
      }
    };
    rewrite_ = [&](std::string_view command, std::string& answer) {
      if (garble && command == "1P4") answer = "0:8000,80x0,-800,0";
    };
    op_.Expect(
        "Chyba komunikace: odpověď na dotaz polohy 1P4 nelze přečíst: \"0:8000,80x0,-800,0\"");
    EXPECT_EQ(engine_->RunProgram(Program({"N1 G1 X101.0", "N2 G1 X102.0"})),
              RunResult::LinkFailed);
    std::vector<std::string> events = Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "Error:PosRead"), events.end());
    rewrite_ = nullptr;
    pump_.onPump = nullptr;
  }
}

}  // namespace
}  // namespace tessil
