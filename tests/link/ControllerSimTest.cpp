// The protocol against the simulated controller in the same process, on a
// fake clock: repairs, failures and blocks as the units really answer them,
// and the exactly-once soak.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "link/Controller.h"
#include "sim/ControllerSim.h"
#include "sim/LoopbackTransport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using sim::Axes;
using sim::ControllerSim;
using sim::FaultKind;
using sim::LoopbackTransport;
using testing::FakeClock;
using testing::ScriptedOperator;
using testing::TempDir;

class ControllerSimTest : public ::testing::Test {
 protected:
  ControllerSimTest() : paths_(dir_.Path()), log_(paths_, clock_, &op_) {
    settings_.Kind = LinkKind::Lan;
    settings_.ChecksumEnabled = true;
    settings_.BlockLimit = 4;
    config_.QueueCapacity = 16;
  }

  bool Connect(double timeFactor = 1) {
    sim_ = std::make_unique<ControllerSim>(config_);
    link_ = std::make_unique<ControllerLink>(
        settings_, state_, log_, paths_, clock_, &op_, nullptr,
        [this, timeFactor](LinkKind) -> std::unique_ptr<LinkTransport> {
          auto loop = std::make_unique<LoopbackTransport>(*sim_, clock_, timeFactor);
          loop->SetOpenFails(openFails_);
          loop_ = loop.get();
          return loop;
        });
    return link_->ConnectController();
  }

  // A move as the machine operations send it: offered again every 5 ms while
  // the unit is busy.
  int Move(const std::string& command) {
    for (;;) {
      int code = link_->SendCommand(command);
      if (code != LinkCode::Busy || state_.InterruptPending) return code;
      clock_.SleepMs(5);
    }
  }

  std::vector<Axes> Taken() const { return sim_->Machine().Taken(); }

  size_t TraceCount(const std::string& line) const {
    size_t count = 0;
    log_.ForEachLine([&](const std::string& entry) { count += entry == line ? 1 : 0; });
    return count;
  }

  size_t ErrorRecords() const {
    if (!std::filesystem::exists(dir_ / "Error.log")) return 0;
    std::vector<std::string> lines = dir_.ReadLines("Error.log");
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.starts_with("TypChyby=");
    }));
  }

  bool WireHas(const std::string& packet) const {
    const auto& written = loop_->Written();
    return std::find(written.begin(), written.end(), packet) != written.end();
  }

  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  TLog log_;
  LinkSettings settings_;
  LinkState state_;
  sim::SimConfig config_;
  bool openFails_ = false;
  std::unique_ptr<ControllerSim> sim_;
  LoopbackTransport* loop_ = nullptr;
  std::unique_ptr<ControllerLink> link_;
};

TEST_F(ControllerSimTest, ConnectGreetsTheControllerAndSwitchesItsChecksums) {
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(state_.LinkOnline);
  EXPECT_TRUE(sim_->Interpolator().ChecksumOn());
  EXPECT_TRUE(sim_->UnitAt('1')->ChecksumOn());
  EXPECT_EQ(link_->SendCommand("1P4"), LinkCode::Done);
  EXPECT_EQ(state_.LastAnswer, "0:8000,8000,-800,0");  // Z counted upwards

  settings_.ChecksumEnabled = false;
  ASSERT_TRUE(link_->ConnectController());
  EXPECT_FALSE(sim_->Interpolator().ChecksumOn());
  EXPECT_FALSE(sim_->UnitAt('1')->ChecksumOn());
}

TEST_F(ControllerSimTest, UnpluggedPortFailsTheConnectionWithoutTraffic) {
  openFails_ = true;
  EXPECT_FALSE(Connect());
  EXPECT_FALSE(state_.LinkOnline);
  EXPECT_TRUE(sim_->Trace().Lines().empty());
  EXPECT_EQ(link_->SendCommand("0L100"), LinkCode::NoAnswer);
}

TEST_F(ControllerSimTest, DeadPeerEndsInLinkFailedWithinTheFixedTimeOuts) {
  ASSERT_TRUE(Connect());
  sim::FaultRates dead;
  dead.CommandLost = 1;
  sim_->Faults().SetRates(dead);
  for (const char* command : {"0L100", "1P4", "0*E"}) {
    int64_t start = clock_.NowMs();
    link_->SendCommand(command);
    EXPECT_TRUE(state_.LinkFailed) << command;
    // Four exchanges with their error handling, four recall queries: well
    // under three seconds whatever the command.
    EXPECT_LT(clock_.NowMs() - start, 3000) << command;
  }
  EXPECT_TRUE(Taken().empty());
}

// A command lost before the unit took it can be neither confirmed nor safely
// repeated: it ends in LinkFailed, and the unit has done it never. When it
// repeats the command before it, the recall could not tell the two apart, so
// the identification query goes between them first.
TEST_F(ControllerSimTest, CommandLostBeforeTheUnitTookItEndsInLinkFailed) {
  struct Case {
    const char* what;
    const char* first;
    const char* second;
  } cases[] = {
      {"a different move", "0L100,5", "0L7"},
      {"the same move again", "0L100,5", "0L100,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Connect());
    ASSERT_EQ(Move(c.first), LinkCode::Done);
    sim_->Faults().Script(FaultKind::CommandLost, c.second);
    int64_t start = clock_.NowMs();
    link_->SendCommand(c.second);
    EXPECT_TRUE(state_.LinkFailed);
    EXPECT_LT(clock_.NowMs() - start, 3000);
    EXPECT_EQ(Taken(), (std::vector<Axes>{{100, 5, 0, 0}}));
    // The greeting's own query, and one more between two equal moves.
    const auto& written = loop_->Written();
    EXPECT_EQ(std::count(written.begin(), written.end(), FramePacket("0?", true)),
              std::string(c.first) == c.second ? 2 : 1);
    EXPECT_EQ(state_.Counters.Repaired, 0u);
  }
}

TEST_F(ControllerSimTest, LostAnswerOfARepeatedMoveIsRepairedAndTheMoveRunsTwiceNotThrice) {
  ASSERT_TRUE(Connect());
  ASSERT_EQ(Move("0L5"), LinkCode::Done);
  sim_->Faults().Script(FaultKind::AnswerLost, "0L5");
  EXPECT_EQ(Move("0L5"), LinkCode::Done);
  EXPECT_FALSE(state_.LinkFailed);
  EXPECT_EQ(Taken(), (std::vector<Axes>{{5, 0, 0, 0}, {5, 0, 0, 0}}));
  EXPECT_EQ(state_.Counters.Repaired, 1u);
  EXPECT_EQ(TraceCount("; ===Opraveno=== "), 1u);
}

// Every damaged answer gives its code, its error record and a recall that
// settles it.
TEST_F(ControllerSimTest, DamagedAnswersAreRecordedAndRepaired) {
  struct Case {
    FaultKind fault;
    int code;
  } cases[] = {
      {FaultKind::AnswerLost, LinkCode::NoAnswer},
      {FaultKind::AnswerCorrupted, LinkCode::ChecksumError},
      {FaultKind::GarbageLine, LinkCode::Nonsense},
      {FaultKind::AnswerLate, LinkCode::NoAnswer},  // 400 ms: after the time-out, in the drain
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sim::FaultName(c.fault));
    std::filesystem::remove(dir_ / "Error.log");
    ASSERT_TRUE(Connect());
    sim_->Faults().Script(c.fault, "0L12,-3");
    EXPECT_EQ(Move("0L12,-3"), LinkCode::Done);
    EXPECT_EQ(Taken(), (std::vector<Axes>{{12, -3, 0, 0}}));
    EXPECT_EQ(state_.Counters.Repaired, 1u);
    EXPECT_EQ(state_.Counters.Errors, 1u);
    std::vector<std::string> record = dir_.ReadLines("Error.log");
    ASSERT_GE(record.size(), 4u);
    EXPECT_EQ(record[1], "Povel=0L12,-3");
    // A corrupted checksum digit may read as a status digit gone bad.
    if (c.fault != FaultKind::AnswerCorrupted) {
      EXPECT_EQ(record[3], "TypChyby=$" + ByteToHex(static_cast<uint8_t>(c.code)));
    }
    // The next command is not confused by anything left on the line.
    EXPECT_EQ(link_->SendCommand("1P4"), LinkCode::Done);
    EXPECT_TRUE(state_.LastAnswer.starts_with("0:"));
  }
}

// An answer that comes after its time-out and after the read that throws
// away what follows an error is still on its way while the next commands go.
// It must not be taken for the answer of any of them.
TEST_F(ControllerSimTest, OverdueAnswerIsNotTakenForTheStatusOfTheNextMove) {
  config_.Faults.OverdueMs = 1000;
  config_.Faults.LateMs = 400;
  ASSERT_TRUE(Connect());
  sim_->Faults().Script(FaultKind::AnswerOverdue, "0L1");
  ASSERT_EQ(Move("0L1"), LinkCode::Done);  // settled by the recall; its "0" still on the way
  // The next move goes before the overdue "0" arrives; the unit answers it
  // busy, and that answer comes after the overdue one.
  clock_.Advance(200);
  sim_->Faults().Script(FaultKind::Busy, "0L2");
  sim_->Faults().Script(FaultKind::AnswerLate, "0L2");
  EXPECT_EQ(Move("0L2"), LinkCode::Done);
  EXPECT_FALSE(state_.LinkFailed);
  EXPECT_EQ(Taken(), (std::vector<Axes>{{1, 0, 0, 0}, {2, 0, 0, 0}}));
  // The overdue "0" of the first move, with its checksum, went unread.
  EXPECT_EQ(TraceCount("; ===Zahozeno=== 0," + ByteToHex(LineChecksum("0,"))), 1u);
}

// The same for a setting: its answer is a bare status as well.
TEST_F(ControllerSimTest, OverdueAnswerIsNotTakenForTheStatusOfTheNextSetting) {
  config_.Faults.OverdueMs = 1000;
  config_.Faults.LateMs = 400;
  ASSERT_TRUE(Connect());
  sim_->Faults().Script(FaultKind::AnswerOverdue, "0L1");
  ASSERT_EQ(Move("0L1"), LinkCode::Done);
  clock_.Advance(200);
  // Out of range (1..999 %), and answered so late that the overdue "0" comes first.
  sim_->Faults().Script(FaultKind::AnswerLate, "0XM2000");
  link_->SendCommand("0XM2000");
  EXPECT_TRUE(state_.LinkFailed);
  EXPECT_EQ(sim_->Machine().Override(), 100);
}

// The recall's answer comes late too: the first recall's answer settles the
// move, the second's is still on its way when the next move goes, and that
// move is lost on the line. An echo is no move's status: the lost move ends
// in LinkFailed, never as done.
TEST_F(ControllerSimTest, LateRecallAnswerIsNotTakenForTheStatusOfTheNextMove) {
  config_.Faults.OverdueMs = 700;
  config_.Faults.LateMs = 400;
  settings_.ChecksumEnabled = false;
  ASSERT_TRUE(Connect());
  sim_->Faults().Script(FaultKind::AnswerLost, "0L10");
  sim_->Faults().Script(FaultKind::AnswerOverdue, "0>");
  sim_->Faults().Script(FaultKind::AnswerLate, "0>");
  ASSERT_EQ(Move("0L10"), LinkCode::Done);
  ASSERT_FALSE(state_.LinkFailed);
  sim_->Faults().Script(FaultKind::CommandLost, "0L0,10");
  link_->SendCommand("0L0,10");
  EXPECT_TRUE(state_.LinkFailed);
  EXPECT_EQ(Taken(), (std::vector<Axes>{{10, 0, 0, 0}}));
  EXPECT_EQ(TraceCount("; ===Zahozeno=== 0>:0L10=0"), 1u);
}

TEST_F(ControllerSimTest, BlockWhoseAnswerIsLostIsConfirmedByRecallAndTheClosingCommandFollows) {
  ASSERT_TRUE(Connect());
  state_.BlockEnabled = true;
  EXPECT_EQ(Move("0C1"), LinkCode::Done);
  EXPECT_EQ(Move("0C2"), LinkCode::Done);
  sim_->Faults().Script(FaultKind::AnswerLost, "0*E2");
  EXPECT_EQ(Move("0L3"), LinkCode::Done);
  EXPECT_FALSE(state_.LinkFailed);
  EXPECT_EQ(Taken(), (std::vector<Axes>{{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}));
  EXPECT_EQ(state_.Counters.Repaired, 1u);
  EXPECT_EQ(state_.BlockCount, 0);
}

TEST_F(ControllerSimTest, BusyBlockGoesAgainAfterAPositionPoll) {
  ASSERT_TRUE(Connect());
  state_.BlockEnabled = true;
  Move("0C1");
  Move("0C2");
  sim_->Faults().Script(FaultKind::Busy, "0*E2");
  EXPECT_EQ(Move("0L3"), LinkCode::Done);
  EXPECT_EQ(Taken(), (std::vector<Axes>{{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}));
  EXPECT_TRUE(WireHas(FramePacket("1P4", true)));
  EXPECT_EQ(sim_->Machine().BlocksTaken(), 1u);
}

TEST_F(ControllerSimTest, BlockWithALostLineEndsInLinkFailedAndNothingOfItRuns) {
  ASSERT_TRUE(Connect());
  state_.BlockEnabled = true;
  Move("0C1");
  Move("0C2");
  sim_->Faults().Script(FaultKind::CommandLost, "0C2");
  Move("0L3");
  EXPECT_TRUE(state_.LinkFailed);
  EXPECT_TRUE(Taken().empty());  // the unit refused the block; the closing move was not sent
  EXPECT_EQ(state_.BlockCount, 0);
}

TEST_F(ControllerSimTest, TwoEqualBlocksInARowAreKeptApartByTheQuery) {
  ASSERT_TRUE(Connect());
  state_.BlockEnabled = true;
  for (int round = 0; round < 2; ++round) {
    Move("0C1");
    Move("0C2");
    if (round == 1) sim_->Faults().Script(FaultKind::CommandLost, "0*E2");
    Move("0L3");
  }
  // The second block never reached its end: a recall shows the query, not the
  // first block, and nothing of the second runs.
  EXPECT_TRUE(state_.LinkFailed);
  EXPECT_EQ(Taken(), (std::vector<Axes>{{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}));
}

// Full blocks one after another close alternately at the limit and one
// command short, so that no two in a row end alike and none needs the query
// before it. The recall still tells each from the one before: when a whole
// block is lost, the echo shows the end of the block before, which differs,
// and the lost block is not taken as done.
TEST_F(ControllerSimTest, FullBlocksInARowEndUnlikeAndNeedNoQuery) {
  for (bool lose : {false, true}) {
    SCOPED_TRACE(lose ? "the second block lost" : "all arrive");
    ASSERT_TRUE(Connect());
    state_.BlockEnabled = true;
    // The greeting's query, and one block whose end the first full block repeats.
    Move("0C9");
    Move("0C9");
    Move("0C9");
    Move("0C9");  // fills the block: it goes with "*E4"
    const size_t before = Taken().size();
    const size_t queries = std::count(loop_->Written().begin(), loop_->Written().end(),
                                      FramePacket("0?", true));
    if (lose) {
      for (const char* line : {"0*S", "0C1", "0C2", "0C3", "0*E3"}) {
        sim_->Faults().Script(FaultKind::CommandLost, line);
      }
    }
    std::vector<Axes> sent;
    for (int i = 1; i <= 11 && !state_.LinkFailed; ++i) {
      Move("0C" + std::to_string(i));
      sent.push_back({i, 0, 0, 0});
    }
    if (!lose) {
      ASSERT_FALSE(state_.LinkFailed);
      ASSERT_EQ(link_->SendCommand(""), LinkCode::Done);
      // Blocks of 3, 4, 3 and 1 commands after the first of 4.
      for (const char* end : {"0*E3", "0*E4", "0*E1"}) {
        EXPECT_TRUE(WireHas(FramePacket(end, true))) << end;
      }
      const std::vector<Axes> taken = Taken();
      EXPECT_EQ(std::vector<Axes>(taken.begin() + static_cast<std::ptrdiff_t>(before), taken.end()),
                sent);
      EXPECT_EQ(std::count(loop_->Written().begin(), loop_->Written().end(),
                           FramePacket("0?", true)),
                queries);
    } else {
      EXPECT_TRUE(state_.LinkFailed);
      EXPECT_EQ(Taken().size(), before);
      EXPECT_EQ(state_.Counters.Repaired, 0u);
      EXPECT_FALSE(sim_->Faults().ScriptsLeft());
    }
  }
}

TEST_F(ControllerSimTest, BlockAnsweredBusyOnAnInterruptIsKeptUntilAnEmptyCommand) {
  ASSERT_TRUE(Connect());
  // The stop key (input 4, active low) interrupts moves.
  ASSERT_EQ(link_->SendCommand("1SW0,10"), LinkCode::Done);
  ASSERT_EQ(Move("0L100000"), LinkCode::Done);
  sim_->Machine().Press(config_.StopInput);
  state_.BlockEnabled = true;
  Move("0C1");
  Move("0C2");
  EXPECT_EQ(link_->SendCommand("0L3"), LinkCode::Busy);
  EXPECT_TRUE(state_.InterruptPending);
  EXPECT_TRUE(state_.BlockPending);
  EXPECT_EQ(state_.BlockCount, 4);

  sim_->Machine().Release(config_.StopInput);
  EXPECT_EQ(link_->SendCommand("1SR4"), LinkCode::Done);
  EXPECT_EQ(state_.LastAnswer, "8:10");  // the cause, with the interrupt still latched
  EXPECT_EQ(link_->SendCommand("0K"), LinkCode::Done);  // goes at once past the kept block
  EXPECT_EQ(link_->SendCommand(""), LinkCode::Done);
  EXPECT_FALSE(state_.BlockPending);
  EXPECT_EQ(Move("0L3"), LinkCode::Done);
  std::vector<Axes> taken = Taken();
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[1], (Axes{1, 0, 0, 0}));
  EXPECT_EQ(taken[3], (Axes{3, 0, 0, 0}));
}

TEST_F(ControllerSimTest, MoveThatClosesABlockKeptOnAnInterruptGoesWithTheBlockOnce) {
  ASSERT_TRUE(Connect());
  ASSERT_EQ(link_->SendCommand("1SW0,10"), LinkCode::Done);
  ASSERT_EQ(Move("0L100000"), LinkCode::Done);
  sim_->Machine().Press(config_.StopInput);
  state_.BlockEnabled = true;
  settings_.BlockLimit = 4;
  Move("0C1");
  Move("0C2");
  Move("0C3");
  // The fourth command fills the block and closes it; the unit answers the
  // block busy. The move is in the kept block: taken as far as its caller
  // can tell, so that it is not offered again.
  EXPECT_EQ(link_->SendCommand("0C4"), LinkCode::Done);
  EXPECT_TRUE(state_.InterruptPending);
  EXPECT_TRUE(state_.BlockPending);

  sim_->Machine().Release(config_.StopInput);
  EXPECT_EQ(link_->SendCommand("0G"), LinkCode::Done);
  EXPECT_EQ(link_->SendCommand(""), LinkCode::Done);
  std::vector<Axes> taken = Taken();
  EXPECT_EQ(std::vector<Axes>(taken.begin() + 1, taken.end()),
            (std::vector<Axes>{{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}}));
}

// --- the soak ------------------------------------------------------------------

std::string MoveText(char letter, const Axes& d) {
  // Trailing zero axes are left out, dx always written.
  size_t last = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (d[i] != 0) last = i;
  }
  std::string text = "0";
  text += letter;
  for (size_t i = 0; i <= last; ++i) {
    if (i > 0) text += ',';
    text += std::to_string(d[i]);
  }
  return text;
}

struct SoakCase {
  const char* name;
  bool blocks;
  bool checksums;
  bool overdue;  // answers also come after the link has given them up
};

void PrintTo(const SoakCase& c, std::ostream* out) {
  *out << c.name;
}

class ControllerSoakTest : public ControllerSimTest,
                           public ::testing::WithParamInterface<SoakCase> {};

// Exactly once: 10,000 moves, many repeating the one before (as patterns and
// arcs do), sent one by one or in blocks, over a line that loses 1% of the
// answers, damages 1% and answers 1% busy; in some runs 1% of the answers
// also come after the link has given them up and thrown away what followed.
// With checksums the damage is any changed character; without, a status
// digit turned into an error code (a digit turned into another valid one
// cannot be seen without checksums). The unit must have taken exactly the
// moves in order, and every repair must show in the trace and the counters.
TEST_P(ControllerSoakTest, TenThousandMovesArriveExactlyOnce) {
  const SoakCase& c = GetParam();
  constexpr double kTimeFactor = 50;
  config_.Seed = 20260305;
  config_.Faults.AnswerLost = 0.01;
  config_.Faults.Busy = 0.01;
  if (c.checksums) {
    config_.Faults.AnswerCorrupted = 0.01;
  } else {
    config_.Faults.StatusError = 0.01;
  }
  if (c.overdue) {
    config_.Faults.AnswerOverdue = 0.01;
    // 1.5 s of the link's clock: after the time-out and the read thrown away
    // of a block (1000 + 200 ms) as of a single command.
    config_.Faults.OverdueMs = 1500 * kTimeFactor;
  }
  config_.QueueCapacity = 64;
  config_.TraceCapacity = 1000000;
  settings_.BlockLimit = 8;
  settings_.ChecksumEnabled = c.checksums;
  ASSERT_TRUE(Connect(kTimeFactor));
  state_.BlockEnabled = c.blocks;
  // The faults of the greeting are not counted: its checksum mode lines are
  // not even read as answers.
  log_.Clear();
  sim_->Trace().Clear();
  const uint64_t errorsBefore = state_.Counters.Errors;
  const uint64_t repairedBefore = state_.Counters.Repaired;
  const size_t recordsBefore = ErrorRecords();

  std::mt19937 random(7);
  std::uniform_int_distribution<int> step(-40, 40);
  std::vector<Axes> sent;
  Axes sum{};
  Axes move{};
  for (int i = 0; i < 10000; ++i) {
    if (i == 0 || random() % 10 >= 4) {  // 40% repeat the move before
      move = {step(random), step(random), random() % 8 == 0 ? step(random) : 0, 0};
    }
    // In blocks: continuing moves, every 25th one stopping, so that full
    // blocks of the same length follow one another.
    char letter = c.blocks && i % 25 != 24 ? 'C' : 'L';
    int code = Move(MoveText(letter, move));
    ASSERT_EQ(code, LinkCode::Done) << "move " << i;
    ASSERT_FALSE(state_.LinkFailed) << "move " << i;
    sent.push_back(move);
    for (int a = 0; a < 4; ++a) sum[a] += move[a];
  }
  ASSERT_EQ(link_->SendCommand(""), LinkCode::Done);  // a block still open goes now

  // Every move taken once, in order, and the machine ends where they lead.
  EXPECT_EQ(Taken(), sent);
  clock_.Advance(10'000'000);
  sim_->Machine().AdvanceTo(static_cast<double>(clock_.NowMs()) * kTimeFactor);
  Axes end = sim_->Machine().Position();
  for (int a = 0; a < 4; ++a) EXPECT_EQ(end[a], config_.StartPosition[a] + sum[a]) << "axis " << a;

  // Every damaged answer left an error record; every damaged answer of a
  // command (not of a recall query or of the separating query) was repaired.
  size_t damaged = 0;
  size_t damagedCommands = 0;
  std::string lastReceived;
  for (const std::string& line : sim_->Trace().Lines()) {
    if (line.starts_with("rx ")) lastReceived = line;
    if (line.starts_with("fault answer-lost") || line.starts_with("fault answer-corrupted") ||
        line.starts_with("fault status-error") || line.starts_with("fault overdue")) {
      ++damaged;
      // Commands to the counter are repeated, not recalled.
      bool command = lastReceived.starts_with("rx !0") && !lastReceived.starts_with("rx !0>") &&
                     !lastReceived.starts_with("rx !0?");
      if (command) ++damagedCommands;
    }
  }
  EXPECT_GT(damagedCommands, c.blocks ? 30u : 150u);
  EXPECT_EQ(state_.Counters.Repaired - repairedBefore, damagedCommands);
  EXPECT_EQ(TraceCount("; ===Opraveno=== "), damagedCommands);
  EXPECT_EQ(state_.Counters.Errors - errorsBefore, damaged);
  EXPECT_EQ(ErrorRecords() - recordsBefore, damaged);
  EXPECT_GT(sim_->Faults().Injected(FaultKind::Busy), c.blocks ? 10u : 80u);
  if (c.overdue) {
    EXPECT_GT(sim_->Faults().Injected(FaultKind::AnswerOverdue), c.blocks ? 15u : 50u);
  }
  EXPECT_EQ(sim_->Machine().BlocksTaken() > 1000, c.blocks);
}

INSTANTIATE_TEST_SUITE_P(Storms, ControllerSoakTest,
                         ::testing::Values(SoakCase{"Single", false, true, false},
                                           SoakCase{"Blocks", true, true, false},
                                           SoakCase{"OverdueSingle", false, true, true},
                                           SoakCase{"OverdueBlocks", true, true, true},
                                           SoakCase{"NoChecksumsSingle", false, false, true},
                                           SoakCase{"NoChecksumsBlocks", true, false, true}),
                         [](const ::testing::TestParamInfo<SoakCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace tessil
