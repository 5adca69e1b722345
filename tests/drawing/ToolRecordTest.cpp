#include "drawing/ToolRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/Paths.h"
#include "base/TextFile.h"
#include "drawing/ToolsBlock.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::TempDir;

TEST(ToolRecordTest, InitToolGivesEveryToolItsDefaults) {
  ToolTable tools;
  CommonParams common;
  tools[5].JmNastroje = "fréza";
  tools[5].Pruchod[7].Hloubka = 3;
  common.Rychloposuv = 40;
  common.PrejezdNadUpin = 2;
  common.MatPolot = "Dural";
  InitTool(tools, common);

  const ToolRecord& t2 = tools[1];
  EXPECT_EQ(t2.JmNastroje, "???");
  EXPECT_EQ(t2.MatNastroje, "Slinutý karbid");
  EXPECT_EQ(t2.SpodniPrumer, 0.4L);  // n x 0.2
  EXPECT_EQ(tools[63].SpodniPrumer, 12.8L);
  EXPECT_EQ(t2.UhelSpicky, 45);
  EXPECT_EQ(t2.Vyska, 4);
  EXPECT_EQ(t2.HorniPrumer, 3);
  EXPECT_EQ(t2.DelkaBritu, 1);
  EXPECT_EQ(t2.VretTime, 2);
  EXPECT_EQ(t2.OfukCount, 1);
  EXPECT_EQ(t2.Obrob, kObrobPassByPass);
  EXPECT_EQ(tools[5], DefaultTool(6));
  // Pass 1 at 0.2 mm, every other pass out of use.
  EXPECT_EQ(t2.Pruchod[0], (ToolPass{0.2L, 1, 5, 10000}));
  EXPECT_FALSE(t2.Pruchod[1].InUse());
  EXPECT_EQ(UsedPasses(t2), 1);
  EXPECT_EQ(common.Rychloposuv, 5);
  EXPECT_EQ(common.PrejezdNadMat, 1);
  EXPECT_EQ(common.PrejezdNadUpin, 10);
  EXPECT_EQ(common.MatPolot, "Dural");  // the texts are not the tool table's defaults
}

TEST(ToolRecordTest, ToolDistFollowsTheTipTheConeAndTheShank) {
  auto tool = [](Real ds, Real r, Real u, Real dh, Real depth) {
    ToolRecord t;
    t.SpodniPrumer = ds;
    t.Radius = r;
    t.UhelSpicky = u;
    t.HorniPrumer = dh;
    t.Pruchod[0].Hloubka = std::min(0.1L, depth);
    t.Pruchod[3].Hloubka = depth;  // the deepest pass counts, wherever it stands
    return t;
  };
  const struct {
    const char* what;
    ToolRecord t;
    Real expected;
  } cases[] = {
      // The worked example: a V tool cuts 0.1 + 0.5 wide at 0.5 deep.
      {"V tool on its flank", tool(0.2L, 0, 90, 3, 0.5L), 0.6L},
      // Deeper than the cone reaches (1.4 mm): as wide as the shank.
      {"V tool into the shank", tool(0.2L, 0, 90, 3, 2), 1.5L},
      // A ball of radius 1 at 0.2 deep, still in the rounded tip
      // (h = 1 - cos 45 = 0.29 for a 90 degree cone): sqrt(1 - 0.8^2).
      {"ball tip", tool(0, 1, 90, 6, 0.2L), std::sqrt(1 - 0.8L * 0.8L)},
      // Zero depth: the bottom radius.
      {"at the surface", tool(0.4L, 0, 90, 3, 0), 0.2L},
  };
  for (const auto& c : cases) {
    Real d = 0;
    ASSERT_TRUE(ToolDist(c.t, d)) << c.what;
    EXPECT_NEAR(d, c.expected, 1e-12L) << c.what;
  }
  ToolRecord none;
  none.Pruchod[0].Hloubka = -1;
  Real d = 7;
  EXPECT_FALSE(ToolDist(none, d));
  EXPECT_EQ(d, 7);
}

TEST(ToolRecordTest, CheckEdgeLengthWarnsOfAPassDeeperThanTheEdge) {
  ToolRecord t;
  t.DelkaBritu = 0.2L;
  t.Pruchod[0].Hloubka = 0.2L;  // 0.2 from the surface: as long as the edge
  EXPECT_TRUE(CheckEdgeLength(t));
  t.Pruchod[1].Hloubka = 0.5L;  // 0.3 further: too much
  EXPECT_FALSE(CheckEdgeLength(t));
  t.Pruchod[1].Hloubka = 0.4L;
  EXPECT_TRUE(CheckEdgeLength(t));
  EXPECT_STREQ(kShortEdgeMessage, "Pro zvolené hloubky je délka břitu malá");
  EXPECT_STREQ(kShortEdgeLog, "Error:ShortToolEdge");
}

TEST(ToolRecordTest, ConstantDepthIncrementFillsTheRowsUpToTheLastComplete) {
  PassGrid grid{};
  grid[3] = {2.0L, 1.5L, 8, 12000};
  grid[6] = {9, 1, 1, std::nullopt};  // incomplete: not the final pass
  EXPECT_EQ(ConstantDepthIncrement(grid), 4);
  const Real depths[] = {0.5L, 1.0L, 1.5L, 2.0L};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(*grid[i].Hloubka, depths[i], 1e-15L);
    EXPECT_EQ(grid[i].Zapich, 1.5L);
    EXPECT_EQ(grid[i].Posuv, 8);
    EXPECT_EQ(grid[i].Otacky, 12000);
  }
  EXPECT_FALSE(grid[6].Otacky.has_value());

  // A first depth above zero is the first pass; the rest rise evenly to row b.
  PassGrid fromFirst{};
  fromFirst[0].Hloubka = 0.5L;
  fromFirst[2] = {1.5L, 1, 5, 10000};
  EXPECT_EQ(ConstantDepthIncrement(fromFirst), 3);
  EXPECT_NEAR(*fromFirst[1].Hloubka, 1.0L, 1e-15L);

  PassGrid onlyFirst{};
  onlyFirst[0] = {1, 1, 1, 1};
  EXPECT_EQ(ConstantDepthIncrement(onlyFirst), 0);
}

TEST(ToolRecordTest, TipAngleFromTheHeightOfTheCone) {
  // Ds 0.2, Dh 3, no tip radius, cone 1.4 high: a 90 degree tip.
  EXPECT_EQ(TipAngleFromHeight(0.2L, 3, 0, 1.4L), 90);
  // The defaults (V = 4): atan(1.4 / 4) twice, to a tenth of a degree.
  EXPECT_EQ(TipAngleFromHeight(0.2L, 3, 0, 4), 38.6L);
  // A shank narrower than the tip gives no cone.
  EXPECT_FALSE(TipAngleFromHeight(3, 1, 0, 4).has_value());
}

// A table with something in every field and a few passes.
ToolTable SampleTools(CommonParams& common) {
  ToolTable tools;
  InitTool(tools, common);
  ToolRecord& t = tools[2];
  t.JmNastroje = "fréza 3 mm, 2 břity";  // the comma comes back as a point
  t.MatNastroje = "HSS";
  t.SpodniPrumer = 3;
  t.Radius = 0.25L;
  t.UhelSpicky = 118;
  t.HorniPrumer = 3.175L;
  t.DelkaBritu = 12;
  t.Poznamka = "nová";
  t.VretTime = 3.5L;
  t.LaserTime = 0.1L;
  t.ChlazTime = 1;
  t.OfukTime = 0.25L;
  t.OfukCount = 3;
  t.Chlaz = kChlazLiquid;
  t.UseLaser = true;
  t.UseOfuk = true;
  t.VyjezdZapichem = true;
  t.Obrob = kObrobConfirmLast;
  t.Pruchod[0] = {0.5L, 1, 10, 15000};
  t.Pruchod[1] = {1, 1, 10, 15000};
  t.Pruchod[4] = {0, 0.5L, 2, 9000};  // depth 0 is in use
  t.Angle = 90;
  tools[63].Pruchod[49] = {7, 2, 3, 4};
  common.Rychloposuv = 12.5L;
  common.PrejezdNadMat = 2;
  common.PrejezdNadUpin = 15;
  common.PocatekXY = "Levý spodní roh";
  common.RozmerPolot = "100 x 50, 3 mm";
  common.MatPolot = "Dural";
  common.Poznamka = "a=b";
  return tools;
}

TEST(ToolsBlockTest, WrittenAndReadBackGivesTheSameTools) {
  for (bool packed : {true, false}) {
    TempDir dir;
    CommonParams common;
    const ToolTable tools = SampleTools(common);
    ASSERT_FALSE(WriteTools(dir / "a.set", tools, common, packed));

    ToolTable read;
    CommonParams readCommon;
    InitTool(read, readCommon);
    ASSERT_TRUE(ReadTools(dir / "a.set", read, readCommon));
    ToolTable expected = tools;
    if (packed) expected[2].JmNastroje = "fréza 3 mm. 2 břity";
    for (ToolRecord& t : expected) {
      // Unused passes come back as the read leaves them.
      for (ToolPass& p : t.Pruchod) {
        if (!p.InUse()) p = {-1, 0.999L, 0.999L, 9999};
      }
    }
    for (int n = 0; n < kToolCount; ++n) EXPECT_EQ(read[n], expected[n]) << "tool " << n + 1;
    EXPECT_EQ(readCommon, common);
  }
}

TEST(ToolsBlockTest, PackedLinesAsWritten) {
  CommonParams common;
  const ToolTable tools = SampleTools(common);
  const std::vector<std::string> lines = ToolsLines(tools, common);
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0], "TOOLS");
  EXPECT_EQ(lines[1], "  PACKED");
  EXPECT_EQ(lines[2], "  Rychloposuv=12.5");
  EXPECT_EQ(lines[8], "  Poznamka=a=b");
  auto at = std::find(lines.begin(), lines.end(),
                      "  T3=fréza 3 mm. 2 břity,HSS,3.0,0.25,118.0,3.175,12.0,nová,3.5,0.1,1.0,"
                      "0.25,3,3,1,1,1,2");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(at[1], "    T3Pruchod1=0.5,1.0,10.0,15000.0");
  EXPECT_EQ(at[2], "    T3Pruchod2=1.0,1.0,10.0,15000.0");
  EXPECT_EQ(at[3], "    T3Pruchod5=0.0,0.5,2.0,9000.0");
  EXPECT_EQ(at[4], "    T3Angle=90.0");
  EXPECT_EQ(lines.back(), "ENDTOOLS");
}

TEST(ToolsBlockTest, ReaderResetsThePassesAndKeepsFieldsItCannotRead) {
  TempDir dir;
  // Lines ended by LF alone; lines before the block and after it are not its.
  dir.WriteBytes("t.set",
                 "T1SpodniPrumer=9\n"
                 "TOOLS\n"
                 "  t2spodniprumer=1,5\n"  // keys without regard to case, a comma point
                 "  T2Radius=-1\n"         // negative: kept
                 "  T2Chlaz=7\n"           // out of range: kept
                 "  T2UseLaser=maybe\n"    // kept
                 "  T2Pruchod3Hloubka=2\n"
                 "  T2Pruchod3Zapich=2*3\n"  // the number parser's arithmetic
                 "  T65=x\n"                 // no such tool
                 "  T2Pruchod51=1,1,1,1\n"   // no such pass
                 "  Rychloposuv=abc\n"
                 "ENDTOOLS\n"
                 "  T3Radius=4\n");
  ToolTable tools;
  CommonParams common;
  InitTool(tools, common);
  tools[3].Angle = 30;
  DiagnosticList diag;
  ASSERT_TRUE(ReadTools(dir / "t.set", tools, common, &diag));
  EXPECT_EQ(tools[0].SpodniPrumer, 0.2L);
  EXPECT_EQ(tools[1].SpodniPrumer, 1.5L);
  EXPECT_EQ(tools[1].Radius, 0);
  EXPECT_EQ(tools[1].Chlaz, 0);
  EXPECT_FALSE(tools[1].UseLaser);
  EXPECT_EQ(tools[2].Radius, 0);
  EXPECT_EQ(tools[1].Pruchod[2], (ToolPass{2, 6, 0.999L, 9999}));
  EXPECT_EQ(UsedPasses(tools[1]), 3);
  EXPECT_EQ(UsedPasses(tools[0]), 0);  // the read clears every pass table
  EXPECT_EQ(tools[3].Angle, 0);
  EXPECT_EQ(common.Rychloposuv, 5);

  std::vector<std::pair<size_t, std::string>> refused;
  for (const Diagnostic& d : diag.items) refused.emplace_back(d.line, d.reason);
  EXPECT_EQ(refused, (std::vector<std::pair<size_t, std::string>>{{4, "not a number >= 0"},
                                                                  {5, "not a whole number 0..3"},
                                                                  {6, "neither 0 nor 1"},
                                                                  {9, "unknown key"},
                                                                  {10, "no pass 1..50"},
                                                                  {11, "not a number >= 0"}}));

  // A file that is not there changes nothing.
  tools[1].Pruchod[2].Hloubka = 4;
  EXPECT_FALSE(ReadTools(dir / "none.set", tools, common));
  EXPECT_EQ(tools[1].Pruchod[2].Hloubka, 4);
}

TEST(ToolsBlockTest, ToolSetsAndGeometriesLiveInTheToolFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "Tool");
  const Paths paths(dir.Path());
  EXPECT_EQ(ToolSetPath(paths, "Sada1"), dir / "Tool" / "Sada1.set");
  EXPECT_EQ(ToolSetPath(paths, "Sada1.SET"), dir / "Tool" / "Sada1.SET");
  EXPECT_EQ(ToolGeoPath(paths, "v90"), dir / "Tool" / "v90.geo");

  CommonParams common;
  ToolTable tools = SampleTools(common);
  ASSERT_FALSE(SaveToolSet(ToolSetPath(paths, "Sada1"), tools, common));
  tools[2].Pruchod[0].Hloubka = 0.3L;
  ASSERT_FALSE(SaveToolSet(ToolSetPath(paths, "Sada1"), tools, common));
  EXPECT_TRUE(std::filesystem::exists(dir / "Tool" / "Sada1.bak"));  // the previous set

  ASSERT_FALSE(SaveToolGeo(ToolGeoPath(paths, "v90"), tools[2]));
  EXPECT_EQ(dir.ReadLines("Tool/v90.geo"),
            (std::vector<std::string>{"JmNastroje=fréza 3 mm, 2 břity", "MatNastroje=HSS",
                                      "SpodniPrumer=3.0", "Radius=0.25", "UhelSpicky=118.0",
                                      "HorniPrumer=3.175", "DelkaBritu=12.0"}));
  ToolRecord geo;
  ASSERT_TRUE(ReadToolGeo(ToolGeoPath(paths, "v90"), geo));
  EXPECT_EQ(geo.JmNastroje, "fréza 3 mm, 2 břity");
  EXPECT_EQ(geo.HorniPrumer, 3.175L);
  EXPECT_EQ(geo.Pruchod, ToolRecord{}.Pruchod);  // only the geometry comes from the file
}

}  // namespace
}  // namespace tessil
