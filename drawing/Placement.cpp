/*
 * Moves every entity so the drawing extent's lower-left corner becomes zero, but only for
 * BottomLeft placement.
 */
#include "drawing/Placement.h"

#include "drawing/UniGroup.h"

namespace tessil {

void ApplyPlacement(Placement placement, EntityList& list, DrawingExtent& extent) {
  if (placement != Placement::BottomLeft) return;
  // An extent that nothing widened has its minimum above its maximum.
  if (extent.MinX > extent.MaxX || extent.MinY > extent.MaxY) return;
  const Vec4 shift{-extent.MinX, -extent.MinY, 0, 0};
  for (Entity& e : list) MoveEntity(e, shift);
  extent = {0, 0, extent.MaxX - extent.MinX, extent.MaxY - extent.MinY};
}

}  // namespace tessil
