// tessil-cli config, run as the user runs it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/TextFile.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::SourcePath;
using testing::TempDir;

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs tessil-cli with the program folder `home` (no host settings there
// unless the test puts them).
CliRun RunCli(const TempDir& home, const std::string& args) {
  const char* cli = std::getenv("TESSIL_CLI");
  CliRun run;
  if (cli == nullptr) {
    ADD_FAILURE() << "TESSIL_CLI is not set";
    return run;
  }
  std::string errFile = (home / "stderr.txt").string();
  std::string command = "TESSIL_HOME='" + home.Path().string() + "' '" + cli + "' config " + args +
                        " 2>'" + errFile + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = home.ReadBytes("stderr.txt");
  return run;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The demo file is the full parameter file in the program's own form: the
// command prints it unchanged, and what it prints reads back to the same.
TEST(CmdConfigTest, PrintsTheDemoFileAsItStandsAndItsOutputReadsBackTheSame) {
  TempDir home;
  std::filesystem::path demo = SourcePath("data/demo/Default.cfg");
  CliRun first = RunCli(home, "'" + demo.string() + "'");
  ASSERT_EQ(first.status, 0) << first.err;
  std::vector<std::string> demoLines;
  ASSERT_TRUE(ReadTextFile(demo, demoLines));
  EXPECT_EQ(first.out, Joined(demoLines));
  EXPECT_NE(first.out.find("  ComPort=LAN\n  Baud="), std::string::npos);

  std::vector<std::string> printed;
  size_t start = 0;
  for (size_t nl; (nl = first.out.find('\n', start)) != std::string::npos; start = nl + 1) {
    printed.push_back(first.out.substr(start, nl - start));
  }
  ASSERT_FALSE(WriteTextFile(home / "Printed.cfg", printed));
  CliRun second = RunCli(home, "'" + (home / "Printed.cfg").string() + "'");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, first.out);
}

TEST(CmdConfigTest, CheckListsRefusedLinesAndAMissingFileFails) {
  TempDir home;
  home.WriteBytes("Bad.cfg", "MACHINE\r\n  LimitZ=10\r\n  Baud=14400\r\nENDMACHINE\r\n");
  CliRun run = RunCli(home, "'" + (home / "Bad.cfg").string() + "' --check");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\n  LimitZ=-50\n"), std::string::npos);
  EXPECT_NE(run.err.find("Bad.cfg:2: not a number <= 0:   LimitZ=10\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Bad.cfg:3: not one of the serial speeds"), std::string::npos);

  CliRun plain = RunCli(home, "'" + (home / "Bad.cfg").string() + "'");
  EXPECT_EQ(plain.err, "");  // without --check nothing is listed

  CliRun missing = RunCli(home, "'" + (home / "Missing.cfg").string() + "'");
  EXPECT_NE(missing.status, 0);
  EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace tessil
