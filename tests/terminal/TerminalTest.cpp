// The terminal's logic against the simulated controller in the same process,
// on a fake clock: typed commands and their framing, the answer list, the
// stored sequences with pauses and cycles, the completion query, and the
// input watch.

#include "terminal/Terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "sim/ControllerSim.h"
#include "sim/LoopbackTransport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/terminal/RecordingView.h"

namespace tessil::term {
namespace {

using sim::ControllerSim;
using sim::FaultKind;
using sim::LoopbackTransport;
using testing::FakeClock;
using testing::RecordingView;
using testing::ScriptedOperator;

// The window's message processing: counts its calls and lets a test act
// "while the window works".
class CallbackPump final : public Pump {
 public:
  void ProcessMessages() override {
    ++calls;
    if (onPump) onPump();
  }
  std::function<void()> onPump;
  int calls = 0;
};

class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest() : view_(clock_) {}

  void Open(const std::string& prefix = "!0") {
    sim_ = std::make_unique<ControllerSim>(config_);
    term_ = std::make_unique<Terminal>(
        view_, op_, pump_, clock_, [this](const PortSettings&) -> std::unique_ptr<TermPort> {
          auto loop = std::make_unique<LoopbackTransport>(*sim_, clock_);
          loop_ = loop.get();
          if (!loop->Open(LinkSettings{})) return nullptr;
          return std::make_unique<LinkTransportPort>(std::move(loop));
        });
    TermSettings settings;
    settings.Prefix = prefix;
    term_->Apply(settings);
    ASSERT_TRUE(term_->OpenPort(settings.Port));
  }

  size_t Written(const std::string& line) const {
    const auto& written = loop_->Written();
    return static_cast<size_t>(std::count(written.begin(), written.end(), line));
  }

  // Index of the first trace line that begins with `prefix`, or the trace's size.
  size_t TraceAt(const std::string& prefix, size_t from = 0) const {
    std::vector<std::string> lines = sim_->Trace().Lines();
    for (size_t i = from; i < lines.size(); ++i) {
      if (lines[i].starts_with(prefix)) return i;
    }
    return lines.size();
  }

  FakeClock clock_;
  ScriptedOperator op_;
  CallbackPump pump_;
  RecordingView view_;
  sim::SimConfig config_;
  std::unique_ptr<ControllerSim> sim_;
  LoopbackTransport* loop_ = nullptr;
  std::unique_ptr<Terminal> term_;
};

TEST_F(TerminalTest, TypedLinesGoOutWithThePrefixAndAsTheMenusSwitchThem) {
  struct Case {
    const char* what;
    const char* prefix;
    bool upperCase;
    bool checksum;
    const char* typed;
    const char* wire;    // without the carriage return
    const char* shown;   // the send list's line
    const char* answer;  // the answer list's line
  };
  const Case cases[] = {
      {"identification", "!0", true, false, "?", "!0?", "?", "0IP-SIM 1.0"},
      {"upper case on", "!1", true, false, "p4", "!1P4", "p4", "0:8000,8000,-800,0"},
      {"upper case off", "!1", false, false, "p4", "!1p4", "p4", "3"},
      // "!0ER08," sums to 380, 0x7C modulo 256; the unit does not expect a
      // checksum yet and refuses the line's syntax.
      {"checksum", "!0", true, true, "er08", "!0ER08,7C", "er08,7C", "4"},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    term_->SetPrefix(c.prefix);
    term_->SetUpperCase(c.upperCase);
    term_->SetChecksum(c.checksum);
    std::optional<std::string> shown = term_->SendTyped(c.typed);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, c.shown);
    EXPECT_EQ(loop_->Written().back(), c.wire);
    EXPECT_EQ(view_.answers.back(), c.answer);
  }
}

TEST_F(TerminalTest, EmptyEnterRepeatsTheLastCommandAndShowsItAgain) {
  Open();
  EXPECT_FALSE(term_->SendTyped(""));  // nothing typed yet: nothing to repeat
  EXPECT_TRUE(loop_->Written().empty());

  EXPECT_EQ(term_->SendTyped("?"), "?");
  EXPECT_EQ(term_->SendTyped(""), "?");
  EXPECT_EQ(Written("!0?"), 2u);
  EXPECT_EQ(view_.answers, (std::vector<std::string>{"0IP-SIM 1.0", "0IP-SIM 1.0"}));

  term_->ClearLists();  // "Smazat" forgets the last command too
  EXPECT_FALSE(term_->SendTyped(""));
}

TEST_F(TerminalTest, StarSSwitchesAnswersOffUntilStarE) {
  Open();
  term_->SendTyped("*S");
  term_->SendTyped("?");
  term_->SendTyped("?");
  EXPECT_FALSE(term_->AnswersExpected());
  term_->SendTyped("*e");  // upper-cased before it is looked at
  term_->SendTyped("?");
  EXPECT_TRUE(term_->AnswersExpected());
  // "*E" without a count is bad syntax to the unit; its answer is read again.
  EXPECT_EQ(view_.answers, (std::vector<std::string>{"***", "***", "***", "4", "0IP-SIM 1.0"}));
}

TEST_F(TerminalTest, AnswerSumIsShownAndALostAnswerIsListedAsFail) {
  Open();
  term_->SetChecksum(true);
  term_->SendTyped("%+");  // the unit checks and sends checksums from now on
  term_->SendTyped("?");
  const std::string answer = view_.answers.back();
  ASSERT_EQ(answer.substr(0, answer.size() - 3), "0IP-SIM 1.0");
  // The label shows the sum the answer's own digits must equal.
  EXPECT_EQ(view_.sumLabel, "Sum:=" + answer.substr(answer.size() - 2));

  sim_->Faults().Script(FaultKind::AnswerLost, "0?");
  term_->SendTyped("?");
  EXPECT_EQ(view_.answers.back(), "FAIL: " + loop_->Written().back());
  EXPECT_EQ(view_.answers.back().substr(0, 10), "FAIL: !0?,");

  term_->SetChecksum(false);
  EXPECT_EQ(view_.sumLabel, "Sum:=nepoužito");
}

TEST_F(TerminalTest, SequenceWithPausesRunsItsCyclesOneMoveAfterTheOther) {
  // The unit holds one move: the completion query is answered busy ("1")
  // until the move has run.
  config_.QueueCapacity = 1;
  Open();
  view_.sequences[0] = {"V2000", "L800", "pause 250", "L-800"};
  view_.repeatCounts[0] = "3";
  term_->RunCycles(0);

  EXPECT_TRUE(op_.Seen().empty());
  EXPECT_EQ(Written("!0L800"), 3u);
  EXPECT_EQ(Written("!0L-800"), 3u);
  // The next move goes only after the one before has run.
  size_t firstDone = TraceAt("do 0 moved 800,0,0,0");
  EXPECT_LT(firstDone, TraceAt("rx !0L-800"));
  EXPECT_GT(Written("!0L0"), 6u);  // polled while busy

  using enum Lamp;
  const std::vector<Lamp> cycle = {Red, Yellow, Red, Green};
  std::vector<Lamp> expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), cycle.begin(), cycle.end());
  EXPECT_EQ(view_.LampOrder(0), expected);
  // The pause is 250 ms of the clock, each time.
  for (size_t i = 1; i < view_.lamps[0].size(); ++i) {
    if (view_.lamps[0][i - 1].lamp == Yellow) {
      EXPECT_EQ(view_.lamps[0][i].atMs - view_.lamps[0][i - 1].atMs, 250);
    }
  }
  // The cycle's length in microseconds, from its red lamp to its green one.
  const auto& last = view_.lamps[0];
  EXPECT_EQ(view_.cycleTime[0],
            std::to_string((last.back().atMs - last[last.size() - 4].atMs) * 1000) + "us");
  EXPECT_EQ(view_.cyclesDone[0], (std::vector<long>{0, 1, 2, 3}));
  EXPECT_GT(pump_.calls, 0);

  // Idle again: every "Spustit" enabled, no "Zastavit", the send list
  // cleared, one beep.
  EXPECT_EQ(view_.runEnabled, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(view_.stopEnabled, (std::array<bool, 3>{false, false, false}));
  EXPECT_TRUE(view_.sent.empty());
  EXPECT_EQ(view_.beeps, 1);
}

TEST_F(TerminalTest, BadCountsAndPausesAreReportedAndNothingWrongIsSent) {
  Open();
  // A repeat count of 0 sends nothing and leaves the buttons idle.
  view_.sequences[0] = {"?"};
  view_.repeatCounts[0] = "0";
  term_->RunCycles(0);
  EXPECT_TRUE(loop_->Written().empty());
  EXPECT_EQ(view_.runEnabled, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(view_.beeps, 1);

  // A count that is no number: the parser's message, then the same.
  view_.repeatCounts[0] = "x";
  op_.Expect("Špatné číslo: x");
  term_->RunCycles(0);
  EXPECT_TRUE(loop_->Written().empty());
  EXPECT_EQ(view_.runEnabled, (std::array<bool, 3>{true, true, true}));

  // A bad pause: both messages, the line skipped, the rest sent.
  view_.sequences[1] = {"pause abc", "?", "", "pause -5"};
  op_.Expect("Špatné číslo: abc").Expect("Chyba, špatně zadaná délka prodlevy");
  op_.Expect("Špatné číslo: -5").Expect("Chyba, špatně zadaná délka prodlevy");
  term_->SendOnce(1);
  EXPECT_TRUE(op_.AllAnswered());
  EXPECT_EQ(view_.sent, (std::vector<std::string>{"?"}));
  EXPECT_EQ(Written("!0?"), 1u);
  EXPECT_EQ(Written("!0"), 0u);  // a blank line is not a command
}

TEST_F(TerminalTest, UnexpectedCompletionAnswerStopsTheCycles) {
  // The position counter knows no completion query and answers "3".
  Open("!1");
  view_.sequences[0] = {"P4", "P4"};
  view_.repeatCounts[0] = "3";
  op_.Expect("Chyba zpracování!");
  term_->RunCycles(0);
  EXPECT_TRUE(op_.AllAnswered());
  EXPECT_EQ(Written("!1P4"), 1u);
  EXPECT_EQ(view_.cyclesDone[0].back(), 1);
  EXPECT_EQ(term_->LampOf(0), Lamp::Green);
  EXPECT_EQ(view_.runEnabled, (std::array<bool, 3>{true, true, true}));

  // The stop does not cling to the next "1x Odeslat".
  term_->SetPrefix("!0");
  view_.sequences[2] = {"?"};
  term_->SendOnce(2);
  EXPECT_EQ(Written("!0?"), 1u);
}

TEST_F(TerminalTest, ZastavitEndsTheCyclesAtOnceAndNothingElseIsSentMeanwhile) {
  Open();
  view_.sequences[0] = {"?", "pause 1000", "?"};
  view_.repeatCounts[0] = "5";
  int64_t stoppedAt = 0;
  pump_.onPump = [&] {
    if (term_->LampOf(0) != Lamp::Yellow || stoppedAt != 0) return;
    // While the window works during the pause: a typed command and another
    // sequence are refused, "Zastavit" is taken.
    EXPECT_FALSE(term_->SendTyped("P4"));
    term_->SendOnce(1);
    EXPECT_TRUE(view_.stopEnabled[0]);
    EXPECT_FALSE(view_.runEnabled[0]);
    stoppedAt = clock_.NowMs();
    term_->StopCycles(0);
    EXPECT_FALSE(view_.stopEnabled[0]);
    EXPECT_TRUE(view_.runEnabled[0]);
  };
  term_->RunCycles(0);
  ASSERT_NE(stoppedAt, 0);
  EXPECT_EQ(Written("!0?"), 1u);
  EXPECT_EQ(Written("!0P4"), 0u);
  EXPECT_LT(clock_.NowMs() - stoppedAt, 1000);  // the pause did not run out
  EXPECT_EQ(view_.cyclesDone[0].back(), 1);
  EXPECT_EQ(term_->LampOf(0), Lamp::Green);
  EXPECT_FALSE(term_->Busy());
}

TEST_F(TerminalTest, AChangedInputStartsItsSequenceOnceEachWay) {
  // The inputs are the position counter's; its sequences go without the
  // completion query, which the counter does not know.
  Open("!1");
  term_->SendTyped("*S");
  ControlSettings control;
  control.UseInput = {true, false, false};
  control.InputNumber = {6, 7, 2};
  control.IntervalMs = 50;
  term_->SetControl(control);
  view_.sequences[0] = {"P4"};
  view_.sequences[1] = {"SR4"};

  term_->InputTick();  // not waiting for inputs yet
  EXPECT_EQ(Written("!1I1"), 0u);

  term_->StartInputWait();
  EXPECT_TRUE(view_.inputWaitShown);
  EXPECT_TRUE(view_.timerRunning);
  EXPECT_EQ(view_.timerIntervalMs, 50);
  term_->InputTick();  // the first look only notes the inputs
  term_->InputTick();
  EXPECT_EQ(Written("!1I1"), 2u);
  EXPECT_EQ(Written("!1I2"), 2u);
  EXPECT_EQ(Written("!1P4"), 0u);

  sim_->Machine().Press(6);
  term_->InputTick();
  EXPECT_EQ(Written("!1P4"), 1u);
  EXPECT_EQ(view_.cyclesDone[0].back(), 1);
  EXPECT_TRUE(view_.timerRunning);  // the watch goes on after the cycles
  term_->InputTick();               // the first look after the cycles only notes again
  term_->InputTick();
  EXPECT_EQ(Written("!1P4"), 1u);

  sim_->Machine().Release(6);
  term_->InputTick();
  EXPECT_EQ(Written("!1P4"), 2u);

  // An input of a sequence whose box is not checked starts nothing.
  sim_->Machine().Press(7);
  term_->InputTick();
  term_->InputTick();
  EXPECT_EQ(Written("!1SR4"), 0u);

  term_->StopInputWait();
  EXPECT_FALSE(view_.timerRunning);
  EXPECT_FALSE(view_.inputWaitShown);
  sim_->Machine().Release(6);
  term_->InputTick();
  EXPECT_EQ(Written("!1P4"), 2u);
}

TEST_F(TerminalTest, TitleShowsTheOpenPortOrNone) {
  Open();
  EXPECT_EQ(view_.title, std::string(kTermCaption) + " - port COM1 115200,N,8,1 (/dev/ttyS0)");
  term_->ClosePort();
  EXPECT_EQ(view_.title, std::string(kTermCaption) + " - Žádný port");

  PortSettings lan;
  lan.Port = "LAN";
  lan.LanHost = "127.0.0.1";
  EXPECT_EQ(PortTitle(lan), " - XPort TCP/IP - 127.0.0.1:14000");
  lan.Port = "USB";
  lan.UsbDescription = "USB-RS485";
  EXPECT_EQ(PortTitle(lan), " - port USB, řadič FTDI, D2XX - USB-RS485");
}

}  // namespace
}  // namespace tessil::term
