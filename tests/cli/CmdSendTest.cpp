// tessil-cli send against linksim running as a program, over TCP and over its
// pseudo-terminal, with the link settings of a machine parameter file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/LinksimProcess.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::CliRun;
using testing::DemoCfg;
using testing::LinksimProcess;
using testing::RunCli;
using testing::TempDir;

// Puts the send subcommand in front of the given commands.
CliRun Send(const TempDir& home, std::vector<std::string> args) {
  args.insert(args.begin(), "send");
  return RunCli(home, args);
}

// The demo's parameter file with the link keys replaced.
void WriteCfg(const TempDir& home, const std::string& name, const std::string& comPort, int lanPort,
              bool checksums) {
  // Writes the demo parameter file with the link port, the network port and the checksum setting
  // overridden.
  home.WriteBytes(name, DemoCfg({{"ComPort", comPort},
                                 {"LanPort", std::to_string(lanPort)},
                                 {"CheckSum", checksums ? "TRUE" : "FALSE"}}));
}

// linksim listens on TCP and on a pseudo-terminal in home_; Host.cfg maps COM2 to that terminal,
// Default.cfg talks over the network without checksums and Serial.cfg over COM2 with checksums.
class CmdSendTest : public ::testing::Test {
 protected:
  CmdSendTest() : sim_({"--pty-link", (home_ / "ttySim").string(), "--time-factor", "50"}) {
    std::string pty = (home_ / "ttySim").string();
    home_.WriteBytes("Host.cfg", "HOST\r\n  COM2=" + pty + "\r\nENDHOST\r\n");
    WriteCfg(home_, "Default.cfg", "LAN", sim_.TcpPort(), false);
    WriteCfg(home_, "Serial.cfg", "COM2", 0, true);
  }

  // home_ is declared before sim_, so it exists when sim_'s initializer builds the terminal path
  // in it.
  TempDir home_;
  LinksimProcess sim_;
};

// Each output line holds the command, a tab, the status, a tab and the reply; the simulator's
// checksum state shows which setting each link used.
TEST_F(CmdSendTest, TalksToTheSimulatorOverTcpAndOverItsPseudoTerminal) {
  ASSERT_TRUE(sim_.Ready());
  CliRun lan = Send(home_, {"0?", "1P4", "0L100,20"});
  EXPECT_EQ(lan.status, 0) << lan.err;
  EXPECT_EQ(lan.out, "0?\t0\t0IP-SIM 1.0\n1P4\t0\t0:8000,8000,-800,0\n0L100,20\t0\t0\n");
  EXPECT_NE(sim_.Control("state").find("checksum=0,0"), std::string::npos);

  CliRun serial = Send(home_, {"--cfg", "Serial.cfg", "0L-100,-20", "0?"});
  EXPECT_EQ(serial.status, 0);
  EXPECT_EQ(serial.out, "0L-100,-20\t0\t0\n0?\t0\t0IP-SIM 1.0\n");
  EXPECT_NE(sim_.Control("state").find("checksum=1,1"), std::string::npos);
  // Moves from both links are taken in the order they were sent.
  EXPECT_EQ(sim_.Control("taken"), "100,20,0,0\n-100,-20,0,0\n");
}

TEST_F(CmdSendTest, BlocksAreFlushedAtTheEnd) {
  ASSERT_TRUE(sim_.Ready());
  CliRun run = Send(home_, {"--blocks", "0C1", "0C2"});
  EXPECT_EQ(run.status, 0);
  // With --blocks the commands get empty replies until the block is flushed at the end, shown as
  // the final "" line.
  EXPECT_EQ(run.out, "0C1\t0\t\n0C2\t0\t\n\"\"\t0\t0\n");
  EXPECT_EQ(sim_.Control("taken"), "1,0,0,0\n2,0,0,0\n");
  EXPECT_NE(sim_.Control("state").find("blocks=1"), std::string::npos);
}

TEST_F(CmdSendTest, CommandThatFailsForGoodEndsTheRunWithStatusOne) {
  ASSERT_TRUE(sim_.Ready());
  // The simulator loses the next 0L7 for good, so the link fails at the first command.
  ASSERT_EQ(sim_.Control("fault next command-lost 0L7"), "ok\n");
  CliRun run = Send(home_, {"0L7", "0?"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\tLinkFailed\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("0?\t"), std::string::npos);  // nothing after the failed command
  EXPECT_NE(run.err.find("tessil-cli send: the link to 127.0.0.1:" +
                         std::to_string(sim_.TcpPort()) + " (LAN) failed\n"),
            std::string::npos)
      << run.err;
  // The lost command never reached the machine.
  EXPECT_EQ(sim_.Control("taken"), "");
}

// COM1 points at a device that does not exist, so nothing answers and the run ends with status 1
// and empty standard output.
TEST(CmdSendNoControllerTest, NoControllerIsStatusOne) {
  TempDir home;
  WriteCfg(home, "Default.cfg", "COM1", 0, false);
  home.WriteBytes("Host.cfg", "HOST\r\n  COM1=/dev/no-such-port\r\nENDHOST\r\n");
  CliRun run = Send(home, {"0?"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // Where it looked, before it looked and in the failure.
  EXPECT_TRUE(
      run.err.starts_with("tessil-cli send: connecting to /dev/no-such-port (COM1, 38400 Bd)...\n"))
      << run.err;
  EXPECT_NE(run.err.find("tessil-cli send: no answer from the controller at "
                         "/dev/no-such-port (COM1, 38400 Bd)\n"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace tessil
