// Reference runs against the simulated controller in the same process: the
// order of the axes, the labels, the switches, the failures and the finish.

#include "machine/RefMove.h"

#include <algorithm>

#include "tests/machine/EngineRig.h"

namespace tessil {
namespace {

using testing::EngineRig;

const std::vector<std::string> kGood = {"čekám", "hledám", "nalezen, referuji", "odjezd",
                                        "OK! (green)"};

class RefMoveTest : public EngineRig {
 protected:
  long Index(const std::vector<std::string>& sent, const std::string& command) {
    auto it = std::find(sent.begin(), sent.end(), command);
    return it == sent.end() ? -1 : it - sent.begin();
  }
  bool Logged(const std::string& event) {
    std::vector<std::string> events = Events();
    return std::find(events.begin(), events.end(), event) != events.end();
  }
};

TEST_F(RefMoveTest, OnlyZAndXTakePartInThatOrder) {
  state_.Params.UseRefer = {true, false, true, false};
  state_.Params.RefRetract = {2, 0, 3, 0};
  Connect(10);
  ASSERT_TRUE(RunReference(*engine_));

  EXPECT_EQ(record_.refStatus[1], (std::vector<std::string>{"N/A"}));
  EXPECT_EQ(record_.refStatus[3], (std::vector<std::string>{"N/A"}));
  EXPECT_EQ(record_.refStatus[0], kGood);
  EXPECT_EQ(record_.refStatus[2], kGood);
  std::vector<std::string> sent = Sent();
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 8),
            (std::vector<std::string>{"1MU", "0@", "0D", "1SW0,00", "1SW1,00", "1SW2,00",
                                      "1SW3,00", "0T5"}));
  // Z searches first (its switch alone interrupts), then X; Y and A never.
  EXPECT_LT(Index(sent, "1SW0,04"), Index(sent, "1SW0,01"));
  EXPECT_EQ(Index(sent, "1SW0,02"), -1);
  EXPECT_EQ(Index(sent, "1SW0,08"), -1);
  // The search of Z spans the travel and 10 mm more, upwards, at 10 mm/s.
  long search = Index(sent, "0L0,0,-4800");
  ASSERT_GE(search, 1);
  EXPECT_EQ(sent[search - 1], "0V800");
  // The finish: the counter zeroed at the homes, then "MD".
  EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()),
            (std::vector<std::string>{"1N", "1MD"}));
  // The distances read before the zeroing: X 2 mm and Z 3 mm from their
  // switches, Y and A where they stood.
  EXPECT_TRUE(Logged("RefMoveDist:2 mm,100 mm,-3 mm,0 st"));
  EXPECT_EQ(record_.refDist[2], "-3 mm");
  EXPECT_EQ(std::count(record_.events.begin(), record_.events.end(), "ready"), 1);
  EXPECT_EQ(sim_->Machine().Position(), (sim::Axes{160, 8000, 240, 0}));
  EXPECT_EQ(sim_->Machine().CounterPosition(), (sim::Axes{0, 0, 0, 0}));
  EXPECT_EQ(state_.Engine.Current, (Steps4{0, 0, 0, 0}));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Refer.log"));
}

TEST_F(RefMoveTest, SwitchThatNeverReleasesIsAWrongPolarity) {
  state_.Params.UseRefer = {true, false, false, false};
  Connect(10);
  sim_->Machine().Press(0);  // X's switch stays closed whatever the axis does
  EXPECT_FALSE(RunReference(*engine_));
  EXPECT_EQ(record_.refStatus[0],
            (std::vector<std::string>{"čekám", "hledám", "nalezen, referuji",
                                      "CHYBA (špatná polarita) (red)"}));
  EXPECT_EQ(Index(Sent(), "1N"), -1);
  EXPECT_FALSE(Logged("RefMoveDist:"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Refer.log"));  // dumped after a failure too
}

TEST_F(RefMoveTest, SwitchNotFoundWithinTheTravel) {
  state_.Params.UseRefer = {true, false, false, false};
  config_.StartPosition = {20000, 8000, 800, 0};  // 250 mm out: beyond 180 + 10 mm
  Connect(100);
  EXPECT_FALSE(RunReference(*engine_));
  EXPECT_EQ(record_.refStatus[0].back(), "CHYBA (nenalezen) (red)");
  EXPECT_EQ(sim_->Machine().Position()[0], 20000 - 15200);
}

TEST_F(RefMoveTest, AxisAlreadyOnItsSwitchBacksOffAtOnce) {
  state_.Params.UseRefer = {false, false, false, true};
  state_.Params.Vref.A = 10;
  state_.Params.RefRetract.A = 1;
  Connect(10);  // A stands at 0, on its switch
  ASSERT_TRUE(RunReference(*engine_));
  EXPECT_EQ(record_.refStatus[3], kGood);
  // The search of 370 degrees was taken and stopped where it began.
  std::vector<std::string> trace = sim_->Trace().Lines();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "do 0 stopped 0,0,0,-3700 -> 8000,8000,800,0"),
            trace.end());
  EXPECT_EQ(sim_->Machine().Position(), (sim::Axes{8000, 8000, 800, 10}));
}

TEST_F(RefMoveTest, ReferenceAndParkEndsAtTheParkPosition) {
  state_.ParkPos = {20, 30, -4, 0};
  Connect(20);
  ASSERT_TRUE(ReferenceAndPark(*engine_));
  SettleMotion();
  // X, Y and Z homes are 0 mm from their switches (no departure configured).
  EXPECT_EQ(sim_->Machine().CounterPosition(), (sim::Axes{1600, 2400, -320, 0}));  // Z upwards
}

}  // namespace
}  // namespace tessil
