// tessil-cli drawing, run as the user runs it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::CliRun;
using testing::RunCli;
using testing::SourcePath;
using testing::TempDir;

// The demo folder's parameter file and drawings in a program folder of its own.
struct Home {
  // Each test gets its own copies of the demo files, so "--save" writes only into the temporary
  // folder.
  TempDir dir;
  Home() {
    for (const char* name : {"Default.cfg", "Stitek.kdf", "Priruba.kdf", "Znacka.plt"}) {
      std::filesystem::copy_file(SourcePath(std::string("data/demo/") + name), dir / name);
    }
  }
  // The "drawing" command word is prepended here, so tests pass only its arguments.
  CliRun Run(std::vector<std::string> args) const {
    args.insert(args.begin(), "drawing");
    return RunCli(dir, args);
  }
};

// Everything but the Date and Time lines.
std::string Body(const std::string& kdf) {
  // Lines are taken with their newline. Only text ending in '\n' is kept, so a final line without
  // one is dropped.
  std::string body;
  size_t start = 0;
  for (size_t nl; (nl = kdf.find('\n', start)) != std::string::npos; start = nl + 1) {
    const std::string line = kdf.substr(start, nl + 1 - start);
    // A save writes a new date and time, so these lines are removed before two drawings are
    // compared.
    if (line.rfind("Date=", 0) != 0 && line.rfind("Time=", 0) != 0) body += line;
  }
  return body;
}

// The summary must match exactly, and re-saving must leave everything but the timestamps as it
// was.
TEST(CmdDrawingTest, SummarisesTheDemoNameplateAndSavesItUnchanged) {
  Home home;
  const CliRun run = home.Run({"Stitek.kdf", "--save", "Again.kdf"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "drawing: Stitek.kdf\n"
            "entities: 13 (points 4, polylines 5, 3D polylines 0, texts 4)\n"
            "layer T1: 5 polylines\n"
            "layer T2: 4 texts\n"
            "layer T3: 4 points\n"
            "groups: 2, nested 2 deep\n"
            "texts: 4\n"
            "  T2 \"VÝROBNÍ ŠTÍTEK\" font KF01.SHP height 6\n"
            "  T2 \"Typ: Frézka Č. 7\" font KF01.SHP height 4\n"
            "  T2 \"Výrobní číslo: 2025-0314\" font KF01.SHP height 3.5\n"
            "  T2 \"Vyrobeno v Česku – žluťoučký kůň\" font KF01.SHP height 2.5\n"
            "extent: X 0 .. 100, Y 0 .. 50\n"
            "reference points: global X 20 Y 30 Z -40 A 0, local X 0 Y 0 Z 0 A 0\n"
            "tools used: T1 \"Gravírovací hrot 30°\" 2 passes to 0.2 mm, T2 \"Gravírovací hrot "
            "60°\" 1 pass to 0.15 mm, T3 \"Vrták 3 mm\" 3 passes to 2.5 mm\n"
            "fonts missing: none\n"
            "saved: Again.kdf\n");
  EXPECT_EQ(run.err, "");
  // Comparing the bodies shows that loading and saving lose nothing from the demo nameplate.
  EXPECT_EQ(Body(home.dir.ReadBytes("Again.kdf")), Body(home.dir.ReadBytes("Stitek.kdf")));
}

TEST(CmdDrawingTest, ReadsThePlotWithTheFoldersScaleAndPlacesItBottomLeft) {
  Home home;
  // "--bottom-left" moves the drawing so that its extent starts at X 0, Y 0.
  const CliRun run = home.Run({"Znacka.plt", "--bottom-left", "--save", "Znacka.kdf"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("entities: 4 (points 1, polylines 3, 3D polylines 0, texts 0)\n"
                         "layer T1: 1 polyline\nlayer T2: 1 polyline\nlayer T3: 1 polyline\n"
                         "layer T4: 1 point\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("extent: X 0 .. 100, Y 0 .. 50\n"), std::string::npos) << run.out;

  // The saved plot reads back as the same drawing.
  const CliRun again = home.Run({"Znacka.kdf"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("entities: 4 (points 1"), std::string::npos);
  EXPECT_NE(again.out.find("extent: X 0 .. 100, Y 0 .. 50\n"), std::string::npos);
}

TEST(CmdDrawingTest, CheckListsRefusedLinesAndTheTruncation) {
  Home home;
  // The file has a POINT whose Y value is malformed and a PLINE with no end line before the file
  // ends.
  home.dir.WriteBytes("Bad.kdf",
                      "OBJECTS\r\nPOINT\r\n  Layer=T1\r\n  Start x=1 y=--5\r\nENDPOINT\r\n"
                      "PLINE\r\n  Layer=T9\r\n  Start x=0 y=0\r\n  LineTo x=1 y=1\r\n");
  const CliRun run = home.Run({"Bad.kdf", "--check"});
  // Unlike "config --check", this command exits 0 while still listing each refused line and the
  // truncation on standard error.
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("entities: 0 "), std::string::npos) << run.out;
  // The truncation message comes first, then each refused line with its line number, in file
  // order.
  EXPECT_EQ(run.err,
            "tessil-cli drawing: Soubor končí předčasně, nedokončené objekty nebyly načteny "
            "(Error:FileKDF Truncated)\n"
            "Bad.kdf:4: the value of Y is not a number: line ignored:   Start x=1 y=--5\n"
            "Bad.kdf:6: PLINE without its end line: the file ends; the polyline (1 vertices) is "
            "not read\n");
}

TEST(CmdDrawingTest, MissingFileAndBadArguments) {
  Home home;
  const CliRun missing = home.Run({"None.kdf"});
  // A missing input file is a runtime failure (status 1), while no arguments or an unknown option
  // is a usage error (status 2).
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "tessil-cli drawing: Vstupní soubor není dostupný ! (Error:FileKDF)\n");
  EXPECT_EQ(home.Run({}).status, 2);
  EXPECT_EQ(home.Run({"a.kdf", "--frobnicate"}).status, 2);
}

}  // namespace
}  // namespace tessil
