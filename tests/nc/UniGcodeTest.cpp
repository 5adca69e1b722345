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
  } cases[] = {
      {"T3\nG0 X1 Y1\nG0 Z1\n", TranslateStatus::IncompleteFirstMove, 3, 1},
      {"T3\nG1 X1 Y1 Z1\nT4\nX2 Y2\n", TranslateStatus::IncompleteFirstMove, 4, 3},
      {"T3\nG81 X1 Z-1\n", TranslateStatus::IncompleteFirstMove, 3, 1},        // a cycle needs X and Y
      {"T3\nG83 X1 Y1 Z-1\n", TranslateStatus::IncompleteFirstMove, 3, 1},     // G83 needs Q
      {"G0 X1 Y1\n", TranslateStatus::IncompleteFirstMove, 0, 0},              // before any T
      {"T3\nG0 X1 Y1 Z1\nG0 X2\n", TranslateStatus::Completed, 0, 3},          // only the first
      {"T3\nG2 X1 Y1 I1 J0\n", TranslateStatus::Completed, 0, 2},              // arcs are not checked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TranslateOutcome outcome = Translate(c.text);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.Stopped(), c.status != TranslateStatus::Completed);
    if (outcome.Stopped()) {
      EXPECT_EQ(outcome.tool, c.tool);
    }
    EXPECT_EQ(program_.Size(), c.lines);
  }
  EXPECT_TRUE(op_.Seen().empty());  // the caller shows this message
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
  EXPECT_EQ(ignored_, (std::vector<std::string>{"G40"}));
}

TEST_F(UniGcodeTest, StateLeftForTheMachine) {
  const struct {
    const char* text;
    bool noAFeed;
    uint8_t plane;
  } cases[] = {
      {"T1\nG0 X0 Y0 Z0 A90\n", true, 1},      // a rapid A move keeps the flag
      {"T1\nG0 X0 Y0 Z0\nG1 A90\n", false, 1}, // a G1 with an A word clears it
      {"T1\nG0 X0 Y0 Z0\nG1 A\n", true, 1},    // an A that does not read is absent
      {"G18\n", true, 2},
      {"G17 G19\n", true, 3},                  // the plane of the last code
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
  Translate("T1\nG91\nG0 X1 Y1 Z1\nG2 X1 I1 K0\n");
  EXPECT_EQ(Program(), (std::vector<std::string>{"N1 T1", "N2 G91", "N3 G0 X2.0 Y3.0 Z4.0 A4.0",
                                                 "N4 G2 X3.0 I3.0 K4.0"}));
}

TEST_F(UniGcodeTest, OnlyLettersAToZAreUpperCased) {
  // Long enough to be taken eight bytes at a time, with the neighbours of
  // "a" and "z" and letters beyond ASCII.
  std::string text = "o12 uvw `{|}~@[]^_ \x9A\xE8\xF8 hk uvwuvw\n";  // "ščř" in Windows-1250
  Translate(text);
  EXPECT_EQ(ignored_, (std::vector<std::string>{"O12 UVW `{|}~@[]^_ ščř HK UVWUVW"}));
}

TEST_F(UniGcodeTest, ProgressCountsDownTheLinesStillToRead) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "G4 X1\n";
  std::vector<int> shown;
  Translate(text, [&shown](int percent) { shown.push_back(percent); });
  // 1000 lines: a step of 100 lines, shown at 1000, 900, ..., 100 still to read.
  EXPECT_EQ(shown, (std::vector<int>{90, 91, 92, 93, 94, 95, 96, 97, 98, 99}));
}

TEST_F(UniGcodeTest, PeckDrillingWithoutAUsableStepDrillsInOnePeck) {
  for (const char* peck : {"", "Q0", "Q-2", "Q0.0000001"}) {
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
      {'X', "G1 X  -3 Y2 ", true, -3, "G1  Y2 "},   // blanks after the letter
      {'X', "X-.5", true, -0.5L, ""},
      {'X', "X5.", true, 5, ""},
      {'X', "X1E400 ", true, 1, "E400 "},           // an exponent is not part of the number
      {'X', "X--5 Y1", false, 0, " Y1"},            // unreadable: absent, and deleted
      {'X', "G1 X ", false, 0, "G1 "},              // a lone letter
      {'X', "X+5", false, 0, "+5"},
      {'Y', "G1 X5", false, 0, "G1 X5"},            // not there: nothing deleted
      {'X', "X1X2", true, 1, "X2"},                 // the first occurrence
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
  };
  for (const std::string& input : inputs) {
    Translate(input);
    for (std::string_view line : program_) ASSERT_LE(Utf8Length(line), NcProgram::kLineMax);
    EXPECT_LT(program_.Size(), 100000u);
  }
}

}  // namespace
}  // namespace tessil
