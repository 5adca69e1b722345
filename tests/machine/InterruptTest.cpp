// The interrupt handler against the simulated controller in the same process:
// continue where the machine stopped (the path and the end exactly those of an
// uninterrupted run), nested levels, the dialog's buttons by cause, the
// ending choices, a new work Z with the tool-length check, the start and stop
// inputs answering the dialog, and a cause word that does not read.

#include "machine/Interrupt.h"

#include <algorithm>
#include <deque>

#include "nc/NcExtent.h"
#include "tests/machine/EngineRig.h"
#include "tests/machine/ScriptedInterruptDialog.h"

namespace tessil {
namespace {

using testing::EngineRig;
using testing::ScriptedInterruptDialog;

// Tool 1 with the spindle, coolant, laser (M11) and air (M13) on; N6 goes
// from X 100, Y 100, Z -10 to X 110, Y 105, Z -12 (steps of 80 per mm).
const std::initializer_list<const char*> kProgram = {
    "N1 T1",        "N2 M3",
    "N3 M8",        "N4 M11",
    "N5 M13",       "N6 G1 X110.0 Y105.0 Z-12.0",
    "N7 G1 X130.0", "N8 G3 X140.0 Y110.0 I130.0 J110.0",
    "N9 G1 Y120.0", "N10 M5"};
// Half-way along N6.
constexpr int64_t kStopX = 8400;
const sim::Axes kStop = {8400, 8200, 880, 0};
const std::string kStopText = "8400,8200,880,0";

struct GlobalZScript final : GlobalZDialog {
  void Show(Engine& engine) override {
    ASSERT_FALSE(values.empty()) << "unexpected new global Z";
    engine.State().RefBodGlob.Z = values.front();
    values.pop_front();
    busyWhileOpen = engine.Run().Busy;
  }
  std::deque<Real> values;
  bool busyWhileOpen = true;
};

class InterruptTest : public EngineRig {
 protected:
  InterruptTest() {
    // The engine stays at most two moves ahead of the machine.
    config_.QueueCapacity = 2;
    state_.Params.Intr[9].Enabled = true;
    state_.ParkPos = {5, 5, 0, 0};
  }

  // A fresh line and engine for each run, the handler on it.
  void Start() {
    engine_.reset();
    link_.reset();
    sim_.reset();
    log_.Clear();
    dialog_.seen.clear();
    Connect();
    engine_->SetSeams({&record_, &record_, &record_, &handler_, nullptr});
  }

  RunResult Run(std::initializer_list<const char*> lines = kProgram) {
    RunResult result = engine_->RunProgram(Program(lines));
    SettleMotion();
    return result;
  }

  // Where each move the machine finished left the axes, in order.
  std::vector<std::string> MoveEnds() const {
    std::vector<std::string> ends;
    for (const std::string& line : sim_->Trace().Lines()) {
      if (line.starts_with("do 0 moved ")) ends.push_back(line.substr(line.find("-> ") + 3));
    }
    return ends;
  }

  std::vector<std::string> ObrabTrace() const {
    std::vector<std::string> lines;
    for (const std::string& line : dir_.ReadLines("Obrab.log")) {
      if (line.find("reruseni") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  bool Logged(const std::string& event) const {
    std::vector<std::string> events = Events();
    return std::find(events.begin(), events.end(), event) != events.end();
  }

  ScriptedInterruptDialog dialog_{clock_};
  GlobalZScript globalZ_;
  Interrupts handler_{dialog_, &globalZ_};
};

long Index(const std::vector<std::string>& list, const std::string& item, size_t from = 0) {
  auto it =
      std::find(list.begin() + static_cast<long>(std::min(from, list.size())), list.end(), item);
  return it == list.end() ? -1 : it - list.begin();
}

std::vector<std::string> Slice(const std::vector<std::string>& list, long from, long to) {
  if (from < 0 || to < from || to > static_cast<long>(list.size())) return {};
  return {list.begin() + from, list.begin() + to};
}

// With either controller: one that keeps the rest of the interrupted motion
// on "K" and brings it back on "R", and one that discards it, to which the
// handler sends it again.
TEST_F(InterruptTest, ContinueLiftsLowersAndResumesOnThePathOfAnUninterruptedRun) {
  for (int run = 0; run < 4; ++run) {
    const bool discards = run >= 2;
    const bool blocks = run % 2 == 1;
    SCOPED_TRACE(std::string(discards ? "K discards, " : "K keeps, ") +
                 (blocks ? "with blocks" : "without blocks"));
    config_.DiscardOnK = discards;
    state_.Link.BlockEnabled = blocks;
    state_.Link.BlockLimit = 8;
    Start();
    ASSERT_EQ(Run(), RunResult::Completed);
    const std::vector<std::string> uninterrupted = MoveEnds();

    Start();
    sim_->Machine().PulseWhere(9, 0, kStopX);
    dialog_.answers = {IntrChoice::Continue};
    dialog_.onShow = [&](const InterruptRequest&) { clock_.Advance(30'000); };
    ASSERT_EQ(Run(), RunResult::Completed);

    // The handler, command by command: devices off, the causes, the rest of
    // the motion set aside, Z up at 10 mm/s with only the Z switch enabled;
    // after the dialog the masks, coolant and air (not the laser) and the
    // spindle, Z down, the override and the laser, reset, the feed, resume.
    const std::vector<std::string> sent = Sent();
    const long k = Index(sent, "0K");
    ASSERT_GE(k, 5);
    EXPECT_EQ(Slice(sent, k - 5, k),
              (std::vector<std::string>{"0O0,FF", "0O0,FF", "0XM100", "1SR4", "1SR5"}));
    const std::vector<std::string> masks = {"1SW0,00", "1SW1,02", "1SW2,00", "1SW3,00"};
    std::vector<std::string> expected = {"0K", "1SW0,00", "1SW1,00", "0V800", "0L0,0,-880"};
    expected.insert(expected.end(), masks.begin(), masks.end());
    expected.insert(expected.end(), {"0O0,F2", "0O0,F2", "1MU", "0V800"});
    expected.insert(expected.end(), masks.begin(), masks.end());
    expected.insert(expected.end(), {"0L0,0,880", "0XM100", "0O0,F0", "0R"});
    if (discards) {
      // The controller holds nothing after "R": what it might hold goes, then
      // the rest of the interrupted motion at its own rates.
      const long reset = Index(sent, "0R", static_cast<size_t>(k));
      ASSERT_GT(reset, k);
      EXPECT_EQ(Slice(sent, k, reset + 1), expected);
      // N6 went with its rate just before it; its rest goes with the same.
      const auto n6 = std::find_if(sent.begin(), sent.end(), [](const std::string& command) {
        return command.ends_with("800,400,160");
      });
      ASSERT_NE(n6, sent.end());
      const auto rate = std::find_if(std::make_reverse_iterator(n6), sent.rend(),
                                     [](const std::string& c) { return c.starts_with("0V"); });
      ASSERT_NE(rate, sent.rend());
      EXPECT_EQ(Slice(sent, reset + 1, reset + 3), (std::vector<std::string>{"0D", *rate}));
      EXPECT_TRUE(sent[reset + 3].starts_with("0L") || sent[reset + 3].starts_with("0C"));
      EXPECT_GT(sim_->Trace().Count("do 0 dropped "), 0u);
    } else {
      expected.push_back("0V800");
      expected.insert(expected.end(), masks.begin(), masks.end());
      expected.push_back("0G");
      EXPECT_EQ(Slice(sent, k, k + static_cast<long>(expected.size())), expected);
      EXPECT_EQ(sim_->Trace().Count("do 0 dropped "), 0u);
    }

    // The machine went up from where it stopped and back down to it; apart
    // from that every move ended where it ends in the uninterrupted run.
    std::vector<std::string> ends = MoveEnds();
    auto lifted = std::find(ends.begin(), ends.end(), "8400,8200,0,0");
    ASSERT_NE(lifted, ends.end());
    ASSERT_NE(lifted + 1, ends.end());
    EXPECT_EQ(lifted[1], kStopText);
    ends.erase(lifted, lifted + 2);
    EXPECT_EQ(ends, uninterrupted);
    EXPECT_EQ(sim_->Machine().Position(), (sim::Axes{400, 400, 0, 0}));  // parked

    ASSERT_EQ(dialog_.seen.size(), 1u);
    const InterruptRequest& request = dialog_.seen[0];
    EXPECT_EQ(request.Caption, "Přerušení  (1. úroveň)");
    EXPECT_EQ(request.Cause, "\tPříčina: Intr9");
    for (IntrChoice choice : {IntrChoice::EndNoMove, IntrChoice::EndPark, IntrChoice::EndReference,
                              IntrChoice::Continue, IntrChoice::NewGlobalZ}) {
      EXPECT_TRUE(request.Allows(choice)) << IntrChoiceLabel(choice);
    }
    EXPECT_FALSE(request.Allows(IntrChoice::MeasureFixed));
    EXPECT_EQ(ObrabTrace(), (std::vector<std::string>{";=== Preruseni 1.level ===",
                                                      ";=== Konec preruseni 1.level ==="}));
    EXPECT_TRUE(Logged("Intr Open"));
    EXPECT_TRUE(Logged("Intr Cont"));
    EXPECT_EQ(state_.Engine.InterruptLevel, 0);
    EXPECT_EQ(handler_.EndedBy(), std::nullopt);
  }
}

TEST_F(InterruptTest, WithoutTheLiftContinueResumesAtOnceWithTheLaserAndTheOverride) {
  state_.Params.OnIntrUp = false;
  Start();
  ASSERT_EQ(Run(), RunResult::Completed);
  const std::vector<std::string> uninterrupted = MoveEnds();
  Start();
  sim_->Machine().PulseWhere(9, 0, kStopX);
  dialog_.answers = {IntrChoice::Continue};
  ASSERT_EQ(Run(), RunResult::Completed);
  const std::vector<std::string> sent = Sent();
  const long causes = Index(sent, "1SR5");
  ASSERT_GE(causes, 0);
  std::vector<std::string> expected = {"1SW0,00", "1SW1,02", "1SW2,00", "1SW3,00", "0O0,F2",
                                       "0O0,F2",  "0XM100",  "0O0,F0",  "0G"};
  EXPECT_EQ(Slice(sent, causes + 1, causes + 1 + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(Index(sent, "0K"), -1);
  EXPECT_EQ(MoveEnds(), uninterrupted);
  // Without the lift a new work Z could not be taken in: not offered.
  ASSERT_EQ(dialog_.seen.size(), 1u);
  EXPECT_FALSE(dialog_.seen[0].Allows(IntrChoice::NewGlobalZ));
}

TEST_F(InterruptTest, InterruptAfterTheLastLineWasSentIsHandledBeforeTheDevicesGoOff) {
  // The whole program fits the controller's queue: the engine has sent its
  // last line long before the machine gets to the interrupt. A controller
  // that discards the rest on "K" gets all of it again.
  config_.QueueCapacity = 32;
  for (const bool discards : {false, true}) {
    SCOPED_TRACE(discards ? "K discards" : "K keeps");
    config_.DiscardOnK = discards;
    Start();
    ASSERT_EQ(Run(), RunResult::Completed);
    const std::vector<std::string> uninterrupted = MoveEnds();
    Start();
    sim_->Machine().PulseWhere(9, 0, kStopX);
    dialog_.answers = {IntrChoice::Continue};
    ASSERT_EQ(Run(), RunResult::Completed);
    const std::vector<std::string> sent = Sent();
    const long k = Index(sent, "0K");
    const long resume = Index(sent, "0G");
    ASSERT_GE(k, 2);
    ASSERT_GT(resume, k);
    // Stopped with the devices on (the spindle already off: N10's M5 was
    // sent), and so resumed; everything off only after the resumed motion.
    const long reset = Index(sent, "0R", static_cast<size_t>(k));
    ASSERT_GT(reset, k);
    EXPECT_EQ(sent[reset - 1], "0O0,F1");
    EXPECT_GT(Index(sent, "0O0,FF", static_cast<size_t>(k)), resume);
    std::vector<std::string> ends = MoveEnds();
    auto lifted = std::find(ends.begin(), ends.end(), "8400,8200,0,0");
    ASSERT_NE(lifted, ends.end());
    ends.erase(lifted, lifted + 2);
    EXPECT_EQ(ends, uninterrupted);
  }
}

TEST_F(InterruptTest, TimeInTheDialogIsNoWorkOfTheTool) {
  Real toolTime[2] = {};
  int64_t elapsed[2] = {};
  for (int run = 0; run < 2; ++run) {
    Start();
    sim_->Machine().PulseWhere(9, 0, kStopX);
    dialog_.answers = {IntrChoice::Continue};
    const int64_t inDialogMs = run == 0 ? 0 : 45'000;
    dialog_.onShow = [&](const InterruptRequest&) { clock_.Advance(inDialogMs); };
    const int64_t start = clock_.NowMs();
    ASSERT_EQ(Run(), RunResult::Completed);
    toolTime[run] = state_.ToolWorkTime[0];
    elapsed[run] = clock_.NowMs() - start;
  }
  EXPECT_GE(elapsed[1] - elapsed[0], 45'000);
  EXPECT_GT(toolTime[0], 1);  // the tool did cut
  EXPECT_NEAR(static_cast<double>(toolTime[1]), static_cast<double>(toolTime[0]), 0.05);
}

TEST_F(InterruptTest, InterruptDuringTheLiftIsHandledAtTheSecondLevelBeforeTheFirstDialog) {
  Start();
  ASSERT_EQ(Run(), RunResult::Completed);
  const std::vector<std::string> uninterrupted = MoveEnds();
  Start();
  sim_->Machine().PulseWhere(9, 0, kStopX);
  // A software stop half-way up.
  sim_->Machine().PulseWhere(sim::kSoftwareInput, 2, 440);
  dialog_.answers = {IntrChoice::Continue, IntrChoice::Continue};
  ASSERT_EQ(Run(), RunResult::Completed);
  ASSERT_EQ(dialog_.seen.size(), 2u);
  EXPECT_EQ(dialog_.seen[0].Caption, "Přerušení  (2. úroveň)");
  EXPECT_EQ(dialog_.seen[0].Cause, "Příčina: Software");
  EXPECT_EQ(dialog_.seen[1].Caption, "Přerušení  (1. úroveň)");
  EXPECT_EQ(ObrabTrace(),
            (std::vector<std::string>{
                ";=== Preruseni 1.level ===", ";=== Preruseni 2.level ===",
                ";=== Konec preruseni 2.level ===", ";=== Konec preruseni 1.level ==="}));
  // The lift ended at the top after the resume; then down and on as before.
  std::vector<std::string> ends = MoveEnds();
  auto lifted = std::find(ends.begin(), ends.end(), "8400,8200,0,0");
  ASSERT_NE(lifted, ends.end());
  ASSERT_NE(lifted + 1, ends.end());
  EXPECT_EQ(lifted[1], kStopText);
  ends.erase(lifted, lifted + 2);
  EXPECT_EQ(ends, uninterrupted);
  EXPECT_EQ(state_.Engine.InterruptLevel, 0);
}

TEST_F(InterruptTest, LimitAndStopCausesLeaveOnlyTheEndChoices) {
  // Through the operator's prompt, as the window asks until its dialog exists.
  PromptInterruptDialog prompt(op_);
  Interrupts handler(prompt);
  const std::vector<std::string> all = {"Ukončit, strojem nehýbat", "Ukončit, zaparkovat",
                                        "Ukončit, nalezení počátku", "Pokračovat"};
  const std::vector<std::string> endOnly = {"Ukončit, strojem nehýbat",
                                            "Ukončit, nalezení počátku"};
  struct Case {
    int input;
    const std::vector<std::string>& buttons;
  } cases[] = {
      {0, endOnly},                          // X reference switch
      {4, endOnly}, {6, endOnly}, {3, all},  // A reference switch
      {7, all},     {12, all},               // high byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("input " + std::to_string(c.input));
    state_.Params.Intr = MachineParams{}.Intr;
    state_.Params.Intr[c.input].Enabled = true;
    Start();
    engine_->SetSeams({&record_, &record_, &record_, &handler, nullptr});
    sim_->Machine().PulseWhere(c.input, 0, kStopX);
    op_.Expect("Příčina: Intr" + std::to_string(c.input), "Ukončit, strojem nehýbat");
    ASSERT_EQ(Run(), RunResult::Interrupted);
    ASSERT_FALSE(op_.Seen().empty());
    const Prompt& asked = op_.Seen().back();
    EXPECT_EQ(asked.caption, "Přerušení  (1. úroveň)");
    EXPECT_EQ(asked.buttons, c.buttons);
    EXPECT_EQ(handler.EndedBy(), IntrChoice::EndNoMove);
  }
}

TEST_F(InterruptTest, EndingChoicesEndTheRunWhereTheyLeaveTheMachine) {
  struct Case {
    IntrChoice choice;
    const char* event;
    sim::Axes position;  // where the machine stands afterwards (steps)
  } cases[] = {
      // Z up above the point where it stopped, and nothing more.
      {IntrChoice::EndNoMove, "Intr Stop", {kStop[0], kStop[1], 0, 0}},
      {IntrChoice::EndPark, "Intr Park", {400, 400, 0, 0}},
      // At the homes (no home offsets): the switches at the origin.
      {IntrChoice::EndReference, "Intr Ref", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(IntrChoiceLabel(c.choice));
    Start();
    sim_->Machine().PulseWhere(9, 0, kStopX);
    dialog_.answers = {c.choice};
    ASSERT_EQ(Run(), RunResult::Interrupted);
    // The operator's choice ends the run, not a failure of the link.
    EXPECT_EQ(engine_->Stop(), StopReason::OperatorEnd(static_cast<int>(c.choice)));
    EXPECT_EQ(sim_->Machine().Position(), c.position);
    EXPECT_EQ(sim_->Machine().Queued() + sim_->Machine().KeptAside(), 0u);
    EXPECT_TRUE(Logged(c.event));
    EXPECT_EQ(handler_.EndedBy(), c.choice);
    const std::vector<std::string> sent = Sent();
    const long reset = Index(sent, "0R");
    ASSERT_GE(reset, 0);
    EXPECT_EQ(sent[reset + 1], "0D");
    EXPECT_EQ(sent.back(), "1MD");
    EXPECT_EQ(sim_->Machine().OutputByte, 0xFF);
    EXPECT_EQ(state_.Engine.InterruptLevel, 0);
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Refer.log"));
}

TEST_F(InterruptTest, NewGlobalZIsCheckedAgainstTheTravelAndTakenInWhenZIsLowered) {
  Start();
  sim_->Machine().PulseWhere(9, 0, kStopX);
  // -40: the program's bottom (12 mm below the work zero) would be at -52,
  // below LimitZ -50; then -2: the work zero 2 mm (160 steps) lower.
  globalZ_.values = {-40, -2};
  dialog_.answers = {IntrChoice::NewGlobalZ, IntrChoice::NewGlobalZ, IntrChoice::Continue};
  op_.Expect("Použitý nástroj je příliš krátký.");
  ASSERT_EQ(Run(), RunResult::Completed);
  ASSERT_EQ(dialog_.seen.size(), 3u);
  EXPECT_TRUE(dialog_.seen[0].ContinueEnabled);
  EXPECT_FALSE(dialog_.seen[1].ContinueEnabled);
  EXPECT_TRUE(dialog_.seen[2].ContinueEnabled);
  EXPECT_FALSE(globalZ_.busyWhileOpen);
  EXPECT_TRUE(Logged("Intr NewGlobZ"));
  EXPECT_TRUE(Logged("Error:ToolTooShort"));
  // Down to 160 steps below where it stopped, the rest of the run in the
  // new frame; and the park still lands exactly.
  const std::vector<std::string> sent = Sent();
  EXPECT_GE(Index(sent, "0L0,0,1040"), 0);
  const std::vector<std::string> ends = MoveEnds();
  EXPECT_NE(std::find(ends.begin(), ends.end(), "11200,9600,1120,0"), ends.end());  // N9's end
  EXPECT_EQ(sim_->Machine().Position(), (sim::Axes{400, 400, 0, 0}));
  EXPECT_EQ(state_.RefBodGlob.Z, -2);
}

TEST_F(InterruptTest, ToolLengthAgainstTheZTravel) {
  NcProgram program;
  for (const char* line : {"N1 G0 X0.0 Y0.0 Z5.0", "N2 G1 Z-8.0"}) program.Append(line);
  const NcExtent extent = ProgramExtent(program);  // Z 5 .. -8 in work coordinates
  struct Case {
    const char* what;
    Real globalZ;
    bool withProgram;
    bool tooLong, tooShort;
  } cases[] = {
      {"fits", -20, true, false, false},
      {"the traverse above the top", -3, true, true, false},
      {"the depth below LimitZ", -45, true, false, true},
      {"no program, work zero within the travel", -45, false, false, false},
      {"no program, work zero above the top", 1, false, true, false},
  };
  for (const Case& c : cases) {
    state_.RefBodGlob.Z = c.globalZ;
    ToolLength fit = CheckToolLength(state_, c.withProgram ? &extent : nullptr);
    EXPECT_EQ(fit.TooLong, c.tooLong) << c.what;
    EXPECT_EQ(fit.TooShort, c.tooShort) << c.what;
  }
}

TEST_F(InterruptTest, StartAndStopInputsAnswerTheDialog) {
  state_.Params.InputStop = true;
  state_.Params.InStopNum = config_.StopInput;
  state_.Params.InputStart = true;
  state_.Params.InStartNum = config_.StartInput;
  struct Step {
    int64_t afterMs;  // after the dialog opened
    bool press;
    int input;
  };
  struct Case {
    const char* what;
    bool stopHeldAtOpening;
    std::vector<Step> steps;
    RunResult result;
  } cases[] = {
      {"the stop button still held: released, then start",
       true,
       {{400, false, config_.StopInput},
        {800, true, config_.StartInput},
        {1000, false, config_.StartInput}},
       RunResult::Completed},
      {"stop pressed and released: end and park",
       false,
       {{300, true, config_.StopInput}, {500, false, config_.StopInput}},
       RunResult::Interrupted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    sim_->Machine().PulseWhere(9, 0, kStopX);
    dialog_.answers = {std::nullopt};
    dialog_.shown.clear();
    int64_t opened = 0;
    size_t next = 0;
    dialog_.onShow = [&](const InterruptRequest&) {
      opened = clock_.NowMs();
      if (c.stopHeldAtOpening) sim_->Machine().Press(config_.StopInput);
    };
    pump_.onPump = [&] {
      while (opened > 0 && next < c.steps.size() &&
             clock_.NowMs() >= opened + c.steps[next].afterMs) {
        const Step& step = c.steps[next++];
        step.press ? sim_->Machine().Press(step.input) : sim_->Machine().Release(step.input);
      }
    };
    EXPECT_EQ(Run(), c.result);
    pump_.onPump = nullptr;
    EXPECT_EQ(next, c.steps.size());
    const std::vector<std::string> events = Events();
    const long open = Index(events, "Intr Open");
    ASSERT_GE(open, 0);
    if (c.stopHeldAtOpening) {
      EXPECT_EQ(dialog_.shown, (std::vector<std::string>{std::string(kStopStuckText)}));
      const long stuck = Index(events, "Error:StopBtnStuck");
      EXPECT_GE(stuck, 0);
      EXPECT_LT(stuck, open);
    } else {
      EXPECT_TRUE(dialog_.shown.empty());
      EXPECT_EQ(handler_.EndedBy(), IntrChoice::EndPark);
      EXPECT_EQ(sim_->Machine().Position(), (sim::Axes{400, 400, 0, 0}));
    }
  }
}

TEST_F(InterruptTest, CauseWordThatDoesNotReadEndsTheHandler) {
  Start();
  rewrite_ = [](std::string_view command, std::string& answer) {
    if (command == "1SR4") answer = "8:Z7";
  };
  sim_->Machine().PulseWhere(9, 0, kStopX);
  EXPECT_EQ(Run(), RunResult::LinkFailed);
  rewrite_ = nullptr;
  EXPECT_TRUE(dialog_.seen.empty());
  EXPECT_EQ(Index(Sent(), "0K"), -1);
  EXPECT_EQ(ObrabTrace(), (std::vector<std::string>{";=== Preruseni 1.level ===",
                                                    ";=== Konec preruseni 1.level ==="}));
  EXPECT_EQ(state_.Engine.InterruptLevel, 0);
}

}  // namespace
}  // namespace tessil
