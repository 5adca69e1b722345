/*
 * Tests the status-bar helpers and the checks around them. These are the position and mouse texts
 * in machine (MCS) and work (WCS) coordinates, the reference-point and extent views, the start and
 * key inputs read through an InputReader, the link statistics of ComStat, and the load and save of
 * G-code text for editing. Work coordinates are machine minus RefBodGlob plus RefBodLoc, and
 * machine coordinates of the extent are the reverse. The inputs are scripted, so the test chooses
 * the result of each read.
 */
#include "shell/StatusDisplay.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "shell/ComStat.h"
#include "shell/EditGcode.h"
#include "shell/InputWatch.h"
#include "shell/PosFormat.h"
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

TEST(StatusDisplayTest, PositionsInBothBarsInThePositionFormat) {
  MachineState state;
  state.RefBodGlob = {50, 50, -60, 0};
  state.RefBodLoc = {0, 10, 0, 0};
  StatusTexts texts;
  // Worked: WCS y = -0.0004 - 50 + 10 = -40.0004, shown as -40.000. WCS z = 12.345678 + 60 + 0 =
  // 72.345678, shown as 72.346. The A text is the same in both bars because both reference points
  // have zero A.
  ShowPosition(texts, state, {0, -0.0004L, 12.345678L, 12.5});
  EXPECT_EQ(texts.Lo[0], "MCS");
  EXPECT_EQ(texts.Lo[1], "x   0.000");  // zero: three blanks and 0.000
  EXPECT_EQ(texts.Lo[2], "y  -0.000");  // a small negative value keeps its sign
  EXPECT_EQ(texts.Lo[3], "z  12.346");
  EXPECT_EQ(texts.Lo[4], "a    12.500");  // the letter a, four blanks, 12.500
  EXPECT_EQ(texts.Hi[0], "WCS");
  EXPECT_EQ(texts.Hi[1], "x -50.000");  // work = machine - RefBodGlob + RefBodLoc
  EXPECT_EQ(texts.Hi[2], "y -40.000");
  EXPECT_EQ(texts.Hi[3], "z  72.346");
  EXPECT_EQ(texts.Hi[4], "a    12.500");

  // APosFormat pads to ten characters where the X, Y and Z texts pad to eight. A negative zero
  // loses its sign, and a value wider than the field is not cut.
  EXPECT_EQ(APosFormat(-0.0L), "     0.000");
  EXPECT_EQ(APosFormat(-123456.5), "-123456.500");

  // The mouse gives only X and Y: Hi[7] = 100 - 50 + 0 = 50, and Hi[8] = 25.5 - 50 + 10 = -14.5.
  ShowMouse(texts, state, {100, 25.5L});
  EXPECT_EQ(texts.Lo[6], " 100.000");
  EXPECT_EQ(texts.Lo[7], "  25.500");
  EXPECT_EQ(texts.Hi[7], "  50.000");
  EXPECT_EQ(texts.Hi[8], " -14.500");
}

TEST(StatusDisplayTest, ReferencePointsAndTheExtentInBothModes) {
  MachineState state;
  state.RefBodGlob = {50, 40, -60, 0};
  state.RefBodLoc = {10, 0, 0, 0};
  const RefBodTexts ref = RefBodView(state);
  EXPECT_EQ(ref.Loc[0], "  10.000");
  EXPECT_EQ(ref.Glob[2], " -60.000");

  // Nothing loaded: captions only.
  MinMaxTexts empty = MinMaxView(state, LoadedDataExtent(state), true);
  EXPECT_EQ(empty.Caption, "Globální");
  EXPECT_EQ(empty.Min[0], "");

  state.NcProgram.Append("N1 G0 X0 Y0 Z5");
  // A Y of -0.0000004 checks that a tiny value prints in the extent as an unsigned 0.000.
  state.NcProgram.Append("N2 G1 X20 Y-0.0000004 Z-3");
  const DataExtent extent = LoadedDataExtent(state);
  ASSERT_TRUE(extent.Valid);
  const MinMaxTexts local = MinMaxView(state, extent, false);
  EXPECT_EQ(local.Caption, "Lokální");
  EXPECT_EQ(local.Colour, kMinMaxLocalColour);
  EXPECT_EQ(local.Min[1], "   0.000");  // below 0.000001 in magnitude: 0, no sign
  EXPECT_EQ(local.Max[0], "  20.000");
  EXPECT_EQ(local.Min[2], "  -3.000");
  // Machine coordinates: work + RefBodGlob - RefBodLoc, in black.
  const MinMaxTexts global = MinMaxView(state, extent, true);
  EXPECT_EQ(global.Colour, 0u);
  EXPECT_EQ(global.Min[0], "  40.000");
  EXPECT_EQ(global.Max[0], "  60.000");
  EXPECT_EQ(global.Max[2], " -55.000");
}

// Inputs as a script of reads: each read takes the next levels; a missing
// entry is a failed read.
struct ScriptedInputs {
  // Each entry is one read: a value is returned as the levels, and nullopt makes that read fail. A
  // read past the end also fails, and count counts every call.
  std::deque<std::optional<uint16_t>> reads;
  int count = 0;
  InputReader Reader() {
    // The lambda captures this, so the ScriptedInputs must outlive the reader it returns.
    return [this](uint16_t& levels) {
      ++count;
      if (reads.empty() || !reads.front()) {
        if (!reads.empty()) reads.pop_front();
        return false;
      }
      levels = *reads.front();
      reads.pop_front();
      return true;
    };
  }
};

TEST(InputWatchTest, StartInputStartsOnceWhenReleasedAndOnlyWithFocus) {
  MachineParams params;
  params.InputStart = true;
  params.InStartNum = 5;
  params.Intr[5].ActiveHigh = false;  // pressed pulls the input low
  // The two words differ only in bit 5, and with ActiveHigh false a low bit 5 means pressed.
  constexpr uint16_t kReleased = 0xFFFF, kPressed = 0xFFFF & ~(1 << 5);
  FakeClock clock;
  NoPump pump;
  ScriptedInputs inputs;
  StartInputWatch watch(params, inputs.Reader(), pump, clock);

  // Held for three reads, then released: one start, after the release.
  inputs.reads = {kPressed, kPressed, kPressed, kReleased};
  // Tick keeps reading while the input is pressed and returns true on the release; the count of
  // four reads confirms it waited through the held reads.
  EXPECT_TRUE(watch.Tick(true));
  EXPECT_EQ(inputs.count, 4);
  inputs.reads = {kReleased};
  // A released input with no press before it gives no start.
  EXPECT_FALSE(watch.Tick(true));

  // A read that fails while the button is held starts nothing.
  inputs.reads = {kPressed, kPressed, std::nullopt};
  // The failed third read ends the wait without a start, even though the button was held.
  EXPECT_FALSE(watch.Tick(true));

  // Without the focus, or without InputStart, the input is not even read.
  inputs.count = 0;
  inputs.reads = {kPressed, kReleased};
  EXPECT_FALSE(watch.Tick(false));
  params.InputStart = false;
  EXPECT_FALSE(watch.Tick(true));
  EXPECT_EQ(inputs.count, 0);
}

TEST(InputWatchTest, KeyPermissionFollowsTheKeyInput) {
  MachineParams params;
  ScriptedInputs inputs;
  // With InputKey off, the key is permitted without reading the input.
  EXPECT_TRUE(KeyPermitted(params, inputs.Reader())) << "InputKey off: no read";
  EXPECT_EQ(inputs.count, 0);
  params.InputKey = true;
  params.InKeyNum = 3;
  params.Intr[3].ActiveHigh = true;
  // Three reads serve three calls: bit 3 high permits, all bits low refuses, and the failed read
  // refuses.
  inputs.reads = {uint16_t{1 << 3}, uint16_t{0}, std::nullopt};
  EXPECT_TRUE(KeyPermitted(params, inputs.Reader()));
  EXPECT_FALSE(KeyPermitted(params, inputs.Reader()));
  EXPECT_FALSE(KeyPermitted(params, inputs.Reader())) << "a failed read refuses";
}

TEST(ComStatTest, RatesOfTheIntervalAndTheLoadAgainstTheMaximum) {
  LinkCounters counters;
  counters.Errors = 2;
  counters.Packets = 10;
  counters.Chars = 100;
  // 1200 is the maximum the link load percentage is measured against.
  ComStat stat(1200);
  EXPECT_EQ(stat.MaxLoadText(), "Max Load: 1200");
  // Open takes the starting counters at time 1000 and leaves counting off until the first Tick
  // switches it on.
  stat.Open(counters, 1000);
  EXPECT_FALSE(counters.Counting);

  counters.Packets = 60;  // 50 packets of 12 characters in half a second
  counters.Chars = 700;
  // Worked over 500 ms: 50 new packets give 100 per second, and 600 new characters give 1200 per
  // second and 12.0 per command. 100 / 1200 is 8.3 percent, shown as 8.
  ComStatTexts t = stat.Tick(counters, 1500);
  EXPECT_TRUE(counters.Counting);
  EXPECT_EQ(t.Errors, "Errors: 2");
  EXPECT_EQ(t.Packets, "Packets: 60");
  EXPECT_EQ(t.CmdPerS, "Cmd/s: 100");
  EXPECT_EQ(t.CharPerS, "Char/s: 1200");
  EXPECT_EQ(t.PacketsPerS, "Packets/s: 100");
  EXPECT_EQ(t.CharPerCmd, "Char/Cmd: 12.0");
  EXPECT_EQ(t.AktLoad, "Akt Load: 100");
  EXPECT_EQ(t.LinkLoad, "Link Load: 8 %");
  EXPECT_EQ(t.LoadPercent, 8);

  // A quiet interval: no load; the characters per command stay.
  t = stat.Tick(counters, 2000);
  EXPECT_EQ(t.CmdPerS, "Cmd/s: 0");
  EXPECT_EQ(t.LinkLoad, "Link Load: 0 %");
  EXPECT_EQ(t.CharPerCmd, "Char/Cmd: 12.0");
  stat.Close(counters);
  EXPECT_FALSE(counters.Counting);
}

TEST(EditGcodeTest, SaveKeepsTheOldFileAsBackupOnlyWhenConfirmed) {
  TempDir dir;
  FakeClock clock;
  ScriptedOperator op;
  Paths paths(dir.Path());
  TLog log(paths, clock, &op);
  dir.WriteBytes("Prog.nc", "G0 X1\r\nG1 X2\r\n");
  // An existing Prog.bak checks that a confirmed save replaces it.
  dir.WriteBytes("Prog.bak", "older\r\n");
  const std::filesystem::path file = dir / "Prog.nc";
  EXPECT_EQ(EditGcodeCaption(file), "Editace G-kódu - Prog.nc");
  std::string text;
  ASSERT_TRUE(LoadGcodeText(file, text));
  // Loading turns CRLF into LF and drops the final line break.
  EXPECT_EQ(text, "G0 X1\nG1 X2");

  op.Expect(kOverwriteQuestion, kButtonNo);
  // Refusing the overwrite returns false and leaves the file byte for byte as it was.
  EXPECT_FALSE(SaveGcodeText(file, "G0 X9\n", op, log));
  EXPECT_EQ(dir.ReadBytes("Prog.nc"), "G0 X1\r\nG1 X2\r\n");

  op.Expect(kOverwriteQuestion, kButtonYes);
  // The confirmed save writes CRLF line ends, moves the previous text to Prog.bak and logs the
  // editor's close as the last event.
  EXPECT_TRUE(SaveGcodeText(file, "G0 X9 (řez)\nG1 X2\n", op, log));
  EXPECT_EQ(dir.ReadBytes("Prog.nc"),
            "G0 X9 (\xF8"
            "ez)\r\nG1 X2\r\n");  // Windows-1250
  EXPECT_EQ(dir.ReadBytes("Prog.bak"), "G0 X1\r\nG1 X2\r\n");
  EXPECT_EQ(LoggedEvents(dir).back(), "EditGcode Close:" + file.string());
}

}  // namespace
}  // namespace tessil
