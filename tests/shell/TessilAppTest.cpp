/*
 * Tests TessilApp's start-up and shut-down against a simulated controller in the same process.
 * ProgramEntry reads the command line and the machine parameter file, and FormCreate and FormShow
 * prepare the state and greet the controller on the first showing. TimerWarning asks about
 * referencing and loads the files named on the command line. FormClose asks about saving,
 * auto-saves the parameter file when set to and closes the link. Tests call these in that order,
 * skipping steps they do not need; a ScriptedOperator answers the dialogs in the order expected,
 * and the logged events record the path taken.
 */
#include "shell/TessilApp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "base/Strings.h"
#include "config/CfgPassword.h"
#include "config/MachineParamFile.h"
#include "drawing/ToolsBlock.h"
#include "link/Framing.h"
#include "shell/PosFormat.h"
#include "shell/StateSlices.h"
#include "sim/ControllerSim.h"
#include "sim/LoopbackTransport.h"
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

// The controller is the simulated one, in the same process.
class TessilAppTest : public ::testing::Test {
 protected:
  // The factory is called with a LinkKind and builds a loopback to sim_. Its open fails if
  // unplugged_ is set at that moment, and the new transport is remembered in loop_ before it is
  // handed to the app.
  TessilAppTest()
      : paths_(dir_.Path()),
        log_(paths_, clock_, &op_),
        sim_(sim::SimConfig{}),
        app_(state_, log_, paths_, clock_, op_, pump_, [this](LinkKind) {
          auto loop = std::make_unique<sim::LoopbackTransport>(sim_, clock_);
          loop->SetOpenFails(unplugged_);
          loop_ = loop.get();
          return loop;
        }) {
    // A parameter file with checksums on means start-up shows no checksum warning, and a Gcode.cfg
    // means the first showing does not report it missing.
    dir_.WriteBytes("Default.cfg", "MACHINE\r\n  CheckSum=TRUE\r\nENDMACHINE\r\n");
    dir_.WriteBytes("Gcode.cfg", "NasobitelSouradnic='1'\r\n");
  }

  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  NoPump pump_;
  MachineState state_;
  TLog log_;
  sim::ControllerSim sim_;
  // Read by the factory when it builds a transport, so it must be set before the app opens the
  // link.
  bool unplugged_ = false;
  // Null until the factory has run; afterwards it points at the transport handed to the app.
  sim::LoopbackTransport* loop_ = nullptr;
  // Declared last, so it is built after every member it takes a reference to or that its factory
  // uses.
  TessilApp app_;
};

TEST_F(TessilAppTest, RefusesToStartWithoutTheMachineParameterFile) {
  op_.Expect("Konfiguracni soubor neni k dispozici");
  // A missing parameter file makes ProgramEntry fail after the start events, with Error:CFG as the
  // last event.
  EXPECT_FALSE(app_.ProgramEntry({"Missing.cfg"}));
  EXPECT_EQ(LoggedEvents(dir_), (std::vector<std::string>{"Tessil Start", "StartUp", "Error:CFG"}));
}

// A folder in place of the file is refused as a missing file is, with the reason.
TEST_F(TessilAppTest, FolderInPlaceOfTheParameterFileIsRefused) {
  std::filesystem::create_directory(dir_ / "Folder.cfg");
  op_.Expect("Konfiguracni soubor neni k dispozici");
  EXPECT_FALSE(app_.ProgramEntry({"Folder.cfg"}));
  // The shown text joins the fixed message with the read error and the system's reason.
  EXPECT_EQ(op_.Seen().back().text, "Konfiguracni soubor neni k dispozici\r\nChyba čtení souboru " +
                                        (dir_ / "Folder.cfg").string() + ": Is a directory");
  EXPECT_EQ(LoggedEvents(dir_), (std::vector<std::string>{"Tessil Start", "StartUp", "Error:CFG"}));
}

TEST_F(TessilAppTest, ParameterFileWithoutReadPermissionIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000; the folder case stands in";
  std::filesystem::permissions(dir_ / "Default.cfg", std::filesystem::perms::none);
  op_.Expect("Permission denied");
  // With no argument, ProgramEntry reads Default.cfg, which is unreadable here, and the dialog
  // carries the permission error.
  EXPECT_FALSE(app_.ProgramEntry({}));
}

// "Tessil /x/Abs.cfg /x/part.nc": both are found where they are.
TEST_F(TessilAppTest, AbsolutePathsOfTheCommandLineKeepTheirRoot) {
  TempDir elsewhere;
  elsewhere.WriteBytes("Abs.cfg",
                       "MACHINE\r\n  LimitX=250\r\n  OnStartRefer=TRUE\r\n  CheckSum=TRUE\r\nENDMACHINE\r\n");
  elsewhere.WriteBytes("part.nc", "T1\r\nG0 X1 Y2 Z3\r\n");
  dir_.Enter();  // Control.nc goes to the working folder
  ASSERT_TRUE(
      app_.ProgramEntry({(elsewhere / "Abs.cfg").string(), (elsewhere / "part.nc").string()}));
  app_.FormCreate();
  app_.FormShow();
  EXPECT_EQ(state_.Limit.X, 250);
  app_.TimerWarning();
  EXPECT_EQ(state_.NcProgram.Size(), 2u);
  std::vector<std::string> events = LoggedEvents(dir_);
  EXPECT_NE(
      std::find(events.begin(), events.end(), "Data3D Load:" + (elsewhere / "part.nc").string()),
      events.end());
}

TEST_F(TessilAppTest, StartUpAndShutDownInOrder) {
  // The file's MaxLinkLoad gives way to the start-up value.
  dir_.WriteBytes("Default.cfg",
                  "MACHINE\r\n  MaxLinkLoad=900\r\n  CheckSum=TRUE\r\nENDMACHINE\r\n");
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  // FormCreate sets RefBodGlob to {0, 0, -5, 0} and locks the settings before any showing.
  EXPECT_EQ(state_.RefBodGlob, (Vec4{0, 0, -5, 0}));
  EXPECT_TRUE(state_.SettingsLocked);
  app_.FormShow();
  EXPECT_EQ(state_.MaxLinkLoad, 1200);
  app_.FormShow();  // later showings do nothing
  op_.Expect("Provést nalezení počátku", kButtonNo);
  // No to the reference question logs RefMove:No, and the end dialog is then answered with NE.
  app_.TimerWarning();
  op_.Expect("Uložit soubor ?", "NE");
  EXPECT_TRUE(app_.FormClose());
  // No font folder exists here, so Error:Fonts is logged. Each step adds its events in this order,
  // ending with End Tessil.
  EXPECT_EQ(LoggedEvents(dir_),
            (std::vector<std::string>{"Tessil Start", "StartUp", "Error:Fonts",
                                      "GlobalCfg:Default.cfg", "MachineCfg:Default.cfg",
                                      "RefMove:No", "GUI:Tessil", "StartUp End", "End Tessil"}));
  // The close writes the trace of the run.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Last.log"));
}

TEST_F(TessilAppTest, StartUpLoadsTheBuiltInFontAndThoseOfTheFontFolder) {
  // Folder and extension in any case; a file named like the built-in font
  // goes over its shapes in its slot.
  dir_.WriteBytes("font/Kf01.shp", "*041,5,A\r\n2,8,(9,0),0\r\n");
  // notes.txt does not have the shape extension, so it is not loaded and only one font is counted.
  dir_.WriteBytes("font/notes.txt", "*065,4,A\r\n");
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  EXPECT_EQ(state_.Fonts.Count(), 1);
  // The lookup ignores the case of both the name and the extension.
  const Font* font = state_.Fonts.FindFont("kf01.SHP");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Shapes['A'], (std::vector<int8_t>{2, 8, 9, 0, 0}));
  EXPECT_TRUE(font->Has('B'));  // the built-in shape stays
  std::vector<std::string> events = LoggedEvents(dir_);
  EXPECT_NE(std::find(events.begin(), events.end(), "Fonts:Kf01.shp"), events.end());
}

TEST_F(TessilAppTest, FirstShowingReadsGcodeCfgAndReportsItMissing) {
  dir_.WriteBytes("Gcode.cfg", "NasobitelRychlosti='60'\r\n");
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  app_.FormShow();
  EXPECT_EQ(state_.GcodeCfg.NasobitelRychlosti, 60);

  std::filesystem::remove(dir_ / "Gcode.cfg");
  MachineState fresh;
  // A second app on a fresh state shares the fixture's log and simulator, and its FormShow alone
  // reports the missing Gcode.cfg.
  TessilApp again(fresh, log_, paths_, clock_, op_, pump_, [this](LinkKind) {
    return std::make_unique<sim::LoopbackTransport>(sim_, clock_);
  });
  op_.Expect("Gcode.cfg nenalezen, pouzity def. hodnoty");
  again.FormShow();
  std::vector<std::string> events = LoggedEvents(dir_);
  EXPECT_NE(std::find(events.begin(), events.end(), "Error:GcodeCfg"), events.end());
}

TEST_F(TessilAppTest, FirstShowingTakesTheSetupSectionOverItsDefaults) {
  dir_.WriteBytes("Default.cfg",
                  "MACHINE\r\n  CheckSum=TRUE\r\nENDMACHINE\r\n"
                  "SETUP\r\n  GridDist=5\r\n  UseGL=TRUE\r\nENDSETUP\r\n");
  // Set before start-up to check that a value absent from SETUP returns to the default instead of
  // keeping the old one.
  state_.Setup.WheelRatio = 9;  // not in the file: back to its default
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  app_.FormShow();
  EXPECT_EQ(state_.Setup.GridDist, 5);
  EXPECT_EQ(state_.Setup.WheelRatio, SetupValues{}.WheelRatio);
  EXPECT_TRUE(state_.GLActive);  // the OpenGL choice of the file, taken at start-up
}

TEST_F(TessilAppTest, NcDataFileOfTheCommandLineIsLoadedAtTheStartupTick) {
  dir_.WriteBytes("Part.NC", "T1\r\nG0 X1 Y2 Z3\r\n");
  dir_.Enter();  // Control.nc goes to the working folder
  ASSERT_TRUE(app_.ProgramEntry({"Part.NC"}));
  app_.FormCreate();
  app_.FormShow();
  // Set after FormShow, since the first showing reads the parameters from the file. OnStartRefer
  // skips the reference question, so TimerWarning goes straight to the load.
  state_.Params.OnStartRefer = true;
  // Switched on to check that the load leaves it as it found it.
  state_.Params.InputKey = true;
  app_.TimerWarning();
  EXPECT_EQ(state_.NcProgram.Size(), 2u);
  EXPECT_EQ(dir_.ReadLines("Control.nc"),
            (std::vector<std::string>{"N1 T1", "N2 G0 X1.0 Y2.0 Z3.0 A0.0"}));
  EXPECT_TRUE(state_.Params.InputKey);  // restored after the load
  std::vector<std::string> events = LoggedEvents(dir_);
  EXPECT_NE(std::find(events.begin(), events.end(), "Data3D Load:Part.NC"), events.end());
}

TEST_F(TessilAppTest, DrawingAndToolSetOfTheCommandLineAreLoadedAtTheStartupTick) {
  std::filesystem::create_directory(dir_ / "tool");
  ToolTable tools;
  CommonParams common;
  // InitTool fills the table, and tool 1 gets a name and a depth in a second pass, so the test can
  // tell what survives the drawing's read.
  InitTool(tools, common);
  tools[0].JmNastroje = "fréza 3 mm";
  tools[0].Pruchod[1].Hloubka = 0.7L;
  // The test requires WriteTools to return false before it goes on.
  ASSERT_FALSE(WriteTools(dir_ / "tool" / "Sada.set", tools, common));
  dir_.WriteBytes("Part.kdf",
                  "OBJECTS\r\nGROUP\r\nPOINT\r\n  Layer=T3\r\n  Start x=1 y=2\r\nENDPOINT\r\n"
                  "ENDGROUP\r\nPLINE\r\n  Layer=T1\r\n  Start x=0 y=0\r\n  LineTo x=4 y=0\r\n"
                  "ENDPLINE\r\nENDOBJECTS\r\n");
  ASSERT_TRUE(app_.ProgramEntry({"Part.kdf", "Sada.set"}));
  app_.FormCreate();
  app_.FormShow();
  state_.Params.OnStartRefer = true;
  app_.TimerWarning();
  // The main list holds the group and the polyline as two entities. The work list dissolves the
  // group and sorts by layer, putting T1 before T3.
  EXPECT_EQ(CountEntities(state_.MainList), 2);
  // The work list: the group dissolved, sorted by layer.
  ASSERT_EQ(CountEntities(state_.WorkList), 2);
  EXPECT_EQ(state_.WorkList.Head->Layer, 1);
  EXPECT_EQ(state_.WorkList.Tail->Layer, 3);
  EXPECT_EQ(state_.Extent.MaxX, 4);
  EXPECT_EQ(state_.DataName, "Part");
  // The drawing has no TOOLS block: its read clears the pass tables, and
  // the names stay those of the tool set.
  EXPECT_EQ(state_.Tools[0].JmNastroje, "fréza 3 mm");
  EXPECT_EQ(UsedPasses(state_.Tools[0]), 0);
  std::vector<std::string> events = LoggedEvents(dir_);
  const std::vector<std::string> expected = {"Set Load",
                                             "Data2D Open:" + (dir_ / "Part.kdf").string(),
                                             "Data2D Load:Part.kdf", "GUI:Tessil"};
  // The four events from Set Load on must be adjacent and in this order: the tool set is loaded
  // before the drawing is opened and loaded.
  auto at = std::find(events.begin(), events.end(), "Set Load");
  ASSERT_NE(at, events.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 4), expected);
}

TEST_F(TessilAppTest, FirstShowingGreetsTheControllerAndOpensTheCoverLock) {
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  app_.FormShow();
  // The first showing brings the link online and sets the output byte both in the state and in the
  // simulated controller, with no dialog.
  EXPECT_TRUE(state_.Line.LinkOnline);
  EXPECT_TRUE(state_.Line.ShowLinkErrors);
  EXPECT_EQ(state_.Line.OutputByte, 0xEF);
  EXPECT_EQ(sim_.Machine().OutputByte, 0xEF);
  EXPECT_TRUE(op_.Seen().empty());
}

TEST_F(TessilAppTest, FirstShowingWarnsWhenTheLinkRunsWithoutChecksums) {
  // With CheckSum=FALSE the link still comes up, but with a warning dialog and a logged event.
  dir_.WriteBytes("Default.cfg", "MACHINE\r\n  CheckSum=FALSE\r\nENDMACHINE\r\n");
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  op_.Expect("Kontrolní součty přenosu jsou vypnuté.");
  app_.FormShow();
  EXPECT_TRUE(state_.Line.LinkOnline);
  std::vector<std::string> events = LoggedEvents(dir_);
  EXPECT_NE(std::find(events.begin(), events.end(), "Warning:CheckSum off"), events.end());
}

TEST_F(TessilAppTest, UnreachableControllerShowsTheCausesAndTheProgramGoesOn) {
  // Set before ProgramEntry, so the transport the app builds fails to open.
  unplugged_ = true;
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  op_.Expect("Chyba komunikace");
  app_.FormShow();
  ASSERT_EQ(op_.Seen().size(), 1u);
  EXPECT_EQ(op_.Seen()[0].caption, "Chyba komunikace");
  EXPECT_EQ(op_.Seen()[0].text,
            "    Možné příčiny:\r\nVypnutý stroj\r\nVytržený kabel\r\n"
            "Stroj je připojen k jinému portu\r\nChybějící nebo poškozený port\r\n"
            "Port používá jiný spuštěný software\r\nŠpatně zvolený typ stroje\r\n"
            "Špatně nastavená rychlost komunikace\r\nŠpatně nastavená adresa IP jednotky\r\n"
            "Chybějící konfiguracni soubor");
  EXPECT_FALSE(state_.Line.LinkOnline);
  // Start-up still completes with the link down.
  EXPECT_TRUE(state_.StartupDone);
  EXPECT_EQ(sim_.Machine().OutputByte, 0xFF);  // nothing was sent
  std::vector<std::string> events = LoggedEvents(dir_);
  auto failure = std::find(events.begin(), events.end(), "Error:COM init");
  ASSERT_NE(failure, events.end());
  // The event just before the COM error is the machine parameter file being read.
  EXPECT_EQ(failure[-1], "MachineCfg:Default.cfg");
}

TEST_F(TessilAppTest, YesToTheReferenceQuestionWithoutTheLinkSaysTheMachineIsNotConnected) {
  unplugged_ = true;
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  op_.Expect("Chyba komunikace");
  app_.FormShow();
  // Yes to the reference question without a link brings a second dialog and an offline error event
  // instead of a move.
  op_.Expect("Provést nalezení počátku", kButtonYes).Expect("Stroj není připojen");
  app_.TimerWarning();
  std::vector<std::string> events = LoggedEvents(dir_);
  EXPECT_NE(std::find(events.begin(), events.end(), "Error:RefMove Offline"), events.end());
}

TEST_F(TessilAppTest, ShutDownLogsWhatTheControllerStillSendsAndClosesTheLink) {
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  app_.FormShow();
  // FormClose logs text the controller sends before shut-down as ComBuffOFF and then closes the
  // transport.
  loop_->Inject("OFF\r");
  op_.Expect("Uložit soubor ?", "NE");
  EXPECT_TRUE(app_.FormClose());
  std::vector<std::string> events = LoggedEvents(dir_);
  EXPECT_NE(std::find(events.begin(), events.end(), "ComBuffOFF"), events.end());
  EXPECT_FALSE(state_.Line.LinkOnline);
  EXPECT_FALSE(loop_->IsOpen());
}

TEST_F(TessilAppTest, StartupQuestionText) {
  ASSERT_TRUE(app_.ProgramEntry({}));
  // ProgramEntry alone is enough for the question text, and the -0.0 in Y checks that a negative
  // zero prints as 0.000.
  state_.MachinePos = {1.5, -0.0, -12.25, 0};
  state_.ParkPos = {10, 20, -3, 0};
  dir_.Enter();
  // The text lists the controller position, the park position, the program and working folders,
  // and the command-line arguments, which are empty here.
  std::string expected =
      "Provést nalezení počátku a najetí na parkovací polohu?\r\n"
      "Doporučuje 5 ze 4 odborníků na obrábění...\r\n\r\n"
      "Kontrolér má teď polohu    1.500,   0.000, -12.250,   0.000\r\n"
      "ale stroj může fyzicky být jinde. Nalezením počátku se\r\n"
      "stroj dostane do jednoznačně definovaného stavu.\r\n\r\n"
      "(Parkovací poloha  10.000,  20.000,  -3.000,   0.000)\r\n"
      "(ProgDir: " +
      paths_.ExeDirText() + ",   InitDir: " + std::filesystem::current_path().string() +
      ")\r\n"
      "(Params: )";
  EXPECT_EQ(app_.StartupQuestion(), expected);
}

TEST_F(TessilAppTest, StartupQuestionShowsTheControllersPositionAndYesReferencesAndParks) {
  dir_.WriteBytes(
      "Default.cfg",
      "MACHINE\r\n  ParkX=20\r\n  ParkY=30\r\n  ParkZ=-4\r\n  CheckSum=TRUE\r\nENDMACHINE\r\n");
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  app_.FormShow();
  // The first showing also gave the controller the travel in steps.
  const std::vector<std::string>& written = loop_->Written();
  // The first showing writes the travel to the controller as a packet framed by FramePacket,
  // matched here exactly.
  EXPECT_NE(std::find(written.begin(), written.end(), FramePacket("0VL14400,9600,4000,3600", true)),
            written.end());
  // The question shows the position the simulated controller reports before referencing, and Yes
  // starts the reference move.
  op_.Expect("Kontrolér má teď polohu  100.000, 100.000, -10.000,   0.000", kButtonYes);
  app_.TimerWarning();
  std::vector<std::string> events = LoggedEvents(dir_);
  auto yes = std::find(events.begin(), events.end(), "RefMove:Yes");
  ASSERT_NE(yes, events.end());
  EXPECT_EQ(yes[-1], "RefMoveDist:0 mm,0 mm,0 mm,0 st");  // every home on its switch
  // After referencing, the machine parks at the ParkX, ParkY and ParkZ of the file, as the
  // simulator's counters and MachinePos both show.
  EXPECT_EQ(sim_.Machine().CounterPosition(), (sim::Axes{1600, 2400, -320, 0}));
  EXPECT_EQ(state_.MachinePos, (Vec4{20, 30, -4, 0}));
}

TEST_F(TessilAppTest, OnStartReferAnswersYesWithoutAsking) {
  // The parameter comes from the machine parameter file, read at the first showing.
  dir_.WriteBytes("Default.cfg",
                  "MACHINE\r\n  OnStartRefer=TRUE\r\n  CheckSum=TRUE\r\nENDMACHINE\r\n");
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  app_.FormShow();
  app_.TimerWarning();
  // OnStartRefer from the file answers Yes, so no dialog is shown and the move is logged.
  EXPECT_TRUE(op_.Seen().empty());
  std::vector<std::string> events = LoggedEvents(dir_);
  EXPECT_NE(std::find(events.begin(), events.end(), "RefMove:Yes"), events.end());
}

// "ANO" saves the loaded program as "Uložit 3D" does, asking where with its
// name proposed; a save that does not happen keeps the program open.
TEST_F(TessilAppTest, YesInTheEndDialogSavesTheLoadedProgram) {
  dir_.WriteBytes("Part.nc", "T1\r\nG0 X1 Y2 Z3\r\n");
  dir_.Enter();
  ASSERT_TRUE(app_.ProgramEntry({"Part.nc"}));
  app_.FormCreate();
  app_.FormShow();
  state_.Params.OnStartRefer = true;
  app_.TimerWarning();
  ASSERT_FALSE(state_.NcProgram.Empty());

  // An empty name from the file dialog means no save. FormClose returns false, the link stays up,
  // and the dialog was offered the name Part, the loaded file without its extension.
  op_.Expect("Uložit soubor ?", "ANO").ExpectFile("Uložit 3D jako", "");
  EXPECT_FALSE(app_.FormClose());
  EXPECT_EQ(op_.FilesSeen().back().fileName, "Part");
  EXPECT_TRUE(state_.Line.LinkOnline);  // still running

  // A chosen path saves the program in its numbered form, and the close goes on.
  op_.Expect("Uložit soubor ?", "ANO").ExpectFile("Uložit 3D jako", (dir_ / "Saved.nc").string());
  EXPECT_TRUE(app_.FormClose());
  EXPECT_EQ(dir_.ReadLines("Saved.nc"),
            (std::vector<std::string>{"N1 T1", "N2 G0 X1.0 Y2.0 Z3.0 A0.0"}));
}

// With a drawing loaded "ANO" saves the drawing, as "Uložit 2D" does.
TEST_F(TessilAppTest, YesInTheEndDialogSavesTheLoadedDrawing) {
  dir_.WriteBytes("Part.kdf",
                  "OBJECTS\r\nPLINE\r\n  Layer=T1\r\n  Start x=0 y=0\r\n  LineTo x=4 y=0\r\n"
                  "ENDPLINE\r\nENDOBJECTS\r\n");
  dir_.Enter();
  ASSERT_TRUE(app_.ProgramEntry({"Part.kdf"}));
  app_.FormCreate();
  app_.FormShow();
  state_.Params.OnStartRefer = true;
  app_.TimerWarning();
  ASSERT_FALSE(state_.MainList.Empty());

  // The drawing is saved in its text format, with coordinates written to one decimal.
  op_.Expect("Uložit soubor ?", "ANO").ExpectFile("Uložit 2D jako", (dir_ / "Saved.kdf").string());
  EXPECT_TRUE(app_.FormClose());
  EXPECT_EQ(op_.FilesSeen().back().fileName, "Part");
  std::vector<std::string> saved = dir_.ReadLines("Saved.kdf");
  EXPECT_NE(std::find(saved.begin(), saved.end(), "  LineTo x=4.0 y=0.0"), saved.end());
}

TEST_F(TessilAppTest, CancelInTheEndDialogKeepsRunningAndWritesNothing) {
  ASSERT_TRUE(app_.ProgramEntry({}));
  // Only ProgramEntry runs, and the event count before the close dialog is the baseline for
  // checking that nothing more is logged.
  size_t before = LoggedEvents(dir_).size();
  op_.Expect("Uložit soubor ?", "Zpět do programu");
  // Going back to the program returns false, logs nothing and does not write Last.log.
  EXPECT_FALSE(app_.FormClose());
  EXPECT_EQ(LoggedEvents(dir_).size(), before);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Last.log"));
}

// An older parameter file: a clear password, the auto-save switched on.
const char kOlderCfg[] =
    "MACHINE\r\n  LimitX=250\r\n  CfgHeslo=tajne\r\n  CheckSum=TRUE\r\nENDMACHINE\r\n"
    "SETUP\r\n  AutoSaveCfgProgEnd=TRUE\r\nENDSETUP\r\n";

TEST_F(TessilAppTest, AutoSaveAtTheEndMakesThePreviousFileTheBackup) {
  dir_.WriteBytes("Default.cfg", kOlderCfg);
  dir_.WriteBytes("Default.bak", "old backup\r\n");
  // The file holds the password in clear and switches on saving the parameter file at program end,
  // over an existing backup.
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  app_.FormShow();
  EXPECT_EQ(state_.Limit.X, 250);
  op_.Expect("Uložit soubor ?", "NE");
  // Closing saves Default.cfg from the current state and keeps the replaced file as Default.bak,
  // in place of the old backup.
  EXPECT_TRUE(app_.FormClose());

  // The previous file, its clear password hashed.
  std::vector<std::string> backup = dir_.ReadLines("Default.bak");
  // The backup has the eight lines of kOlderCfg, and its third line holds the password hash.
  // substr(11) skips the two blanks and CfgHeslo= to check that the hash unlocks with the old
  // password.
  ASSERT_EQ(backup.size(), 8u);
  EXPECT_TRUE(backup[2].starts_with("  CfgHeslo=$argon2id$"));
  EXPECT_TRUE(PasswordUnlocks(backup[2].substr(11), "tajne"));
  // With the clear password put back, the backup matches kOlderCfg line for line, so no other line
  // changed.
  backup[2] = "  CfgHeslo=tajne";
  std::string joined;
  for (const std::string& line : backup) joined += line + "\r\n";
  EXPECT_EQ(joined, kOlderCfg);
  // The new Default.cfg holds exactly the parameter lines built from the current state.
  EXPECT_EQ(dir_.ReadLines("Default.cfg"), ParamLines(ConfigSlice(state_)));
  std::vector<std::string> events = LoggedEvents(dir_);
  auto save = std::find(events.begin(), events.end(), "MachineParam AutoSaveProgEnd");
  ASSERT_NE(save, events.end());
  // The auto-save is logged just before the end of the program.
  EXPECT_EQ(save[1], "End Tessil");

  // The password still opens the lock, and is now in no file in clear.
  EXPECT_TRUE(PasswordUnlocks(state_.CfgPassword, "tajne"));
  // No file in the folder contains the password in clear, compared without regard to case.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    std::string text = UpperAscii(dir_.ReadBytes(entry.path().filename().string()));
    EXPECT_EQ(text.find("TAJNE"), std::string::npos) << entry.path();
  }
}

TEST_F(TessilAppTest, FailedAutoSaveIsShownAndKeepsThePreviousFile) {
  dir_.WriteBytes("Default.cfg", kOlderCfg);
  // A non-empty folder at Default.cfg.new makes the save at program end fail.
  std::filesystem::create_directories(dir_ / "Default.cfg.new" / "busy");
  ASSERT_TRUE(app_.ProgramEntry({}));
  app_.FormCreate();
  app_.FormShow();
  op_.Expect("Uložit soubor ?", "NE").Expect("Chyba zápisu souboru");
  EXPECT_TRUE(app_.FormClose());
  // After the failure Default.cfg keeps its old bytes, and no backup is made.
  EXPECT_EQ(dir_.ReadBytes("Default.cfg"), kOlderCfg);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Default.bak"));
}

TEST(PosFormatTest, ThreeDecimalsPaddedToEight) {
  // Three decimals, padded on the left to eight characters; a longer number widens the text
  // instead of being cut.
  EXPECT_EQ(PosFormat(1.5), "   1.500");
  EXPECT_EQ(PosFormat(0), "   0.000");
  EXPECT_EQ(PosFormat(-0.0L), "   0.000");    // a negative zero loses its sign
  EXPECT_EQ(PosFormat(-0.0004), "  -0.000");  // a negative value rounding to zero keeps it
  EXPECT_EQ(PosFormat(-123.4567), "-123.457");
  EXPECT_EQ(PosFormat(12345.6789), "12345.679");
}

}  // namespace
}  // namespace tessil
