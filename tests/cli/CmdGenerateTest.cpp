// tessil-cli generate and estimate as programs: the demo drawing with its
// outer contour under the clamps, a tool set that spoils a tool, the
// estimate table and its JSON form, and bad usage.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::SourcePath;
using testing::TempDir;

// Gives each test its own temporary home holding copies of the four demo files, so generated files
// such as Control.nc and Tessil.log land in a fresh folder and the tests can name inputs by bare
// file name.
struct Home {
  TempDir dir;
  Home() {
    // copy_file fails if the target already exists; the folder is new for every Home, so each copy
    // goes through.
    for (const char* name : {"Default.cfg", "Gcode.cfg", "Priruba.kdf", "Demo.nc"}) {
      fs::copy_file(SourcePath(std::string("data/demo/") + name), dir / name);
    }
  }
  CliRun Run(const std::vector<std::string>& args) const { return testing::RunCli(dir, args); }
};

// With -o the program is written to Priruba.nc; standard error carries the clamp warning and a
// count of what was skipped.
TEST(CmdGenerateTest, DemoDrawingSkipsTheContourUnderTheClamps) {
  Home home;
  const CliRun run = home.Run({"generate", "Priruba.kdf", "-o", "Priruba.nc"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Polyline pod upínkou !"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("skipped under clamps: 0 points, 1 polyline"), std::string::npos);
  const std::vector<std::string> lines = home.dir.ReadLines("Priruba.nc");
  ASSERT_GT(lines.size(), 50u);
  EXPECT_EQ(lines[0], "N1 ;Tessil 1.173");
  EXPECT_EQ(lines[3], "N4 ;Zdrojovy soubor Priruba");
  EXPECT_EQ(lines[5], "N6 ;T4 = Fréza 3 mm. 2 břity");
  EXPECT_EQ(lines[8], "N9 T4;Fréza 3 mm. 2 břity");
  // The last block number must equal the number of lines read, and the program must end by
  // switching the spindle off with M5.
  EXPECT_EQ(lines.back(), "N" + std::to_string(lines.size()) + " M5");
  // Only tool 5: its two holes, nothing of tool 4.
  const CliRun five = home.Run({"generate", "Priruba.kdf", "--layers", "5"});
  ASSERT_EQ(five.status, 0) << five.err;
  const std::vector<std::string> control = home.dir.ReadLines("Control.nc");
  EXPECT_EQ(control[5], "N6 ;T5 = Fréza 2 mm");
  EXPECT_EQ(control[7], "N8 T5;Fréza 2 mm");
}

// A bad tool must end generation with status 1, yet keep the program written up to that tool and
// record the error in the log.
TEST(CmdGenerateTest, ToolSetWithAFeedOfZeroStopsAtThatTool) {
  Home home;
  fs::create_directory(home.dir / "TOOL");
  // Tool 5's plunge is 0: the tool would never reach its depth.
  home.dir.WriteBytes("TOOL/Spatna.set",
                      "TOOLS\r\n  PACKED\r\n"
                      "  T4=Fr,HSS,3.0,0.0,180.0,3.0,8.0,,0.0,0.0,0.0,0.0,1,0,0,0,0,1\r\n"
                      "    T4Pruchod1=1.0,1.0,10.0,15000.0\r\n"
                      "  T5=Fr,HSS,2.0,0.0,180.0,2.0,6.0,,0.0,0.0,0.0,0.0,1,0,0,0,0,1\r\n"
                      "    T5Pruchod1=1.0,0.0,6.0,16000.0\r\n"
                      "ENDTOOLS\r\n");
  // The tool set is selected by the file name without its .set extension, from the TOOL folder
  // created above.
  const CliRun run = home.Run({"generate", "Priruba.kdf", "--tools", "Spatna"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Špatně definovaný nástroj T5 nebo upínka"), std::string::npos)
      << run.err;
  // What came before the tool is written.
  const std::vector<std::string> lines = home.dir.ReadLines("Control.nc");
  ASSERT_FALSE(lines.empty());
  // Drops the block number up to the first space, so the check holds whatever number the last
  // block got.
  EXPECT_EQ(lines.back().substr(lines.back().find(' ') + 1), "M5");
  const std::string log = home.dir.ReadBytes("Tessil.log");
  EXPECT_NE(log.find("Error:ToolOrClampDefBad"), std::string::npos);
}

// estimate accepts a drawing and an NC program; the JSON reports which kind it read as "source".
TEST(CmdGenerateTest, EstimateTableAndJson) {
  Home home;
  const CliRun table = home.Run({"estimate", "Priruba.kdf"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_TRUE(table.out.starts_with("Hladina ")) << table.out;
  // Each tool of the drawing gets a row, a sum row closes the table, and times are given in
  // minutes.
  for (const char* row : {"\nT4 ", "\nT5 ", "\nSoučet ", "[min]"}) {
    EXPECT_NE(table.out.find(row), std::string::npos) << row;
  }
  const CliRun json = home.Run({"estimate", "Demo.nc", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(json.out.starts_with("{\"file\": \"Demo.nc\", \"source\": \"program\"")) << json.out;
  EXPECT_NE(json.out.find("{\"tool\": 1, \"length_mm\": "), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"total\": {"), std::string::npos);
}

// Usage errors give status 2: a missing argument, an NC program handed to generate, a missing file
// or layer 0.
TEST(CmdGenerateTest, BadUsage) {
  Home home;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"generate"},
                                             {"generate", "Demo.nc"},
                                             {"generate", "Missing.kdf"},
                                             {"generate", "Priruba.kdf", "--layers", "0"},
                                             {"estimate"},
                                             {"estimate", "Missing.nc"}}) {
    // The last argument identifies which case failed.
    EXPECT_EQ(home.Run(args).status, 2) << args.back();
  }
}

}  // namespace
}  // namespace tessil
