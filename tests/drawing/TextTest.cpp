#include "drawing/UniText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "drawing/Entity.h"
#include "drawing/EntityList.h"

namespace tessil {
namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr Real kEps = 1e-9L;

// A hand-made font 10 units high: with a text height of 10, one font unit is
// one millimetre, so expected vertices can be worked out on paper.
FontTable HandFont(std::vector<std::string> shapes) {
  std::vector<std::string> lines = {"*0,4,HAND", "10,3,0,0"};
  lines.insert(lines.end(), shapes.begin(), shapes.end());
  FontTable fonts;
  fonts.LoadBuiltIn();
  fonts.LoadLines("HAND.SHP", lines);
  return fonts;
}

TextEntity Text(const std::string& text, Real widthFactor = 1) {
  TextEntity t;
  t.Font = "hand.shp";
  t.Text = text;
  t.Heigth = 10;
  t.WidthFactor = widthFactor;
  t.Layer = 3;
  return t;
}

struct Pline {
  Vec2 start;
  std::vector<PlineVertex> vertices;
};

std::vector<Pline> Emit(const FontTable& fonts, const TextEntity& text, TextOutput output = {}) {
  EntityList list;
  const int made = TEnText::Polylines(text, fonts, list, output);
  std::vector<Pline> out;
  for (const Entity& e : list) {
    EXPECT_EQ(e.Type, EntityType::Pline);
    EXPECT_EQ(e.Layer, text.Layer);
    const auto& p = static_cast<const PlineEntity&>(e);
    out.push_back({p.Start(), p.Vertices});
  }
  EXPECT_EQ(made, static_cast<int>(out.size()));
  return out;
}

void ExpectVertices(const std::vector<PlineVertex>& got, const std::vector<PlineVertex>& want,
                    const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].A, want[i].A, kEps) << what << " vertex " << i;
    EXPECT_NEAR(got[i].X, want[i].X, kEps) << what << " vertex " << i;
    EXPECT_NEAR(got[i].Y, want[i].Y, kEps) << what << " vertex " << i;
  }
}

// One polyline from (0, 0) or `start`, per family of shape codes.
TEST(TextTest, ShapeCodesDrawTheVerticesWorkedByHand) {
  const Real r2 = std::sqrt(Real{2});
  // The fractional arc 11,(56,28,0,3,012): radius 3 from 45 + 56/256 x 45 =
  // 54.84375 degrees to 90 + 28/256 x 45 = 94.921875 degrees, the pen
  // starting on the arc.
  const Real t0 = 54.84375L * kPi / 180, t1 = 94.921875L * kPi / 180;
  const Real fx = 3 * (std::cos(t1) - std::cos(t0)), fy = 3 * (std::sin(t1) - std::sin(t0));
  struct Case {
    const char* what;
    std::string shape;  // the definition bytes of "A"
    Vec2 start;
    std::vector<PlineVertex> vertices;
  } cases[] = {
      // Length in the high nibble, one of 16 directions in the low one.
      {"vectors", "040,02C,013,0", {0, 0}, {{0, 4, 0}, {0, 4, -2}, {0, 4.5L, -1}}},
      {"8 and 9, pen up and down",
       "2,8,(1,1),1,9,(2,0),(0,3),(0,0),2,8,(5,-4),0",
       {1, 1},
       {{0, 3, 1}, {0, 3, 4}}},
      // Octant 3 (135 degrees), two octants, clockwise: a quarter circle of
      // radius 2 about (r2, -r2).
      {"octant arc", "10,(2,-032),0", {0, 0}, {{-kPi / 2, 2 * r2, 0}}},
      {"fractional arc", "11,(56,28,0,3,012),0", {0, 0}, {{t1 - t0, fx, fy}}},
      // b = 127: 4 atan(1), a half circle to the left of the chord.
      {"bulge", "12,(4,0,127),0", {0, 0}, {{kPi, 4, 0}}},
      {"bulges, a straight one",
       "13,(2,0,0),(0,2,-127),(0,0),0",
       {0, 0},
       {{0, 2, 0}, {-kPi, 2, 2}}},
      {"scale and subshape", "4,2,7,66,3,2,040,0", {0, 0}, {{0, 8, 0}, {0, 12, 0}}},
      {"14 skips the next command", "14,8,(5,5),040,0", {0, 0}, {{0, 4, 0}}},
      // A subshape that calls itself, or back to its caller, draws nothing
      // more: C draws (2, 0) and returns, A its own (1, 0).
      {"self and cycle", "7,65,7,67,010,0", {0, 0}, {{0, 2, 0}, {0, 3, 0}}},
  };
  for (const Case& c : cases) {
    const FontTable fonts =
        HandFont({"*65,99,A", c.shape, "*66,2,B", "040,0", "*67,4,C", "7,65,020,0"});
    const std::vector<Pline> got = Emit(fonts, Text("A"));
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_NEAR(got[0].start.X, c.start.X, kEps) << c.what;
    EXPECT_NEAR(got[0].start.Y, c.start.Y, kEps) << c.what;
    ExpectVertices(got[0].vertices, c.vertices, c.what);
  }
}

TEST(TextTest, PushAndPop) {
  // A pop returns to the pushed place and starts a new polyline; a pop of the
  // start entry is ignored.
  std::vector<Pline> got = Emit(HandFont({"*65,9,A", "5,8,(2,0),6,6,8,(0,2),0"}), Text("A"));
  ASSERT_EQ(got.size(), 2u);
  ExpectVertices(got[0].vertices, {{0, 2, 0}}, "before the pop");
  EXPECT_EQ(got[1].start, (Vec2{0, 0}));
  ExpectVertices(got[1].vertices, {{0, 0, 2}}, "after the pop");

  // Twenty positions in all: pushes beyond are ignored. 25 pushes one unit
  // apart, then 25 pops: the 19 kept bring the pen back to the start.
  std::string shape;
  for (int i = 0; i < 25; ++i) shape += "5,010,";
  for (int i = 0; i < 25; ++i) shape += "6,";
  got = Emit(HandFont({"*65,99,A", shape + "8,(0,1),0"}), Text("A"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].vertices.size(), 25u);
  EXPECT_EQ(got[1].start, (Vec2{0, 0}));
  ExpectVertices(got[1].vertices, {{0, 0, 1}}, "after the pops");
}

TEST(TextTest, GlyphsFollowOneAnother) {
  const FontTable fonts = HandFont({"*65,2,A", "040,0", "*66,5,B", "2,040,1,0"});
  // The pen stays down from one glyph to the next: one polyline. A character
  // without a shape draws nothing and does not advance.
  // So does a broken UTF-8 sequence.
  for (const char* text : {"AzA", "A\xC3\x41"}) {
    std::vector<Pline> got = Emit(fonts, Text(text));
    ASSERT_EQ(got.size(), 1u) << text;
    ExpectVertices(got[0].vertices, {{0, 4, 0}, {0, 8, 0}}, text);
  }
  std::vector<Pline> got;
  // A pen put down and lifted without a stroke leaves no point behind.
  got = Emit(fonts, Text("BA"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].start, (Vec2{4, 0}));
  // A text whose font is not loaded draws nothing.
  TextEntity other = Text("A");
  other.Font = "NONE.SHP";
  EXPECT_TRUE(Emit(fonts, other).empty());
}

TEST(TextTest, GlyphTransformation) {
  const FontTable fonts = HandFont({"*65,2,A", "0A4,0", "*66,4,B", "10,(2,-032),0"});
  // A stroke 10 up: slant 45 degrees leans it right, the mirror turns it
  // down, the rotation of 90 degrees turns it left, the reference point
  // shifts it.
  struct Case {
    const char* what;
    Real angle, rotate;
    bool mirror;
    Vec2 end;
  } cases[] = {
      {"slant", kPi / 4, 0, false, {10, 10}},
      {"mirror", 0, 0, true, {0, -10}},
      {"rotation", 0, kPi / 2, false, {-10, 0}},
      {"slant then mirror", kPi / 4, 0, true, {10, -10}},
  };
  for (const Case& c : cases) {
    TextEntity t = Text("A");
    t.Angle = c.angle;
    t.Rotate = c.rotate;
    t.MirrorY = c.mirror;
    t.X = 100;
    t.Y = 50;
    const std::vector<Pline> got = Emit(fonts, t);
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_NEAR(got[0].start.X, 100, kEps) << c.what;
    EXPECT_NEAR(got[0].start.Y, 50, kEps) << c.what;
    ExpectVertices(got[0].vertices, {{0, 100 + c.end.X, 50 + c.end.Y}}, c.what);
  }
  // A mirrored arc keeps its place on paper and turns the other way.
  TextEntity mirrored = Text("B");
  mirrored.MirrorY = true;
  const std::vector<Pline> arc = Emit(fonts, mirrored);
  ASSERT_EQ(arc.size(), 1u);
  ExpectVertices(arc[0].vertices, {{kPi / 2, 2 * std::sqrt(Real{2}), 0}}, "mirrored arc");
}

TEST(TextTest, ArcsBecomeChordsOfTheAllowedDeviationWhenStretched) {
  const FontTable fonts = HandFont({"*65,4,A", "10,(2,-032),0"});
  const Real r2 = std::sqrt(Real{2});
  // A quarter circle of radius 2 at width factor 2: the deviation 0.01 mm is
  // halved against the stretch, f = (2 - 0.005) / 2 and each chord may span
  // 2 atan(sqrt(1 - f^2) / f) = 0.14145 rad: 12 chords. 0.001 mm gives 36.
  for (auto [deviation, chords] : {std::pair<Real, size_t>{0.01L, 12}, {0.001L, 36}}) {
    const std::vector<Pline> got = Emit(fonts, Text("A", 2), {0, deviation});
    ASSERT_EQ(got.size(), 1u);
    const auto& v = got[0].vertices;
    ASSERT_EQ(v.size(), chords) << deviation;
    EXPECT_NEAR(v.back().X, 4 * r2, kEps);
    EXPECT_NEAR(v.back().Y, 0, kEps);
    for (const PlineVertex& p : v) {
      EXPECT_EQ(p.A, 0);
      // Unstretched, every chord end lies on the circle.
      EXPECT_NEAR(std::hypot(p.X / 2 - r2, p.Y + r2), 2, 1e-9L);
    }
  }
}

TEST(TextTest, ExtentCoversWhatIsDrawnExactly) {
  // The half circle below its chord reaches 2 down; the pen-up move and the
  // advance do not count.
  const FontTable fonts = HandFont({"*65,6,A", "12,(4,0,127),2,8,(9,9),0"});
  const ExtentBox box = TEnText::Extent(Text("A"), fonts);
  EXPECT_NEAR(box.Min.X, 0, kEps);
  EXPECT_NEAR(box.Min.Y, -2, kEps);
  EXPECT_NEAR(box.Max.X, 4, kEps);
  EXPECT_NEAR(box.Max.Y, 0, kEps);
}

// A box glyph: ink from x = 1 to 7 and y = 0 to 10, advance 8.
const std::vector<std::string> kBox = {
    "*72,20,H", "2,8,(1,0),1,9,(6,0),(0,10),(-6,0),(0,-10),(0,0),", "2,8,(7,0),0"};

TEST(TextTest, NineJustifications) {
  const FontTable fonts = HandFont(kBox);
  // Row j div 3: baseline, middle, top; column j mod 3: left, centre, right.
  // The reference point is the origin (100, 50) less the justification point.
  const Vec2 refs[9] = {{99, 50}, {96, 50}, {93, 50}, {99, 45}, {96, 45},
                        {93, 45}, {99, 40}, {96, 40}, {93, 40}};
  for (uint8_t j = 0; j < 9; ++j) {
    TextEntity t = Text("H");
    t.Justify = j;
    t.OriginX = 100;
    t.OriginY = 50;
    TEnText::Layout(t, fonts);
    EXPECT_NEAR(t.X, refs[j].X, kEps) << int(j);
    EXPECT_NEAR(t.Y, refs[j].Y, kEps) << int(j);
    EXPECT_NEAR(t.Min.X, t.X + 1, kEps) << int(j);
    EXPECT_NEAR(t.Min.Y, t.Y, kEps) << int(j);
    EXPECT_NEAR(t.Max.X, t.X + 7, kEps) << int(j);
    EXPECT_NEAR(t.Max.Y, t.Y + 10, kEps) << int(j);
    const Vec2 corners[4] = {{1, 0}, {7, 0}, {7, 10}, {1, 10}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(t.Corners[i].X, t.X + corners[i].X, kEps) << int(j) << " corner " << i;
      EXPECT_NEAR(t.Corners[i].Y, t.Y + corners[i].Y, kEps) << int(j) << " corner " << i;
    }
  }
}

TEST(TextTest, LayoutTurnsAndMirrorsAboutTheOrigin) {
  const FontTable fonts = HandFont(kBox);
  // Turned a quarter, justification 0: the box corner (maxX, 0) stands
  // straight above the origin.
  TextEntity t = Text("H");
  t.Rotate = kPi / 2;
  t.OriginX = 100;
  t.OriginY = 50;
  TEnText::Layout(t, fonts);
  EXPECT_NEAR(t.Corners[1].X, 100, kEps);
  EXPECT_NEAR(t.Corners[1].Y, 56, kEps);
  EXPECT_NEAR(t.Min.X, 90, kEps);
  EXPECT_NEAR(t.Min.Y, 50, kEps);
  EXPECT_NEAR(t.Max.X, 100, kEps);
  EXPECT_NEAR(t.Max.Y, 56, kEps);

  // Mirrored, top left on the origin: the text hangs from its reference
  // point, and its ink starts at the origin.
  TextEntity m = Text("H");
  m.MirrorY = true;
  m.Justify = 6;
  m.OriginX = 100;
  m.OriginY = 50;
  TEnText::Layout(m, fonts);
  EXPECT_NEAR(m.X, 99, kEps);
  EXPECT_NEAR(m.Y, 60, kEps);
  EXPECT_NEAR(m.Min.X, 100, kEps);
  EXPECT_NEAR(m.Min.Y, 50, kEps);
  EXPECT_NEAR(m.Max.X, 106, kEps);
  EXPECT_NEAR(m.Max.Y, 60, kEps);
}

TEST(TextTest, TextsThatDrawNothing) {
  const FontTable fonts = HandFont(kBox);
  EntityList list;
  // An empty text makes no record.
  EXPECT_EQ(TEnText::Make(Text(""), 4, list, fonts), nullptr);
  EXPECT_TRUE(list.Empty());
  // Characters the font lacks: a box of half the height wide, and an extent
  // of one unit from the reference point.
  TextEntity params = Text("zz");
  params.OriginX = 100;
  params.OriginY = 50;
  TextEntity* t = TEnText::Make(params, 4, list, fonts);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Layer, 4);
  EXPECT_EQ(t->Status, kStatusMade);
  EXPECT_EQ(t->X, 100);
  EXPECT_EQ(t->Y, 50);
  EXPECT_EQ(t->Corners[2], (Vec2{105, 60}));
  EXPECT_EQ(t->Min, (Vec2{100, 50}));
  EXPECT_EQ(t->Max, (Vec2{101, 51}));
}

TEST(TextTest, MoveShiftsTheTextAndComputesItsExtent) {
  const FontTable fonts = HandFont(kBox);
  EntityList list;
  TextEntity params = Text("H");
  params.OriginX = 100;
  params.OriginY = 50;
  TextEntity* t = TEnText::Make(params, 1, list, fonts);
  ASSERT_NE(t, nullptr);
  t->Status = kStatusMade | kStatusUnmoved;
  const TextEntity before = *t;
  TEnText::Move(*t, {10, -5, 0, 0}, fonts);
  EXPECT_EQ(t->X, before.X + 10);
  EXPECT_EQ(t->Y, before.Y - 5);
  EXPECT_EQ(t->OriginX, 110);
  EXPECT_EQ(t->OriginY, 45);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t->Corners[i], (Vec2{before.Corners[i].X + 10, before.Corners[i].Y - 5}));
  }
  EXPECT_EQ(t->Min, (Vec2{before.Min.X + 10, before.Min.Y - 5}));
  EXPECT_EQ(t->Max, (Vec2{before.Max.X + 10, before.Max.Y - 5}));
  EXPECT_EQ(t->Status, kStatusMade);
}

TEST(TextTest, WorkListTurnsTextsIntoPolylinesOnTheirLayer) {
  const FontTable fonts = HandFont({"*65,2,A", "040,0"});
  EntityList main;
  TextEntity params = Text("AA");
  params.OriginX = 10;
  params.OriginY = 20;
  auto group = std::make_unique<GroupEntity>();
  TEnText::Make(params, 7, group->Children, fonts);
  Append(main, std::move(group));
  TEnText::Make(params, 9, main, fonts);

  EntityList work;
  MakeWorkList(main, work, fonts, TextOutput{});
  ASSERT_EQ(CountEntities(work), 2);
  const auto& first = static_cast<const PlineEntity&>(*work.Head);
  EXPECT_EQ(first.Type, EntityType::Pline);
  EXPECT_EQ(first.Layer, 7);
  EXPECT_EQ(first.Start(), (Vec2{10, 20}));
  EXPECT_EQ(first.Vertices, (std::vector<PlineVertex>{{0, 14, 20}, {0, 18, 20}}));
  EXPECT_EQ(work.Tail->Layer, 9);

  // The builder's tolerance comes with the output settings: within 5 in X
  // and Y of the start, (14, 20) is dropped.
  EntityList filtered;
  MakeWorkList(main, filtered, fonts, TextOutput{5, 0.01L});
  EXPECT_EQ(static_cast<const PlineEntity&>(*filtered.Head).Vertices,
            (std::vector<PlineVertex>{{0, 18, 20}}));

  // Text to polylines with the delete flag takes the text out of its list.
  auto* text = static_cast<TextEntity*>(main.Tail);
  EntityList out;
  EXPECT_EQ(TEnText::ToPolylines(text, fonts, out, {}, &main), 1);
  EXPECT_EQ(CountEntities(main), 1);
  EXPECT_EQ(main.Tail->Type, EntityType::Group);
}

}  // namespace
}  // namespace tessil
