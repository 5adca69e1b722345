// Toolpath generation: a small drawing worked out by hand, the behaviours the
// operator relies on (spindle lines, the machine top, one tool for all), the
// clamp cases drawn by hand, the badly defined tools and clamps, and the
// property that no rapid or feed move of a random drawing enters a grown
// clamp below the traverse height over the clamps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/TextFile.h"
#include "drawing/Geometry.h"
#include "drawing/GlobalSetup.h"
#include "drawing/UniKDF.h"
#include "drawing/UniPline.h"
#include "drawing/UniText.h"
#include "nc/ClampSet.h"
#include "nc/NcArc.h"
#include "nc/NcLine.h"
#include "nc/Toolpath.h"
#include "tests/drawing/PlineFixtures.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::kPi;
using testing::MakePline;
using testing::Rectangle;
using testing::SourcePath;

// A drawing with its tools, as generation takes it.
struct Job {
  EntityList work;
  LayerTable layers;
  ToolTable tools;
  CommonParams common;
  GcodeConfig gcode;
  ToolpathSettings settings;
  NcProgram program;
  ToolpathOutcome outcome;

  Job() {
    SetLayerDefaults(layers);
    InitTool(tools, common);
    settings.MachineTopZ = 100;
    settings.SourceName = "Test";
    settings.Now = {2026, 3, 5, 7, 4, 9};
  }

  // Tool n machined, a flat end mill of diameter `diameter` (its ToolDist
  // is half of it at any depth) with one pass.
  ToolRecord& Tool(int n, Real diameter = 1) {
    layers[n].Machine = true;
    ToolRecord& t = tools[n - 1];
    t.JmNastroje = "Fréza " + std::to_string(n);
    t.SpodniPrumer = t.HorniPrumer = diameter;
    t.UhelSpicky = 180;
    return t;
  }
  void Point(uint8_t layer, Real x, Real y) {
    auto p = std::make_unique<PointEntity>();
    p->X = x;
    p->Y = y;
    p->Layer = layer;
    Append(work, std::move(p));
  }
  void Pline(const PlineEntity& pline, uint8_t layer) {
    auto p = std::make_unique<PlineEntity>(pline);
    p->Layer = layer;
    Append(work, std::move(p));
  }
  void Clamp(const PlineEntity& outline) { Pline(outline, kClampLayer); }

  std::vector<std::string> Generate() {
    SortByLayer(work);
    outcome = GenerateProgram({work, layers, tools, common, gcode, settings, program});
    std::vector<std::string> lines;
    for (std::string_view line : program) lines.emplace_back(line);
    return lines;
  }
};

// The line without its number.
std::string Body(const std::string& line) {
  return line.substr(line.find(' ') + 1);
}

std::vector<std::string> Bodies(const std::vector<std::string>& lines) {
  std::vector<std::string> bodies;
  for (const std::string& line : lines) bodies.push_back(Body(line));
  return bodies;
}

bool Contains(const std::vector<std::string>& bodies, const std::string& body) {
  return std::find(bodies.begin(), bodies.end(), body) != bodies.end();
}

TEST(ToolpathTest, SmallDrawingAsWorkedOutByHand) {
  // Tool 1 (Obrob 2, two passes): a line and a half circle, a point under
  // the clamp, a point behind it; tool 2 (Obrob 0, laser, coolant, air
  // blast twice, leaving at plunge speed, A at 15 degrees): a closed square
  // cut in both passes without leaving it.
  Job job;
  Vec4 glob, loc;
  std::vector<std::string> setup;
  KdfSideData side{glob, loc, setup, job.tools, job.common};
  EntityList main;
  ASSERT_TRUE(ReadKdf(SourcePath("tests/data/toolpath/Small.kdf"), main, job.layers, side).loaded);
  FontTable fonts;
  MakeWorkList(main, job.work, fonts, TextOutput{});
  job.layers[1].Machine = job.layers[2].Machine = true;
  job.settings.MachineTopZ = loc.Z - glob.Z;
  job.settings.SourceName = "Small";

  const std::vector<std::string> lines = job.Generate();
  std::vector<std::string> expected;
  ASSERT_TRUE(ReadTextFile(SourcePath("tests/data/toolpath/Small.expected"), expected));
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(job.outcome.Complete);
  EXPECT_EQ(job.outcome.PointsUnderClamp, 1);
  EXPECT_EQ(job.outcome.PlinesUnderClamp, 0);
  ASSERT_EQ(job.outcome.Notices.size(), 1u);
  EXPECT_EQ(job.outcome.Notices[0], kPointUnderClamp);
}

TEST(ToolpathTest, OnlyToolThreeStartsWithTheHeaderAndTheSpindle) {
  Job job;
  ToolRecord& tool = job.Tool(3);
  tool.JmNastroje = "Vrták";
  job.Point(3, 10, 10);
  const std::vector<std::string> lines = job.Generate();
  ASSERT_GE(lines.size(), 13u);
  const std::vector<std::string> head(lines.begin(), lines.begin() + 13);
  EXPECT_EQ(head, (std::vector<std::string>{
                      "N1 ;Tessil 1.173", "N2 ;Datum 5.3.2026", "N3 ;Cas 7:04:09",
                      "N4 ;Zdrojovy soubor Test", "N5 ;Pouzite nastroje", "N6 ;T3 = Vrták",
                      "N7 G90", "N8 T3;Vrták", "N9 S10000.0", "N10 M3", "N11 G4 X2.0",
                      "N12 G0 X10.0 Y10.0 Z10.0 A0.0", "N13 G0 X10.0 Y10.0 Z0.2"}));
  EXPECT_EQ(lines.back(), "N" + std::to_string(lines.size()) + " M5");
}

TEST(ToolpathTest, TraverseAboveTheMachineTopIsLoweredToTheTop) {
  Job job;
  job.Tool(1);
  job.Point(1, 10, 10);
  job.settings.MachineTopZ = 4.5;
  const std::vector<std::string> bodies = Bodies(job.Generate());
  EXPECT_TRUE(Contains(bodies, "G0 X10.0 Y10.0 Z4.5 A0.0"));
}

TEST(ToolpathTest, AllWithOneToolWritesNoSpindleStop) {
  for (bool oneTool : {false, true}) {
    SCOPED_TRACE(oneTool);
    Job job;
    job.Tool(1);
    job.Tool(2);
    job.Point(1, 10, 10);
    job.Point(2, 20, 10);
    job.settings.AllOneTool = oneTool;
    const std::vector<std::string> bodies = Bodies(job.Generate());
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), "M5"), oneTool ? 0 : 2);
  }
}

TEST(ToolpathTest, ClampCasesDrawnByHand) {
  // The clamp (40,0)..(60,20) grown by 0.5 mm (a 1 mm end mill): its right
  // edge is x = 60.5. The first point at (30,10) makes the machine stand at
  // its traverse height over the material; then the case's entity.
  struct Case {
    const char* what;
    bool point;
    PlineEntity pline;  // when not a point: the polyline; a point is its start
    int skippedPoints, skippedPlines;
    bool lifted;  // "G0 Z10.0" before entering the case's entity
  } cases[] = {
      {"way clear", true, MakePline(30, 30, {}), 0, 0, false},
      {"way crossing", true, MakePline(70, 10, {}), 0, 0, true},
      {"point inside", true, MakePline(50, 10, {}), 1, 0, false},
      {"point on the edge", true, MakePline(60.5, 10, {}), 1, 0, false},
      {"polyline starting inside", false, MakePline(50, 10, {{0, 80, 10}}), 0, 1, false},
      {"polyline through", false, MakePline(30, 30, {{0, 70, 0}}), 0, 1, false},
      {"polyline touching at one vertex", false, MakePline(70, 0, {{0, 60.5, 10}, {0, 70, 20}}), 0,
       1, false},
      {"arc bulging in, ends outside", false, MakePline(65, 25, {{kPi, 65, -5}}), 0, 1, false},
      {"arc bulging away", false, MakePline(65, 25, {{-kPi, 65, -5}}), 0, 0, true},
      {"polyline around the clamp", false,
       MakePline(35, -5, {{0, 65, -5}, {0, 65, 25}, {0, 35, 25}, {0, 35, -5}}), 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    job.Tool(1);
    job.Clamp(Rectangle(40, 0, 60, 20));
    job.Point(1, 30, 10);
    if (c.point) {
      job.Point(1, c.pline.X, c.pline.Y);
    } else {
      job.Pline(c.pline, 1);
    }
    const std::vector<std::string> bodies = Bodies(job.Generate());
    EXPECT_TRUE(job.outcome.Complete);
    EXPECT_EQ(job.outcome.PointsUnderClamp, c.skippedPoints);
    EXPECT_EQ(job.outcome.PlinesUnderClamp, c.skippedPlines);
    const bool skipped = c.skippedPoints + c.skippedPlines > 0;
    ASSERT_EQ(job.outcome.Notices.size(), skipped ? 1u : 0u);
    if (skipped) {
      EXPECT_EQ(job.outcome.Notices[0], c.point ? kPointUnderClamp : kPolyUnderClamp);
    }
    // The first point's retract, then the way to the case's entity.
    const auto retract = std::find(bodies.begin(), bodies.end(), "G0 Z1.0");
    ASSERT_NE(retract, bodies.end());
    if (skipped) {
      EXPECT_EQ(retract[1], "M5");
    } else {
      EXPECT_EQ(retract[1] == "G0 Z10.0", c.lifted) << retract[1];
    }
  }
}

TEST(ToolpathTest, BadToolOrClampEndsTheProgramWithItsMessage) {
  struct Case {
    const char* what;
    void (*spoil)(Job&);
  } cases[] = {
      {"tool without a pass", [](Job& j) { j.tools[1].Pruchod[0].Hloubka = -1; }},
      {"plunge of zero", [](Job& j) { j.tools[1].Pruchod[0].Zapich = 0; }},
      {"feed of zero", [](Job& j) { j.tools[1].Pruchod[0].Posuv = 0; }},
      {"open clamp",
       [](Job& j) {
         j.Clamp(MakePline(40, 0, {{0, 60, 0}, {0, 60, 20}}));
       }},
      {"self-crossing clamp",
       [](Job& j) {
         j.Clamp(MakePline(40, 0, {{0, 60, 20}, {0, 60, 0}, {0, 40, 20}, {0, 40, 0}}));
       }},
      {"clamp without area",
       [](Job& j) {
         j.Clamp(MakePline(40, 0, {{0, 50, 0}, {0, 60, 0}, {0, 40, 0}}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    job.Tool(1);
    job.Tool(2);
    job.Point(1, 10, 10);
    job.Point(2, 20, 10);
    // Tool 1 is good, but the clamps are the drawing's: a bad one stops tool 1 already.
    const bool clampCase = std::string(c.what).find("clamp") != std::string::npos;
    c.spoil(job);
    const std::vector<std::string> bodies = Bodies(job.Generate());
    EXPECT_FALSE(job.outcome.Complete);
    const int bad = clampCase ? 1 : 2;
    EXPECT_EQ(job.outcome.BadTool, bad);
    ASSERT_EQ(job.outcome.Notices.size(), 1u);
    EXPECT_EQ(job.outcome.Notices[0].text,
              "Špatně definovaný nástroj T" + std::to_string(bad) + " nebo upínka");
    EXPECT_EQ(job.outcome.Notices[0].logTag, "Error:ToolOrClampDefBad");
    // The lines before the bad tool stay; nothing of it is written.
    EXPECT_EQ(Contains(bodies, "T1;Fréza 1"), !clampCase);
    EXPECT_FALSE(Contains(bodies, "T2;Fréza 2"));
    EXPECT_EQ(bodies.back(), clampCase ? "G90" : "M5");
  }
}

// --- the property ----------------------------------------------------------------

// The NC program's moves as the engine makes them, sampled every 0.05 mm: a
// rapid goes up first and then across, or across first and then down; a
// feed line is straight; an arc runs on its circle at its Z.
class MoveWalker {
 public:
  explicit MoveWalker(Vec4 start) : at_(start) {}

  template <class Visit>
  void Line(std::string_view text, Visit&& visit) {
    const NcLine line = ParseNcLine(text);
    if (line.HasT) tool_ = static_cast<int>(line.T);
    const Vec4 to = line.Moved(at_);
    if (line.HasG(0)) {
      Vec4 corner = to.Z > at_.Z ? Vec4{at_.X, at_.Y, to.Z, at_.A} : Vec4{to.X, to.Y, at_.Z, at_.A};
      Straight(at_, corner, visit);
      Straight(corner, to, visit);
    } else if (line.HasG(1)) {
      Straight(at_, to, visit);
    } else if (line.HasG(2) || line.HasG(3)) {
      const Vec4 c = ArcCentre(line, at_, 1);
      const ArcSpan span = ArcSpanOf(at_, to, c, 1, line.HasG(2));
      const int steps = std::max(1, static_cast<int>(std::fabs(span.Sweep) * span.Radius / 0.05L));
      for (int i = 0; i <= steps; ++i) {
        const Real a = span.StartAngle + span.Sweep * i / steps;
        visit(Vec4{c.X + span.Radius * std::cos(a), c.Y + span.Radius * std::sin(a), at_.Z, 0});
      }
    } else {
      return;
    }
    at_ = to;
  }
  int Tool() const { return tool_; }

 private:
  template <class Visit>
  static void Straight(const Vec4& a, const Vec4& b, Visit&& visit) {
    const Real length = Distance3D(a, b);
    const int steps = std::max(1, static_cast<int>(length / 0.05L));
    for (int i = 0; i <= steps; ++i) {
      const Real t = static_cast<Real>(i) / steps;
      visit(Vec4{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t, 0});
    }
  }

  Vec4 at_;
  int tool_ = 0;
};

PlineEntity RandomClamp(std::mt19937_64& random) {
  std::uniform_real_distribution<double> place(10, 90), size(4, 25), turn(0, 2 * kPi);
  const Real cx = place(random), cy = place(random);
  if (random() % 4 == 0) return testing::Circle(cx, cy, size(random) / 2);
  // A rectangle turned about its centre.
  const Real w = size(random) / 2, h = size(random) / 2, a = turn(random);
  auto corner = [&](Real u, Real v) {
    return Vec2{cx + u * std::cos(a) - v * std::sin(a), cy + u * std::sin(a) + v * std::cos(a)};
  };
  const Vec2 p[4] = {corner(-w, -h), corner(w, -h), corner(w, h), corner(-w, h)};
  return MakePline(
      p[0].X, p[0].Y,
      {{0, p[1].X, p[1].Y}, {0, p[2].X, p[2].Y}, {0, p[3].X, p[3].Y}, {0, p[0].X, p[0].Y}});
}

TEST(ToolpathTest, NoMoveOfARandomDrawingEntersAGrownClamp) {
  std::mt19937_64 random(16);
  std::uniform_real_distribution<double> coord(0, 100), angle(-0.9 * kPi, 0.9 * kPi);
  int machined = 0, lifts = 0, skipped = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    Job job;
    job.settings.Start = {coord(random), coord(random), 20, 0};
    const int tools = 1 + static_cast<int>(random() % 3);
    for (int n = 1; n <= tools; ++n) {
      ToolRecord& t = job.Tool(n, 0.5 + static_cast<Real>(random() % 6));
      t.Obrob = static_cast<uint8_t>(random() % 3);
      for (int k = 0; k < 1 + static_cast<int>(random() % 3); ++k) {
        t.Pruchod[k].Hloubka = 0.3L * (k + 1);
      }
    }
    for (int i = 0, clamps = 1 + static_cast<int>(random() % 4); i < clamps; ++i) {
      job.Clamp(RandomClamp(random));
    }
    for (int i = 0; i < 12; ++i) {
      const uint8_t layer = static_cast<uint8_t>(1 + random() % tools);
      const int kind = static_cast<int>(random() % 3);
      if (kind == 0) {
        job.Point(layer, coord(random), coord(random));
        continue;
      }
      const int count = 1 + static_cast<int>(random() % 4);
      if (kind == 1) {
        PlineEntity p = MakePline(coord(random), coord(random), {});
        for (int v = 0; v < count; ++v) {
          p.Vertices.push_back(
              {random() % 3 == 0 ? angle(random) : 0, coord(random), coord(random)});
        }
        job.Pline(p, layer);
      } else {
        auto p = std::make_unique<Pline3DEntity>();
        p->X = coord(random);
        p->Y = coord(random);
        p->Layer = layer;
        for (int v = 0; v < count; ++v) {
          p->Vertices.push_back({random() % 3 == 0 ? angle(random) : 0, coord(random),
                                 coord(random), random() % 2 == 0 ? Real(0) : Real(-1)});
        }
        Append(job.work, std::move(p));
      }
    }
    const std::vector<std::string> lines = job.Generate();
    ASSERT_TRUE(job.outcome.Complete) << job.outcome.Notices.back().text;
    skipped += job.outcome.PointsUnderClamp + job.outcome.PlinesUnderClamp;

    // The clamps as each tool sees them, with their boxes.
    std::vector<std::unique_ptr<ClampSet>> grown(tools + 1);
    std::vector<std::vector<ExtentBox>> boxes(tools + 1);
    for (int n = 1; n <= tools; ++n) {
      Real d = 0;
      ASSERT_TRUE(ToolDist(job.tools[n - 1], d));
      grown[n] = std::make_unique<ClampSet>();
      ASSERT_TRUE(grown[n]->Build(job.work, kClampLayer, d));
      for (const auto& outline : grown[n]->Outlines()) {
        boxes[n].push_back(TEnPline::Extent(*outline));
      }
    }
    const Real clampHeight = job.common.PrejezdNadUpin;
    MoveWalker walker(job.settings.Start);
    std::string entered;
    for (const std::string& line : lines) {
      if (Body(line) == "G0 Z10.0") ++lifts;
      if (Body(line).starts_with("G1 Z-")) ++machined;
      walker.Line(line, [&](const Vec4& p) {
        if (!entered.empty() || walker.Tool() == 0 || p.Z >= clampHeight - 1e-9L) return;
        const auto& outlines = grown[walker.Tool()]->Outlines();
        for (size_t i = 0; i < outlines.size(); ++i) {
          const ExtentBox& box = boxes[walker.Tool()][i];
          if (p.X < box.Min.X || p.X > box.Max.X || p.Y < box.Min.Y || p.Y > box.Max.Y) continue;
          // Strictly inside: on the edge the tool only touches the clamp.
          if (TEnPline::Inside(*outlines[i], p) && TEnPline::Distance(*outlines[i], p) > 1e-6L) {
            entered = line + " at X" + std::to_string(static_cast<double>(p.X)) + " Y" +
                      std::to_string(static_cast<double>(p.Y));
          }
        }
      });
    }
    EXPECT_EQ(entered, "");
  }
  // The drawings did come near the clamps.
  EXPECT_GT(machined, 100);
  EXPECT_GT(lifts, 20);
  EXPECT_GT(skipped, 20);
}

TEST(ToolpathTest, SixtyFourToolsAndAHundredThousandEntities) {
  Job job;
  for (int n = 1; n <= kToolCount; ++n) job.Tool(n, 0.1L * n);
  job.Clamp(Rectangle(400, 400, 420, 420));
  for (int i = 0; i < 100'000; ++i) {
    const uint8_t layer = static_cast<uint8_t>(1 + i % kToolCount);
    const Real x = static_cast<Real>(i % 1000), y = static_cast<Real>(i / 1000 * 10);
    if (i % 2 == 0) {
      job.Point(layer, x, y);
    } else {
      job.Pline(MakePline(x, y, {{0, x + 0.5L, y + 5}, {0.5L, x, y + 9}}), layer);
    }
  }
  const std::vector<std::string> bodies = Bodies(job.Generate());
  EXPECT_TRUE(job.outcome.Complete);
  EXPECT_EQ(std::count_if(bodies.begin(), bodies.end(),
                          [](const std::string& b) { return b.starts_with("T"); }),
            kToolCount);
  // The clamp covers a few of them, each skipped once.
  EXPECT_GT(job.outcome.PointsUnderClamp + job.outcome.PlinesUnderClamp, 0);
  EXPECT_EQ(job.outcome.Notices.size(), 2u);
}

}  // namespace
}  // namespace tessil
