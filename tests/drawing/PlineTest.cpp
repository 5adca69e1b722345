#include "drawing/UniPline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "drawing/DrawingExtent.h"
#include "drawing/Segment.h"
#include "drawing/UniGroup.h"
#include "drawing/UniPoint.h"
#include "drawing/UniSpace.h"
#include "tests/drawing/PlineFixtures.h"

namespace tessil {
namespace {

using testing::Circle;
using testing::kPi;
using testing::MakePline;
using testing::Rectangle;

// An L: 10 x 10 with the upper right 6 x 6 cut away; its vertex (4, 4) turns
// to the right (counter-clockwise outline).
PlineEntity LShape() {
  return MakePline(0, 0, {{0, 10, 0}, {0, 10, 4}, {0, 4, 4}, {0, 4, 10}, {0, 0, 10}, {0, 0, 0}});
}

TEST(PlineTest, ClosedTestAndOrientation) {
  const struct {
    const char* name;
    PlineEntity pline;
    bool closed;
    uint8_t orientation;
  } cases[] = {
      {"no vertex", MakePline(0, 0, {}), false, 0},
      {"one line", MakePline(0, 0, {{0, 5, 0}}), false, 0},
      {"one arc back to the start", MakePline(0, 0, {{kPi, 0, 0}}), false, 0},
      {"out and back on one arc", MakePline(1, 0, {{kPi, -1, 0}, {-kPi, 1, 0}}), false, 0},
      {"out and back straight", MakePline(0, 0, {{0, 5, 0}, {0, 0, 0}}), false, 0},
      {"square", Rectangle(0, 0, 10, 10), true, 0},
      {"square clockwise", Rectangle(0, 0, 10, 10, true), true, kShapeClockwise},
      {"circle", Circle(0, 0, 5), true, 0},
      {"circle clockwise", Circle(0, 0, 5, true), true, kShapeClockwise},
      {"ends 0.009 apart", MakePline(0, 0, {{0, 10, 0}, {0, 10, 10}, {0, 0, 0.009L}}), true, 0},
      {"ends 0.011 apart", MakePline(0, 0, {{0, 10, 0}, {0, 10, 10}, {0, 0, 0.011L}}), false, 0},
      // Up the left side, then a half circle on the right (clockwise) or on
      // the left (counter-clockwise) back to the start.
      {"D clockwise", MakePline(0, 0, {{0, 0, 10}, {-kPi, 0, 0}}), true, kShapeClockwise},
      {"D counter-clockwise", MakePline(0, 0, {{0, 0, 10}, {kPi, 0, 0}}), true, 0},
      {"L", LShape(), true, 0},
      // A square with repeated points, a collinear vertex, a zero-angle arc
      // and a half-turn arc of no length.
      {"square with degenerate vertices",
       MakePline(0, 0,
                 {{0, 5, 0},
                  {0, 5, 0},
                  {0, 10, 0},
                  {kPi, 10, 0},
                  {1e-9L, 10, 10},
                  {0, 0, 10},
                  {0, 0, 0}}),
       true, 0},
  };
  for (const auto& c : cases) {
    PlineEntity p = c.pline;
    p.Shape = 0xF0;  // only the two computed bits change
    EXPECT_EQ(TEnPline::IsClosed(p), c.closed) << c.name;
    EXPECT_EQ(TEnPline::Orientation(p), c.orientation) << c.name;
    EXPECT_EQ(p.Shape, 0xF0 | (c.closed ? kShapeClosed : 0) | c.orientation) << c.name;
  }
}

TEST(PlineTest, LengthAndDistance) {
  const PlineEntity square = Rectangle(0, 0, 10, 10);
  const PlineEntity circle = Circle(0, 0, 5);
  const PlineEntity upperHalf = MakePline(5, 0, {{kPi, -5, 0}});
  EXPECT_NEAR(TEnPline::Length(square), 40, 1e-15L);
  EXPECT_NEAR(TEnPline::Length(circle), 10 * kPi, 1e-14L);
  EXPECT_NEAR(TEnPline::Length(MakePline(0, 0, {{0, 3, 4}, {kPi / 2, 4, 3}})), 5 + kPi / 2, 1e-14L);

  const struct {
    const PlineEntity& pline;
    Vec4 p;
    Real distance;
  } cases[] = {
      {square, {5, 5, 0, 0}, 5},
      {square, {15, 5, 0, 0}, 5},
      {square, {13, 14, 0, 0}, 5},  // nearest at a corner
      {circle, {0, 0, 0, 0}, 5},
      {circle, {8, 0, 0, 0}, 3},
      {circle, {0, -3, 0, 0}, 2},
      {upperHalf, {0, -3, 0, 0}, std::sqrt(34.0L)},  // outside the arc: its end
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(TEnPline::Distance(c.pline, c.p), c.distance, 1e-14L) << c.p.X << " " << c.p.Y;
  }
}

TEST(PlineTest, SideAndInside) {
  const struct {
    const char* name;
    PlineEntity pline;
    Vec4 p;
    int side;
    bool inside;
  } cases[] = {
      {"square middle", Rectangle(0, 0, 10, 10), {5, 5, 0, 0}, kSideLeft, true},
      {"square right", Rectangle(0, 0, 10, 10), {15, 5, 0, 0}, kSideRight, false},
      {"square past a corner", Rectangle(0, 0, 10, 10), {12, 12, 0, 0}, kSideRight, false},
      {"clockwise square middle", Rectangle(0, 0, 10, 10, true), {5, 5, 0, 0}, kSideRight, true},
      {"clockwise square outside", Rectangle(0, 0, 10, 10, true), {-1, 5, 0, 0}, kSideLeft, false},
      {"on the outline", Rectangle(0, 0, 10, 10), {10, 5, 0, 0}, kSideOn, false},
      // Nearest to the vertex that turns right: inside by the turn there.
      {"L at its inner corner", LShape(), {3, 3, 0, 0}, kSideLeft, true},
      {"L in the cut-away part", LShape(), {7, 7, 0, 0}, kSideRight, false},
      {"L past an outer corner", LShape(), {12, -2, 0, 0}, kSideRight, false},
      {"circle middle", Circle(0, 0, 5), {1, 1, 0, 0}, kSideLeft, true},
      {"circle outside", Circle(0, 0, 5), {6, 0, 0, 0}, kSideRight, false},
      {"clockwise circle middle", Circle(0, 0, 5, true), {1, 1, 0, 0}, kSideRight, true},
      {"open polyline", MakePline(0, 0, {{0, 10, 0}, {0, 10, 10}}), {5, 5, 0, 0}, kSideLeft, false},
  };
  for (const auto& c : cases) {
    PlineEntity p = c.pline;
    EXPECT_EQ(TEnPline::Side(p, c.p), c.side) << c.name;
    EXPECT_EQ(TEnPline::Inside(p, c.p), c.inside) << c.name;
  }
}

TEST(PlineTest, CrossingReportsTheFirstCommonPoint) {
  const struct {
    const char* name;
    PlineEntity a, b;
    bool crosses;
    Vec2 point;
  } cases[] = {
      {"line through a circle", MakePline(-10, 0, {{0, 10, 0}}), Circle(0, 0, 5), true, {-5, 0}},
      {"line tangent to a circle", MakePline(-10, 5, {{0, 10, 5}}), Circle(0, 0, 5), true, {0, 5}},
      {"line inside a circle", MakePline(-1, 0, {{0, 1, 0}}), Circle(0, 0, 5), false, {}},
      {"overlapping squares", Rectangle(0, 0, 10, 10), Rectangle(5, 5, 15, 15), true, {10, 5}},
      {"squares touching at a corner",
       Rectangle(0, 0, 10, 10),
       Rectangle(10, 10, 20, 20),
       true,
       {10, 10}},
      {"apart", Rectangle(0, 0, 10, 10), Rectangle(11, 0, 20, 10), false, {}},
      {"collinear lines sharing a stretch",
       MakePline(0, 0, {{0, 10, 0}}),
       MakePline(4, 0, {{0, 20, 0}}),
       true,
       {4, 0}},
      {"arc against arc", Circle(0, 0, 5), Circle(8, 0, 5), true, {4, 3}},
  };
  for (const auto& c : cases) {
    Vec4 point{-99, -99, 0, 0};
    EXPECT_EQ(TEnPline::Crossing(c.a, c.b, &point), c.crosses) << c.name;
    if (c.crosses) {
      EXPECT_NEAR(point.X, c.point.X, 1e-12L) << c.name;
      EXPECT_NEAR(point.Y, c.point.Y, 1e-12L) << c.name;
    }
  }
}

TEST(PlineTest, CrossingOfLargePolylinesFindsTheSameFirstPoint) {
  // Two 120-gons of radius 10, centres 15 apart: they cross near x = 7.5,
  // y = +-6.6; walking the first counter-clockwise from angle 0, the upper
  // crossing comes first.
  auto polygon = [](Real cx) {
    PlineEntity p = MakePline(cx + 10, 0, {});
    for (int i = 1; i <= 120; ++i) {
      const Real a = 2 * kPi * i / 120;
      p.Vertices.push_back({0, cx + 10 * std::cos(a), 10 * std::sin(a)});
    }
    return p;
  };
  const PlineEntity a = polygon(0);
  const PlineEntity b = polygon(15);
  Vec4 point;
  ASSERT_TRUE(TEnPline::Crossing(a, b, &point));
  EXPECT_NEAR(point.X, 7.5L, 0.01L);
  EXPECT_NEAR(point.Y, 6.6L, 0.05L);
  EXPECT_FALSE(TEnPline::Crossing(a, polygon(25), &point));
}

TEST(PlineTest, AddLineMakesAOneSegmentPolyline) {
  EntityList list;
  PlineEntity* line = TEnPline::AddLine({1, 2, 0, 0}, {4, 6, 0, 0}, 66, list);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Size(), 67);
  EXPECT_EQ(line->Layer, 66);
  EXPECT_EQ(line->Vertices, (std::vector<PlineVertex>{{0, 4, 6}}));
  EXPECT_EQ(TEnPline::AddLine({1, 2, 0, 0}, {1 + 5e-7L, 2 - 5e-7L, 3, 0}, 1, list), nullptr);
  EXPECT_EQ(CountEntities(list), 1);
}

TEST(PlineTest, CreateRefusesWhatNoRecordCanHold) {
  EntityList list;
  EXPECT_EQ(TEnPline::Create({0, 0}, {}, 1, list), nullptr);
  EXPECT_EQ(TEnPline::Create({0, 0}, {{std::nanl(""), 1, 1}}, 1, list), nullptr);
  std::vector<PlineVertex> tooMany(33333, PlineVertex{0, 1, 1});
  EXPECT_EQ(TEnPline::Create({0, 0}, tooMany, 1, list), nullptr);
  tooMany.pop_back();
  EXPECT_NE(TEnPline::Create({0, 0}, tooMany, 1, list), nullptr);
  EXPECT_EQ(CountEntities(list), 1);
}

TEST(EntityOperationsTest, MoveShiftsEveryPointAndClearsTheStatusBit) {
  EntityList list;
  PointEntity* point = TEnPoint::Create(1, 1, 3, list);
  PlineEntity pline = Circle(0, 0, 5);
  PlineEntity* circle = TEnPline::Copy(pline, list);
  Pline3DEntity* space =
      TEnSpace::Create({0, 0, -1, 0}, {{0, 1, 1, -2}, {kPi, -1, 1, -2}}, 4, list);
  ASSERT_NE(space, nullptr);
  for (Entity& e : list) e.Status = kStatusMade | kStatusUnmoved;

  for (Entity& e : list) MoveEntity(e, {10, 20, 30, 0});
  for (Entity& e : list) EXPECT_EQ(e.Status, kStatusMade);
  EXPECT_EQ(point->X, 11);
  EXPECT_EQ(point->Y, 21);
  EXPECT_EQ(circle->Start(), (Vec2{15, 20}));
  EXPECT_EQ(circle->Vertices[0], (PlineVertex{kPi, 5, 20}));  // angles stay
  EXPECT_EQ(space->Z, 29);
  EXPECT_EQ(space->Vertices[1], (Pline3DVertex{kPi, 9, 21, 28}));

  // Extents: a circle by its bulges, the 3D polyline's half circle about
  // (10, 21) up to y = 22.
  const ExtentBox c = TEnPline::Extent(*circle);
  EXPECT_NEAR(c.Min.X, 5, 1e-15L);
  EXPECT_NEAR(c.Min.Y, 15, 1e-15L);
  EXPECT_NEAR(c.Max.X, 15, 1e-15L);
  EXPECT_NEAR(c.Max.Y, 25, 1e-15L);
  const ExtentBox s = TEnSpace::Extent(*space);
  EXPECT_EQ(s.Min.X, 9);
  EXPECT_NEAR(s.Max.Y, 22, 1e-15L);
  EXPECT_EQ(s.Min.Z, 28);
  EXPECT_EQ(s.Max.Z, 29);
  EXPECT_EQ(TEnPoint::Extent(*point).Max.X, 11);
}

TEST(EntityOperationsTest, GroupExtentAndDrawingExtentByLayer) {
  auto group = std::make_unique<GroupEntity>();
  TEnPoint::Create(-3, 2, 67, group->Children);
  TEnPline::Copy(MakePline(0, 0, {{0, 50, 40}}, 68), group->Children);  // no tool layer
  TEnPline::Copy(MakePline(1, 1, {{0, 4, 5}}, 12), group->Children);
  auto text = std::make_unique<TextEntity>();
  text->Layer = 65;
  text->Min = {0, -8};
  text->Max = {6, -7};
  Append(group->Children, std::move(text));
  const ExtentBox box = GroupExtent(*group);
  EXPECT_EQ(box.Min.X, -3);
  EXPECT_EQ(box.Min.Y, -8);
  EXPECT_EQ(box.Max.X, 50);
  EXPECT_EQ(box.Max.Y, 40);
  EXPECT_TRUE(GroupExtent(GroupEntity{}).Empty());

  // The drawing extent takes the point (any layer) and the tool-layer
  // polyline only.
  DrawingExtent extent;
  WidenByEntity(extent, *group);
  EXPECT_EQ(extent.MinX, -3);
  EXPECT_EQ(extent.MinY, 1);
  EXPECT_EQ(extent.MaxX, 4);
  EXPECT_EQ(extent.MaxY, 5);
  extent.Reset();
  EXPECT_EQ(extent.MinX, 1'000'000);
  EXPECT_EQ(extent.MaxY, -1'000'000);
}

}  // namespace
}  // namespace tessil

namespace tessil {
namespace {

using testing::kPi;

// The extent of a polyline takes each arc's bulge from its centre and the
// directions it sweeps; the segment geometry gives the same box by angles.
TEST(EntityOperationsTest, ArcBulgesOfTheExtentAgreeWithTheSegmentBounds) {
  std::mt19937 random(15);
  std::uniform_real_distribution<double> coordinate(-50, 50);
  std::uniform_real_distribution<double> angle(-6.28, 6.28);
  for (int i = 0; i < 2000; ++i) {
    const Vec2 p{coordinate(random), coordinate(random)};
    const Vec2 q{coordinate(random), coordinate(random)};
    // Quarter and half turns put ends exactly on the axes of the circle.
    const Real a = i % 10 == 0 ? (i % 20 == 0 ? kPi : -kPi / 2) : Real(angle(random));
    PlineEntity pline;
    pline.X = p.X;
    pline.Y = p.Y;
    pline.Vertices = {{a, q.X, q.Y}};
    const ExtentBox box = TEnPline::Extent(pline);
    Segment s;
    ASSERT_TRUE(SegmentOfVertex(p, a, q, s));
    const Box2 b = s.Bounds();
    const Real tolerance = 1e-9L * (1 + s.R);
    EXPECT_NEAR(box.Min.X, b.MinX, tolerance) << i;
    EXPECT_NEAR(box.Min.Y, b.MinY, tolerance) << i;
    EXPECT_NEAR(box.Max.X, b.MaxX, tolerance) << i;
    EXPECT_NEAR(box.Max.Y, b.MaxY, tolerance) << i;
  }
}

// The extent of a polyline of many arcs is the union of the extents of its
// segments, each a polyline of its own, to the last bit: an arc whose bulge
// the whole polyline skips must be one that could not widen it. Smooth
// outlines of short arcs (most skipped), long and flat arcs, arcs whose
// bulge just reaches a corner, coordinates far from the origin.
TEST(EntityOperationsTest, ExtentOfManyArcsIsTheUnionOfItsSegments) {
  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> unit(0, 1);
  const Real origins[] = {0, -250, 123456.789L, 1e9L};
  for (int n = 0; n < 400; ++n) {
    const Real origin = origins[n % 4];
    const Real size = n % 3 == 0 ? 1e-3L : n % 3 == 1 ? 80 : 5000;
    PlineEntity pline;
    pline.X = origin + size;
    pline.Y = origin;
    const int count = 2 + n % 60;
    for (int i = 1; i <= count; ++i) {
      // Around a circle of the size, with some jitter; every kind of arc.
      const Real t = 2 * kPi * i / count + 0.3L * unit(random) / count;
      const Real jitter = 1 + 0.05L * unit(random);
      const Real u = unit(random);
      const Real a = u < 0.2   ? 0
                     : u < 0.5 ? (2 * kPi / count) * (u < 0.35 ? 1 : -1)
                     : u < 0.6 ? 1.1e-6L
                     : u < 0.7 ? kPi / 2
                     : u < 0.8 ? -kPi
                               : Real(unit(random) * 2 - 1);
      pline.Vertices.push_back(
          {a, origin + size * jitter * std::cos(t), origin + size * jitter * std::sin(t)});
    }
    ExtentBox segments;
    Vec2 from = pline.Start();
    for (const PlineVertex& v : pline.Vertices) {
      PlineEntity one;
      one.X = from.X;
      one.Y = from.Y;
      one.Vertices = {v};
      segments.Widen(TEnPline::Extent(one));
      from = {v.X, v.Y};
    }
    const ExtentBox whole = TEnPline::Extent(pline);
    ASSERT_EQ(whole.Min, segments.Min) << n;
    ASSERT_EQ(whole.Max, segments.Max) << n;
  }
}

}  // namespace
}  // namespace tessil
