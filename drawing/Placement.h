#pragma once
// Where a loaded drawing lies: as the file has it, or moved so that the
// lower-left corner of its extent is the local zero.

#include "drawing/DrawingExtent.h"
#include "drawing/EntityList.h"

namespace tessil {

enum class Placement {
  FileCoordinates,  // "0,0 KDF souřadnic" / "0,0 HPGL souřadnic"
  BottomLeft,       // "Levý, spodní roh"
};

// BottomLeft moves every entity (also those that did not widen the extent)
// by minus the minimum corner; the extent becomes (0, 0) to (max - min).
// An extent that nothing widened moves nothing.
void ApplyPlacement(Placement placement, EntityList& list, DrawingExtent& extent);

}  // namespace tessil
