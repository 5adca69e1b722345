// tessil-cli calc, and translate of FC16 and NCP files, run as the user runs them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::RunCli;
using testing::SourcePath;
using testing::TempDir;

// P1=20 gives 20*2 + sin(30) = 40 + 0.5 = 40.5, so sin takes degrees here.
TEST(CmdCalcTest, PrintsTheResultOrTheErrorWithItsPlace) {
  TempDir home;
  CliRun run = RunCli(home, {"calc", "P1*2+sin(30)", "P1=20"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "40.5\n");

  // An unknown variable fails with status 1 and empty standard output; "at character 3" counts
  // from 1, the position where P9 starts in "1+P9".
  run = RunCli(home, {"calc", "1+P9"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tessil-cli calc: Unknown variable:P9 (at character 3)\n");

  // Division by zero is only a warning: the result is 0 and the status stays 0.
  run = RunCli(home, {"calc", "10/(5-5)"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "0\n");
  EXPECT_NE(run.err.find("division by zero"), std::string::npos);

  // A missing expression is a usage error.
  EXPECT_EQ(RunCli(home, {"calc"}).status, 2);
}

// Copies only the two configuration files into home_; the input files are read by their full
// source path.
class CmdTranslateInputTest : public ::testing::Test {
 protected:
  CmdTranslateInputTest() {
    for (const char* file : {"Gcode.cfg", "Default.cfg"}) {
      fs::copy_file(SourcePath("data/demo") / file, home_ / file);
    }
  }
  TempDir home_;
};

TEST_F(CmdTranslateInputTest, Fc16FileWithTheFlag) {
  CliRun run = RunCli(home_, {"translate", SourcePath("data/demo/BoltCircleFC16.nc").string(),
                              "--fc16", "-o", "out.nc"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = home_.ReadLines("out.nc");
  // The exact line count and block 14 pin down the output of the FC16 translation.
  ASSERT_EQ(lines.size(), 43u);
  EXPECT_EQ(lines[13], "N14 G0 X101.213203435596 Y81.213203435596");

  // Without the flag the same file is plain G-code, which has no P variables.
  run = RunCli(home_,
               {"translate", SourcePath("data/demo/BoltCircleFC16.nc").string(), "-o", "plain.nc"});
  // Reading the file as plain G-code must give a different result, which shows the flag changes
  // how it is read.
  EXPECT_NE(home_.ReadLines("plain.nc"), lines);
}

TEST_F(CmdTranslateInputTest, StoppedProgramAndWarningsOnStandardError) {
  home_.WriteBytes("loop.nc", "G0 X0 Y0 Z0\r\nG1 X(1/0)\r\nN5 G27 L5\r\n");
  CliRun run = RunCli(home_, {"translate", "loop.nc", "--fc16", "-o", "out.nc"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Řádek 2: X vzniklo dělením nulou"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Program FC16 se zacyklil"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("zastaveno na řádku 3: N5 G27 L5"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(home_ / "out.nc"));  // a stopped program is not written
}

// The .ncp extension alone picks the format; block numbers such as N01 are kept as written.
TEST_F(CmdTranslateInputTest, NcpFileByItsExtension) {
  CliRun run =
      RunCli(home_, {"translate", SourcePath("data/demo/Demo.ncp").string(), "-o", "out.nc"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = home_.ReadLines("out.nc");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "N01 G90 ;absolutni polohovani");
  EXPECT_EQ(lines[1], "N02 G17 ;defaultne rovina XY");
  EXPECT_EQ(lines.back(), "N26 G0 X0.0 Y0.0 Z5.0");
}

}  // namespace
}  // namespace tessil
