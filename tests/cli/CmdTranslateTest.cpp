// tessil-cli translate, run as the user runs it: what it refuses to read and
// to write.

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
  CliRun folder = RunCli(home, {"translate", "Folder.nc", "-o", "Out.nc"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("Chyba čtení souboru Folder.nc: Is a directory"), std::string::npos)
      << folder.err;
  EXPECT_FALSE(std::filesystem::exists(home / "Out.nc"));
}

}  // namespace
}  // namespace tessil
