// tessil-cli run against linksim running as a program: the demo program with
// the reference runs, data outside the travel, Ctrl+C and a controller that
// dies in the middle of a run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LinksimProcess.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::BuiltProgram;
using testing::LinksimProcess;
using testing::SourcePath;
using testing::TempDir;

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs tessil-cli with `args` in `home` (also its program folder), stdin
// empty; `during` runs in this process once the program has started.
CliRun RunCli(const TempDir& home, const std::vector<std::string>& args,
           const std::function<void(pid_t)>& during = {}) {
  CliRun run;
  std::string cli = BuiltProgram("TESSIL_CLI");
  if (cli.empty()) {
    ADD_FAILURE() << "TESSIL_CLI is not set";
    return run;
  }
  int out[2];
  if (pipe(out) != 0) return run;
  std::string errPath = (home / "stderr.txt").string();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TESSIL_HOME", home.Path().c_str(), 1);
    if (chdir(home.Path().c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDONLY);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(out[0]);
    std::vector<std::string> all = {cli, "run"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  if (during) during(pid);
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errPath, std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return run;
}

// The value of `key=` in linksim's state line.
std::string StateValue(LinksimProcess& sim, const std::string& key) {
  std::string state = sim.Control("state");
  size_t at = state.find(" " + key + "=");
  if (at == std::string::npos) return {};
  at += key.size() + 2;
  return state.substr(at, state.find_first_of(" \n", at) - at);
}

// The demo program folder, its machine parameter file pointing at `port`.
void DemoHome(const TempDir& home, int port) {
  for (const char* name : {"Demo.nc", "Gcode.cfg", "Host.cfg"}) {
    std::ifstream in(SourcePath(std::string("data/demo/") + name), std::ios::binary);
    home.WriteBytes(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  std::ifstream in(SourcePath("data/demo/Default.cfg"), std::ios::binary);
  std::string cfg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(cfg.empty());
  home.WriteBytes("Default.cfg",
                  std::regex_replace(cfg, std::regex("LanPort=[0-9]+"),
                                     "LanPort=" + std::to_string(port)));
}

// A program of many short feed moves: 10 mm at 5 mm/s each.
void LongProgram(const TempDir& home) {
  std::string text = "T1\r\nG0 X10 Y10 Z0\r\nF5\r\n";
  for (int i = 0; i < 300; ++i) text += i % 2 == 0 ? "G1 X20\r\n" : "G1 X10\r\n";
  home.WriteBytes("Long.nc", text);
}

TEST(CmdRunTest, DemoProgramWithTheReferenceRunsEndsParked) {
  TempDir home;
  LinksimProcess sim({"--time-factor", "50"});
  ASSERT_TRUE(sim.Ready());
  DemoHome(home, sim.TcpPort());
  CliRun run = RunCli(home, {"--reference", "Demo.nc"});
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
  CliRun run = RunCli(home, {"--reference", "Wide.nc"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Strojní dráhy mimo prostor stroje"), std::string::npos);
  EXPECT_EQ(sim.Control("taken"), "");
  std::ifstream events(home / "Tessil.log");
  std::string log((std::istreambuf_iterator<char>(events)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("Error:Data out of limits"), std::string::npos);
}

TEST(CmdRunTest, CtrlCEndsTheRunBetweenLinesAndParks) {
  TempDir home;
  LinksimProcess sim({"--time-factor", "10", "--queue", "2"});
  ASSERT_TRUE(sim.Ready());
  DemoHome(home, sim.TcpPort());
  LongProgram(home);
  CliRun run = RunCli(home, {"Long.nc"}, [](pid_t pid) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGINT);
  });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "ended    0.000, 100.000,   0.000,   0.000\n");
  EXPECT_EQ(StateValue(sim, "counter"), "0,20000,0,0");
  EXPECT_LT(std::stoi(StateValue(sim, "taken")), 200);
}

TEST(CmdRunTest, ControllerThatDiesEndsTheRunWithStatusOne) {
  TempDir home;
  LinksimProcess sim({"--time-factor", "10", "--queue", "2"});
  ASSERT_TRUE(sim.Ready());
  DemoHome(home, sim.TcpPort());
  LongProgram(home);
  CliRun run = RunCli(home, {"Long.nc"}, [&sim](pid_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    sim.Kill();
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.starts_with("LinkFailed")) << run.out;
}

}  // namespace
}  // namespace tessil
