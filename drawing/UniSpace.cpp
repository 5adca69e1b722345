/*
 * Creates, copies, moves and measures 3D polyline records; Move shifts the start and every vertex,
 * and Extent widens over all points plus the XY bounds of each arc.
 */
#include "drawing/UniSpace.h"

#include <cmath>
#include <memory>

#include "drawing/PlineBuilder.h"
#include "drawing/Segment.h"

namespace tessil {

Pline3DEntity* TEnSpace::Create(const Vec4& start, std::vector<Pline3DVertex> vertices,
                                uint8_t layer, EntityList& list) {
  if (vertices.size() > static_cast<size_t>(PlineBuilder::kMaxVertices3D)) return nullptr;
  auto finite = [](Real a, Real x, Real y, Real z) {
    return std::isfinite(a) && std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
  };
  if (!finite(0, start.X, start.Y, start.Z)) return nullptr;
  for (const Pline3DVertex& v : vertices) {
    if (!finite(v.A, v.X, v.Y, v.Z)) return nullptr;
  }
  auto pline = std::make_unique<Pline3DEntity>();
  pline->X = start.X;
  pline->Y = start.Y;
  pline->Z = start.Z;
  pline->Vertices = std::move(vertices);
  pline->Layer = layer;
  return Append(list, std::move(pline));
}

Pline3DEntity* TEnSpace::Copy(const Pline3DEntity& pline, EntityList& list) {
  return Append(list, std::make_unique<Pline3DEntity>(pline));
}

void TEnSpace::Move(Pline3DEntity& pline, const Vec4& v) {
  pline.X += v.X;
  pline.Y += v.Y;
  pline.Z += v.Z;
  for (Pline3DVertex& p : pline.Vertices) {
    p.X += v.X;
    p.Y += v.Y;
    p.Z += v.Z;
  }
  pline.Status &= static_cast<uint8_t>(~kStatusUnmoved);
}

ExtentBox TEnSpace::Extent(const Pline3DEntity& pline) {
  ExtentBox box;
  // from holds the previous point: each vertex's A shapes the segment from it to that vertex.
  Vec4 from{pline.X, pline.Y, pline.Z, 0};
  box.Widen(from);
  for (const Pline3DVertex& v : pline.Vertices) {
    const Vec4 to{v.X, v.Y, v.Z, 0};
    Segment s;
    // A zero A is a straight segment and needs only the end point; if no segment is built, the end
    // point alone is used too.
    if (v.A != 0 && SegmentOfVertex({from.X, from.Y}, v.A, {to.X, to.Y}, s)) {
      const Box2 b = s.Bounds();
      // Arc bounds take the vertex's Z, so Z along the arc is bounded only by its end points.
      box.Widen(Vec4{b.MinX, b.MinY, to.Z, 0});
      box.Widen(Vec4{b.MaxX, b.MaxY, to.Z, 0});
    }
    box.Widen(to);
    from = to;
  }
  return box;
}

}  // namespace tessil
