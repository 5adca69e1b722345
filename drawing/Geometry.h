#pragma once
// The geometry functions of the drawing model, on Vec4 points. The 2D ones
// work in a work plane: XY uses X and Y, XZ uses X and Z, YZ uses Y and Z.
// Angles are radians.

#include "drawing/Vec4.h"
#include "drawing/WorkPlane.h"

namespace tessil {

inline constexpr Real kPointTolerance = 1e-6L;  // mm: two coordinates this close are equal

// The two coordinates of a point in the plane.
Real PlaneU(const Vec4& p, WorkPlane plane);
Real PlaneV(const Vec4& p, WorkPlane plane);

// Brings an angle into [0, 2 pi) and snaps a value within 1e-15 of a quarter
// turn to that quarter exactly (2 pi to 0). A value that is not finite gives 0.
Real NormalizeAngle(Real angle);

// Direction of the way from p to q in the plane, in [0, 2 pi); 0 when the two
// points coincide (both plane coordinates within 1e-6).
Real DirectionAngle(const Vec4& p, const Vec4& q, WorkPlane plane);

Real PlaneDistance(const Vec4& p, const Vec4& q, WorkPlane plane);
Real Distance3D(const Vec4& p, const Vec4& q);

// X, Y and Z each within 1e-6.
bool SamePoint(const Vec4& p, const Vec4& q);

// Centre of the arc from p to q with included angle a (positive counter-
// clockwise). The coordinate outside the plane is taken from p. A chord of
// zero length or an angle of no curvature (|a| <= 1e-6 or a full turn) has no
// centre; the chord's midpoint is given instead, so the result is always finite.
Vec4 ArcCentre(const Vec4& p, const Vec4& q, Real a, WorkPlane plane);

// Directions from the centre of the arc p..q (included angle a) to p and to q,
// both normalised; a quarter turn from them gives the arc's tangents.
struct RadialDirections {
  Real ToP = 0;
  Real ToQ = 0;
};
RadialDirections ArcRadialDirections(const Vec4& p, const Vec4& q, Real a, WorkPlane plane);

}  // namespace tessil
