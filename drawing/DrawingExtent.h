#pragma once
// The extent of the loaded drawing (X, Y in millimetres), reset before a load
// and widened by the entities read.

#include "drawing/Entity.h"

namespace tessil {

struct DrawingExtent {
  Real MinX = 1'000'000;
  Real MinY = 1'000'000;
  Real MaxX = -1'000'000;
  Real MaxY = -1'000'000;

  void Reset() { *this = DrawingExtent{}; }
  void Widen(Real x, Real y);
};

// Widens by one record as a load does: points and 3D polylines on any layer,
// 2D polylines and texts only on the tool layers 1..64, a group by each of its
// children by the same rule.
void WidenByEntity(DrawingExtent& extent, const Entity& entity);

}  // namespace tessil
