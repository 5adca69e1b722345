#include "drawing/View2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "drawing/Entity.h"
#include "drawing/View2DRender.h"

namespace tessil {
namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;

// What the renderer asked the canvas to draw.
struct Op {
  enum Kind { Clear, Fill, Dot, Pen, Line, Point } kind;
  Pixel a{}, b{};
  uint32_t colour = 0;
  PenStyle style = PenStyle::Solid;
  int64_t l = 0, t = 0, r = 0, btm = 0;
};

class Recorder final : public Canvas2D {
 public:
  void Clear(uint32_t colour) override { ops.push_back({Op::Clear, {}, {}, colour}); }
  void FillRect(int64_t l, int64_t t, int64_t r, int64_t b, uint32_t colour) override {
    ops.push_back({Op::Fill, {}, {}, colour, PenStyle::Solid, l, t, r, b});
  }
  void GridDot(Pixel at, uint32_t colour) override { ops.push_back({Op::Dot, at, {}, colour}); }
  void SetPen(uint32_t colour, PenStyle style) override {
    ops.push_back({Op::Pen, {}, {}, colour, style});
  }
  void Line(Pixel a, Pixel b) override { ops.push_back({Op::Line, a, b}); }
  void PointSymbol(Pixel c) override { ops.push_back({Op::Point, c}); }

  std::vector<Op> Of(Op::Kind kind) const {
    std::vector<Op> out;
    for (const Op& op : ops)
      if (op.kind == kind) out.push_back(op);
    return out;
  }
  std::vector<Op> ops;
};

// A view of (0, 0)..(100, 100) mm on a bitmap of 101 x 101 pixels: one pixel
// per millimetre, column = x, row = 100 - y.
class View2DTest : public ::testing::Test {
 protected:
  View2DTest() {
    view_.SetClientSize(101, 101);
    view_.SetWindow({0, 0, 100, 100});
    for (int i = 1; i <= kLayerCount; ++i) layers_[static_cast<size_t>(i)].Color = 0x0000FF;
    scene_.Entities = &list_;
    scene_.Layers = &layers_;
    scene_.Limit = {1000, 1000};  // the whole window inside the travel
    scene_.Grid = false;
    scene_.Rapids = false;
  }

  void AddLine(Real x0, Real y0, Real x1, Real y1, uint8_t layer = 1) {
    auto p = std::make_unique<PlineEntity>();
    p->X = x0, p->Y = y0, p->Layer = layer;
    p->Vertices = {{0, x1, y1}};
    Append(list_, std::move(p));
  }
  Recorder Render() {
    Recorder r;
    RenderView(view_, scene_, r);
    return r;
  }

  View2D view_;
  EntityList list_;
  LayerTable layers_;
  ViewScene scene_;
};

TEST_F(View2DTest, MapsMachineCoordinatesToPixelsAndTheMouseBackClamped) {
  EXPECT_EQ(view_.Scale(), 1);
  EXPECT_EQ(view_.ToPixel(0, 0), (Pixel{0, 100}));
  EXPECT_EQ(view_.ToPixel(100, 100), (Pixel{100, 0}));
  EXPECT_EQ(view_.ToPixel(30.4L, 69.6L), (Pixel{30, 30}));
  const Vec2 inside = view_.ToMachine(25, 75);
  EXPECT_EQ(inside.X, 25);
  EXPECT_EQ(inside.Y, 25);
  // A pointer beyond the bitmap's edge stands on the window's edge.
  const Vec2 outside = view_.ToMachine(-5, 200);
  EXPECT_EQ(outside.X, 0);
  EXPECT_EQ(outside.Y, 0);
}

TEST_F(View2DTest, ToolMarkerShowsWhilePartOfItIsOverTheBitmap) {
  EXPECT_EQ(ToolMarkerAt(view_, {50, 50}).Centre, (Pixel{50, 50}));
  EXPECT_TRUE(ToolMarkerAt(view_, {50, 50}).Visible);
  EXPECT_TRUE(ToolMarkerAt(view_, {-kToolMarkerRadius, 50}).Visible);
  EXPECT_FALSE(ToolMarkerAt(view_, {-kToolMarkerRadius - 1, 50}).Visible);
  EXPECT_FALSE(ToolMarkerAt(view_, {50, 1e9L}).Visible);
}

TEST_F(View2DTest, ZoomStackHoldsSixteenWindowsAndWalksBackToTheFirst) {
  const ViewRect first = view_.Window();
  for (int i = 0; i < View2D::kZoomDepth; ++i) EXPECT_TRUE(view_.ZoomIn({50, 50}, 1.5L)) << i;
  EXPECT_FALSE(view_.ZoomIn({50, 50}, 1.5L)) << "a seventeenth zoom in is ignored";
  EXPECT_EQ(view_.ZoomDepth(), 16);
  for (int i = 0; i < View2D::kZoomDepth; ++i) EXPECT_TRUE(view_.ZoomOut()) << i;
  EXPECT_FALSE(view_.ZoomOut()) << "zoom out with an empty history does nothing";
  EXPECT_EQ(view_.Window(), first);
  EXPECT_EQ(view_.Scale(), 1);

  // A window down to 0.05 mm is not zoomed into any further: 100 / 2^11 < 0.05.
  int zooms = 0;
  while (view_.ZoomIn({50, 50}, 2)) ++zooms;
  EXPECT_EQ(zooms, 11);
  // The wheel goes down to 0.005 mm.
  EXPECT_TRUE(view_.Wheel({50, 50}, false, false, 2));
}

TEST_F(View2DTest, ZoomInCentresOnThePointAndPanMovesByTheRatio) {
  ASSERT_TRUE(view_.ZoomIn({30, 40}, 2));
  EXPECT_EQ(view_.Window(), (ViewRect{5, 15, 55, 65}));
  EXPECT_EQ(view_.Scale(), 2);
  view_.Pan(PanDirection::Right, 0.25L);
  EXPECT_EQ(view_.Window(), (ViewRect{17.5L, 15, 67.5L, 65}));
  view_.Pan(PanDirection::Down, 0.25L);
  EXPECT_EQ(view_.Window(), (ViewRect{17.5L, 2.5L, 67.5L, 52.5L}));
  EXPECT_EQ(view_.Scale(), 2);
}

TEST_F(View2DTest, WheelZoomsInOrBackByTheSetting) {
  struct Case {
    bool towardsUser;
    bool towardsUserZoomsIn;  // CheckBoxWheel
    bool zoomsIn;
  } cases[] = {
      {true, true, true}, {false, false, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    View2D view;
    view.SetClientSize(101, 101);
    view.SetWindow({0, 0, 100, 100});
    ASSERT_TRUE(view.ZoomIn({50, 50}, 2));  // something to zoom back to
    view.Wheel({50, 50}, c.towardsUser, c.towardsUserZoomsIn, 1.5L);
    EXPECT_EQ(view.ZoomDepth(), c.zoomsIn ? 2 : 0) << c.towardsUser << c.towardsUserZoomsIn;
  }
}

TEST_F(View2DTest, FitPutsTheRectWithItsMarginAtTheLowerLeftWithOneScale) {
  View2D view;
  view.SetClientSize(801, 401);  // usable 800 x 400: relatively wider than the table
  ASSERT_TRUE(view.ZoomIn({10, 10}, 2));
  view.Fit(LimitsRect({400, 300}));
  EXPECT_EQ(view.ZoomDepth(), 0);
  // 1/100 of 400 x 300 on each side: -4..404 x -3..303, fitted by its height.
  EXPECT_NEAR(static_cast<double>(view.Scale()), 400.0 / 306, 1e-12);
  EXPECT_NEAR(static_cast<double>(view.Window().MinX), -4, 1e-12);
  EXPECT_NEAR(static_cast<double>(view.Window().MaxY), 303, 1e-9);
  EXPECT_EQ(view.ToPixel(-4, -3), (Pixel{0, 400}));
  EXPECT_EQ(view.ToPixel(-4, 303), (Pixel{0, 0}));

  // A single point is widened to 2 mm before the margin.
  view.Fit({5, 5, 5, 5});
  EXPECT_NEAR(static_cast<double>(view.Window().MinX), 4 - 0.02, 1e-12);
  EXPECT_NEAR(static_cast<double>(view.Window().MinY), 4 - 0.02, 1e-12);

  // A new size refits while nothing is zoomed into.
  view.Fit(LimitsRect({400, 300}));
  view.SetClientSize(409, 307);
  EXPECT_NEAR(static_cast<double>(view.Scale()), 1, 1e-12);
}

TEST_F(View2DTest, ObjectsRectShiftsTheExtentIntoMachineCoordinates) {
  AddLine(10, 20, 30, 5);
  EXPECT_EQ(ObjectsRect(list_, {50, 50}, {400, 300}), (ViewRect{60, 55, 80, 70}));
  EXPECT_EQ(ObjectsRect(EntityList{}, {50, 50}, {400, 300}), (ViewRect{0, 0, 400, 300}));
}

TEST_F(View2DTest, ArrowheadOnlyForSegmentsOverEightPixelsAcrossOrNineDown) {
  struct Case {
    int dx, dy;
    bool arrow;
  } cases[] = {{8, 8, false}, {0, 9, true}, {9, 0, true}, {-9, 0, true}, {0, -8, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(HasArrowhead(c.dx, c.dy), c.arrow) << c.dx << "," << c.dy;
    DeleteAll(list_);
    AddLine(50, 50, 50 + c.dx, 50 + c.dy);
    EXPECT_EQ(Render().Of(Op::Line).size(), c.arrow ? 3u : 1u) << c.dx << "," << c.dy;
  }
  // A segment to the right ends in two strokes of 10 pixels back at 0.4 rad.
  DeleteAll(list_);
  AddLine(10, 50, 40, 50);
  const std::vector<Op> lines = Render().Of(Op::Line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].a, (Pixel{10, 50}));
  EXPECT_EQ(lines[0].b, (Pixel{40, 50}));
  EXPECT_EQ(lines[1].b, (Pixel{31, 54}));
  EXPECT_EQ(lines[2].b, (Pixel{31, 46}));
  // Without "Směry(2D)" no arrowheads at all.
  scene_.Directions = false;
  EXPECT_EQ(Render().Of(Op::Line).size(), 1u);
}

TEST_F(View2DTest, GridOnlyWhenItsDotsStandSixPixelsApart) {
  scene_.Grid = true;
  scene_.GridColor = 0x00FF00;
  scene_.GridDist = 5;
  EXPECT_TRUE(Render().Of(Op::Dot).empty());
  scene_.GridDist = 6;
  const std::vector<Op> dots = Render().Of(Op::Dot);
  ASSERT_EQ(dots.size(), 17u * 17u);  // 0, 6, ..., 96 both ways
  EXPECT_EQ(dots.front().a, (Pixel{0, 100}));
  EXPECT_EQ(dots.front().colour, 0x00FF00u);
  scene_.Grid = false;
  EXPECT_TRUE(Render().Of(Op::Dot).empty());
}

TEST_F(View2DTest, PointOnTheWindowEdgeIsDrawnAndOneBeyondItIsNot) {
  for (auto [x, y] : {std::pair<Real, Real>{100, 100}, {0, 50}, {100.001L, 50}}) {
    auto p = std::make_unique<PointEntity>();
    p->X = x, p->Y = y;
    Append(list_, std::move(p));
  }
  const std::vector<Op> points = Render().Of(Op::Point);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].a, (Pixel{100, 0}));
  EXPECT_EQ(points[1].a, (Pixel{0, 50}));
}

TEST_F(View2DTest, SegmentsAreClippedAndLoseTheArrowheadWhenTheirEndIsCut) {
  AddLine(50, 50, 150, 50);   // leaves the window: end cut, no arrowhead
  AddLine(150, 20, 50, 20);   // enters it: the end is drawn with its arrowhead
  AddLine(150, 0, 200, 300);  // misses it
  const std::vector<Op> lines = Render().Of(Op::Line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].a, (Pixel{50, 50}));
  EXPECT_EQ(lines[0].b, (Pixel{100, 50}));
  EXPECT_EQ(lines[1].a, (Pixel{100, 80}));
  EXPECT_EQ(lines[1].b, (Pixel{50, 80}));
}

TEST_F(View2DTest, WorkingAreaFillsWhatLiesBeyondTheTravel) {
  view_.SetClientSize(201, 201);
  view_.SetWindow({-50, -50, 150, 150});
  scene_.Limit = {100, 100};
  scene_.OutLimColor = 0x373737;
  const std::vector<Op> fills = Render().Of(Op::Fill);
  ASSERT_EQ(fills.size(), 4u);
  auto box = [](const Op& op) { return std::vector<int64_t>{op.l, op.t, op.r, op.btm}; };
  EXPECT_EQ(box(fills[0]), (std::vector<int64_t>{0, 0, 49, 200}));     // left of X = 0
  EXPECT_EQ(box(fills[1]), (std::vector<int64_t>{0, 151, 200, 200}));  // below Y = 0
  EXPECT_EQ(box(fills[2]), (std::vector<int64_t>{151, 0, 200, 200}));  // right of LimitX
  EXPECT_EQ(box(fills[3]), (std::vector<int64_t>{0, 0, 200, 49}));     // above LimitY
  EXPECT_EQ(fills[0].colour, 0x373737u);
}

TEST_F(View2DTest, HiddenLayersDrawNothingAndKeepTheLastDrawnPosition) {
  scene_.Rapids = true;
  scene_.Tool = {10, 10};
  AddLine(80, 80, 90, 90, 2);  // hidden
  AddLine(20, 10, 30, 10, 1);
  layers_[2].Show = false;
  const std::vector<Op> lines = Render().Of(Op::Line);
  ASSERT_EQ(lines.size(), 4u);  // the rapid move, the segment, its arrowhead's two strokes
  // The rapid move starts at the tool, not at the hidden line's end.
  EXPECT_EQ(lines[0].a, (Pixel{10, 90}));
  EXPECT_EQ(lines[0].b, (Pixel{20, 90}));

  layers_[1].Show = false;
  Recorder all = Render();
  EXPECT_TRUE(all.Of(Op::Line).empty());
  EXPECT_TRUE(all.Of(Op::Point).empty());
  EXPECT_EQ(all.Of(Op::Clear).size(), 1u);
}

TEST_F(View2DTest, ArcChordsStayWithinHalfAPixelAndUseNoMore) {
  EXPECT_EQ(ArcChordCount(0.4L, kPi, 1), 1);  // radius within half a pixel
  EXPECT_EQ(ArcChordCount(10, kPi / 2, 1), 3);
  struct Case {
    Real radius, angle, scale;
  } cases[] = {{10, kPi / 2, 1}, {250, 2 * kPi, 3.2L}, {0.7L, -kPi, 1}, {1000, 0.3L, 200}};
  for (const Case& c : cases) {
    const Real e = 1 / (2 * c.scale);
    const int64_t n = ArcChordCount(c.radius, c.angle, c.scale);
    auto sagitta = [&](int64_t chords) {
      return c.radius * (1 - std::cos(std::fabs(c.angle) / (2 * static_cast<Real>(chords))));
    };
    EXPECT_LE(sagitta(n), e) << c.radius;
    if (n > 1) {
      EXPECT_GT(sagitta(n - 1), e) << c.radius;
    }
  }
  // A quarter circle of radius 10 at one pixel per mm: three chords, too
  // short for an arrowhead.
  auto p = std::make_unique<PlineEntity>();
  p->X = 60, p->Y = 50;
  p->Vertices = {{kPi / 2, 50, 60}};
  Append(list_, std::move(p));
  const std::vector<Op> lines = Render().Of(Op::Line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.front().a, (Pixel{60, 50}));
  EXPECT_EQ(lines.back().b, (Pixel{50, 40}));

  // An arc whose circle lies wholly outside draws nothing.
  DeleteAll(list_);
  auto far = std::make_unique<PlineEntity>();
  far->X = 300, far->Y = 300;
  far->Vertices = {{kPi, 320, 300}};
  Append(list_, std::move(far));
  EXPECT_TRUE(Render().Of(Op::Line).empty());
}

}  // namespace
}  // namespace tessil
