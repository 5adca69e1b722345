// tessil-cli run against linksim running as a program: the demo program with
// the reference runs, data outside the travel, Ctrl+C and a controller that
// dies in the middle of a run.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/LinksimProcess.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::BuiltProgram;
using testing::CliRun;
using testing::DemoCfg;
using testing::ExecCli;
using testing::LinksimProcess;
using testing::SourcePath;
using testing::TempDir;

// tessil-cli run `args`... in `home`.
CliRun RunCommand(const TempDir& home, std::vector<std::string> args,
                  const std::function<void(pid_t)>& during = {}) {
  args.insert(args.begin(), "run");
  return testing::RunCli(home, args, during);
}

// The value of `key=` in linksim's state line.
std::string StateValue(LinksimProcess& sim, const std::string& key) {
  std::string state = sim.Control("state");
  size_t at = state.find(" " + key + "=");
  if (at == std::string::npos) return {};
  at += key.size() + 2;
  return state.substr(at, state.find_first_of(" \n", at) - at);
}

// Waits until the simulator has taken `moves` moves of the run (at most 30 s
// of real time, for a loaded machine), so that what the test does next
// happens while the program runs.
bool WaitForMoves(LinksimProcess& sim, int moves) {
  for (int i = 0; i < 3000; ++i) {
    const std::string taken = StateValue(sim, "taken");
    if (!taken.empty() && std::stoi(taken) >= moves) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The demo program folder, its machine parameter file pointing at `port`.
void DemoHome(const TempDir& home, int port) {
  for (const char* name : {"Demo.nc", "Gcode.cfg", "Host.cfg"}) {
    std::ifstream in(SourcePath(std::string("data/demo/") + name), std::ios::binary);
    home.WriteBytes(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  home.WriteBytes("Default.cfg", DemoCfg({{"LanPort", std::to_string(port)}}));
}

// A program of many short feed moves: 10 mm at 5 mm/s each.
void LongProgram(const TempDir& home) {
  std::string text = "T1\r\nG0 X10 Y10 Z0\r\nF5\r\n";
  for (int i = 0; i < 300; ++i) text += i % 2 == 0 ? "G1 X20\r\n" : "G1 X10\r\n";
  home.WriteBytes("Long.nc", text);
}

// tessil-cli run with a terminal of its own; `respond` sees everything it
// wrote so far and returns the keys to type (empty: none now).
CliRun RunCliOnTerminal(const TempDir& home, const std::vector<std::string>& args,
                        const std::function<std::string(const std::string&)>& respond) {
  CliRun run;
  std::string cli = BuiltProgram("TESSIL_CLI");
  if (cli.empty()) {
    ADD_FAILURE() << "TESSIL_CLI is not set";
    return run;
  }
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    std::vector<std::string> all = {"run"};
    all.insert(all.end(), args.begin(), args.end());
    ExecCli(cli, home, all);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // the program has ended
      run.out.append(buffer, static_cast<size_t>(n));
    }
    std::string keys = respond(run.out);
    if (!keys.empty() && write(master, keys.data(), keys.size()) < 0) break;
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The positions where each move linksim finished left the axes, in order.
std::vector<std::string> MoveEnds(LinksimProcess& sim) {
  std::vector<std::string> ends;
  std::istringstream trace(sim.Control("trace"));
  std::string line;
  while (std::getline(trace, line)) {
    if (line.starts_with("do 0 moved ")) ends.push_back(line.substr(line.find("-> ") + 3));
  }
  return ends;
}

// The demo folder with input 9 ("INTR9") interrupting moves, a short
// spindle run-up, and a short program whose G1 X30 passes X 70 mm of the
// machine (14000 steps).
void InterruptHome(const TempDir& home, int port) {
  DemoHome(home, port);
  std::string cfg = home.ReadBytes("Default.cfg");
  cfg = std::regex_replace(cfg, std::regex("Intr9=0,0,INTR9"), "Intr9=1,0,INTR9");
  cfg =
      std::regex_replace(cfg, std::regex("DefaultProdlevaVretene=4"), "DefaultProdlevaVretene=0.2");
  home.WriteBytes("Default.cfg", cfg);
  home.WriteBytes("Short.nc",
                  "T1\r\nG0 X10 Y10 Z0\r\nF5\r\nM3\r\nG1 Z-1\r\nG1 X30\r\nG1 Y30\r\nG1 X10\r\n"
                  "G0 Z0\r\n");
}

TEST(CmdRunTest, InterruptAnsweredOnTheTerminalContinuesOnThePathOfAnUninterruptedRun) {
  TempDir home;
  std::vector<std::string> uninterrupted;
  {
    LinksimProcess sim({"--time-factor", "20"});
    ASSERT_TRUE(sim.Ready());
    InterruptHome(home, sim.TcpPort());
    CliRun run = RunCommand(home, {"--on-tool-change=continue", "Short.nc"});
    ASSERT_EQ(run.status, 0) << run.err;
    uninterrupted = MoveEnds(sim);
  }
  LinksimProcess sim({"--time-factor", "20"});
  ASSERT_TRUE(sim.Ready());
  InterruptHome(home, sim.TcpPort());
  ASSERT_EQ(sim.Control("raise 9 at X 14000"), "ok\n");
  bool toolAnswered = false, interruptAnswered = false;
  CliRun run = RunCliOnTerminal(home, {"Short.nc"}, [&](const std::string& out) -> std::string {
    if (!toolAnswered && out.find("[2] end") != std::string::npos) {
      toolAnswered = true;
      return "1\n";  // the tool is changed
    }
    if (!interruptAnswered && out.find("[3] Pokračovat") != std::string::npos) {
      interruptAnswered = true;
      return "3";
    }
    return {};
  });
  EXPECT_EQ(run.status, 0) << run.out;
  // The dialog with its caption, the cause and the choices allowed.
  for (const char* text :
       {"Přerušení  (1. úroveň)", "Příčina: INTR9", "[0] Ukončit, strojem nehýbat",
        "[1] Ukončit, zaparkovat", "[2] Ukončit, nalezení počátku", "[3] Pokračovat",
        "[5] Nová globální poloha Z", "> Pokračovat"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
  }
  EXPECT_NE(run.out.find("completed    0.000, 100.000,   0.000,   0.000"), std::string::npos)
      << run.out;
  // Up from where it stopped and down again; every other move ends where it
  // ends without the interrupt.
  std::vector<std::string> ends = MoveEnds(sim);
  auto lifted = std::find(ends.begin(), ends.end(), "14000,12000,0,0");
  ASSERT_NE(lifted, ends.end());
  ASSERT_NE(lifted + 1, ends.end());
  EXPECT_EQ(lifted[1], "14000,12000,24400,0");
  ends.erase(lifted, lifted + 2);
  EXPECT_EQ(ends, uninterrupted);
}

TEST(CmdRunTest, InterruptAnsweredWithoutAsking) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int input;  // raised when X reaches 70 mm
    const char* out;
    const char* counter;
  } cases[] = {
      {"--on-interrupt=park",
       {"--on-interrupt=park", "Short.nc"},
       9,
       "interrupted    0.000, 100.000,   0.000,   0.000\n",
       "0,20000,0,0"},
      // No terminal: end without moving, Z lifted above where it stopped.
      {"no terminal",
       {"--on-tool-change=continue", "Short.nc"},
       9,
       "interrupted   70.000,  60.000,   0.000,   0.000\n",
       "14000,12000,0,0"},
      // The X limit (input 0): continue is not offered, so the run ends without moving.
      {"continue, not offered",
       {"--on-interrupt=continue", "Short.nc"},
       0,
       "interrupted   70.000,  60.000,   0.000,   0.000\n",
       "14000,12000,0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    LinksimProcess sim({"--time-factor", "20"});
    ASSERT_TRUE(sim.Ready());
    InterruptHome(home, sim.TcpPort());
    if (c.input == 0) {
      std::string cfg = home.ReadBytes("Default.cfg");
      home.WriteBytes("Default.cfg",
                      std::regex_replace(cfg, std::regex("Intr0=0,0,REFX"), "Intr0=1,0,REFX"));
    }
    ASSERT_EQ(sim.Control("raise " + std::to_string(c.input) + " at X 14000"), "ok\n");
    CliRun run = RunCommand(home, c.args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, c.out) << run.err;
    EXPECT_EQ(StateValue(sim, "counter"), c.counter);
    EXPECT_EQ(StateValue(sim, "out"), "FF");
    EXPECT_NE(run.err.find("Přerušení  (1. úroveň)"), std::string::npos) << run.err;
  }
  TempDir home;
  EXPECT_EQ(RunCommand(home, {"--on-interrupt=later", "Short.nc"}).status, 2);
}

TEST(CmdRunTest, DemoProgramWithTheReferenceRunsEndsParked) {
  TempDir home;
  LinksimProcess sim({"--time-factor", "50"});
  ASSERT_TRUE(sim.Ready());
  DemoHome(home, sim.TcpPort());
  CliRun run = RunCommand(home, {"--reference", "--on-tool-change=continue", "Demo.nc"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The park position of the demo, and the simulator stands there (steps
  // of 200 per mm, the counter zeroed at the homes).
  EXPECT_EQ(run.out, "completed    0.000, 100.000,   0.000,   0.000\n");
  EXPECT_EQ(StateValue(sim, "counter"), "0,20000,0,0");
  EXPECT_EQ(StateValue(sim, "moving"), "0");
  EXPECT_EQ(StateValue(sim, "out"), "FF");  // every device off
  EXPECT_NE(run.err.find("change tool T1"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(home / "Refer.log"));
  EXPECT_TRUE(std::filesystem::exists(home / "Obrab.log"));
}

TEST(CmdRunTest, DataOutsideTheTravelAreRefusedBeforeAnythingMoves) {
  TempDir home;
  LinksimProcess sim({"--time-factor", "50"});
  ASSERT_TRUE(sim.Ready());
  DemoHome(home, sim.TcpPort());
  // The work zero is at X 50: X 360 is 410 mm from the origin, 10 beyond the travel.
  home.WriteBytes("Wide.nc", "T1\r\nG0 X0 Y0 Z0\r\nG1 X360 F10\r\n");
  CliRun run = RunCommand(home, {"--reference", "Wide.nc"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.err.find("Strojní dráhy mimo prostor stroje\nX: 10 mm za koncem dráhy (LimitX 400)"),
      std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.substr(0, 8), "refused ");
  EXPECT_EQ(sim.Control("taken"), "");
  std::ifstream events(home / "Tessil.log");
  std::string log((std::istreambuf_iterator<char>(events)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("Error:Data out of limits"), std::string::npos);
}

// Ctrl+C stops the machine at once, as the window's stop key does; the
// interrupt that follows ends without moving when nobody can be asked, or
// parks as --on-interrupt says. Either way the run ended on request.
TEST(CmdRunTest, CtrlCStopsTheMachineAtOnce) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool parks;
  } cases[] = {
      {"no terminal", {"--on-tool-change=continue", "Long.nc"}, false},
      {"--on-interrupt=park", {"--on-interrupt=park", "Long.nc"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    LinksimProcess sim({"--time-factor", "10", "--queue", "2"});
    ASSERT_TRUE(sim.Ready());
    DemoHome(home, sim.TcpPort());
    LongProgram(home);
    int takenAtStop = 0;
    CliRun run = RunCommand(home, c.args, [&](pid_t pid) {
      EXPECT_TRUE(WaitForMoves(sim, 5));
      takenAtStop = std::stoi(StateValue(sim, "taken"));
      kill(pid, SIGINT);
    });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("ended ")) << run.out;
    EXPECT_NE(run.err.find("Stop: the machine stops now"), std::string::npos) << run.err;
    if (c.parks) {
      EXPECT_EQ(run.out, "ended    0.000, 100.000,   0.000,   0.000\n");
      EXPECT_EQ(StateValue(sim, "counter"), "0,20000,0,0");
    } else {
      // The move under way, the one queued behind it and Z lifted: no more.
      EXPECT_LE(std::stoi(StateValue(sim, "taken")), takenAtStop + 3) << run.err;
    }
  }
}

// Without a terminal nobody changes the tool: the run ends there unless
// told to go on.
TEST(CmdRunTest, ToolChangeWithoutATerminalEndsTheRun) {
  TempDir home;
  LinksimProcess sim({"--time-factor", "50"});
  ASSERT_TRUE(sim.Ready());
  InterruptHome(home, sim.TcpPort());
  CliRun run = RunCommand(home, {"Short.nc"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.starts_with("ended ")) << run.out;
  EXPECT_NE(run.err.find("change tool T1"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("> end (no terminal to ask; --on-tool-change=continue goes on)"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(StateValue(sim, "out"), "FF");  // nothing switched on
}

TEST(CmdRunTest, ControllerThatDiesEndsTheRunWithStatusOne) {
  TempDir home;
  LinksimProcess sim({"--time-factor", "10", "--queue", "2"});
  ASSERT_TRUE(sim.Ready());
  DemoHome(home, sim.TcpPort());
  LongProgram(home);
  CliRun run = RunCommand(home, {"--on-tool-change=continue", "Long.nc"}, [&sim](pid_t) {
    EXPECT_TRUE(WaitForMoves(sim, 5));
    sim.Kill();
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.starts_with("LinkFailed")) << run.out;
  EXPECT_NE(run.err.find("tessil-cli run: the link to 127.0.0.1:" + std::to_string(sim.TcpPort()) +
                         " (LAN) failed\n"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace tessil
