// The protocol over the real transports to linksim running as a program of
// its own: its pseudo-terminal as a serial port, its TCP port as a LAN
// adapter. Real time throughout, so the runs are short.

#include <gtest/gtest.h>

#include <random>

#include "link/Controller.h"
#include "tests/support/LinksimProcess.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::LinksimProcess;
using testing::ScriptedOperator;
using testing::TempDir;

// Holds what one ControllerLink needs, in declaration order: paths is built from dir, and log from
// paths, clock and op, so these members must keep their order.
struct Rig {
  Rig() : paths(dir.Path()), log(paths, clock, &op) {}
  // The link is made on first use, so a test can fill settings before it exists.
  ControllerLink& Link() {
    if (!link) {
      link = std::make_unique<ControllerLink>(settings, state, log, paths, clock, &op, nullptr);
    }
    return *link;
  }
  TempDir dir;
  Paths paths;
  SystemClock clock;
  ScriptedOperator op;
  TLog log;
  LinkSettings settings;
  LinkState state;
  std::unique_ptr<ControllerLink> link;
};

class LinkSystemTest : public ::testing::TestWithParam<LinkKind> {};

// 150 moves, a third of them repeating the one before, over a line that
// corrupts, loses, garbles and refuses some answers: every move arrives once.
TEST_P(LinkSystemTest, MovesArriveExactlyOnceOverARealLine) {
  Rig rig;
  // The simulator is started as its own program, with a pseudo-terminal inside the temporary
  // directory, a time factor, a queue size, a fixed seed and rates for corrupted, lost, garbled
  // and busy answers.
  LinksimProcess sim({"--pty-link", (rig.dir / "ttyKovalt").string(), "--time-factor", "100",
                      "--queue", "64", "--seed", "11", "--fault", "answer-corrupted=0.02",
                      "--fault", "answer-lost=0.01", "--fault", "garbage=0.01", "--fault",
                      "busy=0.02"});
  ASSERT_TRUE(sim.Ready());
  rig.settings.ChecksumEnabled = true;
  rig.settings.Kind = GetParam();
  if (GetParam() == LinkKind::Serial) {
    rig.settings.ComPort = "COM1";
    rig.settings.ComDevice[0] = (rig.dir / "ttyKovalt").string();
    rig.settings.Baud = 115200;
  } else {
    rig.settings.ComPort = "LAN";
    rig.settings.LanNameIP = "127.0.0.1";
    rig.settings.LanPort = sim.TcpPort();
  }
  ASSERT_TRUE(rig.Link().ConnectController());
  // After the greeting the simulator must report checksums on in both directions.
  EXPECT_NE(sim.Control("state").find("checksum=1,1"), std::string::npos);

  std::mt19937 random(5);
  std::string expected;
  std::string command;
  for (int i = 0; i < 150; ++i) {
    // The first move is always new; after that about one in three repeats the previous command, so
    // the same move text is sent twice in a row and must be taken twice.
    if (i == 0 || random() % 3 != 0) {
      int dx = static_cast<int>(random() % 200) - 100;
      int dy = static_cast<int>(random() % 200) - 100;
      command = "0L" + std::to_string(dx) + "," + std::to_string(dy);
    }
    int code;
    while ((code = rig.Link().SendCommand(command)) == LinkCode::Busy) rig.clock.SleepMs(5);
    ASSERT_EQ(code, LinkCode::Done) << "move " << i;
    ASSERT_FALSE(rig.state.LinkFailed);
    // The simulator lists each move it took, so "0L-5,17" is expected as "-5,17,0,0"; a lost or
    // doubled move breaks the match.
    expected += command.substr(2) + ",0,0\n";
  }
  EXPECT_EQ(sim.Control("taken"), expected);
  EXPECT_EQ(rig.Link().SendCommand("1P4"), LinkCode::Done);
  EXPECT_TRUE(rig.state.LastAnswer.starts_with("0:"));
  // At least one recorded error shows that the faults actually happened and were repaired.
  EXPECT_GT(rig.state.Counters.Errors, 0u);
  rig.Link().DisconnectController();
}

TEST_P(LinkSystemTest, ControllerThatDiesEndsInLinkFailedWithinTheTimeOuts) {
  Rig rig;
  LinksimProcess sim;
  ASSERT_TRUE(sim.Ready());
  rig.settings.Kind = GetParam();
  rig.settings.ComPort = GetParam() == LinkKind::Serial ? sim.Pty() : "LAN";
  rig.settings.LanNameIP = "127.0.0.1";
  rig.settings.LanPort = sim.TcpPort();
  ASSERT_TRUE(rig.Link().ConnectController());
  // Once the simulator is killed, one command must reach LinkFailed within 4 seconds, which bounds
  // the time-outs and recalls taken together.
  sim.Kill();
  int64_t start = rig.clock.NowMs();
  rig.Link().SendCommand("0L100");
  EXPECT_TRUE(rig.state.LinkFailed);
  EXPECT_LT(rig.clock.NowMs() - start, 4000);
}

INSTANTIATE_TEST_SUITE_P(SerialAndLan, LinkSystemTest,
                         ::testing::Values(LinkKind::Serial, LinkKind::Lan),
                         [](const ::testing::TestParamInfo<LinkKind>& info) {
                           return info.param == LinkKind::Serial ? "Serial" : "Lan";
                         });

}  // namespace
}  // namespace tessil
