/*
 * Widens a drawing extent by a point, or by an entity's box according to its type and layer.
 * Groups are walked recursively, so each child is judged by its own layer.
 */
#include "drawing/DrawingExtent.h"

#include <algorithm>

#include "drawing/LayerRecord.h"
#include "drawing/UniGroup.h"

namespace tessil {

void DrawingExtent::Widen(Real x, Real y) {
  MinX = std::min(MinX, x);
  MinY = std::min(MinY, y);
  MaxX = std::max(MaxX, x);
  MaxY = std::max(MaxY, y);
}

void WidenByEntity(DrawingExtent& extent, const Entity& entity) {
  // Tool layers are 1..kToolLayerCount. A group's own layer plays no part, because its children
  // are tested one by one.
  const bool toolLayer = entity.Layer >= 1 && entity.Layer <= kToolLayerCount;
  switch (entity.Type) {
    case EntityType::Group:
      for (const Entity& child : static_cast<const GroupEntity&>(entity).Children) {
        WidenByEntity(extent, child);
      }
      return;
    case EntityType::Pline:
    case EntityType::Text:
      if (!toolLayer) return;
      break;
    case EntityType::Point:
    case EntityType::Pline3D:
      break;
  }
  const ExtentBox box = EntityExtent(entity);
  // An entity without points adds nothing; otherwise only the X and Y of the box corners widen the
  // extent, and Z is ignored.
  if (box.Empty()) return;
  extent.Widen(box.Min.X, box.Min.Y);
  extent.Widen(box.Max.X, box.Max.Y);
}

}  // namespace tessil
