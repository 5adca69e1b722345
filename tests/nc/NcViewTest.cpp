#include "nc/NcView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "drawing/Entity.h"
#include "nc/NcProgram.h"

namespace tessil {
namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;

std::vector<const Pline3DEntity*> Polylines(const NcView& view) {
  std::vector<const Pline3DEntity*> lines;
  for (const Entity& e : view.Lines) {
    EXPECT_EQ(e.Type, EntityType::Pline3D);
    lines.push_back(static_cast<const Pline3DEntity*>(&e));
  }
  return lines;
}

NcView Build(std::initializer_list<const char*> lines, const Vec4& origin = {}) {
  NcProgram program;
  for (const char* line : lines) program.Append(line);
  return BuildNcView(program, origin);
}

void ExpectVertex(const Pline3DVertex& v, Real a, Real x, Real y, Real z) {
  EXPECT_NEAR(static_cast<double>(v.A), static_cast<double>(a), 1e-12);
  EXPECT_NEAR(static_cast<double>(v.X), static_cast<double>(x), 1e-12);
  EXPECT_NEAR(static_cast<double>(v.Y), static_cast<double>(y), 1e-12);
  EXPECT_NEAR(static_cast<double>(v.Z), static_cast<double>(z), 1e-12);
}

TEST(NcViewTest, FeedRunsBecomePolylinesOnTheirToolsLayers) {
  // The machine origin is at work Z 5.
  NcView view = Build(
      {"N1 T2 ;flat end mill 3 mm", "N2 G0 X0.0 Y0.0 Z5.0 A0.0", "N3 F100.0", "N4 G1 Z-1.0",
       "N5 G1 X10.0", "N6 G1 X10.0000001", "N7 G2 X20.0 Y0.0 I15.0 J0.0", "N8 G4 X1.0 ;Prodleva",
       "N9 G0 Z5.0", "N10 T3 ; Fräser, 6 mm ", "N11 G1 X5.0", "N12 M5"},
      {0, 0, 5, 0});

  EXPECT_EQ(view.WorkPlane, 1);
  std::vector<const Pline3DEntity*> lines = Polylines(view);
  ASSERT_EQ(lines.size(), 2u);
  // Tool 2: from the rapid's end down, along X (the repeated point dropped),
  // then a clockwise half circle.
  EXPECT_EQ(lines[0]->Layer, 2);
  EXPECT_EQ((Vec4{lines[0]->X, lines[0]->Y, lines[0]->Z, 0}), (Vec4{0, 0, 5, 0}));
  ASSERT_EQ(lines[0]->Vertices.size(), 3u);
  ExpectVertex(lines[0]->Vertices[0], 0, 0, 0, -1);
  ExpectVertex(lines[0]->Vertices[1], 0, 10, 0, -1);
  ExpectVertex(lines[0]->Vertices[2], -kPi, 20, 0, -1);
  // Tool 3 after the retract: starts where the rapid ended.
  EXPECT_EQ(lines[1]->Layer, 3);
  EXPECT_EQ((Vec4{lines[1]->X, lines[1]->Y, lines[1]->Z, 0}), (Vec4{20, 0, 5, 0}));

  EXPECT_EQ(view.ToolNames[1], "flat end mill 3 mm");
  EXPECT_EQ(view.ToolNames[2], " Fräser, 6 mm ");  // exactly as written after ";"
  for (int n = 1; n <= 64; ++n) {
    EXPECT_EQ(view.ToolNames[static_cast<size_t>(n - 1)].has_value(), n == 2 || n == 3) << n;
  }
}

TEST(NcViewTest, ArcsOverHalfATurnAreSplitAndArcsOutsideXYBecomeChords) {
  // Counter-clockwise three quarters from (10, 0) around the origin, rising in Z.
  NcView view = Build({"N1 G0 X10.0 Y0.0 Z0.0", "N2 G3 X0.0 Y-10.0 Z-3.0 I0.0 J0.0"});
  std::vector<const Pline3DEntity*> lines = Polylines(view);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0]->Vertices.size(), 2u);
  Real half = 3 * kPi / 4;
  ExpectVertex(lines[0]->Vertices[0], half, 10 * std::cos(half), 10 * std::sin(half), -1.5L);
  ExpectVertex(lines[0]->Vertices[1], half, 0, -10, -3);

  // The same half circle in XZ: straight vertices on the circle, ending exactly at the end.
  view = Build({"N1 G18", "N2 G0 X0.0 Y0.0 Z0.0", "N3 G2 X10.0 Z0.0 I5.0 K0.0"});
  lines = Polylines(view);
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<Pline3DVertex>& v = lines[0]->Vertices;
  ASSERT_GT(v.size(), 20u);
  for (const Pline3DVertex& p : v) {
    EXPECT_EQ(p.A, 0);
    EXPECT_NEAR(static_cast<double>(std::hypot(p.X - 5, p.Z)), 5.0, 1e-9);
    EXPECT_LE(p.Z, 1e-9);  // clockwise as seen from +Y: down into Z
  }
  ExpectVertex(v.back(), 0, 10, 0, 0);
  EXPECT_EQ(view.WorkPlane, 2);
}

TEST(NcViewTest, LongRunIsContinuedInANewPolylinePastTheBufferBound) {
  NcProgram program;
  program.Append("N1 G0 X0.0 Y0.0 Z0.0");
  for (int i = 1; i <= 30000; ++i) program.Append("N2 G1 X" + std::to_string(i) + ".0");
  NcView view = BuildNcView(program, {});
  std::vector<const Pline3DEntity*> lines = Polylines(view);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_LE(lines[0]->Size(), 1000000);
  EXPECT_EQ(lines[0]->Vertices.size() + lines[1]->Vertices.size(), 30000u);
  EXPECT_EQ(lines[1]->X, lines[0]->Vertices.back().X);  // continues where the first ends
}

}  // namespace
}  // namespace tessil
