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

// The sweep of an arc, radians, from the directions of its start and its end
// seen from the centre: their difference, a full turn when they agree within
// 1e-6, negative clockwise (G2), positive counter-clockwise (G3).
Real ArcSweep(Real startAngle, Real endAngle, bool clockwise);

}  // namespace tessil
