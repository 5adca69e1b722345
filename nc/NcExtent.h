#pragma once
// The extent of the NC program, for fitting the views to it.

#include "drawing/Vec4.h"

namespace tessil {

class NcProgram;

struct NcExtent {
  bool Valid = false;  // the program has a line with X, Y and Z
  Vec4 Min;
  Vec4 Max;
};

// From the first line with X, Y and Z on: straight moves widen it by their
// end point, arcs by their own extent in the plane of the last G17, G18 or
// G19 (XY before any).
NcExtent ProgramExtent(const NcProgram& program);

// Everywhere the program takes the machine from `start` (work coordinates,
// where the machine stands): every motion from the first on, an arc by its
// own extent too, whatever axes its line gives. Valid when anything moves.
NcExtent ProgramExtent(const NcProgram& program, const Vec4& start);

}  // namespace tessil
