/*
 * Tests that Load2D reads an HPGL plot into the drawing with the scale and placement from the
 * machine parameters, and that Save2D accepts only the drawing extension, asks before replacing a
 * file and keeps the replaced file as a .bak. Each test runs in its own temporary folder, through
 * a fixture that builds the paths, fake clock, scripted operator and log. The log is read back
 * from that folder to check which events each call wrote.
 */
#include "shell/DrawingFiles.h"

#include <gtest/gtest.h>

#include "drawing/GlobalSetup.h"
#include "drawing/UniPoint.h"
#include "link/UniLog.h"
#include "tests/support/EventLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::FakeClock;
using testing::LoggedEvents;
using testing::ScriptedOperator;
using testing::TempDir;

class DrawingFilesTest : public ::testing::Test {
 protected:
  // The fixture enters the temporary folder before loading the setup and tool defaults, so that
  // bare file names such as "a.plt" are read and written inside it.
  DrawingFilesTest() : paths_(dir_.Path()), log_(paths_, clock_, &op_) {
    dir_.Enter();
    SetSetupDefaults(state_.Setup, state_.Layers, "");
    InitTool(state_.Tools, state_.Common);
  }

  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  // The log is built from the paths, clock and operator. Members are initialised in declaration
  // order, so it must stay declared after them.
  TLog log_;
  MachineState state_;
};

TEST_F(DrawingFilesTest, PlotIsReadWithTheScaleAndPlacementOfTheSettings) {
  dir_.WriteBytes("a.plt", "SP2;PU400,800;PD800,800;SP1;PD1200,1600;");
  // Worked numbers: with scales 40 and 80, the point 400,800 becomes (10, 10), 800,800 becomes
  // (20, 10) and 1200,1600 becomes (30, 20). Bottom-left placement then moves the drawing so that
  // its corner (10, 10) lands on (0, 0), which leaves a maximum X of 20.
  state_.Params.InHpglX = 40;
  state_.Params.InHpglY = 80;
  state_.Params.InHpglBottomLeft = true;
  state_.Params.OnLoadOn = false;
  // Layer 9 is hidden and the tool is given a name, so the checks below can show that the load
  // resets both.
  state_.Layers[9].Show = false;
  TEnPoint::Create(1, 1, 1, state_.MainList);  // the drawing before goes
  state_.Tools[0].JmNastroje = "fréza";
  Load2DRequest request;
  request.fileName = "a.plt";
  const Load2DResult r = Load2D(state_, request, op_, log_);
  ASSERT_TRUE(r.loaded);
  EXPECT_EQ(CountEntities(state_.MainList), 2);
  // (10, 10)..(20, 10) on layer 2, then (20, 10)..(30, 20) on layer 1,
  // moved by their lower-left corner.
  EXPECT_EQ(KdfEntityLines(state_.WorkList, state_.Layers),
            (std::vector<std::string>{"PLINE", "  Layer=T1", "  Start x=10.0 y=0.0",
                                      "  LineTo x=20.0 y=10.0", "ENDPLINE", "PLINE", "  Layer=T2",
                                      "  Start x=0.0 y=0.0", "  LineTo x=10.0 y=0.0", "ENDPLINE"}));
  EXPECT_EQ(state_.Extent.MaxX, 20);
  EXPECT_TRUE(state_.Layers[9].Show);
  EXPECT_FALSE(state_.Layers[9].Machine);
  EXPECT_EQ(state_.Tools[0].JmNastroje, "???");
  // The data name is the file name without its extension.
  EXPECT_EQ(state_.DataName, "a");
  EXPECT_EQ(LoggedEvents(dir_), (std::vector<std::string>{"Data2D Open:a.plt"}));
}

TEST_F(DrawingFilesTest, SaveRefusesAnotherExtensionAndAsksBeforeReplacing) {
  TEnPoint::Create(1, 2, 3, state_.MainList);
  op_.Expect("Chybná přípona pro uložení, neuloženo.");
  // A .dxf name is refused with a message, but the attempt is still logged before the error.
  EXPECT_FALSE(Save2D(state_, "a.dxf", clock_, op_, log_));
  // A name with no extension is saved, and it becomes the data name exactly as given.
  EXPECT_TRUE(Save2D(state_, "Part", clock_, op_, log_));
  EXPECT_EQ(state_.DataName, "Part");
  op_.Expect("Přepsat soubor ?", kButtonNo);
  // Answering No to the overwrite question leaves the existing file alone, so no backup appears.
  EXPECT_FALSE(Save2D(state_, "Part.kdf", clock_, op_, log_));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Part.bak"));
  op_.Expect("Přepsat soubor ?", kButtonYes);
  EXPECT_TRUE(Save2D(state_, "Part.kdf", clock_, op_, log_));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Part.bak"));  // the file before, kept

  // A fresh state loads the saved file; equal entity lines show the save and load round trip.
  MachineState back;
  SetSetupDefaults(back.Setup, back.Layers, "");
  Load2DRequest request;
  request.fileName = "Part.kdf";
  ASSERT_TRUE(Load2D(back, request, op_, log_).loaded);
  EXPECT_EQ(KdfEntityLines(back.MainList, back.Layers),
            KdfEntityLines(state_.MainList, state_.Layers));
  EXPECT_EQ(LoggedEvents(dir_),
            (std::vector<std::string>{"Data2D Save:a.dxf", "Error:Data2D Save ext",
                                      "Data2D Save:Part", "Data2D Save:Part.kdf",
                                      "Data2D Save:Part.kdf", "Data2D Open:Part.kdf"}));
}

}  // namespace
}  // namespace tessil
