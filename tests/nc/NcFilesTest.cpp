/*
 * Tests loading an NC file with Reload3D and Load3D, and writing one with Save3D, against a Record
 * that stands in for the program state. Record::Doc gathers the record's fields into the
 * NcDocument that these calls fill, so each test inspects record_ afterwards. A load translates
 * the G-code, fills the program, tool names, layers and view, and writes the translated lines to
 * Control.nc in the working folder. Saving checks the extension, asks before overwriting, and
 * keeps the old file as .bak. Operator messages go through ScriptedOperator, and the logged events
 * are read back from the folder.
 */
#include "nc/NcFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "base/Paths.h"
#include "drawing/Entity.h"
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

// What a load and a save read and fill, as the state record holds it.
struct Record {
  // The member is named NcProgram, which hides the type inside the struct, so the type needs its
  // namespace.
  tessil::NcProgram NcProgram;
  GcodeConfig GcodeCfg;
  uint8_t WorkPlane = 1;
  bool GcodeNoAFeed = true;
  std::string DataName;
  EntityList MainList;
  EntityList WorkList;
  LayerTable Layers;
  ToolTable Tools;
  std::string DataDir3D;

  // Work and machine coordinates the same, the machine at the origin.
  NcDocument Doc() {
    return {NcProgram, GcodeCfg, WorkPlane, GcodeNoAFeed, DataName, MainList,
            WorkList,  Layers,   Tools,     DataDir3D,    {},       {}};
  }
};

class NcFilesTest : public ::testing::Test {
 protected:
  NcFilesTest() : paths_(dir_.Path()), log_(paths_, clock_, &op_) {
    // Only Extenze is given, so every other Gcode.cfg key keeps its default.
    dir_.WriteBytes("Gcode.cfg", "Extenze='*.nc'\r\n");
    dir_.Enter();  // Control.nc goes to the working folder
  }

  std::vector<std::string> Program() const { return ProgramLines(record_.NcProgram); }
  std::vector<std::string> Events() const { return LoggedEvents(dir_); }

  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  TLog log_;
  Record record_;
};

// The ignored G40 is reported with its source line number and does not reach the program or the
// control copy. "Parse NC" is logged before "Control.NC".
TEST_F(NcFilesTest, LoadTranslatesAndWritesTheControlCopy) {
  dir_.WriteBytes("Part.nc", "T1\r\nG0 X1 Y2 Z3\r\nG40\r\n");
  Reload3DResult result =
      Reload3D(record_.Doc(), (dir_ / "Part").string(), paths_, op_, log_);  // ".nc" added
  EXPECT_TRUE(result.loaded);
  EXPECT_EQ(result.outcome.status, TranslateStatus::Completed);
  EXPECT_EQ(result.ignored, (std::vector<std::string>{"Řádek 3: G40"}));
  std::vector<std::string> expected{"N1 T1", "N2 G0 X1.0 Y2.0 Z3.0 A0.0"};
  EXPECT_EQ(Program(), expected);
  EXPECT_EQ(dir_.ReadBytes("Control.nc"), "N1 T1\r\nN2 G0 X1.0 Y2.0 Z3.0 A0.0\r\n");
  EXPECT_EQ(Events(), (std::vector<std::string>{"Parse NC", "Control.NC"}));
}

// No operator message is expected, so a prompt here would not match the script. The earlier
// program stays.
TEST_F(NcFilesTest, MissingFileLoadsNothingAndSaysNothing) {
  record_.NcProgram.Append("N1 T1");
  Reload3DResult result = Reload3D(record_.Doc(), (dir_ / "None.nc").string(), paths_, op_, log_);
  EXPECT_FALSE(result.loaded);
  EXPECT_EQ(Program(), (std::vector<std::string>{"N1 T1"}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Control.nc"));
}

// A file that is there and cannot be read is reported; the program, its
// tool names and the control copy stay as they were.
TEST_F(NcFilesTest, UnreadableFileIsReportedAndTheProgramStays) {
  record_.NcProgram.Append("N1 T1");
  record_.Tools[0].JmNastroje = "drill";
  dir_.WriteBytes("Control.nc", "N1 T1\r\n");
  // A folder in place of the file makes the read fail after the path exists.
  std::filesystem::create_directory(dir_ / "Part.nc");
  op_.Expect("Chyba čtení souboru " + (dir_ / "Part.nc").string() + ": Is a directory");
  Reload3DResult result = Load3D(record_.Doc(), (dir_ / "Part.nc").string(), paths_, op_, log_);
  EXPECT_FALSE(result.loaded);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(Program(), (std::vector<std::string>{"N1 T1"}));
  EXPECT_EQ(record_.Tools[0].JmNastroje, "drill");
  EXPECT_EQ(dir_.ReadBytes("Control.nc"), "N1 T1\r\n");
  EXPECT_EQ(Events().back(), "Error:Data3D Read");
}

TEST_F(NcFilesTest, FileWithoutReadPermissionIsReportedAndTheProgramStays) {
  // Permission bits do not stop root, so the test skips.
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000; the folder case stands in";
  record_.NcProgram.Append("N1 T1");
  dir_.WriteBytes("Part.nc", "T2\r\nG0 X1 Y2 Z3\r\n");
  std::filesystem::permissions(dir_ / "Part.nc", std::filesystem::perms::none);
  op_.Expect("Permission denied");
  EXPECT_FALSE(Reload3D(record_.Doc(), (dir_ / "Part.nc").string(), paths_, op_, log_).loaded);
  EXPECT_EQ(Program(), (std::vector<std::string>{"N1 T1"}));
}

// A G-code file named Control.nc in the working folder is read, not
// replaced by its own translation.
TEST_F(NcFilesTest, ControlCopyNeverGoesOverTheFileBeingRead) {
  const std::string gcode = "T1\r\nG0 X1 Y2 Z3\r\n";
  dir_.WriteBytes("Control.nc", gcode);
  // The relative name resolves in the working folder that the fixture entered.
  Reload3DResult result = Reload3D(record_.Doc(), "Control.nc", paths_, op_, log_);
  EXPECT_TRUE(result.loaded);
  EXPECT_EQ(Program(), (std::vector<std::string>{"N1 T1", "N2 G0 X1.0 Y2.0 Z3.0 A0.0"}));
  EXPECT_EQ(dir_.ReadBytes("Control.nc"), gcode);
  EXPECT_EQ(Events().back(), "Error:Control.NC is the source");
}

// After T2, the move G0 X5 lacks Y and Z, so translation stops there. The control copy is still
// written with the three lines made before the stop. The callback collects each progress text,
// from the first one to the last.
TEST_F(NcFilesTest, StoppedTranslationIsReportedAndItsLinesAreKept) {
  dir_.WriteBytes("Part.nc", "T1\r\nG0 X1 Y2 Z3\r\nT2\r\nG0 X5\r\nG0 Y5 Z5\r\n");
  op_.Expect(
      "Neúplně definovaný první pojezd po výměně nástroje T2\r\nŘádek 4: G0 X5\r\n"
      "Má být např: G0 X30 Y20 Z10\r\nChybí Y a Z.");
  std::vector<std::string> texts;
  Reload3DResult result =
      Reload3D(record_.Doc(), (dir_ / "Part.nc").string(), paths_, op_, log_,
               [&texts](const std::string& text, int) {
                 texts.push_back(text);
                 return true;
               });
  EXPECT_EQ(result.outcome.status, TranslateStatus::IncompleteFirstMove);
  EXPECT_EQ(dir_.ReadLines("Control.nc"),
            (std::vector<std::string>{"N1 T1", "N2 G0 X1.0 Y2.0 Z3.0 A0.0", "N3 T2"}));
  std::vector<std::string> events = Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "Error:Data3d FirstMove T2"), events.end());
  EXPECT_EQ(texts.front(), "Načítám soubor");
  EXPECT_EQ(texts.back(), "Vytvářím kontrolní soubor");
}

TEST_F(NcFilesTest, LoadShowsACompletedProgramAndKeepsTheViewOfAStoppedOne) {
  dir_.WriteBytes("Part.nc", "T4 (engraver)\r\nG0 X0 Y0 Z1\r\nG1 Z-1\r\nG1 X10\r\n");
  record_.Tools[0].JmNastroje = "old name";
  record_.WorkPlane = 3;
  record_.Layers[7].Machine = record_.Layers[7].UsedByProgram = true;
  Append(record_.MainList, std::make_unique<PointEntity>());  // a drawing loaded before
  Reload3DResult result = Load3D(record_.Doc(), (dir_ / "Part.nc").string(), paths_, op_, log_);
  EXPECT_TRUE(record_.MainList.Empty());  // the loaded data is an NC program now
  EXPECT_EQ(record_.WorkPlane, 1);
  EXPECT_EQ(record_.Tools[0].JmNastroje, "???");  // names from before are gone
  EXPECT_EQ(record_.Tools[3].JmNastroje, "engraver");
  EXPECT_TRUE(record_.Layers[4].Machine);
  EXPECT_TRUE(record_.Layers[4].UsedByProgram);
  EXPECT_FALSE(record_.Layers[7].Machine);
  EXPECT_FALSE(record_.Layers[7].UsedByProgram);
  ASSERT_FALSE(record_.WorkList.Empty());
  EXPECT_EQ(record_.WorkList.Head->Layer, 4);
  EXPECT_TRUE(result.extent.Valid);
  EXPECT_EQ(result.extent.Max.X, 10);
  EXPECT_EQ(result.extent.Min.Z, -1);
  EXPECT_EQ(Events().front(), "Data3D Open:" + (dir_ / "Part.nc").string());

  // This load stops on the incomplete first move. The program now holds only N1 T5, but the view
  // and layer marks stay those of the earlier program.
  dir_.WriteBytes("Broken.nc", "T5\r\nG1 X1\r\n");
  op_.Expect("Neúplně definovaný první pojezd po výměně nástroje T5");
  Reload3D(record_.Doc(), (dir_ / "Broken.nc").string(), paths_, op_, log_);
  EXPECT_EQ(record_.WorkList.Head->Layer, 4);  // the view of the program before
  EXPECT_FALSE(record_.Layers[5].UsedByProgram);
  EXPECT_EQ(Program(), (std::vector<std::string>{"N1 T5"}));
}

TEST_F(NcFilesTest, SaveWritesTheTranslatedProgramNotTheGcode) {
  dir_.WriteBytes("Part.nc", "T1\r\nG0 X1 Y2 Z3\r\n");
  Reload3D(record_.Doc(), (dir_ / "Part.nc").string(), paths_, op_, log_);
  // Given without an extension, the file is written as Copy.nc and DataName becomes "Copy". The
  // saved lines are the translation, not the source.
  EXPECT_TRUE(Save3D(record_.Doc(), (dir_ / "Copy").string(), op_, log_));
  EXPECT_EQ(dir_.ReadBytes("Copy.nc"), "N1 T1\r\nN2 G0 X1.0 Y2.0 Z3.0 A0.0\r\n");
  EXPECT_EQ(record_.DataName, "Copy");
  EXPECT_EQ(Events().back(), "Data3D Save:" + (dir_ / "Copy").string());
}

TEST_F(NcFilesTest, SaveRefusesOtherExtensionsAndAsksBeforeOverwriting) {
  record_.NcProgram.Append("N1 T1");
  op_.Expect("Chybná přípona pro uložení, neuloženo.");
  EXPECT_FALSE(Save3D(record_.Doc(), (dir_ / "Part.txt").string(), op_, log_));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Part.txt"));
  EXPECT_EQ(Events().back(), "Error:Data3D Save ext");

  dir_.WriteBytes("Part.NC", "old\r\n");
  // The uppercase .NC is accepted. Answering No leaves the file as it was; Yes replaces it.
  op_.Expect("Přepsat soubor ?", kButtonNo);
  EXPECT_FALSE(Save3D(record_.Doc(), (dir_ / "Part.NC").string(), op_, log_));
  EXPECT_EQ(dir_.ReadBytes("Part.NC"), "old\r\n");
  op_.Expect("Přepsat soubor ?", kButtonYes);
  EXPECT_TRUE(Save3D(record_.Doc(), (dir_ / "Part.NC").string(), op_, log_));
  EXPECT_EQ(dir_.ReadBytes("Part.NC"), "N1 T1\r\n");
}

// The previous file becomes the backup; a write that cannot finish (a full
// disk) leaves it whole.
TEST_F(NcFilesTest, SaveKeepsThePreviousFileAsBackupAndWholeOnAFailedWrite) {
  record_.NcProgram.Append("N1 T1");
  dir_.WriteBytes("Part.nc", "operator's program\r\n");
  op_.Expect("Přepsat soubor ?", kButtonYes);
  EXPECT_TRUE(Save3D(record_.Doc(), (dir_ / "Part.nc").string(), op_, log_));
  EXPECT_EQ(dir_.ReadBytes("Part.nc"), "N1 T1\r\n");
  EXPECT_EQ(dir_.ReadBytes("Part.bak"), "operator's program\r\n");

  // A non-empty folder named Part.nc.new blocks the write. Part.nc and Part.bak keep the contents
  // from the first save.
  std::filesystem::create_directories(dir_ / "Part.nc.new" / "busy");
  record_.NcProgram.Append("N2 T2");
  op_.Expect("Přepsat soubor ?", kButtonYes).Expect("Chyba zápisu souboru");
  EXPECT_FALSE(Save3D(record_.Doc(), (dir_ / "Part.nc").string(), op_, log_));
  EXPECT_EQ(dir_.ReadBytes("Part.nc"), "N1 T1\r\n");
  EXPECT_EQ(dir_.ReadBytes("Part.bak"), "operator's program\r\n");
}

}  // namespace
}  // namespace tessil
