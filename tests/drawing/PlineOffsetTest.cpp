#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "drawing/Segment.h"
#include "drawing/UniPline.h"
#include "tests/drawing/PlineFixtures.h"

namespace tessil {
namespace {

using testing::AllFinite;
using testing::Circle;
using testing::kPi;
using testing::MakePline;
using testing::Rectangle;

const PlineEntity* Only(const EntityList& list) {
  if (list.Empty() || list.Head != list.Tail || list.Head->Type != EntityType::Pline)
    return nullptr;
  return static_cast<const PlineEntity*>(list.Head);
}

// The result lies at d from the given outline: every vertex and every
// segment's midpoint, and it never meets the outline.
void ExpectAtDistance(const PlineEntity& result, const PlineEntity& given, Real d,
                      const std::string& name, Real tolerance = 1e-9L) {
  ASSERT_TRUE(AllFinite(result)) << name;
  const std::vector<Segment> outline = PlineSegments(given);
  auto distance = [&outline](Vec2 p) {
    Real best = std::numeric_limits<Real>::max();
    for (const Segment& s : outline) best = std::min(best, DistanceToSegment(s, p));
    return best;
  };
  EXPECT_NEAR(distance(result.Start()), d, tolerance) << name;
  for (const Segment& s : PlineSegments(result)) {
    for (Real t : {0.5L, 1.0L}) {
      const Vec2 p = s.PointAt(t);
      EXPECT_NEAR(distance(p), d, tolerance) << name << " at " << p.X << " " << p.Y;
    }
  }
  EXPECT_FALSE(TEnPline::Crossing(result, given)) << name;
}

// The arc vertices of a polyline: angle and centre.
struct ArcInfo {
  Real a;
  Vec2 centre;
  Real radius;
};
std::vector<ArcInfo> Arcs(const PlineEntity& p) {
  std::vector<ArcInfo> arcs;
  for (const Segment& s : PlineSegments(p)) {
    if (s.IsArc) arcs.push_back({s.Sweep, s.C, s.R});
  }
  return arcs;
}

std::vector<Vec2> Points(const PlineEntity& p) {
  std::vector<Vec2> points;
  for (const PlineVertex& v : p.Vertices) points.push_back({v.X, v.Y});
  return points;
}

bool Has(const std::vector<Vec2>& points, Vec2 q, Real tolerance = 1e-12L) {
  return std::any_of(points.begin(), points.end(), [&](Vec2 p) { return Dist(p, q) <= tolerance; });
}

TEST(PlineOffsetTest, SquareOutwardsGetsArcsOfRadiusDAtItsCorners) {
  for (bool clockwise : {false, true}) {
    PlineEntity square = Rectangle(0, 0, 10, 10, clockwise);
    const EntityList result = TEnPline::Offset(square, 1, false);
    const PlineEntity* p = Only(result);
    ASSERT_NE(p, nullptr) << clockwise;
    EXPECT_EQ(p->Layer, 68);
    EXPECT_EQ(p->Shape, square.Shape);
    EXPECT_EQ(p->Shape, kShapeClosed | (clockwise ? kShapeClockwise : 0));
    EXPECT_EQ(p->Vertices.size(), 8u);
    const std::vector<ArcInfo> arcs = Arcs(*p);
    ASSERT_EQ(arcs.size(), 4u);
    for (const ArcInfo& arc : arcs) {
      EXPECT_NEAR(arc.a, clockwise ? -kPi / 2 : kPi / 2, 1e-15L);
      EXPECT_NEAR(arc.radius, 1, 1e-15L);
      EXPECT_NEAR(std::fmod(arc.centre.X + 100, 10), 0, 1e-12L);  // at a corner
      EXPECT_NEAR(std::fmod(arc.centre.Y + 100, 10), 0, 1e-12L);
    }
    const std::vector<Vec2> points = Points(*p);
    for (Vec2 q : {Vec2{10, -1}, Vec2{11, 0}, Vec2{11, 10}, Vec2{10, 11}, Vec2{0, 11}, Vec2{-1, 10},
                   Vec2{-1, 0}, Vec2{0, -1}}) {
      EXPECT_TRUE(Has(points, q)) << q.X << " " << q.Y;
    }
    ExpectAtDistance(*p, square, 1, "square out");
  }
}

TEST(PlineOffsetTest, SquareInwardsHasExactCorners) {
  for (bool clockwise : {false, true}) {
    PlineEntity square = Rectangle(0, 0, 10, 10, clockwise);
    const EntityList result = TEnPline::Offset(square, 1, true);
    const PlineEntity* p = Only(result);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Vertices.size(), 4u);
    EXPECT_TRUE(Arcs(*p).empty());
    const std::vector<Vec2> points = Points(*p);
    for (Vec2 q : {Vec2{1, 1}, Vec2{9, 1}, Vec2{9, 9}, Vec2{1, 9}}) {
      EXPECT_TRUE(Has(points, q)) << q.X << " " << q.Y;
    }
    EXPECT_EQ(PlineIsClockwise(*p), clockwise);
  }
}

TEST(PlineOffsetTest, CircleChangesItsRadiusByD) {
  const struct {
    bool clockwise;
    bool inward;
    Real radius;
  } cases[] = {{false, false, 6}, {false, true, 4}, {true, false, 6}, {true, true, 4}};
  for (const auto& c : cases) {
    PlineEntity circle = Circle(2, 3, 5, c.clockwise);
    const EntityList result = TEnPline::Offset(circle, 1, c.inward);
    const PlineEntity* p = Only(result);
    ASSERT_NE(p, nullptr);
    const std::vector<ArcInfo> arcs = Arcs(*p);
    ASSERT_EQ(arcs.size(), p->Vertices.size());
    Real turn = 0;
    for (const ArcInfo& arc : arcs) {
      EXPECT_NEAR(arc.radius, c.radius, 1e-14L);
      EXPECT_NEAR(arc.centre.X, 2, 1e-14L);
      EXPECT_NEAR(arc.centre.Y, 3, 1e-14L);
      turn += arc.a;
    }
    EXPECT_NEAR(turn, c.clockwise ? -2 * kPi : 2 * kPi, 1e-14L);
  }
}

// A concave corner inwards is rounded about the corner; outwards the two
// sides are trimmed to their crossing.
TEST(PlineOffsetTest, LShapeRoundsOnlyTheOuterSideOfEachCorner) {
  PlineEntity l =
      MakePline(0, 0, {{0, 10, 0}, {0, 10, 4}, {0, 4, 4}, {0, 4, 10}, {0, 0, 10}, {0, 0, 0}});
  const EntityList in = TEnPline::Offset(l, 1, true);
  ASSERT_NE(Only(in), nullptr);
  const std::vector<ArcInfo> inArcs = Arcs(*Only(in));
  ASSERT_EQ(inArcs.size(), 1u);
  EXPECT_NEAR(inArcs[0].a, -kPi / 2, 1e-15L);
  EXPECT_NEAR(Dist(inArcs[0].centre, {4, 4}), 0, 1e-12L);
  EXPECT_TRUE(Has(Points(*Only(in)), {1, 1}));
  ExpectAtDistance(*Only(in), l, 1, "L in");

  const EntityList out = TEnPline::Offset(l, 1, false);
  ASSERT_NE(Only(out), nullptr);
  EXPECT_EQ(Arcs(*Only(out)).size(), 5u);
  EXPECT_TRUE(Has(Points(*Only(out)), {5, 5}));  // the trimmed inner corner
  ExpectAtDistance(*Only(out), l, 1, "L out");
}

TEST(PlineOffsetTest, NoResult) {
  const struct {
    const char* name;
    PlineEntity pline;
    Real d;
    bool inward;
  } cases[] = {
      {"open polyline", MakePline(0, 0, {{0, 10, 0}, {0, 10, 10}}), 1, false},
      {"rectangle narrower than 2 d", Rectangle(0, 0, 20, 3), 1.5L, true},
      {"rectangle lower than 2 d by far", Rectangle(0, 0, 20, 3), 4, true},
      {"circle smaller than the offset", Circle(0, 0, 5), 5, true},
      {"negative distance", Rectangle(0, 0, 10, 10), -1, false},
      {"distance not a number", Rectangle(0, 0, 10, 10), std::nanl(""), false},
      // Arms 2 wide: nothing is left 1.5 inside, though the extent is large.
      {"thin L",
       MakePline(0, 0, {{0, 10, 0}, {0, 10, 2}, {0, 2, 2}, {0, 2, 10}, {0, 0, 10}, {0, 0, 0}}),
       1.5L, true},
      // Two squares on a neck 2 wide fall apart into two pieces 1.5 inside.
      {"dumbbell",
       MakePline(0, 0,
                 {{0, 10, 0},
                  {0, 10, 4},
                  {0, 14, 4},
                  {0, 14, 0},
                  {0, 24, 0},
                  {0, 24, 10},
                  {0, 14, 10},
                  {0, 14, 6},
                  {0, 10, 6},
                  {0, 10, 10},
                  {0, 0, 10},
                  {0, 0, 0}}),
       1.5L, true},
      // Every vertex lies within d/5 of the start: nothing is left to offset.
      {"tiny square far outwards", Rectangle(0, 0, 0.5L, 0.5L), 10, false},
  };
  for (const auto& c : cases) {
    PlineEntity p = c.pline;
    EXPECT_TRUE(TEnPline::Offset(p, c.d, c.inward).Empty()) << c.name;
  }
  // The neck is wide enough for a smaller distance.
  PlineEntity dumbbell = cases[7].pline;
  EXPECT_NE(Only(TEnPline::Offset(dumbbell, 0.5L, true)), nullptr);
}

TEST(PlineOffsetTest, ZeroDistanceCopiesTheOutline) {
  PlineEntity square = Rectangle(0, 0, 10, 10);
  const EntityList result = TEnPline::Offset(square, 0, false);
  ASSERT_NE(Only(result), nullptr);
  EXPECT_EQ(Only(result)->Vertices, square.Vertices);
  EXPECT_EQ(Only(result)->Layer, 68);
}

// A slot narrower than 2 d closes outwards: the offsets of its two sides
// cross, and the piece kept bridges the slot with the arcs about its upper
// corners, which meet above its middle.
TEST(PlineOffsetTest, SelfCrossingOffsetKeepsTheOuterPiece) {
  PlineEntity u = MakePline(0, 0,
                            {{0, 10, 0},
                             {0, 10, 10},
                             {0, 6, 10},
                             {0, 6, 4},
                             {0, 4, 4},
                             {0, 4, 10},
                             {0, 0, 10},
                             {0, 0, 0}});
  const EntityList result = TEnPline::Offset(u, 1.5L, false);
  const PlineEntity* p = Only(result);
  ASSERT_NE(p, nullptr);
  ExpectAtDistance(*p, u, 1.5L, "U out");
  const std::vector<Vec2> points = Points(*p);
  EXPECT_TRUE(Has(points, {5, 10 + std::sqrt(1.25L)}, 1e-12L));
  for (Vec2 q : points) {
    if (q.X > 4 && q.X < 6) {
      EXPECT_GT(q.Y, 10) << "inside the slot at " << q.X;
    }
  }

  // Inwards the slot is simply followed.
  const EntityList in = TEnPline::Offset(u, 0.5L, true);
  ASSERT_NE(Only(in), nullptr);
  ExpectAtDistance(*Only(in), u, 0.5L, "U in");
}

// An outline with a convex and a concave arc: a stadium-like plate with a
// half-round bite (radius 3, clockwise) out of its top edge.
PlineEntity Bitten() {
  return MakePline(0, 0,
                   {{0, 20, 0},
                    {kPi / 2, 25, 5},
                    {kPi / 2, 20, 10},
                    {0, 13, 10},
                    {-kPi, 7, 10},
                    {0, 0, 10},
                    {0, 0, 0}});
}

TEST(PlineOffsetTest, ArcsInBothDirections) {
  const struct {
    Real d;
    bool inward;
    Real biteRadius;  // of the bite's offset arc; 0 when the bite is bridged
  } cases[] = {
      {1, false, 2},  // outwards the concave bite shrinks
      {1, true, 4},   // inwards it grows
      {2, true, 5},
      {4, false, 0},  // larger than the bite: bridged by the corner arcs
  };
  for (const auto& c : cases) {
    PlineEntity shape = Bitten();
    const EntityList result = TEnPline::Offset(shape, c.d, c.inward);
    const PlineEntity* p = Only(result);
    const std::string name = std::to_string(static_cast<double>(c.d)) + (c.inward ? " in" : " out");
    ASSERT_NE(p, nullptr) << name;
    ExpectAtDistance(*p, shape, c.d, name);
    bool bite = false;
    for (const ArcInfo& arc : Arcs(*p)) {
      if (Dist(arc.centre, {10, 10}) < 1e-9L) {
        bite = true;
        EXPECT_NEAR(arc.radius, c.biteRadius, 1e-12L) << name;
        // Inwards the grown bite is trimmed by the lowered top edge.
        if (c.inward) {
          EXPECT_GT(arc.a, -kPi) << name;
        } else {
          EXPECT_NEAR(arc.a, -kPi, 1e-12L) << name;
        }
      }
    }
    EXPECT_EQ(bite, c.biteRadius > 0) << name;
    if (c.biteRadius == 0) {
      EXPECT_TRUE(Has(Points(*p), {10, 10 + std::sqrt(7.0L)}, 1e-12L));
    }
  }
}

TEST(PlineOffsetTest, RoundedCornersSmallerThanDBecomeSharpInwards) {
  PlineEntity rounded = MakePline(1, 0,
                                  {{0, 19, 0},
                                   {kPi / 2, 20, 1},
                                   {0, 20, 9},
                                   {kPi / 2, 19, 10},
                                   {0, 1, 10},
                                   {kPi / 2, 0, 9},
                                   {0, 0, 1},
                                   {kPi / 2, 1, 0}});
  const EntityList result = TEnPline::Offset(rounded, 2, true);
  const PlineEntity* p = Only(result);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Arcs(*p).empty());
  const std::vector<Vec2> points = Points(*p);
  EXPECT_EQ(points.size(), 4u);
  for (Vec2 q : {Vec2{2, 2}, Vec2{18, 2}, Vec2{18, 8}, Vec2{2, 8}}) {
    EXPECT_TRUE(Has(points, q, 1e-12L)) << q.X << " " << q.Y;
  }
}

// A straight segment shorter than d/5 is merged into its neighbour, but not
// when an arc follows: the arc would change with its start.
TEST(PlineOffsetTest, ShortSegmentBeforeAnArcIsKept) {
  PlineEntity shape =
      MakePline(0, 0, {{0, 20, 0}, {0, 20, 0.3L}, {kPi, 20, 10.3L}, {0, 0, 10.3L}, {0, 0, 0}});
  const EntityList result = TEnPline::Offset(shape, 2, false);
  ASSERT_NE(Only(result), nullptr);
  ExpectAtDistance(*Only(result), shape, 2, "short step before a half circle");
}

TEST(PlineOffsetTest, DegenerateSegmentsGiveAFiniteOutline) {
  // Repeated points, a zero-angle arc, a half-turn arc of no length, a
  // collinear vertex and an end 0.005 short of the start.
  PlineEntity square = MakePline(0, 0,
                                 {{0, 5, 0},
                                  {0, 5, 0},
                                  {kPi, 5, 0},
                                  {0, 10, 0},
                                  {1e-12L, 10, 10},
                                  {0, 0, 10},
                                  {0, 0, 0.005L}});
  for (bool inward : {false, true}) {
    const EntityList result = TEnPline::Offset(square, 1, inward);
    const PlineEntity* p = Only(result);
    ASSERT_NE(p, nullptr) << inward;
    EXPECT_TRUE(AllFinite(*p));
    EXPECT_NEAR(TEnPline::Length(*p), inward ? 32 : 40 + 2 * kPi, 0.02L) << inward;
  }
}

// Many vertices: a regular 720-gon and a wavy outline with concave stretches.
// Every result lies at d from its outline as long as no vertex is merged by
// the simplification (edges longer than d/5 in X or Y); with merged vertices
// it follows the coarser outline, within its sagitta of d.
TEST(PlineOffsetTest, FinePolygonsStayAtDistanceD) {
  auto wavy = [](int n, Real amplitude) {
    PlineEntity p = MakePline(10 * (1 + amplitude), 0, {});
    for (int i = 1; i <= n; ++i) {
      const Real a = 2 * kPi * i / n;
      const Real r = 10 * (1 + amplitude * std::sin(7 * a + kPi / 2));
      p.Vertices.push_back({0, r * std::cos(a), r * std::sin(a)});
    }
    return p;
  };
  const struct {
    Real amplitude;
    Real d;
    Real tolerance;
  } cases[] = {{0, 0.2L, 1e-9L}, {0.2L, 0.2L, 1e-9L}, {0, 2, 0.01L}};
  for (const auto& c : cases) {
    for (bool inward : {false, true}) {
      PlineEntity shape = wavy(720, c.amplitude);
      const EntityList result = TEnPline::Offset(shape, c.d, inward);
      const std::string name = "wavy " + std::to_string(static_cast<double>(c.amplitude)) + " " +
                               std::to_string(static_cast<double>(c.d)) + (inward ? " in" : " out");
      ASSERT_NE(Only(result), nullptr) << name;
      ExpectAtDistance(*Only(result), shape, c.d, name, c.tolerance);
    }
  }
}

// Whether an outline crosses or touches itself anywhere but where its
// neighbouring segments meet.
bool CrossesItself(const PlineEntity& p) {
  const std::vector<Segment> segs = PlineSegments(p);
  const size_t n = segs.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      SegmentHit hits[2];
      bool overlap = false;
      const int count = Intersect(segs[i], segs[j], hits, overlap);
      if (overlap) return true;
      for (int h = 0; h < count; ++h) {
        const bool sharedEnd = (j == i + 1 && Dist(hits[h].P, segs[i].P1) < 1e-9L) ||
                               (i == 0 && j == n - 1 && Dist(hits[h].P, segs[i].P0) < 1e-9L);
        if (!sharedEnd) return true;
      }
    }
  }
  return false;
}

// Random star-shaped outlines with arcs of both signs, random distances in
// both directions: no crash, nothing not finite, and whatever comes back
// lies at d from the outline and keeps its orientation.
TEST(PlineOffsetTest, RandomOutlinesGiveNoResultOrAnOutlineAtD) {
  constexpr int kRounds = 300;
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> unit(0, 1);
  int results = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int n = 3 + static_cast<int>(unit(random) * 12);
    std::vector<Vec2> corners;
    for (int i = 0; i < n; ++i) {
      const Real a = 2 * kPi * (i + 0.8L * static_cast<Real>(unit(random))) / n;
      const Real r = 5 + 10 * static_cast<Real>(unit(random));
      corners.push_back({r * std::cos(a), r * std::sin(a)});
    }
    PlineEntity shape = MakePline(corners[0].X, corners[0].Y, {});
    for (int i = 1; i <= n; ++i) {
      const Vec2 c = corners[static_cast<size_t>(i % n)];
      const double kind = unit(random);
      const Real a =
          kind < 0.5 ? 0 : (kind < 0.75 ? 1 : -1) * static_cast<Real>(unit(random)) * 1.2L;
      shape.Vertices.push_back({a, c.X, c.Y});
    }
    const Real d = 0.2L + 4 * static_cast<Real>(unit(random));
    const bool inward = unit(random) < 0.5;
    PlineEntity given = shape;
    if (CrossesItself(shape)) {
      // Nothing is promised for such an outline but a finite answer.
      const EntityList result = TEnPline::Offset(given, d, inward);
      if (!result.Empty()) {
        EXPECT_TRUE(AllFinite(*Only(result)));
      }
      continue;
    }
    const EntityList result = TEnPline::Offset(given, d, inward);
    if (result.Empty()) continue;
    const PlineEntity* p = Only(result);
    ASSERT_NE(p, nullptr);
    ++results;
    const std::string name = "round " + std::to_string(round);
    EXPECT_EQ(PlineIsClockwise(*p), PlineIsClockwise(given)) << name;
    // A straight segment shorter than d/5 in X and Y is merged first; the
    // result then keeps d from the merged outline, which lies within
    // d/5 * sqrt(2) of this one.
    bool merged = false;
    Vec2 from = shape.Start();
    for (const PlineVertex& v : shape.Vertices) {
      merged = merged ||
               (v.A == 0 && std::fabs(v.X - from.X) <= d / 5 && std::fabs(v.Y - from.Y) <= d / 5);
      from = {v.X, v.Y};
    }
    ExpectAtDistance(*p, given, d, name, merged ? d / 5 * std::sqrt(2.0L) : 1e-6L);
  }
  EXPECT_GT(results, kRounds / 2);
}

}  // namespace
}  // namespace tessil
