// The time estimate: from NC lines (per tool, the rapid and feed times, arcs,
// dwells, the feed before the first F) and from a drawing worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "drawing/GlobalSetup.h"
#include "nc/TimeEstimate.h"
#include "tests/drawing/PlineFixtures.h"

namespace tessil {
namespace {

using testing::kPi;
using testing::MakePline;

EstimateSettings Settings() {
  EstimateSettings s;
  s.Rychloposuv = 5;
  s.DefaultFeed = 2;
  s.LowestFeed = 0.5L;
  s.EngineRapid = 40;
  return s;
}

TimeEstimate Of(std::initializer_list<const char*> lines, EstimateSettings s = Settings()) {
  NcProgram program;
  for (const char* line : lines) program.Append(line);
  return EstimateProgram(program, s);
}

TEST(TimeEstimateTest, RowsFollowTheToolLines) {
  const TimeEstimate e = Of({
      "N1 G0 X100.0 Y0.0 Z0.0",           // layer 0: 100 mm at 5 mm/s
      "N2 T5;Fréza",                      // from here row 5
      "N3 F10.0 ;posuv",                  //
      "N4 G1 X100.0 Y50.0",               // 50 mm at 10 mm/s
      "N5 G4 X2.5",                       // dwell, not a move
      "N6 G3 X100.0 Y50.0 I100.0 J40.0",  // a full circle of radius 10
      "N7 G1 X100.0 Y50.0 Z-3.0 F1.5",    // the F of the line holds for its move
      "N8 T12",
      "N9 G0 X100.0 Y50.0 Z7.0",  // 10 mm: 2 s, or Z alone at 40 mm/s
  });
  EXPECT_NEAR(static_cast<double>(e.Rows[0].RapidS), 20, 1e-9);
  EXPECT_NEAR(static_cast<double>(e.Rows[0].EngineRapidS), 2.5, 1e-9);
  const EstimateRow& five = e.Rows[5];
  const Real circle = 2 * kPi * 10;
  EXPECT_NEAR(static_cast<double>(five.LengthMm), static_cast<double>(50 + circle + 3), 1e-9);
  EXPECT_NEAR(static_cast<double>(five.FeedS), static_cast<double>(5 + circle / 10 + 2), 1e-9);
  EXPECT_NEAR(static_cast<double>(five.DwellS), 2.5, 1e-12);
  EXPECT_EQ(five.RapidS, 0);
  EXPECT_NEAR(static_cast<double>(e.Rows[12].RapidS), 2, 1e-9);
  EXPECT_NEAR(static_cast<double>(e.Total().SumS()),
              static_cast<double>(20 + 5 + circle / 10 + 2 + 2.5 + 2), 1e-9);
}

TEST(TimeEstimateTest, FeedBeforeTheFirstFIsTheDefaultFeed) {
  struct Case {
    const char* what;
    Real defaultFeed;
    const char* feedLine;
    double seconds;  // of a 10 mm feed move
  } cases[] = {
      {"default feed", 2, "N1 G90", 5},
      {"no default either: the slowest feed", 0, "N1 G90", 20},
      {"F0 in the program", 4, "N1 F0.0", 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EstimateSettings s = Settings();
    s.DefaultFeed = c.defaultFeed;
    const TimeEstimate e = Of({c.feedLine, "N2 G1 X10.0 Y0.0 Z0.0"}, s);
    EXPECT_NEAR(static_cast<double>(e.Total().FeedS), c.seconds, 1e-9);
    EXPECT_TRUE(std::isfinite(e.Total().SumS()));
  }
}

TEST(TimeEstimateTest, DrawingAsWorkedOutByHand) {
  // Tool 2: two points 30 mm apart and a 20 mm line starting 10 mm past the
  // second point; passes 1 and 3 mm at plunge 0.5 and feed 4 mm/s, 12000
  // then 15000 1/min, spindle dwell 2 s, coolant dwell 1 s. Material
  // traverse 1 mm, rapid 5 mm/s. Tool 3 is not machined.
  LayerTable layers;
  SetLayerDefaults(layers);
  for (LayerRecord& layer : layers) layer.Machine = false;
  layers[2].Machine = true;
  ToolTable tools;
  CommonParams common;
  InitTool(tools, common);
  ToolRecord& t = tools[1];
  t.Pruchod[0] = {1, 0.5L, 4, 12000};
  t.Pruchod[1] = {-1, 1, 5, 10000};  // not in use, skipped
  t.Pruchod[2] = {3, 0.5L, 4, 15000};
  t.Chlaz = kChlazMist;
  t.ChlazTime = 1;
  EntityList work;
  auto point = [&](Real x, Real y, uint8_t layer) {
    auto p = std::make_unique<PointEntity>();
    p->X = x;
    p->Y = y;
    p->Layer = layer;
    Append(work, std::move(p));
  };
  point(0, 0, 2);
  point(30, 0, 2);
  point(5, 5, 3);
  auto line = std::make_unique<PlineEntity>(MakePline(40, 0, {{0, 60, 0}}));
  line->Layer = 2;
  Append(work, std::move(line));

  const TimeEstimate e = EstimateDrawing(work, layers, tools, common, Settings());
  const EstimateRow& row = e.Rows[2];
  // Plunges: 3 entities x (1 - 0) / 0.5, then 3 x (3 - 1) / 0.5.
  EXPECT_NEAR(static_cast<double>(row.PlungeS), 6 + 12, 1e-9);
  // 20 mm per pass at 4 mm/s.
  EXPECT_NEAR(static_cast<double>(row.LengthMm), 40, 1e-9);
  EXPECT_NEAR(static_cast<double>(row.FeedS), 10, 1e-9);
  // Rapids: ((2 + 1 + 0) x 3 + 40) / 5, then ((2 + 3 + 1) x 3 + 40) / 5.
  EXPECT_NEAR(static_cast<double>(row.RapidS), (49.0 + 58.0) / 5, 1e-9);
  // Spindle twice (the speed changes), coolant at every entity of both passes.
  EXPECT_NEAR(static_cast<double>(row.DwellS), 2 * 2 + 6 * 1, 1e-9);
  EXPECT_TRUE(e.Rows[3].Empty());
}

}  // namespace
}  // namespace tessil
