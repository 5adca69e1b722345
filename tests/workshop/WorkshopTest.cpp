#include "workshop/Workshop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "shell/MachineState.h"
#include "sim/ControllerSim.h"
#include "sim/LoopbackTransport.h"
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

// The window's message loop: a test puts its handler in.
struct HandlerPump final : Pump {
  void ProcessMessages() override {
    if (handler) handler();
  }
  std::function<void()> handler;
};

// A workshop on the simulated controller in the same process.
class WorkshopTest : public ::testing::Test {
 protected:
  WorkshopTest()
      : paths_(dir_.Path()),
        log_(paths_, clock_, &op_),
        sim_(sim::SimConfig{}),
        shop_(state_, log_, paths_, clock_, op_, pump_, [this](LinkKind) {
          return std::make_unique<sim::LoopbackTransport>(sim_, clock_);
        }) {
    state_.Link.Kind = LinkKind::Lan;
    state_.Link.ComPort = "LAN";
    state_.Params.DefaultPosuv = 10;
    state_.Params.DefaultRychloposuv = 20;
    state_.Engine.RunContinuous = true;
    state_.Engine.RapidSpeed = 20;
  }

  void Load(std::initializer_list<const char*> lines) {
    state_.NcProgram.Clear();
    for (const char* line : lines) state_.NcProgram.Append(line);
  }

  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  HandlerPump pump_;
  MachineState state_;
  TLog log_;
  sim::ControllerSim sim_;
  Workshop shop_;
};

// A handler that runs while the machine works asks for every other
// operation: each is refused with its reason, and the run it came in goes
// on to its end as if nothing had been asked.
TEST_F(WorkshopTest, OperationsAskedForDuringARunAreRefused) {
  ASSERT_TRUE(*shop_.Connect());
  Load({"G1 X5 Y5", "G1 X10", "G0 X0 Y0"});
  NcProgram second;
  second.Append("G1 X1");
  std::vector<std::string> reasons;
  std::vector<RunResult> inner;
  int asked = 0;
  pump_.handler = [&] {
    if (shop_.Running() != Operation::Run || asked++ > 0) return;
    OpResult<RunResult> run = shop_.Run(second);
    EXPECT_TRUE(run.WasRefused());
    EXPECT_EQ(*run, RunResult::Refused);
    reasons.push_back(run.Reason());
    reasons.push_back(shop_.Reference().Reason());
    reasons.push_back(shop_.Park().Reason());
    OpResult<int> sent = shop_.SendCommand("0D");
    EXPECT_NE(*sent, LinkCode::Done);
    reasons.push_back(sent.Reason());
    reasons.push_back(shop_.Translate("part.nc", NcInputKind::Gcode).Reason());
    reasons.push_back(shop_.Disconnect().Reason());
  };

  OpResult<RunResult> run = shop_.Run();
  ASSERT_FALSE(run.WasRefused());
  EXPECT_EQ(*run, RunResult::Completed);
  EXPECT_GT(asked, 1);  // the window kept running after the refusals
  EXPECT_EQ(reasons, (std::vector<std::string>{
                         "Nelze spustit obrábění: probíhá obrábění.",
                         "Nelze spustit nalezení počátku: probíhá obrábění.",
                         "Nelze spustit parkování: probíhá obrábění.",
                         "Nelze spustit povel: probíhá obrábění.",
                         "Nelze spustit překlad: probíhá obrábění.",
                         "Nelze spustit odpojení: probíhá obrábění.",
                     }));
  EXPECT_TRUE(state_.Line.LinkOnline);
  const std::vector<std::string> events = LoggedEvents(dir_);
  EXPECT_EQ(std::count(events.begin(), events.end(), "Error:Busy obrábění"), 6);

  // The guard ends with the run: the next operation starts.
  EXPECT_EQ(shop_.Running(), Operation::None);
  pump_.handler = nullptr;
  OpResult<RunResult> again = shop_.Run();
  EXPECT_FALSE(again.WasRefused());
  EXPECT_EQ(*again, RunResult::Completed);
}

// A translation the progress cancels leaves the program in memory, its
// plane and its A-feed flag as they were; one that goes on replaces them.
TEST_F(WorkshopTest, CancelledTranslationLeavesTheOldProgram) {
  dir_.WriteBytes("Gcode.cfg", "NasobitelSouradnic='1'\r\n");
  std::string text = "G18\n";
  for (int i = 1; i < 300; ++i) text += "G1 X" + std::to_string(i) + " Y0 Z0 A1\n";
  dir_.WriteBytes("part.nc", text);
  const std::string file = (dir_.Path() / "part.nc").string();
  Load({"N1 G1 X5"});
  state_.WorkPlane = 1;
  state_.GcodeNoAFeed = true;

  std::vector<int> shown;
  OpResult<TranslateResult> cancelled =
      shop_.Translate(file, NcInputKind::Gcode, [&shown](int percent) {
        shown.push_back(percent);
        return false;
      });
  ASSERT_FALSE(cancelled.WasRefused());
  EXPECT_EQ(cancelled->Outcome.status, TranslateStatus::Cancelled);
  EXPECT_FALSE(cancelled->Replaced);
  EXPECT_EQ(shown.size(), 1u);  // nothing more is read once cancelled
  ASSERT_EQ(state_.NcProgram.Size(), 1u);
  EXPECT_EQ(*state_.NcProgram.begin(), "N1 G1 X5");
  EXPECT_EQ(state_.WorkPlane, 1);
  EXPECT_TRUE(state_.GcodeNoAFeed);

  OpResult<TranslateResult> read =
      shop_.Translate(file, NcInputKind::Gcode, [](int) { return true; });
  EXPECT_EQ(read->Outcome.status, TranslateStatus::Completed);
  EXPECT_TRUE(read->Replaced);
  EXPECT_GE(state_.NcProgram.Size(), 299u);
  EXPECT_EQ(state_.WorkPlane, 2);
  EXPECT_FALSE(state_.GcodeNoAFeed);
}

TEST_F(WorkshopTest, ConnectingTextNamesTheAddressAndTheTransport) {
  state_.Link.LanNameIP = "192.168.1.20";
  state_.Link.LanPort = 4001;
  EXPECT_EQ(shop_.ConnectingText(), "connecting to 192.168.1.20:4001 (LAN)");
  state_.Link.Kind = LinkKind::Serial;
  state_.Link.ComPort = "COM2";
  EXPECT_EQ(shop_.ConnectingText(), "connecting to /dev/ttyS1 (COM2)");
}

}  // namespace
}  // namespace tessil
