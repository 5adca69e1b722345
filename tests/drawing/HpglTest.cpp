#include "drawing/UniHPGL.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/TextFile.h"
#include "drawing/GlobalSetup.h"
#include "drawing/UniKDF.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::SourcePath;

struct Plot {
  LayerTable layers;
  EntityList list;
  DiagnosticList diag;
  HpglReadResult result;

  explicit Plot(std::string_view bytes, HpglReadOptions options = {}) {
    SetupValues setup;
    SetSetupDefaults(setup, layers, "");
    options.diag = &diag;
    result = ReadHpglBytes(bytes, list, options, "p.plt");
  }
  std::vector<std::string> Lines() const { return KdfEntityLines(list, layers); }
};

// A plot with every command the reader knows and the cases around them,
// next to its polylines worked out by hand (scale 100 units/mm).
TEST(HpglTest, GoldenPlot) {
  std::ifstream in(SourcePath("tests/data/hpgl/golden.plt"), std::ios::binary);
  const std::string plot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> expected;
  ASSERT_TRUE(ReadTextFile(SourcePath("tests/data/hpgl/golden.expected"), expected));
  const Plot p(plot);
  EXPECT_TRUE(p.result.notices.empty());
  EXPECT_EQ(p.Lines(), expected);
}

TEST(HpglTest, PenOneDrawsOnLayerOne) {
  const Plot p("IN;SP1;PU0,0;PD1000,0,1000,1000;PU;");
  EXPECT_EQ(p.Lines(), (std::vector<std::string>{"PLINE", "  Layer=T1", "  Start x=0.0 y=0.0",
                                                 "  LineTo x=10.0 y=0.0", "  LineTo x=10.0 y=10.0",
                                                 "ENDPLINE"}));
  EXPECT_EQ(p.result.extent.MinX, 0);
  EXPECT_EQ(p.result.extent.MaxY, 10);
}

TEST(HpglTest, ArcsWidenTheExtentByTheirBulge) {
  // A half circle from (10, 0) about (0, 0) through (0, 10): the extent
  // reaches the top of the circle.
  const Plot p("SP1;PU1000,0;PD;AA0,0,180;");
  EXPECT_NEAR(p.result.extent.MaxY, 10, 1e-12L);
  EXPECT_NEAR(p.result.extent.MinX, -10, 1e-12L);
  // With the pen up an arc only moves the current point.
  const Plot up("SP1;PU1000,0;AA0,0,90;PD;PU;");
  EXPECT_EQ(up.Lines()[2], "  Start x=0.0 y=10.0");
}

TEST(HpglTest, ReadingStopsAtABadNumberOrAnArcOfUnequalScales) {
  // What was drawn before stays, the polyline under way too.
  const Plot bad("SP1;PU0,0;PD100,0;SP2;PD200,0,1-2,5;PD900,900;");
  EXPECT_EQ(bad.result.notices, (std::vector<Notice>{kHpglBadFile}));
  EXPECT_EQ(kHpglBadFile.text, "Špatný HPGL soubor");
  EXPECT_EQ(kHpglBadFile.logTag, "Error:HpglBadFile");
  EXPECT_EQ(bad.Lines(),
            (std::vector<std::string>{"PLINE", "  Layer=T1", "  Start x=0.0 y=0.0",
                                      "  LineTo x=1.0 y=0.0", "ENDPLINE", "PLINE", "  Layer=T2",
                                      "  Start x=1.0 y=0.0", "  LineTo x=2.0 y=0.0", "ENDPLINE"}));
  // A run of digits longer than a plotter number is no number either.
  const Plot longRun("SP1;PD" + std::string(25, '7') + ",0;");
  EXPECT_EQ(longRun.result.notices, (std::vector<Notice>{kHpglBadFile}));

  HpglReadOptions options;
  options.scaleY = 50;
  const Plot arc("SP1;PD1000,0;AA0,0,90;PD0,0;", options);
  EXPECT_EQ(arc.result.notices, (std::vector<Notice>{kHpglArcAxisRatio}));
  EXPECT_EQ(kHpglArcAxisRatio.text, "Oblouky při rozdílném poměru os nelze načíst");
  EXPECT_EQ(kHpglArcAxisRatio.logTag, "Error:HpglArcAxisRatio");
  EXPECT_EQ(arc.Lines().size(), 5u);  // the line before the arc
}

TEST(HpglTest, ScalesAndTheSettingsThatGiveThem) {
  // Plotter units of 0.025 mm; a scale of 0 reads as the dialog's 100.
  HpglReadOptions options;
  options.scaleX = 40;
  options.scaleY = 0;
  const Plot p("SP1;PD400,400;", options);
  EXPECT_EQ(p.Lines()[3], "  LineTo x=10.0 y=4.0");
  // SC without IP has no plotter span to scale to: the scale stays.
  const Plot sc("SC0,10,0,10;SP1;PD100,100;");
  EXPECT_EQ(sc.Lines()[3], "  LineTo x=1.0 y=1.0");
  ASSERT_EQ(sc.diag.items.size(), 1u);
  EXPECT_EQ(sc.diag.items[0].reason, "no scale from these limits and P1, P2: ignored");
  EXPECT_EQ(sc.diag.items[0].text, "SC0,10,0,10;");
  // The input filter drops points closer than it to the last one kept.
  HpglReadOptions filtered;
  filtered.inputFiltr = 0.5L;
  const Plot f("SP1;PD10,0,1000,0,1010,0;", filtered);
  EXPECT_EQ(f.Lines(), (std::vector<std::string>{"PLINE", "  Layer=T1", "  Start x=0.0 y=0.0",
                                                 "  LineTo x=10.1 y=0.0", "ENDPLINE"}));
}

TEST(HpglTest, GarbageIsSkippedAndIgnoredCommandsAreListedOnce) {
  std::string bytes = "\x01\xff\xfe PT;LT;LT2;abc";
  bytes += std::string(100'000, '9');  // a parameter of an ignored command
  bytes += "SP1;PD100,0";
  const Plot p(bytes);
  EXPECT_EQ(p.Lines().size(), 5u);
  std::vector<std::string> reasons;
  for (const Diagnostic& d : p.diag.items) reasons.push_back(d.reason);
  EXPECT_EQ(reasons, (std::vector<std::string>{"command PT ignored", "command LT ignored"}));
}

TEST(HpglTest, MissingFile) {
  testing::TempDir dir;
  EntityList list;
  const HpglReadResult r = ReadHpgl(dir / "none.plt", list);
  EXPECT_FALSE(r.loaded);
  EXPECT_EQ(r.notices, (std::vector<Notice>{kHpglMissingFile}));
}

}  // namespace
}  // namespace tessil
