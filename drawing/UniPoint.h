#pragma once
// TEnPoint: the operations on POINT records. Stateless; an instance may be made
// for a batch of work, the operations need none.

#include <cstdint>

#include "drawing/Entity.h"
#include "drawing/ExtentBox.h"

namespace tessil {

class TEnPoint {
 public:
  // A new POINT at (x, y) on `layer`, appended to `list`.
  static PointEntity* Create(Real x, Real y, uint8_t layer, EntityList& list);
  static PointEntity* Copy(const PointEntity& point, EntityList& list);
  // Adds v's X and Y; clears the status bit of value 2.
  static void Move(PointEntity& point, const Vec4& v);
  static ExtentBox Extent(const PointEntity& point);
};

}  // namespace tessil
