// tessil-cli config, run as the user runs it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TextFile.h"
#include "tests/cli/CliRun.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::CliRun;
using testing::RunCli;
using testing::SourcePath;
using testing::TempDir;

// tessil-cli config with the program folder `home` (no host settings there
// unless the test puts them).
CliRun RunConfig(const TempDir& home, std::vector<std::string> args) {
  args.insert(args.begin(), "config");
  return RunCli(home, args);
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
  CliRun first = RunConfig(home, {demo.string()});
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
  CliRun second = RunConfig(home, {(home / "Printed.cfg").string()});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, first.out);
}

TEST(CmdConfigTest, CheckListsRefusedLinesAndAMissingFileFails) {
  TempDir home;
  home.WriteBytes("Bad.cfg", "MACHINE\r\n  LimitZ=10\r\n  Baud=14400\r\nENDMACHINE\r\n");
  CliRun run = RunConfig(home, {(home / "Bad.cfg").string(), "--check"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\n  LimitZ=-50\n"), std::string::npos);
  EXPECT_NE(run.err.find("Bad.cfg:2: not a number <= 0:   LimitZ=10\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Bad.cfg:3: not one of the serial speeds"), std::string::npos);

  CliRun plain = RunConfig(home, {(home / "Bad.cfg").string()});
  EXPECT_EQ(plain.err, "");  // without --check nothing is listed

  // Missing, or a folder in its place: refused with the reason.
  const struct {
    const char* name;
    const char* reason;
  } unreadable[] = {{"Missing.cfg", "No such file or directory"}, {"Folder.cfg", "Is a directory"}};
  std::filesystem::create_directory(home / "Folder.cfg");
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.name);
    CliRun run = RunConfig(home, {(home / c.name).string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tessil-cli config: cannot read " + (home / c.name).string() + ": " +
                           c.reason + "\n");
  }
}

// A password line of the wrong form is refused, and neither --check nor the
// operator's message shows its text.
TEST(CmdConfigTest, MalformedPasswordLineIsRefusedWithoutShowingIt) {
  TempDir home;
  home.WriteBytes("Lock.cfg", "MACHINE\r\n  CfgHeslo tajne\r\nENDMACHINE\r\n");
  CliRun run = RunConfig(home, {(home / "Lock.cfg").string(), "--check"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("Lock.cfg:2: password line not of the form CfgHeslo=value: refused:   "
                         "CfgHeslo (hidden)\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("heslo nepřevzato"), std::string::npos);
  EXPECT_EQ(run.err.find("tajne"), std::string::npos);
  EXPECT_EQ(run.out.find("tajne"), std::string::npos);
}

}  // namespace
}  // namespace tessil
