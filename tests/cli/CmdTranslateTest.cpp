// tessil-cli translate, run as the user runs it: what it refuses to read and
// to write, and what it says about the lines it read.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::CliRun;
using testing::RunCli;
using testing::TempDir;

// The program folder is the working folder, where Control.nc goes.
TEST(CmdTranslateTest, NeverWritesOverItsInputAndReportsWhatCannotBeRead) {
  TempDir home;
  home.WriteBytes("Gcode.cfg", "Extenze='*.nc'\r\n");
  const std::string gcode = "T1\r\nG0 X1 Y2 Z3\r\n";
  home.WriteBytes("Control.nc", gcode);
  CliRun same = RunCli(home, {"translate", "Control.nc"});
  EXPECT_EQ(same.status, 2);
  EXPECT_NE(same.err.find("is the input file"), std::string::npos) << same.err;
  EXPECT_EQ(home.ReadBytes("Control.nc"), gcode);

  std::filesystem::create_directory(home / "Folder.nc");
  const struct {
    const char* name;
    const char* message;
  } unreadable[] = {
      {"Folder.nc", "tessil-cli translate: Folder.nc is a folder, not a file\n"},
      {"Missing.nc", "tessil-cli translate: Missing.nc: no such file\n"},
  };
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.name);
    CliRun run = RunCli(home, {"translate", c.name, "-o", "Out.nc"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.message);
    EXPECT_FALSE(std::filesystem::exists(home / "Out.nc"));
  }
}

// A summary on standard output; each ignored line with its number and as
// it was written.
TEST(CmdTranslateTest, SummarisesAndListsIgnoredLinesWhole) {
  TempDir home;
  home.WriteBytes("Gcode.cfg", "Extenze='*.nc'\r\n");
  // G40 is not understood, the move on its line is made.
  home.WriteBytes("part.gcode", "T1\r\nG0 X0 Y0 Z5\r\n  G1 X2 G40 ; chamfer \r\nG1 X4 Y4\r\nD1 H1");
  CliRun run = RunCli(home, {"translate", "part.gcode", "-o", "part.nc"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(home.ReadLines("part.nc").size(), 4u);
  EXPECT_EQ(run.out, "part.gcode: 5 lines read, 4 NC lines written, 2 lines ignored -> part.nc\n");
  EXPECT_NE(run.err.find("Ignorované Gkódy:\nŘádek 3: G1 X2 G40 ; chamfer\nŘádek 5: D1 H1\n"),
            std::string::npos)
      << run.err;
}

// An incomplete first move names its line, where it stands and what to add;
// nothing is written.
TEST(CmdTranslateTest, IncompleteFirstMoveSaysWhatToAddAndWritesNothing) {
  const struct {
    const char* gcode;
    const char* message;  // after "tessil-cli translate: "
  } cases[] = {
      {"G0 X0 Y0\r\n",
       "line 1 \"G0 X0 Y0\": incomplete first move at the start of the program; add Z to the "
       "first move, e.g. G0 X0 Y0 Z5"},
      {"T1\r\nG0 X0 Y0 Z5\r\nT2 M6\r\n G0 Z5 ; down\r\n",
       "line 4 \"G0 Z5 ; down\": incomplete first move after the tool change T2; add X and Y to "
       "the first move, e.g. G0 X0 Y0 Z5"},
      {"T3\r\nG83 X1 Y1 Z-1\r\n",
       "line 2 \"G83 X1 Y1 Z-1\": incomplete first move after the tool change T3; add the peck Q "
       "to the first G83, e.g. G83 X0 Y0 Z-5 R1 Q1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gcode);
    TempDir home;
    home.WriteBytes("Gcode.cfg", "Extenze='*.nc'\r\n");
    home.WriteBytes("part.gcode", c.gcode);
    CliRun run = RunCli(home, {"translate", "part.gcode", "-o", "part.nc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("tessil-cli translate: ") + c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists(home / "part.nc"));
  }
}

}  // namespace
}  // namespace tessil
