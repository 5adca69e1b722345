/*
 * Tests PlineBuilder through its call order: Start or Start3D, then AddVertex or AddVertex3D, each
 * of which reports whether the vertex was kept, then optionally Finish, then MakeRecord, which
 * appends entities to an EntityList and empties the buffer. Record sizes grow by fixed amounts, as
 * the asserted lengths show: 37 bytes of header plus 30 per 2D vertex, and 47 plus 40 per 3D
 * vertex. A start with no kept vertex becomes a Point, and a polyline too long for one record is
 * split across several records.
 */
#include "drawing/PlineBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "drawing/Entity.h"

namespace tessil {
namespace {

TEST(PlineBuilderTest, BoundsFollowFromTheBuffer) {
  // The largest records are 37 + 30 * 33332 = 999997 and 47 + 40 * 24998 = 999967 bytes; the split
  // test checks that these fit kBufferSize.
  EXPECT_EQ(PlineBuilder::kMaxVertices2D, 33332);
  EXPECT_EQ(PlineBuilder::kMaxVertices3D, 24998);
}

TEST(PlineBuilderTest, StartWithoutVertexMakesAPoint) {
  PlineBuilder builder;
  EntityList list;
  builder.Start({3, 4, 9, 0});
  EXPECT_EQ(builder.Length(), 37);
  // Both coordinates differ from the start by 0.05, within the 0.1 filter, so the vertex is
  // dropped and false is returned.
  EXPECT_FALSE(builder.AddVertex(0, {3.05L, 3.95L, 0, 0}, 0.1L));  // repeats the start
  // With no kept vertex the record is a Point of the same 37 bytes, carrying the given layer and
  // status 1.
  Entity* made = builder.MakeRecord(7, list);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Type, EntityType::Point);
  EXPECT_EQ(made->Size(), 37);
  EXPECT_EQ(made->Layer, 7);
  EXPECT_EQ(made->Status, 1);
  const auto& point = static_cast<const PointEntity&>(*made);
  EXPECT_EQ(point.X, 3);
  EXPECT_EQ(point.Y, 4);
  // The buffer is empty afterwards: nothing more is made.
  EXPECT_EQ(builder.MakeRecord(7, list), nullptr);
  EXPECT_EQ(CountEntities(list), 1);
}

TEST(PlineBuilderTest, RepeatedVerticesAreDroppedAndTheEndKept) {
  const Real filtr = 0.1L;
  PlineBuilder builder;
  builder.Start({0, 0, 0, 0});
  EXPECT_TRUE(builder.AddVertex(0, {10, 0, 0, 0}, filtr));
  // The offsets are 0.08 in X and 0.05 in Y, both within 0.1.
  EXPECT_FALSE(builder.AddVertex(0, {10.08L, 0.05L, 0, 0}, filtr));  // within 0.1 in X and Y
  EXPECT_TRUE(builder.AddVertex(0.5L, {10, 10, 0, 0}, filtr));
  EXPECT_TRUE(builder.AddVertex(0, {0, 0.05L, 0, 0}, filtr));
  // The closing point repeats the last one within the filter: dropped, but the
  // polyline still ends exactly there.
  EXPECT_FALSE(builder.AddVertex(0, {0.03L, 0, 0, 0}, filtr));
  // Finish moves the last kept vertex (0, 0.05) onto the dropped end (0.03, 0) and keeps its angle
  // 0. That gives three vertices, 37 + 90 = 127 bytes, and Shape stays 0 although the end lies
  // near the start.
  builder.Finish(filtr);
  EntityList list;
  auto* pline = static_cast<PlineEntity*>(builder.MakeRecord(2, list));
  ASSERT_NE(pline, nullptr);
  EXPECT_EQ(pline->Type, EntityType::Pline);
  EXPECT_EQ(pline->Size(), 37 + 3 * 30);
  EXPECT_EQ(pline->Shape, 0);
  EXPECT_EQ(pline->Vertices, (std::vector<PlineVertex>{{0, 10, 0}, {0.5L, 10, 10}, {0, 0.03L, 0}}));
}

TEST(PlineBuilderTest, FinishAddsADroppedEndBeyondTheFilterAsAStraightVertex) {
  // Dropped by the per-coordinate test, yet farther than the filter in the
  // plane (0.1 in X and in Y is 0.141 away).
  PlineBuilder builder;
  builder.Start({0, 0, 0, 0});
  builder.AddVertex(1, {5, 0, 0, 0}, 0.1L);
  // Here the dropped end is appended by Finish as a new vertex with angle 0, and the previous
  // vertex keeps its angle 1.
  EXPECT_FALSE(builder.AddVertex(1, {5.1L, 0.1L, 0, 0}, 0.1L));
  builder.Finish(0.1L);
  EntityList list;
  auto* pline = static_cast<PlineEntity*>(builder.MakeRecord(1, list));
  EXPECT_EQ(pline->Vertices, (std::vector<PlineVertex>{{1, 5, 0}, {0, 5.1L, 0.1L}}));
}

TEST(PlineBuilderTest, ThreeDimensionalPointsWithinAMicronAreDropped) {
  PlineBuilder builder;
  builder.Start3D({0, 0, -1, 0});
  EXPECT_EQ(builder.Length(), 47);
  // The Z values differ by 5e-7, below the micron, so the vertex is dropped; AddVertex3D takes no
  // filter argument.
  EXPECT_FALSE(builder.AddVertex3D(0, {0, 0, -1.0000005L, 0}));
  EXPECT_TRUE(builder.AddVertex3D(0, {0, 0, -2, 0}));
  EXPECT_TRUE(builder.AddVertex3D(0.25L, {1, 0, -2, 0}));
  // MakeRecord follows without Finish here; the start's Z of -1 is kept in the record's Z.
  EXPECT_EQ(builder.Length(), 47 + 2 * 40);
  EntityList list;
  auto* space = static_cast<Pline3DEntity*>(builder.MakeRecord(3, list));
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->Type, EntityType::Pline3D);
  EXPECT_EQ(space->Size(), 127);
  EXPECT_EQ(space->Z, -1);
  EXPECT_EQ(space->Vertices, (std::vector<Pline3DVertex>{{0, 0, 0, -2}, {0.25L, 1, 0, -2}}));
}

TEST(PlineBuilderTest, NonFiniteValuesNeverEnterARecord) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const Real inf = std::numeric_limits<Real>::infinity();
  PlineBuilder builder;
  builder.Start({0, 0, 0, 0});
  // A NaN coordinate and an infinite angle are both refused even with filter 0.
  EXPECT_FALSE(builder.AddVertex(0, {nan, 1, 0, 0}, 0));
  EXPECT_FALSE(builder.AddVertex(inf, {1, 1, 0, 0}, 0));
  EXPECT_TRUE(builder.AddVertex(0, {1, 1, 0, 0}, 0));
  builder.Finish(0);
  EntityList list;
  auto* pline = static_cast<PlineEntity*>(builder.MakeRecord(1, list));
  EXPECT_EQ(pline->Vertices.size(), 1u);

  // After a non-finite start, no vertex is accepted and MakeRecord makes nothing.
  builder.Start({nan, 0, 0, 0});
  EXPECT_FALSE(builder.AddVertex(0, {1, 1, 0, 0}, 0));
  EXPECT_EQ(builder.MakeRecord(1, list), nullptr);
}

// Beyond the buffer a polyline continues in a further record from the point
// where the full one ends; no vertex is lost.
TEST(PlineBuilderTest, APolylineBeyondTheBufferContinuesInAnotherRecord) {
  const struct {
    bool space;
    int max;
  } cases[] = {{false, PlineBuilder::kMaxVertices2D}, {true, PlineBuilder::kMaxVertices3D}};
  for (const auto& c : cases) {
    PlineBuilder builder;
    if (c.space) {
      builder.Start3D({0, 0, 0, 0});
    } else {
      builder.Start({0, 0, 0, 0});
    }
    const int total = c.max + 5;
    for (int i = 1; i <= total; ++i) {
      // X rises by 1 each step and Y alternates between 0 and 1, so no vertex repeats its
      // predecessor under filter 0 or the micron test.
      const Vec4 p{static_cast<Real>(i), static_cast<Real>(i % 2), 0, 0};
      if (c.space) {
        builder.AddVertex3D(0, p);
      } else {
        builder.AddVertex(0, p, 0);
      }
    }
    builder.Finish(0);
    // Length counts every vertex, including those beyond one record; for 2D with 33337 vertices it
    // is 37 + 30 * 33337 = 1000147.
    EXPECT_EQ(builder.Length(), c.space ? 47 + 40LL * total : 37 + 30LL * total);
    EntityList list;
    // A single MakeRecord call appends both records: the first full with `max` vertices, the
    // second with the remaining 5 on the same layer.
    builder.MakeRecord(4, list);
    ASSERT_EQ(CountEntities(list), 2) << c.space;
    if (c.space) {
      const auto& first = static_cast<const Pline3DEntity&>(*list.Head);
      const auto& second = static_cast<const Pline3DEntity&>(*list.Tail);
      EXPECT_EQ(first.Size(), 47 + 40 * c.max);
      EXPECT_LE(first.Size(), PlineBuilder::kBufferSize);
      EXPECT_EQ(second.Vertices.size(), 5u);
      // The continuation starts at the full record's last point, so no vertex is lost.
      EXPECT_EQ(second.X, first.Vertices.back().X);
      EXPECT_EQ(second.Layer, 4);
    } else {
      const auto& first = static_cast<const PlineEntity&>(*list.Head);
      const auto& second = static_cast<const PlineEntity&>(*list.Tail);
      EXPECT_EQ(first.Size(), 37 + 30 * c.max);
      EXPECT_LE(first.Size(), PlineBuilder::kBufferSize);
      EXPECT_EQ(second.Vertices.size(), 5u);
      EXPECT_EQ(second.Start(), first.End());
      EXPECT_EQ(second.End().X, total);
    }
  }
}

}  // namespace
}  // namespace tessil
