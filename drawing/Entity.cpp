/*
 * Reports a record's byte size in the drawing model, for each type from its constants and, for
 * polylines, from the vertex count.
 */
#include "drawing/Entity.h"

namespace tessil {

int32_t Entity::Size() const {
  switch (Type) {
    case EntityType::Point:
      return kPointSize;
    case EntityType::Pline:
      // Example: a PLINE with 3 vertices is 37 + 3 × 30 = 127 bytes. A group counts only its own
      // 28 bytes, not its children.
      return kPlineBaseSize +
             kPlineVertexSize *
                 static_cast<int32_t>(static_cast<const PlineEntity*>(this)->Vertices.size());
    case EntityType::Pline3D:
      return kPline3DBaseSize +
             kPline3DVertexSize *
                 static_cast<int32_t>(static_cast<const Pline3DEntity*>(this)->Vertices.size());
    case EntityType::Text:
      return kTextSize;
    case EntityType::Group:
      return kGroupSize;
  }
  // Reached only for a Type outside the enum's values.
  return kHeaderSize;
}

}  // namespace tessil
