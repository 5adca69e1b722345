// The 2D view painted into its bitmap: the pixels that matter of a small
// known picture.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

#include "drawing/Entity.h"
#include "drawing/ui/QtCanvas.h"

namespace tessil {
namespace {

QGuiApplication& Qt() {
  static int argc = 1;
  static char name[] = "drawing_ui_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

constexpr uint32_t kBack = 0x000080;     // dark red (0x00BBGGRR)
constexpr uint32_t kOutside = 0x404040;  // beyond the travel
constexpr uint32_t kGrid = 0xFFFFFF;
constexpr uint32_t kLayer1 = 0x00FF00;  // green
constexpr uint32_t kLayer2 = 0xFF0000;  // blue

// One pixel per millimetre over (-20, -20)..(100, 100): column = x + 20,
// row = 100 - y; the travel ends at (60, 60).
class View2DImageTest : public ::testing::Test {
 protected:
  View2DImageTest() {
    Qt();
    view_.SetClientSize(121, 121);
    view_.SetWindow({-20, -20, 100, 100});
    layers_[1].Color = kLayer1;
    layers_[2].Color = kLayer2;
    scene_.Entities = &list_;
    scene_.Layers = &layers_;
    scene_.BackColor = kBack;
    scene_.OutLimColor = kOutside;
    scene_.GridColor = kGrid;
    scene_.GridDist = 10;
    scene_.Limit = {60, 60};
    scene_.Tool = {0, 0};
  }

  QRgb At(int x, int y) const { return bitmap_.Image().pixel(x + 20, 100 - y); }
  static QRgb Rgb(uint32_t bgr) { return ColourOf(bgr).rgb(); }

  View2D view_;
  EntityList list_;
  LayerTable layers_;
  ViewScene scene_;
  View2DBitmap bitmap_;
};

TEST_F(View2DImageTest, PaintsPathsGridArrowheadsAndTheAreaBeyondTheTravel) {
  // Layer 2: a point at (50, 10).
  auto point = std::make_unique<PointEntity>();
  point->X = 50, point->Y = 10, point->Layer = 2;
  Append(list_, std::move(point));
  // Layer 1: along Y = 30 from X = 10 to X = 40, an arrowhead at its end.
  auto line = std::make_unique<PlineEntity>();
  line->X = 10, line->Y = 30, line->Layer = 1;
  line->Vertices = {{0, 40, 30}};
  Append(list_, std::move(line));

  bitmap_.Redraw(view_, scene_);
  ASSERT_EQ(bitmap_.Image().size(), QSize(121, 121));

  EXPECT_EQ(At(25, 30), Rgb(kLayer1)) << "the line";
  EXPECT_EQ(At(40, 30), Rgb(kLayer1)) << "its end pixel";
  EXPECT_EQ(At(25, 31), Rgb(kBack));
  EXPECT_EQ(At(31, 34), Rgb(kLayer1)) << "the arrowhead's upper stroke ends 10 px back";
  EXPECT_EQ(At(31, 26), Rgb(kLayer1)) << "and its lower one";

  EXPECT_EQ(At(20, 50), Rgb(kGrid)) << "a grid dot";
  EXPECT_EQ(At(21, 50), Rgb(kBack));
  EXPECT_EQ(At(-15, 50), Rgb(kOutside)) << "left of X = 0";
  EXPECT_EQ(At(75, 85), Rgb(kOutside)) << "beyond LimitX and LimitY";
  EXPECT_EQ(At(10, 0), Rgb(kGrid)) << "the X axis is on the table";

  // The point's disc: five pixels across, corners left out.
  EXPECT_EQ(At(51, 11), Rgb(kLayer2));
  EXPECT_EQ(At(52, 10), Rgb(kLayer2));
  EXPECT_EQ(At(52, 12), Rgb(kBack));

  // Rapid moves are dotted and merged (OR) with what lies beneath: from the
  // point to the line in green, starting on the blue point.
  EXPECT_EQ(At(50, 10), Rgb(kLayer2 | kLayer1)) << "the rapid move's first dot";
  EXPECT_EQ(At(10, 30), Rgb(kLayer1));

  // Hidden, the line and its rapid move leave the background.
  layers_[1].Show = false;
  bitmap_.Redraw(view_, scene_);
  EXPECT_EQ(At(25, 30), Rgb(kBack));
  EXPECT_EQ(At(35, 30), Rgb(kBack));
}

}  // namespace
}  // namespace tessil
