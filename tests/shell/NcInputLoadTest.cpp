/*
 * Tests LoadNcInput and ReloadNcInput. Both read an NC program (FC16, G-code or .ncp) into
 * MachineState and return status, warnings, ignored lines and the extent. A load that is not
 * stopped or cancelled also writes the translated program to Control.nc in the working folder. The
 * fixture copies the demo data into a temporary folder and enters it, so relative names and
 * Control.nc both resolve there. Each test checks the loaded program, the tool and layer view, the
 * written copy and the events logged through TLog.
 */
#include "shell/NcInputLoad.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Paths.h"
#include "link/UniLog.h"
#include "shell/MachineState.h"
#include "tests/support/EventLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

namespace fs = std::filesystem;
using testing::FakeClock;
using testing::LoggedEvents;
using testing::ScriptedOperator;
using testing::SourcePath;
using testing::TempDir;
using Lines = std::vector<std::string>;

class NcInputLoadTest : public ::testing::Test {
 protected:
  // paths_ is built from dir_, and log_ from paths_, clock_ and op_, all declared before them, so
  // the member order below must stay as it is.
  NcInputLoadTest() : paths_(dir_.Path()), log_(paths_, clock_, &op_) {
    for (const char* file : {"Gcode.cfg", "BoltCircleFC16.nc", "Demo.ncp"}) {
      fs::copy_file(SourcePath("data/demo") / file, dir_ / file);
    }
    dir_.Enter();  // Control.nc goes to the working folder
  }

  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  TLog log_;
  MachineState state_;
};

TEST_F(NcInputLoadTest, Fc16FileIsRunShownAndWrittenToTheControlCopy) {
  std::string file = (dir_ / "BoltCircleFC16.nc").string();
  // The demo file yields 43 program lines, and the same 43 end up both in state_.NcProgram and in
  // Control.nc.
  NcInputResult result = LoadNcInput(state_, file, NcInputKind::Fc16, paths_, op_, log_);
  EXPECT_TRUE(result.loaded);
  EXPECT_EQ(result.outcome.status, TranslateStatus::Completed);
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(state_.NcProgram.Size(), 43u);
  EXPECT_EQ(dir_.ReadLines("Control.nc").size(), 43u);
  // The view: tool 1 named by its line's comment, its layer marked as used.
  EXPECT_EQ(state_.Tools[0].JmNastroje, "vrtak 3 mm");
  EXPECT_TRUE(state_.Layers[1].UsedByProgram);
  EXPECT_EQ(state_.Tools[1].JmNastroje, "???");
  EXPECT_TRUE(result.extent.Valid);
  EXPECT_EQ(result.extent.Max.X, 110);
  EXPECT_EQ(LoggedEvents(dir_), (Lines{"Data3D Open:" + file, "Parse NC", "Control.NC"}));
}

TEST_F(NcInputLoadTest, NcpFileIsReadByItsExtensionWhateverTheFilter) {
  NcInputResult result =
      LoadNcInput(state_, (dir_ / "Demo.ncp").string(), NcInputKind::Gcode, paths_, op_, log_);
  EXPECT_EQ(result.outcome.status, TranslateStatus::Completed);
  EXPECT_EQ(dir_.ReadLines("Control.nc").front(), "N01 G90 ;absolutni polohovani");
  EXPECT_TRUE(state_.Layers[2].UsedByProgram);  // GETTOOL 2
  EXPECT_EQ(result.extent.Max.X, 140);
}

TEST_F(NcInputLoadTest, StoppedProgramIsWrittenButNotShown) {
  dir_.WriteBytes("Loop.nc", "T5 ;fr\xe9za\r\nG0 X0 Y0 Z0\r\nG29 A\r\nCALL A\r\n");
  op_.Expect("Příliš hluboké vnoření podprogramů");
  // The name has no extension and the test expects Loop.nc to be found. Subprogram A calls itself,
  // so translation stops at the nesting limit after the message. Control.nc keeps the two lines
  // written before the stop, and the tool and layer view stay unchanged.
  NcInputResult result = LoadNcInput(state_, "Loop", NcInputKind::Fc16, paths_, op_, log_);
  EXPECT_TRUE(result.outcome.limited);
  EXPECT_EQ(dir_.ReadLines("Control.nc"), (Lines{"N1 T5 ;fréza", "N2 G0 X0.0 Y0.0 Z0.0 A0.0"}));
  EXPECT_EQ(state_.Tools[4].JmNastroje, "???");
  EXPECT_FALSE(state_.Layers[5].UsedByProgram);
}

TEST_F(NcInputLoadTest, PlainFilterReadsTheSameFileAsGcode) {
  dir_.WriteBytes("Part.nc", "P1=4\r\nT1\r\nG0 X1 Y2 Z3\r\n");
  NcInputResult result = LoadNcInput(state_, "Part.nc", NcInputKind::Gcode, paths_, op_, log_);
  EXPECT_EQ(result.outcome.status, TranslateStatus::Completed);
  // P1=4 is not taken as a program line. It is listed in ignored with its one-based line number
  // and left out of Control.nc, whose lines are renumbered from N1 and get a zero A axis.
  EXPECT_EQ(result.ignored, (Lines{"Řádek 1: P1=4"}));
  EXPECT_EQ(dir_.ReadLines("Control.nc"), (Lines{"N1 T1", "N2 G0 X1.0 Y2.0 Z3.0 A0.0"}));
}

}  // namespace
}  // namespace tessil

namespace tessil {
namespace {

TEST_F(NcInputLoadTest, CancelledLoadKeepsTheProgramLoadedBefore) {
  state_.NcProgram.Append("N1 G0 X1.0 Y2.0 Z3.0 A0.0");
  std::string text = "T1\r\nG0 X0 Y0 Z0\r\n";
  // Five hundred feed lines give the progress callback several reports, so the cancel flag is set
  // only after a report above 0 percent.
  for (int i = 0; i < 500; ++i) text += "G1 X" + std::to_string(i % 50) + " F5\r\n";
  dir_.WriteBytes("Long.nc", text);

  bool cancel = false;
  std::vector<int> shown;
  NcInputResult result = ReloadNcInput(
      state_, "Long.nc", NcInputKind::Gcode, paths_, op_, log_,
      [&](const std::string& what, int percent) {
        EXPECT_EQ(what, "Načítám soubor");
        shown.push_back(percent);
        cancel = percent > 0;  // the operator presses the button once the bar moves
        return true;
      },
      &cancel);
  // Cancelling keeps the program loaded before, writes no Control.nc and logs the cancel right
  // after the parse event.
  EXPECT_FALSE(result.loaded);
  EXPECT_EQ(result.outcome.status, TranslateStatus::Cancelled);
  ASSERT_EQ(state_.NcProgram.Size(), 1u);
  EXPECT_EQ(*state_.NcProgram.begin(), "N1 G0 X1.0 Y2.0 Z3.0 A0.0");
  EXPECT_GE(shown.size(), 2u);
  EXPECT_FALSE(fs::exists(dir_ / "Control.nc"));
  EXPECT_EQ(LoggedEvents(dir_), (Lines{"Parse NC", "Parse NC Cancel"}));
}

}  // namespace
}  // namespace tessil
