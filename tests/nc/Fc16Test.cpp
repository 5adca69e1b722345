/*
 * Runs FC16 programs through RunFc16Program and checks the NC program it builds, plus the warning,
 * ignored-line, operator-message and log-event side results. The fixture owns the config,
 * settings, work plane, A-feed flag and output lists that each Run passes in, and Run empties the
 * program and both lists first. Results are compared as text through ProgramLines. Besides the
 * in-memory path, the last tests go through the file entry points: one compares against a
 * hand-expanded plain G-code file, one reads settings from Gcode.cfg.
 */
#include "nc/UniGcodeFC16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Paths.h"
#include "base/TextFile.h"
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
using testing::SourcePath;
using testing::TempDir;
using Lines = std::vector<std::string>;

class Fc16Test : public ::testing::Test {
 protected:
  // Members are built in declaration order, and dir_, paths_, clock_ and op_ all come before log_.
  // Moving log_ above any of them would hand it an object not yet constructed.
  Fc16Test() : paths_(dir_.Path()), log_(paths_, clock_, &op_) {}

  // Limits default to an empty brace list; only the runaway-program test passes its own.
  NcInputOutcome Run(const Lines& lines, const Fc16Limits& limits = {}) {
    program_.Clear();
    ignored_.clear();
    warnings_.clear();
    return RunFc16Program(lines, config_, settings_, plane_, noAFeed_, program_, ignored_,
                          warnings_, op_, log_, limits, {}, &clock_);
  }

  Lines Program() const { return ProgramLines(program_); }

  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  TLog log_;
  GcodeConfig config_;
  GcodeSettings settings_;
  NcProgram program_;
  uint8_t plane_ = 1;
  bool noAFeed_ = true;
  Lines ignored_;
  Lines warnings_;
};

// Worked through: P1=10 gives X10, P2=20, P3=SQRT(25)=5. Then X(P3-1)=4, Y -P1=-10, and F P3*2=10
// comes out as its own line N2 before the move. Lowercase x(p2/4) still gives 5, and the first
// full move gains A0.0.
TEST_F(Fc16Test, VariablesAndFormulasGiveTheWordValues) {
  Run({"P1=10", "G1 XP1 Y0 Z0", "P2 = P1*2 ;doubled", "N5 P3=SQRT(P2+5)", "G1 X(P3-1) Y -P1 F P3*2",
       "g1 x(p2/4)"});
  EXPECT_EQ(Program(),
            (Lines{"N1 G1 X10.0 Y0.0 Z0.0 A0.0", "N2 F10.0", "N3 G1 X4.0 Y-10.0", "N4 G1 X5.0"}));
  EXPECT_TRUE(warnings_.empty());
  EXPECT_TRUE(ignored_.empty());
}

// Each pass of the N100 block raises P1 by one. H3 gives X1..X3 and H0 nothing. CALL DVA runs N100
// once more (X4) and then Y(P1*10)=Y40. With P1 at 4, IFF picks 300, so N200 is skipped and M30
// ends the run before the trailing lines.
TEST_F(Fc16Test, SubprogramsRepeatReturnAndJump) {
  NcInputOutcome outcome = Run({
      "G0 X0 Y0 Z0",
      "P1=0",
      "G26 L100 H3",  // the block at N100 three times
      "G26 L100 H0",  // not at all
      "CALL DVA",     // a label, itself calling N100 once
      "G27 L(IFF(P1>=4,300,200))",
      "N200 G1 Z-99",  // jumped over
      "N300 M30",
      "G1 Z-99",  // after the end
      "N100 P1=P1+1",
      "G1 XP1",
      "M17",
      "G29 DVA ;label",
      "G25 L100",
      "G1 Y(P1*10)",
      "RETURN",
  });
  EXPECT_EQ(outcome.status, TranslateStatus::Completed);
  EXPECT_EQ(Program(), (Lines{"N1 G0 X0.0 Y0.0 Z0.0 A0.0", "N2 G1 X1.0", "N3 G1 X2.0", "N4 G1 X3.0",
                              "N5 G1 X4.0", "N6 G1 Y40.0"}));
  EXPECT_TRUE(warnings_.empty());
}

// CALL AB must not stop at G29 ABC, and G25 L10 must not land on N100.
TEST_F(Fc16Test, LabelsAndLineNumbersAreWholeWords) {
  Run({"G0 X0 Y0 Z0", "CALL AB", "G25 L10", "M30", "G29 ABC", "G1 X99", "RETURN", "N100 G1 X98",
       "M17", "G29 AB", "G1 X1", "RETURN", "N10 G1 X2", "M17"});
  EXPECT_EQ(Program(), (Lines{"N1 G0 X0.0 Y0.0 Z0.0 A0.0", "N2 G1 X1.0", "N3 G1 X2.0"}));
}

// Words the dialect lacks are gathered per line into one ignored entry, as "G17 A5" shows. The A5
// still becomes A0.0 on the first full move, and everything on the line holding M30 is dropped.
TEST_F(Fc16Test, OnlyTheDialectsCodesAreTranslated) {
  Run({"T2", "G17 G0 X1 Y1 Z1 A5", "M03", "M11", "G81 X1 Y1 Z-1", "G4 X2", "G2 X3 Y1 I2 J1 K7",
       "M30 G1 X9"});
  EXPECT_EQ(Program(), (Lines{"N1 T2", "N2 G0 X1.0 Y1.0 Z1.0 A0.0", "N3 M3", "N4 G4 X2.0",
                              "N5 G2 X3.0 Y1.0 I2.0 J1.0"}));
  EXPECT_EQ(ignored_, (Lines{"G17 A5", "M11", "G81 X1 Y1 Z-1", "K7", "M30 G1 X9"}));
}

// If >= were read as an assignment, the jump target could change; P1 stays 4, so IFF picks 20.
TEST_F(Fc16Test, AComparisonInAFormulaIsNoAssignment) {
  Run({"G0 X0 Y0 Z0", "P1=4", "G27 L(IFF(P1>=3,20,10))", "N10 G1 X10", "N20 G1 X20"});
  EXPECT_EQ(Program(), (Lines{"N1 G0 X0.0 Y0.0 Z0.0 A0.0", "N2 G1 X20.0"}));
}

// The 98 PnX lines plus P1 and P2 fill the 100-entry variable table, so P99X is refused. Line
// numbers count from the G0 line, making the unknown P7 line number 100. A line whose word fails
// is written with " ; ERROR" without that word. RETURN without a call ends the program, so X55
// never appears.
TEST_F(Fc16Test, ProblemsThatDoNotStopAreListedWithTheirLine) {
  Lines program = {"G0 X5 Y0 Z0 ;start"};
  for (int i = 0; i < 98; ++i) program.push_back("P" + std::to_string(i) + "X=1");
  program.insert(program.end(), {"G1 XP7 Y1", "P1=5/(2-2)", "G1 XP1", "G1 X(1/0) Y2", "CALL NIKDE",
                                 "G27 L77", "P2=\"TEXT\"", "P99X=1", "G1 YP2", "RETURN", "G1 X55"});
  NcInputOutcome outcome = Run(program);
  EXPECT_EQ(outcome.status, TranslateStatus::Completed);
  EXPECT_EQ(Program(), (Lines{"N1 G0 X5.0 Y0.0 Z0.0 A0.0 ;start", "N2 G1 Y1.0 ; ERROR",
                              "N3 G1 X0.0", "N4 G1 Y2.0", "N5  ; ERROR"}));
  EXPECT_EQ(warnings_,
            (Lines{"Řádek 100, znak 5: Unknown variable:P7 (G1 XP7 Y1)",
                   "Řádek 101: hodnota P1 vznikla dělením nulou (počítá se 0) (P1=5/(2-2))",
                   "Řádek 102: X vzniklo dělením nulou (počítá se 0) (G1 XP1)",
                   "Řádek 103: X vzniklo dělením nulou (počítá se 0) (G1 X(1/0) Y2)",
                   "Řádek 104: návěští NIKDE nenalezeno, pokračuje se dalším řádkem (CALL NIKDE)",
                   "Řádek 105: řádek N77 nenalezen, pokračuje se dalším řádkem (G27 L77)",
                   "Řádek 107: tabulka proměnných je plná (100), P99X nenastavena (P99X=1)",
                   "Řádek 108: Y není číslo: \"TEXT\" (G1 YP2)",
                   "Řádek 109: návrat z podprogramu bez jeho volání, program končí (RETURN)"}));
}

// In these cases the first limit matches the call-depth message and the third the NC-line message.
// H1E18 asks for a repetition count no run could finish.
TEST_F(Fc16Test, ProgramsThatWouldNotEndAreStoppedAtTheirLine) {
  const struct {
    const char* name;
    Lines program;
    Fc16Limits limits;
    const char* message;
    const char* tag;
  } cases[] = {
      {"jump to itself",
       {"G0 X0 Y0 Z0", "N5 G27 L5"},
       {100, 1000, 1000},
       "Program FC16 se zacyklil: provedeno více než 1002 řádků, zastaveno na řádku 2: N5 G27 L5",
       "Error:FC16Loop 2"},
      {"call cycle",
       {"G0 X0 Y0 Z0", "G29 A", "CALL B", "G29 B", "CALL A"},
       {100, 100000, 1000},
       "Příliš hluboké vnoření podprogramů (více než 100 volání), zastaveno na řádku 3: CALL B",
       "Error:FC16CallDepth 3"},
      {"endless repetition",
       {"G0 X0 Y0 Z0", "G26 L1 H1E18", "M30", "N1 G1 X1", "G1 X0", "M17"},
       {100, 100000, 1000},
       "Program FC16 je příliš dlouhý: více než 1000 řádků NC programu, zastaveno na řádku 5: G1 "
       "X0",
       "Error:FC16Lines 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The scripted operator has to be told each message before Run shows it.
    op_.Expect(c.message);
    NcInputOutcome outcome = Run(c.program, c.limits);
    EXPECT_TRUE(outcome.limited);
    EXPECT_TRUE(outcome.Stopped());
    EXPECT_EQ(op_.Seen().back().text, c.message);
    EXPECT_EQ(LoggedEvents(dir_).back(), c.tag);
    // What was written before the stop stays.
    EXPECT_EQ(Program().front(), "N1 G0 X0.0 Y0.0 Z0.0 A0.0");
  }
}

// T(P1) evaluates to T70, outside 1-64. Only N1 T1 and the G0 line were written before the stop.
TEST_F(Fc16Test, ToolOutsideTheRangeStopsAsInPlainGcode) {
  op_.Expect("Číslo nástroje T70 mimo povolený rozsah 1-64");
  NcInputOutcome outcome = Run({"T1", "G0 X0 Y0 Z0", "P1=70", "T(P1)", "G1 X5"});
  EXPECT_EQ(outcome.status, TranslateStatus::ToolOutOfRange);
  EXPECT_EQ(Program().size(), 2u);
}

// The demo's parametric bolt circle gives the NC program of its expansion
// written out by hand, translated as plain G-code.
TEST_F(Fc16Test, BoltCircleEqualsItsExpansion) {
  Lines lines;
  ASSERT_TRUE(ReadTextFile(SourcePath("data/demo/BoltCircleFC16.nc"), lines));
  NcInputOutcome outcome = Run(lines);
  ASSERT_EQ(outcome.status, TranslateStatus::Completed);
  EXPECT_TRUE(warnings_.empty());
  EXPECT_TRUE(ignored_.empty());
  Lines fc16 = Program();

  // Gives the plain translation a Gcode.cfg in the folder, empty so every value stays at its
  // default.
  dir_.WriteBytes("Gcode.cfg", "");
  NcProgram plain;
  Lines ignored;
  // The plain translation fills its own program and ignored list, leaving the FC16 result in
  // program_ for the comparison.
  GcodeJob job{config_, settings_, plain, plane_, noAFeed_, ignored};
  TranslateGcodeFile(SourcePath("tests/data/fc16/BoltCircle.expanded.nc"), job, paths_, op_, log_);
  EXPECT_EQ(fc16, ProgramLines(plain));
  EXPECT_EQ(fc16.size(), 43u);
}

TEST_F(Fc16Test, FileIsReadWithTheTranslatorsSettings) {
  // Worked numbers: X(P1)=1.5 times 2 gives X3.0, and F2 times 10 gives F20.0, as the expected
  // lines show.
  dir_.WriteBytes("Gcode.cfg", "NasobitelSouradnic='2'\r\nNasobitelRychlosti='10'\r\n");
  dir_.WriteBytes("in.nc", "P1=1.5\r\nT1\r\nG0 X0 Y0 Z0\r\nG1 X(P1) F2\r\n");
  GcodeJob job{config_, settings_, program_, plane_, noAFeed_, ignored_};
  NcInputOutcome outcome = TranslateFc16File(dir_ / "in.nc", job, warnings_, paths_, op_, log_);
  EXPECT_EQ(outcome.status, TranslateStatus::Completed);
  EXPECT_EQ(Program(), (Lines{"N1 T1", "N2 G0 X0.0 Y0.0 Z0.0 A0.0", "N3 F20.0", "N4 G1 X3.0"}));
  // A missing file returns Missing and leaves the four lines of the earlier load in place.
  EXPECT_EQ(TranslateFc16File(dir_ / "missing.nc", job, warnings_, paths_, op_, log_).status,
            TranslateStatus::Missing);
  EXPECT_EQ(program_.Size(), 4u);
}

}  // namespace
}  // namespace tessil
