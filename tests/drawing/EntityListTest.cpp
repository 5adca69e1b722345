/*
 * Tests the linked entity list and the operations on it: record sizes, unlinking and moving
 * records, freeing nested groups, stable layer sort, flattening into a work list and joining
 * polylines. The helpers append owned records and keep the returned raw pointers so tests can
 * unlink, inspect or change those records later. ExpectConsistent is rerun after each change to
 * check both link directions and the end pointers. Xs reduces a list to the X of its drawable
 * records, so a whole order can be compared as one vector.
 */
#include "drawing/EntityList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drawing/Entity.h"
#include "drawing/PlineBuilder.h"
#include "drawing/UniText.h"
#include "tests/drawing/PlineFixtures.h"

namespace tessil {
namespace {

using testing::MakePline;

// Links run both ways and end at head and tail.
void ExpectConsistent(const EntityList& list) {
  // prev starts null, so the head must have a null Prev. After the loop prev is the last record
  // reached through Next, so Tail must equal it, and on an empty list Tail must be null.
  const Entity* prev = nullptr;
  for (const Entity* e = list.Head; e != nullptr; e = e->Next) {
    EXPECT_EQ(e->Prev, prev);
    prev = e;
  }
  EXPECT_EQ(list.Tail, prev);
}

PointEntity* AddPoint(EntityList& list, Real x, uint8_t layer = 1) {
  auto p = std::make_unique<PointEntity>();
  p->X = x;
  p->Layer = layer;
  // Append takes ownership of the record, and the returned pointer is what tests keep to reach it.
  return Append(list, std::move(p));
}

PlineEntity* AddPline(EntityList& list, PlineEntity pline) {
  return Append(list, std::make_unique<PlineEntity>(std::move(pline)));
}

// The X of every record, in list order (start X for polylines).
std::vector<Real> Xs(const EntityList& list) {
  std::vector<Real> xs;
  for (const Entity& e : list) {
    // Only the top level is walked, and texts and groups add nothing, so a group shows up only
    // through the records it yields after flattening.
    if (e.Type == EntityType::Point) xs.push_back(static_cast<const PointEntity&>(e).X);
    if (e.Type == EntityType::Pline) xs.push_back(static_cast<const PlineEntity&>(e).X);
    if (e.Type == EntityType::Pline3D) xs.push_back(static_cast<const Pline3DEntity&>(e).X);
  }
  return xs;
}

TEST(EntityTest, SizesAreTheRecordSizesInBytes) {
  PointEntity point;
  PlineEntity pline0, pline1, pline3;
  pline1.Vertices.resize(1);
  pline3.Vertices.resize(3);
  Pline3DEntity space0, space2;
  space2.Vertices.resize(2);
  TextEntity text;
  GroupEntity group;
  Append(group.Children, std::make_unique<PointEntity>());  // children do not count
  const struct {
    const Entity& entity;
    int32_t size;
  } cases[] = {
      {point, 37},  {pline0, 37},  {pline1, 67}, {pline3, 127},
      {space0, 47}, {space2, 127}, {text, 512},  {group, 28},
  };
  // The type is streamed as a number so a failing case can be told apart. The sizes above follow
  // 37 + 30 per vertex for polylines (pline3 is 37 + 90 = 127), 47 + 40 per vertex for 3D
  // polylines (space2 is 47 + 80 = 127), and a fixed 28 for a group, whatever children it has.
  for (const auto& c : cases) EXPECT_EQ(c.entity.Size(), c.size) << static_cast<int>(c.entity.Type);
  EXPECT_EQ(group.Layer, kGroupLayer);
  EXPECT_EQ(point.Status, kStatusMade);
}

TEST(EntityListTest, UnlinkFixesNeighboursHeadAndTail) {
  EntityList list;
  Entity* a = AddPoint(list, 1);
  Entity* b = AddPoint(list, 2);
  Entity* c = AddPoint(list, 3);

  // Unlink hands back ownership with both links cleared, which is what lets the record be appended
  // to another list further down.
  std::unique_ptr<Entity> middle = Unlink(list, b);
  EXPECT_EQ(middle->Next, nullptr);
  EXPECT_EQ(middle->Prev, nullptr);
  EXPECT_EQ(Xs(list), (std::vector<Real>{1, 3}));
  ExpectConsistent(list);

  // Unlinking the head moves Head to c; deleting c, the last record, must then null both Head and
  // Tail.
  std::unique_ptr<Entity> head = Unlink(list, a);
  EXPECT_EQ(list.Head, c);
  ExpectConsistent(list);
  Delete(list, c);
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.Tail, nullptr);

  // Moving a record to another list.
  EntityList other;
  Append(other, std::move(middle));
  Append(other, std::move(head));
  // The order in the new list is the order of appending (2, then 1), not the order the records had
  // before.
  EXPECT_EQ(Xs(other), (std::vector<Real>{2, 1}));
  ExpectConsistent(other);
}

TEST(EntityListTest, EmptyListsAreAccepted) {
  EntityList empty, target;
  DeleteAll(empty);
  SortByLayer(empty);
  JoinPolylines(empty);
  // Each operation must cope with a null Head; with an empty source, MakeWorkList adds nothing to
  // the target.
  MakeWorkList(empty, target, FontTable{}, TextOutput{});
  EXPECT_TRUE(empty.Empty());
  EXPECT_TRUE(target.Empty());
  EXPECT_EQ(CountEntities(empty), 0);
}

// Counts its own destruction.
struct CountedPoint : PointEntity {
  // The counter is held by reference and must outlive the record; override shows that Entity's
  // destructor is virtual, so deleting through an Entity pointer reaches this one.
  explicit CountedPoint(int& freed) : freed_(freed) {}
  ~CountedPoint() override { ++freed_; }
  int& freed_;
};

TEST(EntityListTest, DeleteAllFreesGroupsAndTheirChildren) {
  int freed = 0;
  EntityList list;
  Append(list, std::make_unique<CountedPoint>(freed));
  auto outer = std::make_unique<GroupEntity>();
  Append(outer->Children, std::make_unique<CountedPoint>(freed));
  auto inner = std::make_unique<GroupEntity>();
  Append(inner->Children, std::make_unique<CountedPoint>(freed));
  Append(inner->Children, std::make_unique<CountedPoint>(freed));
  Append(outer->Children, std::move(inner));
  // ChildCount counts direct children only: the point and the inner group, not the inner group's
  // two points.
  EXPECT_EQ(outer->ChildCount(), 2);
  Append(list, std::move(outer));

  DeleteAll(list);
  // The four points sit at three depths, so all four are freed only if DeleteAll recurses into the
  // children of groups.
  EXPECT_EQ(freed, 4);
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_EQ(list.Tail, nullptr);
}

TEST(EntityListTest, SortByLayerIsStable) {
  EntityList list;
  const struct {
    Real x;
    uint8_t layer;
  } records[] = {{1, 3}, {2, 68}, {3, 1}, {4, 3}, {5, 0}, {6, 2}, {7, 1}, {8, 64}};
  for (const auto& r : records) AddPoint(list, r.x, r.layer);
  // Stable means records on one layer keep their insertion order: on layer 3, x=1 stays before
  // x=4.
  SortByLayer(list);
  // Layer 1: 3, 7; layer 2: 6; layer 3: 1, 4; 64: 8; 68: 2; a stray layer 0 last.
  EXPECT_EQ(Xs(list), (std::vector<Real>{3, 7, 6, 1, 4, 8, 2, 5}));
  ExpectConsistent(list);
}

TEST(EntityListTest, WorkListFlattensGroupsAndLeavesTextsOut) {
  EntityList main;
  AddPoint(main, 1, 5);
  auto group = std::make_unique<GroupEntity>();
  AddPline(group->Children, MakePline(2, 0, {{0, 3, 0}}, 7));
  auto nested = std::make_unique<GroupEntity>();
  auto space = std::make_unique<Pline3DEntity>();
  space->X = 3;
  space->Vertices = {{0, 1, 1, -1}};
  Append(nested->Children, std::move(space));
  Append(nested->Children, std::make_unique<TextEntity>());
  Append(group->Children, std::move(nested));
  Append(main, std::move(group));
  Append(main, std::make_unique<TextEntity>());
  PlineEntity* last = AddPline(main, MakePline(4, 0, {{0.5L, 5, 0}}, 2));
  last->Shape = kShapeClosed;
  last->Status = 3;

  EntityList work;
  MakeWorkList(main, work, FontTable{}, TextOutput{});
  // Groups are flattened depth-first in list order: the point, the group's polyline, the nested 3D
  // polyline, then the last polyline. Neither text yields a record here.
  EXPECT_EQ(Xs(work), (std::vector<Real>{1, 2, 3, 4}));
  EXPECT_EQ(CountEntities(work), 4);
  ExpectConsistent(work);
  // Exact copies: layer, status, shape and vertices, independent of the source.
  const auto& copy = static_cast<const PlineEntity&>(*work.Tail);
  EXPECT_EQ(copy.Layer, 2);
  EXPECT_EQ(copy.Status, 3);
  EXPECT_EQ(copy.Shape, kShapeClosed);
  EXPECT_EQ(copy.Vertices, last->Vertices);
  // Clearing the source's vertices leaves the copy with its one vertex, so the copy does not share
  // its vertices with the source.
  last->Vertices.clear();
  EXPECT_EQ(copy.Vertices.size(), 1u);
  // The source keeps its four top-level records: making the work list copies them and does not
  // move them.
  EXPECT_EQ(CountEntities(main), 4);
}

TEST(EntityListTest, JoinPolylinesMergesTouchingNeighboursOnOneLayer) {
  EntityList list;
  // A chain of three on layer 1 (the second gap within 1e-6).
  AddPline(list, MakePline(0, 0, {{0, 1, 0}}));
  AddPline(list, MakePline(1, 0, {{0.5L, 2, 0}, {0, 2, 1}}));
  AddPline(list, MakePline(2.0000005L, 1, {{0, 3, 1}}));
  // Apart: another layer, then a gap above 1e-6, then a point between two.
  AddPline(list, MakePline(3, 1, {{0, 4, 1}}, 2));
  AddPline(list, MakePline(4.000002L, 1, {{0, 5, 1}}, 2));
  AddPline(list, MakePline(5, 1, {{0, 6, 1}}, 2));
  AddPoint(list, 6, 2);
  AddPline(list, MakePline(6, 1, {{0, 7, 1}}, 2));

  JoinPolylines(list);
  // Five records remain: the joined chain at 0, the lone layer-2 polyline at 3, the joined pair at
  // 4.000002, the point at 6 and the polyline at 6.
  EXPECT_EQ(Xs(list), (std::vector<Real>{0, 3, 4.000002L, 6, 6}));
  ExpectConsistent(list);
  const auto& joined = static_cast<const PlineEntity&>(*list.Head);
  // Each join drops one 37-byte header: 231 - 74 = 157, which is 37 + 4 × 30 for the four vertices
  // kept.
  EXPECT_EQ(joined.Size(), 67 + 97 + 67 - 2 * 37);
  EXPECT_EQ(joined.Vertices,
            (std::vector<PlineVertex>{{0, 1, 0}, {0.5L, 2, 0}, {0, 2, 1}, {0, 3, 1}}));
  // The pair 4.000002 + 5 joined after the gap.
  EXPECT_EQ(static_cast<const PlineEntity&>(*list.Head->Next->Next).Vertices.size(), 2u);
}

TEST(EntityListTest, JoinStopsAtTheBuildersVertexBound) {
  EntityList list;
  // Each polyline alone fits under the builder's bound, but together the two hold two vertices
  // more than it allows, so they must stay separate.
  const size_t half = PlineBuilder::kMaxVertices2D / 2 + 1;
  PlineEntity a = MakePline(0, 0, {});
  a.Vertices.assign(half, {0, 0, 0});
  AddPline(list, a);
  AddPline(list, a);
  JoinPolylines(list);
  EXPECT_EQ(CountEntities(list), 2);
}

}  // namespace
}  // namespace tessil
