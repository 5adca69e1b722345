// The simulated controller as a peer sees it on the wire: its vocabulary, its
// answers, motion in simulated time and the interrupts that stop it.

#include "sim/ControllerSim.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "link/Framing.h"
#include "sim/SimControl.h"
#include "tests/support/TempDir.h"

namespace tessil::sim {
namespace {

class SimTest : public ::testing::Test {
 protected:
  SimTest() {
    config_.AddrSpindle = '2';
    config_.AddrIo = {'3', 'n', 'n'};
  }

  // The answer lines to one command line (after "!"), without line ends.
  std::string Send(const std::string& line) {
    std::string out;
    sim().HandleLine(line, nowMs_, out);
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return out;
  }

  ControllerSim& sim() {
    if (!sim_) sim_ = std::make_unique<ControllerSim>(config_);
    return *sim_;
  }

  SimConfig config_;
  std::unique_ptr<ControllerSim> sim_;
  double nowMs_ = 0;
};

TEST_F(SimTest, VocabularyAndAnswerFormats) {
  struct Case {
    const char* line;
    const char* answer;
  } cases[] = {
      {"0?", "0IP-SIM 1.0"}, {"1?", "0CNT-SIM 1.0"},
      {"2?", "0U1-A SIM"},   {"1P4", "0:8000,8000,-800,0"},  // Z counted upwards
      {"0SR6", "0:00"},      {"1SR4", "0:00"},
      {"1I1", "0:F7"},  // A stands at its switch (0), which pulls input 3 low
      {"1I2", "0:7F"},  // the sensor contact (bit 7) is open
      {"3I0", "0:FF"},       {"0O0,EF", "0"},
      {"3O0,01", "0"},       {"0EW10,5A", "0"},
      {"0ER10", "05A"},      {"0EFW20,180.5", "0"},
      {"0EFR20", "0:180.5"}, {"0J", "0"},
      {"0@", "0:00"},        {"0VN", "0:00"},
      {"0VK", "0"},          {"0VL14400,9600,4000,16000", "0"},
      {"0A25", "0"},         {"0A0", "5"},  // out of range 1..10000
      {"0AJ20000", "5"},     {"0$40", "0"},
      {"0JE12.5", "0"},      {"0T3", "0"},
      {"0XM150", "0"},       {"0XM0", "5"},
      {"0V0", "5"},          {"0Vx", "4"},
      {"2V500", "0"},        {"1SW0,0F", "0"},
      {"1SW9,0F", "4"},      {"0MU", "0"},
      {"1MD", "0"},          {"0EUR4C", "0:0"},
      {"0Y+", "0"},          {"0Y-", "0"},
      {"0Q", "3"},                        // unknown
      {"0L1,2,3,4,5", "4"},               // five axes
      {"0Lx", "4"},          {"5?", ""},  // nobody at address 5
  };
  for (const Case& c : cases) EXPECT_EQ(Send(c.line), c.answer) << c.line;
}

TEST_F(SimTest, RecallEchoesTheLastCommandAndItsAnswer) {
  EXPECT_EQ(Send("0>"), "0>:");
  Send("0L10,20");
  EXPECT_EQ(Send("0>"), "0>:0L10,20=0");
  Send("1P4");  // another unit's command is not the interpolation unit's
  EXPECT_EQ(Send("0>"), "0>:0L10,20=0");
  Send("0Q");
  EXPECT_EQ(Send("0>"), "0>:0Q=3");
}

TEST_F(SimTest, ChecksumModeIsPerUnitAndAWrongSumIsRefused) {
  EXPECT_EQ(Send("0%+"), "0,5C");
  std::string answer = "0IP-SIM 1.0,";
  EXPECT_EQ(Send(FramePacket("0?", true).substr(1)), answer + ByteToHex(LineChecksum(answer)));
  EXPECT_EQ(Send("0?"), "2,5E");                 // the plain form is not taken
  EXPECT_EQ(Send("0?,00"), "2,5E");              // nor a wrong sum
  EXPECT_EQ(Send("1P4"), "0:8000,8000,-800,0");  // the counter is still plain
  EXPECT_EQ(Send("0%-"), "0");                   // reaches the unit in either mode
}

TEST_F(SimTest, MovesTakeSimulatedTimeAtThePulseRate) {
  EXPECT_EQ(Send("0V1000"), "0");
  EXPECT_EQ(Send("0L1000,-500"), "0");  // 1000 steps of the leading axis: one second
  nowMs_ = 500;
  EXPECT_EQ(Send("0SR6"), "0:40");  // moving
  EXPECT_EQ(Send("1P4"), "0:8500,7750,-800,0");
  EXPECT_EQ(Send("0XM200"), "0");      // for the moves that follow
  EXPECT_EQ(Send("0L0,0,1000"), "0");  // 1000 steps down at 2000 steps/s: half a second
  nowMs_ = 1250;
  EXPECT_EQ(Send("1P4"), "0:9000,7500,-1300,0");
  nowMs_ = 1600;
  EXPECT_EQ(Send("0SR6"), "0:00");
  EXPECT_EQ(Send("1P4"), "0:9000,7500,-1800,0");
}

TEST_F(SimTest, FullQueueAnswersBusyAndTakesNothing) {
  config_.QueueCapacity = 2;
  EXPECT_EQ(Send("0L100"), "0");
  EXPECT_EQ(Send("0L100"), "0");
  EXPECT_EQ(Send("0L100"), "1");
  EXPECT_EQ(sim().Machine().Taken().size(), 2u);
  nowMs_ = 150;  // the first has finished
  EXPECT_EQ(Send("0L100"), "0");
}

TEST_F(SimTest, BlockRunsWholeOrNotAtAll) {
  for (const char* line : {"0*S", "0C10", "0V500", "0C20"}) EXPECT_EQ(Send(line), "") << line;
  EXPECT_EQ(Send("0*E3"), "0");
  EXPECT_EQ(sim().Machine().Taken(), (std::vector<Axes>{{10, 0, 0, 0}, {20, 0, 0, 0}}));
  EXPECT_EQ(Send("0>"), "0>:0*E3=0");
  // A count that does not match the lines received: nothing runs.
  Send("0*S");
  Send("0C30");
  EXPECT_EQ(Send("0*E2"), "2");
  // A command that cannot be in a block ends an open one unfinished.
  Send("0*S");
  Send("0C40");
  EXPECT_EQ(Send("0?"), "0IP-SIM 1.0");
  EXPECT_EQ(Send("0*E1"), "2");
  EXPECT_EQ(sim().Machine().Taken().size(), 2u);
}

TEST_F(SimTest, ReferenceSwitchInterruptsTheSearchAndReleasesOnTheWayBack) {
  // X's switch (input 0) interrupts while closed (low).
  EXPECT_EQ(Send("1SW2,00"), "0");
  EXPECT_EQ(Send("1SW0,01"), "0");
  EXPECT_EQ(Send("0V2000"), "0");
  EXPECT_EQ(Send("0L-20000"), "0");  // far past the origin
  nowMs_ = 10000;
  EXPECT_EQ(Send("1P4"), "8:0,8000,-800,0");  // stopped at the switch, interrupt latched
  EXPECT_EQ(Send("1SR4"), "8:01");
  EXPECT_EQ(Send("0L5"), "9");  // no move while the interrupt holds
  EXPECT_EQ(Send("0D"), "0");
  // Back off with the polarity inverted: the switch interrupts when it opens.
  EXPECT_EQ(Send("1SW2,01"), "0");
  EXPECT_EQ(Send("0L400"), "0");
  nowMs_ = 11000;
  EXPECT_EQ(Send("1P4"), "8:1,8000,-800,0");
  EXPECT_EQ(Send("0D"), "0");
  EXPECT_EQ(Send("1SW0,00"), "0");
  EXPECT_EQ(Send("0L399"), "0");
  nowMs_ = 12000;
  EXPECT_EQ(Send("1P4"), "0:400,8000,-800,0");
  EXPECT_EQ(Send("1N"), "0");  // the counter counts from here
  EXPECT_EQ(Send("1P4"), "0:0,0,0,0");
}

TEST_F(SimTest, SwitchOpensAtTheFirstStepPastTheOriginWhereverTheCheckFalls) {
  config_.StartPosition = {0, 8000, 800, 0};  // X on its switch
  EXPECT_EQ(Send("1SW2,01"), "0");            // interrupts when the switch opens
  EXPECT_EQ(Send("1SW0,01"), "0");
  EXPECT_EQ(Send("0V400"), "0");
  EXPECT_EQ(Send("0L1000"), "0");
  nowMs_ = 1;  // 0.4 steps on: still closed
  EXPECT_EQ(Send("1P4"), "0:0,8000,-800,0");
  nowMs_ = 10;
  EXPECT_EQ(Send("1P4"), "8:1,8000,-800,0");
}

TEST_F(SimTest, TraceShowsEveryMoveExecutedWithWhereItLeftTheAxes) {
  Send("0V1000");
  Send("0L100");
  Send("0L-50,5");
  nowMs_ = 1000;
  Send("1P4");
  Send("1SW0,10");  // the stop key
  Send("0L500");
  nowMs_ = 1100;
  sim().Machine().AdvanceTo(nowMs_);
  sim().Machine().Press(config_.StopInput);
  Send("0D");
  std::vector<std::string> done;
  for (const std::string& line : sim().Trace().Lines()) {
    if (line.starts_with("do 0 moved") || line.starts_with("do 0 stopped") ||
        line.starts_with("do 0 dropped")) {
      done.push_back(line);
    }
  }
  EXPECT_EQ(done, (std::vector<std::string>{"do 0 moved 100,0,0,0 -> 8100,8000,800,0",
                                            "do 0 moved -50,5,0,0 -> 8050,8005,800,0",
                                            "do 0 stopped 500,0,0,0 -> 8150,8005,800,0",
                                            "do 0 dropped 500,0,0,0 -> 8150,8005,800,0"}));
}

TEST_F(SimTest, TraceFileHoldsEachLineWhileTheLineRuns) {
  tessil::testing::TempDir dir;
  const std::string path = (dir / "trace.txt").string();
  ASSERT_TRUE(sim().Trace().CopyTo(path));
  Send("0L100");
  // Read while the simulation still holds the file open.
  std::vector<std::string> lines = dir.ReadLines("trace.txt");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "rx !0L100"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "tx 0"), lines.end());
}

TEST_F(SimTest, ToolSensorContactInterruptsTheMoveDown) {
  config_.SensorPlace = {2000, 2000, 4000, 0};
  config_.StartPosition = {2000, 2000, 100, 0};
  EXPECT_EQ(Send("1SW3,80"), "0");  // the contact is active high
  EXPECT_EQ(Send("1SW1,80"), "0");
  EXPECT_EQ(Send("0V1000"), "0");
  EXPECT_EQ(Send("0L0,0,10000"), "0");
  nowMs_ = 20000;
  EXPECT_EQ(Send("1P4"), "8:2000,2000,-4000,0");
  EXPECT_EQ(Send("1I2"), "8:FF");  // contact closed
  EXPECT_EQ(Send("1SR5"), "8:80");
}

TEST_F(SimTest, StopKeyHoldsTheMotionAndGoResumesIt) {
  EXPECT_EQ(Send("1SW0,10"), "0");  // the stop key, input 4, active low
  EXPECT_EQ(Send("0V1000"), "0");
  EXPECT_EQ(Send("0L1000"), "0");
  nowMs_ = 300;
  sim().Machine().AdvanceTo(nowMs_);
  sim().Machine().Press(config_.StopInput);
  nowMs_ = 5000;
  EXPECT_EQ(Send("1P4"), "8:8300,8000,-800,0");
  sim().Machine().Release(config_.StopInput);
  EXPECT_EQ(Send("0G"), "0");
  nowMs_ = 5700;
  EXPECT_EQ(Send("1P4"), "0:9000,8000,-800,0");
}

TEST_F(SimTest, HoldIsASoftwareInterrupt) {
  Send("0L100000");
  nowMs_ = 10;
  EXPECT_EQ(Send("0H"), "8");
  EXPECT_EQ(Send("0SR6"), "8:10");
  EXPECT_EQ(Send("0K"), "0");
  EXPECT_EQ(Send("0SR6"), "0:00");
}

TEST_F(SimTest, MotionSetAsideByKRunsAfterTheLiftOnRAndG) {
  // Two moves queued; a tap of input 9 (enabled) stops the first at X 8300.
  EXPECT_EQ(Send("1SW1,02"), "0");
  EXPECT_EQ(Send("0V1000"), "0");
  EXPECT_EQ(Send("0L1000"), "0");
  EXPECT_EQ(Send("0L0,500"), "0");
  sim().Machine().PulseWhere(9, 0, 8300);
  nowMs_ = 5000;
  EXPECT_EQ(Send("1P4"), "8:8300,8000,-800,0");
  EXPECT_EQ(Send("1SR4"), "8:00");
  EXPECT_EQ(Send("1SR5"), "8:02");  // input 9: bit 1 of the high byte
  EXPECT_EQ(Send("0K"), "0");       // set aside; moves of its own run now
  EXPECT_EQ(sim().Machine().KeptAside(), 2u);
  EXPECT_EQ(Send("0L0,0,-800"), "0");  // the lift
  EXPECT_EQ(Send("0L0,0,800"), "0");   // and down again
  nowMs_ = 7000;
  EXPECT_EQ(Send("1P4"), "0:8300,8000,-800,0");
  EXPECT_EQ(Send("0R"), "0");  // what was set aside is back, waiting for "G"
  EXPECT_EQ(Send("0SR6"), "0:40");
  nowMs_ = 8000;
  EXPECT_EQ(Send("1P4"), "0:8300,8000,-800,0");
  EXPECT_EQ(Send("0G"), "0");
  nowMs_ = 10000;
  // Exactly where the two moves end without the interrupt.
  EXPECT_EQ(Send("1P4"), "0:9000,8500,-800,0");

  // Ending instead: "R" and "D" drop the held motion and what was set aside.
  Send("0L1000");
  sim().Machine().PulseAt(9, nowMs_ + 100);
  nowMs_ = 10500;
  EXPECT_EQ(Send("0K"), "0");
  EXPECT_EQ(Send("0R"), "0");
  EXPECT_EQ(Send("0D"), "0");
  nowMs_ = 20000;
  EXPECT_EQ(Send("1P4"), "0:9100,8500,-800,0");
  EXPECT_EQ(sim().Machine().KeptAside(), 0u);
  EXPECT_EQ(sim().Machine().Queued(), 0u);
}

TEST_F(SimTest, SwitchedToDiscardKDropsTheRestOfTheInterruptedMotion) {
  config_.DiscardOnK = true;
  EXPECT_EQ(Send("1SW1,02"), "0");
  EXPECT_EQ(Send("0V1000"), "0");
  EXPECT_EQ(Send("0L1000"), "0");
  EXPECT_EQ(Send("0L0,500"), "0");
  sim().Machine().PulseWhere(9, 0, 8300);
  nowMs_ = 5000;
  EXPECT_EQ(Send("0K"), "0");
  EXPECT_EQ(sim().Machine().KeptAside(), 0u);
  EXPECT_EQ(sim().Machine().Queued(), 0u);
  EXPECT_EQ(Send("0R"), "0");
  EXPECT_EQ(Send("0SR6"), "0:00");  // nothing waits for "G"
  EXPECT_EQ(sim().Trace().Count("do 0 dropped "), 2u);

  // The control channel switches it back.
  SimControl control(sim());
  bool quit = false;
  EXPECT_EQ(control.Execute("k keep", nowMs_, quit), "ok\n");
  EXPECT_FALSE(sim().Machine().DiscardOnK());
  EXPECT_EQ(control.Execute("k sometimes", nowMs_, quit).substr(0, 6), "error:");
}

TEST_F(SimTest, ControlChannelRaisesInterruptsNowLaterOrAtAPosition) {
  bool quit = false;
  struct Case {
    const char* what;
    double raiseMs;  // when the command comes
    const char* raise;
    double atMs;           // when the state is looked at
    const char* position;  // "pos=" then
    const char* cause;     // the answers to "SR4" and "SR5"
    const char* sr6;
  } cases[] = {
      {"now", 300, "raise 7", 1000, "8300,8000,800,0", "8:808:00", "8:00"},
      {"after 500 ms", 0, "raise 7 after 500", 1000, "8500,8000,800,0", "8:808:00", "8:00"},
      {"when X reaches 8250", 0, "raise 7 at X 8250", 1000, "8250,8000,800,0", "8:808:00", "8:00"},
      {"the software cause", 0, "raise software after 100", 1000, "8100,8000,800,0", "8:008:00",
       "8:10"},
      {"an input not enabled stops nothing", 300, "raise 6", 2000, "10000,8000,800,0", "0:000:00",
       "0:00"},
  };
  for (const Case& c : cases) {
    sim_.reset();
    SimControl control(sim());
    nowMs_ = 0;
    Send("1SW0,80");  // input 7 interrupts
    Send("0V1000");
    Send("0L2000");  // two seconds
    EXPECT_EQ(control.Execute(c.raise, c.raiseMs, quit), "ok\n") << c.what;
    nowMs_ = c.atMs;
    std::string state = control.Execute("state", nowMs_, quit);
    EXPECT_NE(state.find(std::string("pos=") + c.position + " "), std::string::npos)
        << c.what << ": " << state;
    EXPECT_EQ(Send("1SR4") + Send("1SR5"), c.cause) << c.what;
    EXPECT_EQ(Send("0SR6"), c.sr6) << c.what;
  }
  SimControl control(sim());
  EXPECT_EQ(control.Execute("raise 7 at Q 5", 0, quit),
            "error: raise INPUT [after MS | at AXIS STEPS]\n");
  EXPECT_EQ(control.Execute("raise lever", 0, quit), "error: no such input\n");
}

TEST_F(SimTest, HandwheelSendsLinesOfItsOwnAfterYPlus) {
  std::string out;
  sim().Advance(0, out);
  EXPECT_EQ(out, "");
  Send("0Y+");
  sim().Advance(1, out);
  EXPECT_EQ(out, "OFF\r");
  SimControl control(sim());
  bool quit = false;
  EXPECT_EQ(control.Execute("wheel on", 2, quit), "ok\n");
  EXPECT_EQ(control.Execute("wheel step 2", 2, quit), "ok\n");
  EXPECT_EQ(control.Execute("wheel X 3", 2, quit), "ok\n");
  out.clear();
  sim().Advance(3, out);
  EXPECT_EQ(out, "!0&STP2\rOK\rPX=8030\r");
  Send("0Y-");
  out.clear();
  sim().Advance(500, out);
  EXPECT_EQ(out, "");
}

TEST_F(SimTest, ControlChannelPressesInputsAndReportsState) {
  SimControl control(sim());
  bool quit = false;
  EXPECT_EQ(control.Execute("press start", 0, quit), "ok\n");
  EXPECT_EQ(Send("1I1"), "0:D7");  // input 5 low
  EXPECT_EQ(control.Execute("release start", 0, quit), "ok\n");
  EXPECT_EQ(control.Execute("fault next answer-lost 0?", 0, quit), "ok\n");
  EXPECT_EQ(Send("0?"), "");
  Send("0L5");
  std::string state = control.Execute("state", 0, quit);
  EXPECT_NE(state.find("taken=1 sum=5,0,0,0"), std::string::npos) << state;
  EXPECT_EQ(control.Execute("taken", 0, quit), "5,0,0,0\n.\n");
  EXPECT_EQ(control.Execute("frobnicate", 0, quit), "error: unknown command \"frobnicate\"\n");
  control.Execute("quit", 0, quit);
  EXPECT_TRUE(quit);
}

TEST_F(SimTest, RandomFaultsRepeatExactlyWithTheSameSeed) {
  auto run = [this](uint64_t seed) {
    config_.Seed = seed;
    config_.Faults.AnswerLost = 0.2;
    config_.Faults.AnswerCorrupted = 0.2;
    sim_.reset();
    std::string all;
    for (int i = 0; i < 50; ++i) all += Send("1P4") + "|";
    return all;
  };
  EXPECT_EQ(run(3), run(3));
  EXPECT_NE(run(3), run(4));
}

}  // namespace
}  // namespace tessil::sim
