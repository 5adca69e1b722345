/*
 * Writes NCP keyword text to a temporary in.ncp, runs TranslateNcpFile on it and compares the NC
 * program it builds, line by line. The fixture holds the settings, program, plane and ignored
 * list. A test can set InputFiltr before translating and inspect the program, plane and ignored
 * lines afterwards. ProgramLines turns the program into a vector, so one comparison covers every
 * line.
 */
#include "nc/UniNcp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Paths.h"
#include "link/UniLog.h"
#include "tests/nc/ProgramLines.h"
#include "tests/support/EventLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::FakeClock;
using testing::LoggedEvents;
using testing::ProgramLines;
using testing::ScriptedOperator;
using testing::TempDir;
using Lines = std::vector<std::string>;

class NcpTest : public ::testing::Test {
 protected:
  // Members are initialized in declaration order. dir_ must stay above paths_, and paths_, clock_
  // and op_ must stay above log_, or these constructors get unbuilt objects.
  NcpTest() : paths_(dir_.Path()), log_(paths_, clock_, &op_) {}

  // Rewrites in.ncp on each call. The results land in program_, plane_ and ignored_.
  NcInputOutcome Translate(const std::string& text) {
    dir_.WriteBytes("in.ncp", text);
    return TranslateNcpFile(dir_ / "in.ncp", settings_, program_, plane_, ignored_, op_, log_);
  }

  Lines Program() const { return ProgramLines(program_); }

  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  TLog log_;
  GcodeSettings settings_;
  NcProgram program_;
  uint8_t plane_ = 1;
  Lines ignored_;
};

TEST_F(NcpTest, KeywordsBecomeNcLines) {
  NcInputOutcome outcome = Translate(
      "IMF_PBL_V1.0 dil 7\r\n"
      "GETTOOL 3 ;end mill\r\n"
      "SPINDLE CW 12000\r\n"
      "spindle ccw rpm 8000\r\n"
      "VEL 2500\r\n"
      "MOVEABS X10000 Y5000 Z0\r\n"
      "MOVEREL Z-1500\r\n"
      "FASTREL Z=6500\r\n"
      "COOLANT ON\r\n"
      "DRILL X5\r\n"
      "COOLANT OFF\r\n"
      "SPINDLE OFF\r\n"
      "PROGEND\r\n"
      "MOVEABS X0 Y0 Z0\r\n");
  EXPECT_EQ(outcome.status, TranslateStatus::Completed);
  // NCP coordinates and speed are in thousandths: X10000 gives X10.0, and VEL 2500 gives F2.5.
  // FASTREL Z=6500 from Z-1.5 ends at Z5.0. Both header lines come first, and the move after
  // PROGEND never appears.
  EXPECT_EQ(Program(),
            (Lines{"N01 G90 ;absolutni polohovani", "N02 G17 ;defaultne rovina XY",
                   "N3 ;IMF_PBL_V1.0 dil 7", "N4 T3 ;end mill", "N5 S12000.0", "N6 M3 ;vreteno CW",
                   "N7 S8000.0", "N8 M4 ;vreteno CCW", "N9 F2.5", "N10 G1 X10.0 Y5.0 Z0.0",
                   "N11 G1 Z-1.5", "N12 G0 Z5.0", "N13 M8", "N14 M9", "N15 M5"}));
  // An unknown keyword writes no line but is kept, as written, among the ignored ones.
  EXPECT_EQ(ignored_, (Lines{"DRILL X5"}));
}

TEST_F(NcpTest, ArcsInEveryPlane) {
  Translate(
      "FASTABS X0 Y0 Z0\r\n"
      "CWABS X10000 Y10000 Z0 I10000 J0\r\n"
      "PLANE XZ\r\n"
      "CWREL X10000 Z-10000 I10000 K0\r\n"
      "PLANE YZ\r\n"
      "CCWABS Y20000 Z0 J20000 K-10000\r\n"
      "PLANE XY\r\n"
      "CCWABS X20000 Y20000 Z0 I30000 J20000 ;full circle\r\n");
  // For CWREL from (10,10,0), both the end and the centre are offsets from the start: X10000
  // Z-10000 gives X20 Z-10, and I10000 gives I20. The full circle about (30,20) goes through
  // (40,20) and back.
  EXPECT_EQ(Program(), (Lines{"N01 G90 ;absolutni polohovani", "N02 G17 ;defaultne rovina XY",
                              "N3 G0 X0.0 Y0.0 Z0.0", "N4 G2 X10.0 Y10.0 Z0.0 I10.0 J0.0", "N5 G18",
                              "N6 G2 X20.0 Y10.0 Z-10.0 I20.0 K0.0", "N7 G19",
                              "N8 G3 X20.0 Y20.0 Z0.0 J20.0 K-10.0", "N9 G17",
                              // A full circle as two half circles.
                              "N10 G3 X40.0 Y20.0 Z0.0 I30.0 J20.0 ;full circle",
                              "N11 G3 X20.0 Y20.0 Z0.0 I30.0 J20.0"}));
  EXPECT_EQ(plane_, 1);
}

TEST_F(NcpTest, ShortMovesAreMergedAndTheHeldPointIsNotLost) {
  settings_.InputFiltr = 0.5L;  // mm
  Translate(
      "MOVEREL X100\r\n"    // 0.1 mm: held
      "MOVEREL X100\r\n"    // 0.2 mm: held
      "MOVEREL X1000\r\n"   // 1.2 mm: written, the first move with all axes
      "MOVEREL X100\r\n"    // held ...
      "COOLANT ON\r\n"      // ... and written before the next command
      "MOVEREL Y100\r\n");  // held at the end of the file
  // The 0.1 and 0.2 mm moves fall below the 0.5 mm filter and are folded into the 1.2 mm one. The
  // later held moves are written before M8 and at the end of the file.
  EXPECT_EQ(Program(), (Lines{"N01 G90 ;absolutni polohovani", "N02 G17 ;defaultne rovina XY",
                              "N3 G1 X1.2 Y0.0 Z0.0", "N4 G1 X1.3 Y0.0 Z0.0", "N5 M8",
                              "N6 G1 X1.3 Y0.1 Z0.0"}));
}

TEST_F(NcpTest, ToolOutsideTheRangeStops) {
  op_.Expect("Číslo nástroje T65 mimo povolený rozsah 1-64");
  NcInputOutcome outcome = Translate("GETTOOL 2\r\nGETTOOL 65\r\nCOOLANT ON\r\n");
  EXPECT_EQ(outcome.status, TranslateStatus::ToolOutOfRange);
  EXPECT_TRUE(outcome.Stopped());
  // The line before GETTOOL 65 stays last, so COOLANT ON is never written.
  EXPECT_EQ(Program().back(), "N3 T2");
  EXPECT_EQ(LoggedEvents(dir_).back(), "Error:ToolNumInterval65");
}

}  // namespace
}  // namespace tessil
