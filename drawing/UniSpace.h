#pragma once
// TEnSpace: the operations on PLINE3D records (3D polylines). Stateless.

#include <cstdint>
#include <vector>

#include "drawing/Entity.h"
#include "drawing/ExtentBox.h"

namespace tessil {

class TEnSpace {
 public:
  // A new PLINE3D from `start` (X, Y, Z) through `vertices`, appended to
  // `list`; nothing is made (null) for more vertices than one record holds
  // (PlineBuilder::kMaxVertices3D) or a coordinate that is not finite.
  static Pline3DEntity* Create(const Vec4& start, std::vector<Pline3DVertex> vertices,
                               uint8_t layer, EntityList& list);
  static Pline3DEntity* Copy(const Pline3DEntity& pline, EntityList& list);
  // Adds v's X, Y and Z to every point; clears the status bit of value 2.
  static void Move(Pline3DEntity& pline, const Vec4& v);
  // Corners over all points; an arc segment (in XY) adds its bulge.
  static ExtentBox Extent(const Pline3DEntity& pline);
};

}  // namespace tessil
