#include "nc/UniGcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/Paths.h"
#include "base/Strings.h"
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

class UniGcodeTest : public ::testing::Test {
 protected:
  UniGcodeTest() : paths_(dir_.Path()), log_(paths_, clock_, &op_) {
    dir_.WriteBytes("Gcode.cfg", "NasobitelSouradnic='1'\r\n");
  }

  TranslateOutcome Translate(const std::string& text, const TranslateProgress& progress = {}) {
    dir_.WriteBytes("in.nc", text);
    GcodeJob job{config_, settings_, program_, plane_, noAFeed_, ignored_};
    return TranslateGcodeFile(dir_ / "in.nc", job, paths_, op_, log_, progress);
  }

  std::vector<std::string> Program() const { return ProgramLines(program_); }
  std::vector<std::string> Events() const { return LoggedEvents(dir_); }

  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  TLog log_;
  GcodeConfig config_;
  GcodeSettings settings_;
  NcProgram program_;
  uint8_t plane_ = 1;
  bool noAFeed_ = false;
  std::vector<std::string> ignored_;
};

TEST_F(UniGcodeTest, ToolNumberOutsideTheRangeStopsWithMessageAndLog) {
  const struct {
    const char* word;
    const char* shown;  // the rounded number of the message; empty when valid
  } cases[] = {
      {"T64.4", ""},   {"T64.5", ""},     // rounds to 64 (halves to even)
      {"T0.5", "0"},   {"T-0.4", "0"},    // rounds to 0: no sign shown
      {"T65", "65"},   {"T1000000", "1000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    program_.Clear();
    bool valid = c.shown[0] == '\0';
    if (!valid) op_.Expect(std::string("Číslo nástroje T") + c.shown + " mimo povolený rozsah 1-64");
    TranslateOutcome outcome = Translate(std::string("T1\nG0 X0 Y0 Z0\n") + c.word + "\nM8\n");
    EXPECT_EQ(outcome.status, valid ? TranslateStatus::Completed : TranslateStatus::ToolOutOfRange);
    // Lines before the stop stay; nothing after it is translated.
    EXPECT_EQ(program_.Size(), valid ? 4u : 2u);
    if (!valid) {
      EXPECT_EQ(Events().back(), std::string("Error:ToolNumInterval") + c.shown);
    }
  }
}

TEST_F(UniGcodeTest, IncompleteFirstMoveStopsWithTheCurrentTool) {
  const struct {
    const char* text;
    TranslateStatus status;
    int tool;
    size_t lines;  // NC lines appended before the stop
    size_t line = 0;           // the refused G-code line
    const char* missing = "";  // what it lacks
  } cases[] = {
      {"T3\nG0 X1 Y1\nG0 Z1\n", TranslateStatus::IncompleteFirstMove, 3, 1, 2, "Z"},
      {"T3\nG1 X1 Y1 Z1\nT4\n  X2 Y2 \n", TranslateStatus::IncompleteFirstMove, 4, 3, 4, "Z"},
      // A cycle needs X and Y, G83 its peck Q.
      {"T3\nG81 X1 Z-1\n", TranslateStatus::IncompleteFirstMove, 3, 1, 2, "Y"},
      {"T3\nG83 X1 Y1 Z-1\n", TranslateStatus::IncompleteFirstMove, 3, 1, 2, "Q"},
      {"G0 X1 Y1\n", TranslateStatus::IncompleteFirstMove, 0, 0, 1, "Z"},  // before any T
      {"T3\nG0 X1 Y1 Z1\nG0 X2\n", TranslateStatus::Completed, 0, 3},      // only the first
      {"T3\nG2 X2 Y0 I1 J0\n", TranslateStatus::IncompleteFirstMove, 3, 1, 2, "Z"},  // an arc too
      {"G2 X-200 Y0 I-100 J0\nG0 X10 Y10 Z-1\n", TranslateStatus::IncompleteFirstMove, 0, 0, 1,
       "Z"},
      {"T3\nG2 X2 Y0 Z0 I1 J0\nG1 X3\n", TranslateStatus::Completed, 0, 3},  // complete, it counts
      {"T1\nG0 X5 ; start\n", TranslateStatus::IncompleteFirstMove, 1, 1, 2, "YZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TranslateOutcome outcome = Translate(c.text);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.Stopped(), c.status != TranslateStatus::Completed);
    if (outcome.Stopped()) {
      EXPECT_EQ(outcome.tool, c.tool);
      EXPECT_EQ(outcome.line, c.line);
      EXPECT_EQ(outcome.missing, c.missing);
      // The line as written, for the message.
      std::string text = c.text;
      for (size_t n = 1; n < c.line; ++n) text.erase(0, text.find('\n') + 1);
      text = text.substr(0, text.find('\n'));
      EXPECT_EQ(outcome.lineText, std::string(Trim(text)));
    }
    EXPECT_EQ(program_.Size(), c.lines);
  }
  EXPECT_TRUE(op_.Seen().empty());  // the caller shows this message
}

// A line that cannot be cut as written stops translation with a message
// naming it; nothing of it is written, the lines before it stay.
TEST_F(UniGcodeTest, RefusedLineStopsWithItsNumberAndLeavesNothingOfIt) {
  const std::string start = "T1\nG0 X10 Y10 Z0\n";  // two NC lines
  const std::string huge = "1" + std::string(300, '0');
  const struct {
    std::string text;
    std::string reason;  // part of the message after "Chyba v G-kódu na řádku N: "
    std::string tag;     // of "Error:Gcode<tag> N"
    size_t kept = 2;     // NC lines before the refused line
    std::string gcodeCfg = "NasobitelSouradnic='1'\r\n";
    size_t maxNcLines = 20'000'000;
  } cases[] = {
      // An arc whose end is off its circle: start radius 1, end radius 19.
      {start + "G2 X30 Y10 I11 J10\n",
       "konec oblouku neleží na jeho kružnici (poloměr na začátku 1.0, na konci 19.0)", "ArcEnd"},
      {start + "G18\nG3 X21 Z0 I15 K1\n", "konec oblouku neleží", "ArcEnd", 3},  // in XZ
      {start + "G2 X20 Y10\n", "oblouk bez středu (chybí I, J nebo R)", "ArcCentre"},
      {start + "G2 X10 Y10 I10 J10\n", "oblouk s nulovým poloměrem", "ArcCentre"},
      {start + "G2 X20 Y10 R2\n", "poloměr R 2.0 nedosáhne konce oblouku (polovina tětivy 5.0)",
       "ArcEnd"},
      {start + "G3 X10 Y10 R5\n", "celou kružnici nelze zadat poloměrem R", "ArcR"},
      // Words whose number does not read whole, in every place a number is read.
      {start + "G1 X1e300 Y5\n", "nečitelné číslo ve slově X1E300", "Number"},
      {start + "G1 XNaN Y5\n", "nečitelné číslo ve slově XNAN", "Number"},
      {start + "G1 Y--5\n", "nečitelné číslo ve slově Y--5", "Number"},
      {start + "G1 X1,5\n", "nečitelné číslo ve slově X1,5", "Number"},
      {start + "G1 X\n", "nečitelné číslo ve slově X", "Number"},
      {start + "F1e2 G1 X5\n", "nečitelné číslo ve slově F1E2", "Number"},
      {start + "G4 X2e1\n", "nečitelné číslo ve slově X2E1", "Number"},
      {start + "G2 X12 Y10 I1e1 J10\n", "nečitelné číslo ve slově I1E1", "Number"},
      {start + "G81 X1 Y1 Z-1 R1e1\n", "nečitelné číslo ve slově R1E1", "Number"},
      // Values no machine reaches, whatever gave them.
      {start + "G1 X" + huge + "\n", "hodnota mimo rozsah ve slově X", "Range"},
      {"T1\nG0 X1 Y1 Z1\n", "hodnota mimo rozsah ve slově X", "Range", 1,
       "NasobitelSouradnic='" + huge + "'\r\n"},
      {"T1\nG0 X1000 Y1 Z1\n", "hodnota mimo rozsah ve slově X", "Range", 1,  // X inf
       "NasobitelSouradnic='1" + std::string(4930, '0') + "'\r\n"},
      // Bounds: a line too long, one of too many codes, too many NC lines.
      {start + std::string(70000, ' ') + "X1\n", "řádek je delší než 65536 znaků", "LineLong"},
      {start +
           [] {
             std::string codes;
             for (int i = 0; i < 300; ++i) codes += "M8 ";
             return codes;
           }() +
           "\n",
       "více než 256 kódů na jednom řádku", "LineCodes"},
      {start + "G83 X1 Y1 Z-3 Q0.0000001\n",
       "řádek dává více než 10000 NC řádků (krok Q 0.0000001)", "LineOutput"},
      {start + "G81 X1 Y1 Z-1\nX2\n", "program má více než 5 NC řádků", "ProgramSize", 5,
       "NasobitelSouradnic='1'\r\n", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    dir_.WriteBytes("Gcode.cfg", c.gcodeCfg);
    settings_.MaxNcLines = c.maxNcLines;
    plane_ = 1;
    const size_t line = static_cast<size_t>(std::count(c.text.begin(), c.text.end(), '\n'));
    const std::string number = std::to_string(line);
    op_.Expect("Chyba v G-kódu na řádku " + number + ": " + c.reason);
    TranslateOutcome outcome = Translate(c.text);
    EXPECT_EQ(outcome.status, TranslateStatus::LineRefused);
    EXPECT_TRUE(outcome.Stopped());
    EXPECT_EQ(outcome.line, line);
    EXPECT_EQ(Events().back(), "Error:Gcode" + c.tag + " " + number);
    // The refused line's own NC lines (the feed, the cycle's positioning) are gone.
    EXPECT_EQ(program_.Size(), c.kept);
  }
}

// Arcs as programs write them, with their numbers rounded, still pass.
TEST_F(UniGcodeTest, ArcsWithinTheToleranceAreCut) {
  // End radius 5.01 for 5; 1000.4 for 999.99 (0.05 % of it is 0.5); an R
  // 0.01 short of half the chord.
  EXPECT_EQ(Translate("T1\nG0 X0 Y0 Z0\nG2 X10.01 Y0 I5 J0\nG2 X2010.4 Y0 I1010 J0\n"
                      "G3 X2009.9 Y0 R0.24\n")
                .status,
            TranslateStatus::Completed);
  EXPECT_EQ(Program().back(), "N5 G3 X2009.9 Y0.0 I2010.15 J0.0");
}

// G80 ends a modal cycle; axis words after it move as a rapid.
TEST_F(UniGcodeTest, CycleEndsAtG80AndAxisWordsMoveAsARapid) {
  Translate("T1\nG0 X0 Y0 Z5\nG81 X10 Y0 Z-3\nG80\nX20 Y0\nG81 X30 Y0 Z-3\nG80 X40\n");
  EXPECT_EQ(Program(),
            (std::vector<std::string>{
                "N1 T1", "N2 G0 X0.0 Y0.0 Z5.0 A0.0", "N3 G0 X10.0 ;Cyklus G81", "N4 G1 Z-3.0",
                "N5 G0 Z5.0 ;Konec cyklu", "N6 G0 X20.0", "N7 G0 X30.0 ;Cyklus G81", "N8 G1 Z-3.0",
                "N9 G0 Z5.0 ;Konec cyklu", "N10 G0 X40.0"}));
  EXPECT_TRUE(ignored_.empty());
}

// A tool below the R height rises to it before moving to the hole.
TEST_F(UniGcodeTest, CycleRisesToRBeforeItMovesAcross) {
  const struct {
    const char* text;
    std::vector<std::string> cycle;  // the NC lines of the cycle line
  } cases[] = {
      {"G1 Z-1 F100\nG81 X20 Y0 Z-3 R2\n",
       {"G0 Z2.0", "G0 X20.0 ;Cyklus G81", "G1 Z-3.0", "G0 Z2.0 ;Konec cyklu"}},
      // Above R it stays where it is, as before.
      {"G1 Z5 F100\nG81 X20 Y0 Z-3 R2\n",
       {"G0 X20.0 ;Cyklus G81", "G1 Z-3.0", "G0 Z5.0 ;Konec cyklu"}},
      // Incremental: R from the current Z, the depth from R.
      {"G1 Z-1 F100\nG91\nG81 X20 Z-2 R3\n",
       {"G0 Z2.0", "G0 X20.0 ;Cyklus G81", "G1 Z0.0", "G0 Z2.0 ;Konec cyklu"}},
      // Pecks start at R too.
      {"G1 Z-1 F100\nG83 X20 Y0 Z-3 R2 Q4\n",
       {"G0 Z2.0", "G0 X20.0 ;Cyklus G83", "G1 Z-2.0", "G0 Z2.0", "G0 Z-1.8", "G1 Z-3.0", "G0 Z2.0",
        "G0 Z2.0 ;Konec cyklu"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Translate(std::string("T1\nG0 X0 Y0 Z0\n") + c.text);
    std::vector<std::string> lines = Program();
    ASSERT_GE(lines.size(), c.cycle.size());
    std::vector<std::string> cycle;
    for (size_t i = lines.size() - c.cycle.size(); i < lines.size(); ++i)
      cycle.push_back(lines[i].substr(lines[i].find(' ') + 1));
    EXPECT_EQ(cycle, c.cycle);
  }
}

// G83 pecks reach the depth in ceil(depth / Q) pecks, none repeated.
TEST_F(UniGcodeTest, PecksReachTheDepthOnceEach) {
  const struct {
    const char* q;
    std::vector<std::string> pecks;  // the feed moves down, from Z 5 to Z -5
  } cases[] = {
      {"Q2", {"G1 Z3.0", "G1 Z1.0", "G1 Z-1.0", "G1 Z-3.0", "G1 Z-5.0"}},
      {"Q3", {"G1 Z2.0", "G1 Z-1.0", "G1 Z-4.0", "G1 Z-5.0"}},
      {"Q2.5", {"G1 Z2.5", "G1 Z0.0", "G1 Z-2.5", "G1 Z-5.0"}},
      {"Q10", {"G1 Z-5.0"}},
      {"Q20", {"G1 Z-5.0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.q);
    Translate(std::string("T1\nG0 X0 Y0 Z5\nG83 X1 Y1 Z-5 ") + c.q + "\n");
    std::vector<std::string> pecks;
    for (const std::string& line : Program()) {
      if (line.find(" G1 Z") != std::string::npos) pecks.push_back(line.substr(line.find(' ') + 1));
    }
    EXPECT_EQ(pecks, c.pecks);
  }
}

// A line longer than 255 characters is translated whole.
TEST_F(UniGcodeTest, LongLineIsTranslatedWhole) {
  Translate("T1\nG0 X0 Y0 Z0\nG1" + std::string(250, ' ') + "X12.345 Y7\n");
  EXPECT_EQ(Program().back(), "N3 G1 X12.345 Y7.0");
  EXPECT_TRUE(ignored_.empty());
}

TEST_F(UniGcodeTest, MissingFileChangesNothing) {
  Translate("T1\nG0 X1 Y2 Z3\nG19\nG40\n");
  std::vector<std::string> before = Program();
  noAFeed_ = false;
  std::filesystem::remove(dir_ / "Gcode.cfg");  // not even read: no message
  GcodeJob job{config_, settings_, program_, plane_, noAFeed_, ignored_};
  TranslateOutcome outcome = TranslateGcodeFile(dir_ / "none.nc", job, paths_, op_, log_);
  EXPECT_EQ(outcome.status, TranslateStatus::Missing);
  EXPECT_FALSE(outcome.Stopped());
  EXPECT_EQ(Program(), before);
  EXPECT_EQ(plane_, 3);
  EXPECT_FALSE(noAFeed_);
  EXPECT_EQ(ignored_, (std::vector<std::string>{"Řádek 4: G40"}));
}

TEST_F(UniGcodeTest, StateLeftForTheMachine) {
  const struct {
    const char* text;
    bool noAFeed;
    uint8_t plane;
  } cases[] = {
      {"T1\nG0 X0 Y0 Z0 A90\n", true, 1},       // a rapid A move keeps the flag
      {"T1\nG0 X0 Y0 Z0\nG1 A90\n", false, 1},  // a G1 with an A word clears it
      {"T1\nG0 X0 Y0 Z0\nG1 X1\n", true, 1},    // a G1 without an A keeps it
      {"G18\n", true, 2},
      {"G17 G19\n", true, 3},  // the plane of the last code
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    plane_ = 1;
    EXPECT_EQ(Translate(c.text).status, TranslateStatus::Completed);
    EXPECT_EQ(noAFeed_, c.noAFeed);
    EXPECT_EQ(plane_, c.plane);
  }
}

TEST_F(UniGcodeTest, StartsAtTheGivenPointInItsPlane) {
  settings_.Start = {1, 2, 3, 4};
  plane_ = 2;
  Translate("T1\nG91\nG0 X1 Y1 Z1\nG2 X2 I1 K0\n");
  EXPECT_EQ(Program(), (std::vector<std::string>{"N1 T1", "N2 G91", "N3 G0 X2.0 Y3.0 Z4.0 A4.0",
                                                 "N4 G2 X4.0 I3.0 K4.0"}));
}

TEST_F(UniGcodeTest, OnlyLettersAToZAreUpperCased) {
  // Long enough to be taken eight bytes at a time, with the neighbours of
  // "a" and "z" and letters beyond ASCII.
  // The words are read in upper case; the line is listed as it was written.
  std::string text =
      "t1\ng0 x1 y2 z3 `{|}~@[]^_ \x9A\xE8\xF8 hk uvwuvw\n";  // "ščř" in Windows-1250
  Translate(text);
  EXPECT_EQ(Program(), (std::vector<std::string>{"N1 T1", "N2 G0 X1.0 Y2.0 Z3.0 A0.0"}));
  EXPECT_EQ(ignored_, (std::vector<std::string>{"Řádek 2: g0 x1 y2 z3 `{|}~@[]^_ ščř hk uvwuvw"}));
}

TEST_F(UniGcodeTest, ProgressCountsDownTheLinesStillToRead) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "G4 X1\n";
  std::vector<int> shown;
  Translate(text, [&shown](int percent) {
    shown.push_back(percent);
    return true;
  });
  // 1000 lines: a step of 100 lines, shown at 1000, 900, ..., 100 still to read.
  EXPECT_EQ(shown, (std::vector<int>{90, 91, 92, 93, 94, 95, 96, 97, 98, 99}));
}

TEST_F(UniGcodeTest, PeckDrillingWithoutAUsableStepDrillsInOnePeck) {
  for (const char* peck : {"", "Q0", "Q-2"}) {
    SCOPED_TRACE(peck);
    Translate(std::string("T1\nG0 X0 Y0 Z5\nG83 X1 Y1 Z-3 ") + peck + "\n");
    EXPECT_EQ(Program(), (std::vector<std::string>{"N1 T1", "N2 G0 X0.0 Y0.0 Z5.0 A0.0",
                                                   "N3 G0 X1.0 Y1.0 ;Cyklus G83", "N4 G1 Z-3.0",
                                                   "N5 G0 Z5.0", "N6 G0 Z5.0 ;Konec cyklu"}));
  }
}

TEST_F(UniGcodeTest, StepTakesOneItemAtATime) {
  NcProgram program;
  GcodeTranslator translator(config_, settings_, 1, program, op_, log_);
  std::vector<std::string> ignored;
  ASSERT_TRUE(translator.TranslateLine("T1", ignored));
  ASSERT_TRUE(translator.TranslateLine("G0 X0 Y0 Z0", ignored));

  std::string line = "N10 M3 G1 X10 S500 F100 T2 ";
  std::vector<std::string> items;
  bool stop = false;
  std::string item;
  do {
    translator.TranslateStep(line, stop, item);
    items.push_back(item);
  } while (!item.empty() && !stop);
  // T, F, S first, then M codes, then G codes; the N word goes after the first step.
  EXPECT_EQ(items, (std::vector<std::string>{"T2", "F100.0", "S500.0", "M3", ""}));
  EXPECT_TRUE(stop);  // the move after T2 lacks Y and Z
}

TEST(ReadWordTest, Table) {
  const struct {
    char letter;
    const char* line;
    bool read;
    Real value;
    const char* left;
  } cases[] = {
      {'X', "G1 X10.5 Y2 ", true, 10.5L, "G1  Y2 "},
      {'X', "G1 X  -3 Y2 ", true, -3, "G1  Y2 "},  // blanks after the letter
      {'X', "X-.5", true, -0.5L, ""},
      {'X', "X5.", true, 5, ""},
      {'X', "X1E400 ", false, 0, "E400 "},  // the number does not end before the exponent
      {'X', "X1,5 ", false, 0, ",5 "},      // nor before a decimal comma
      {'X', "X--5 Y1", false, 0, " Y1"},    // unreadable: absent, and deleted
      {'X', "G1 X ", false, 0, "G1 "},      // a lone letter
      {'X', "X+5", false, 0, "+5"},
      {'Y', "G1 X5", false, 0, "G1 X5"},  // not there: nothing deleted
      {'X', "X1X2", true, 1, "X2"},       // the first occurrence
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    Real value = 99;
    EXPECT_EQ(ReadWord(c.letter, line, value), c.read) << c.line;
    if (c.read) {
      EXPECT_EQ(value, c.value) << c.line;
    }
    EXPECT_EQ(line, c.left) << c.line;
  }
}

// Whatever the file holds, translation ends, and every NC line fits.
TEST_F(UniGcodeTest, BadInputNeverCrashesOrHangs) {
  struct : Operator {
    int Ask(const Prompt&) override { return 0; }
  } anyone;  // refusals are expected here
  auto translate = [&](const std::string& text) {
    dir_.WriteBytes("in.nc", text);
    GcodeJob job{config_, settings_, program_, plane_, noAFeed_, ignored_};
    TranslateGcodeFile(dir_ / "in.nc", job, paths_, anyone, log_);
  };
  std::mt19937 random(1);
  std::string garbage;
  for (int i = 0; i < 1 << 20; ++i) garbage += static_cast<char>(random() & 0xFF);
  std::string digits = "G1 X" + std::string(100000, '9') + "\n";
  const std::string inputs[] = {
      garbage,
      "T1\nG0 X0 Y0 Z0\n" + std::string(100000, 'X') + "\n",
      "T1\nG0 X0 Y0 Z0\n" + digits,
      "T1\nG0 X0 Y0 Z0\nG2 " + std::string(100000, '-') + "\n",
      "T1\nG0 X0 Y0 Z0\nG1 X1e400 Y--5 Z\nX\n(never closed " + std::string(100000, 'T') + "\n",
      "T1\nG0 X0 Y0 Z0\n;" + std::string(100000, 'M') + "\n",
      "T1\nG0 X0 Y0 Z0\n" + std::string(100000, '(') + "\n",
      "T1\nG0 X0 Y0 Z0\nG2 X1 R0\nG3 X1 Y1 R0.0001\nG2 R" + std::string(250, '9') + "\n",
      "T1\nG0 X0 Y0 Z9" + std::string(200, '9') + "\nG83 X1 Y1 Z-1 Q0.5\n",
      std::string(100000, '\n'),
      // Just within the length of a line: translated whole, in bounded time.
      "T1\nG0 X0 Y0 Z0\n" + std::string(65000, 'X') + "\n",
      "T1\nG0 X0 Y0 Z0\nG1 X0" + std::string(64000, '0') + "1\n",
      "T1\nG0 X0 Y0 Z0\n" +
          [] {
            std::string codes;
            while (codes.size() < 65000) codes += "M8 G1 X1 ";
            return codes;
          }() +
          "\n",
  };
  for (const std::string& input : inputs) {
    translate(input);
    for (std::string_view line : program_) ASSERT_LE(Utf8Length(line), NcProgram::kLineMax);
    EXPECT_LT(program_.Size(), 100000u);
  }
}

}  // namespace
}  // namespace tessil
