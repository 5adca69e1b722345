/*
 * Creates, copies, moves and measures POINT records; Create and Copy append to the given list, and
 * Move shifts X and Y only.
 */
#include "drawing/UniPoint.h"

#include <memory>

namespace tessil {

PointEntity* TEnPoint::Create(Real x, Real y, uint8_t layer, EntityList& list) {
  auto point = std::make_unique<PointEntity>();
  point->X = x;
  point->Y = y;
  point->Layer = layer;
  return Append(list, std::move(point));
}

PointEntity* TEnPoint::Copy(const PointEntity& point, EntityList& list) {
  return Append(list, std::make_unique<PointEntity>(point));
}

void TEnPoint::Move(PointEntity& point, const Vec4& v) {
  point.X += v.X;
  point.Y += v.Y;
  point.Status &= static_cast<uint8_t>(~kStatusUnmoved);
}

ExtentBox TEnPoint::Extent(const PointEntity& point) {
  ExtentBox box;
  // Z and A go in as 0: a point record's extent is in XY only.
  box.Widen(Vec4{point.X, point.Y, 0, 0});
  return box;
}

}  // namespace tessil
