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

// --check lists what it refused and fails, as a script expects of a check.
TEST(CmdConfigTest, CheckListsRefusedLinesAndFailsOnThem) {
  TempDir home;
  home.WriteBytes("Bad.cfg",
                  "MACHINE\r\n  LimitZ=10\r\n  Baud=14400\r\n  LanPort=99999\r\nENDMACHINE\r\n");
  CliRun run = RunConfig(home, {(home / "Bad.cfg").string(), "--check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\n  LimitZ=-50\n"), std::string::npos);
  EXPECT_NE(run.out.find("\n  LanPort=0\n"), std::string::npos);  // the default stays
  EXPECT_NE(run.err.find("Bad.cfg:2: not a number <= 0:   LimitZ=10\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Bad.cfg:3: not one of the serial speeds"), std::string::npos);
  EXPECT_NE(run.err.find("Bad.cfg:4: not a TCP port 0..65535:   LanPort=99999\n"),
            std::string::npos);

  CliRun plain = RunConfig(home, {(home / "Bad.cfg").string()});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");  // without --check nothing is listed

  // What the program writes only for information is listed, and no fault.
  home.WriteBytes(
      "Good.cfg",
      "MACHINE\r\n  TypStroje=Kovalt\r\n  LanPort=14000\r\n  UnitVer=\r\nENDMACHINE\r\n");
  CliRun good = RunConfig(home, {(home / "Good.cfg").string(), "--check"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_NE(good.err.find("Good.cfg:4: written for information, not read"), std::string::npos)
      << good.err;
  CliRun demo = RunConfig(home, {SourcePath("data/demo/Default.cfg").string(), "--check"});
  EXPECT_EQ(demo.status, 0) << demo.err;
}

// Missing, a folder in its place, or a file that is no parameter file at all:
// refused with the reason, nothing printed.
TEST(CmdConfigTest, RefusesWhatIsNoParameterFile) {
  TempDir home;
  std::filesystem::create_directory(home / "Folder.cfg");
  home.WriteBytes("README.md", "# Tessil\n\nControl software: see a = b.\n");
  const struct {
    const char* name;
    const char* message;  // after "tessil-cli config: "
  } cases[] = {
      {"Missing.cfg", "{}: no such file"},
      {"Folder.cfg", "{} is a folder, not a file"},
      {"README.md", "{} is not a machine parameter file: no line of it sets a parameter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (home / c.name).string();
    std::string message = c.message;
    message.replace(message.find("{}"), 2, path);
    for (const char* check : {"", "--check"}) {
      std::vector<std::string> args = {path};
      if (*check != '\0') args.push_back(check);
      CliRun run = RunConfig(home, args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "tessil-cli config: " + message + "\n");
    }
  }
}

// A password line of the wrong form is refused, and neither --check nor the
// operator's message shows its text.
TEST(CmdConfigTest, MalformedPasswordLineIsRefusedWithoutShowingIt) {
  TempDir home;
  home.WriteBytes("Lock.cfg", "MACHINE\r\n  CfgHeslo tajne\r\n  LanPort=14000\r\nENDMACHINE\r\n");
  CliRun run = RunConfig(home, {(home / "Lock.cfg").string(), "--check"});
  EXPECT_EQ(run.status, 1);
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
