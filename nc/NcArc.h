#pragma once
// The geometry of an arc line (G2, G3) shared by the translator, the view, the
// extent and the engine: the axes of the working plane, the centre from the
// centre words and the circle the arc runs on.

#include "drawing/Vec4.h"
#include "nc/NcLine.h"

namespace tessil {

// The axes of the working plane `plane` (1 XY, 2 XZ, 3 YZ, as G17, G18, G19
// set it; anything else is XY): U and W span it, the third axis stands across
// it and moves evenly along a helix. U, W and the third axis are right-handed,
// so that an angle from U towards W turns counter-clockwise as seen from the
// positive end of the third axis: XY from +Z, YZ from +X, and XZ from +Y,
// which makes Z its U and X its W (seen from +Y, X points left of Z).
inline Real Vec4::*PlaneAxisU(int plane) {
  return plane == 2 ? &Vec4::Z : plane == 3 ? &Vec4::Y : &Vec4::X;
}
inline Real Vec4::*PlaneAxisW(int plane) {
  return plane == 2 ? &Vec4::X : plane == 3 ? &Vec4::Z : &Vec4::Y;
}
inline Real Vec4::*PlaneAxisThird(int plane) {
  return plane == 2 ? &Vec4::Y : plane == 3 ? &Vec4::X : &Vec4::Z;
}
// The letters of the plane's centre words in the order an NC line writes
// them ("IJ", "IK", "JK"); not necessarily U before W.
inline const char* PlaneCentreLetters(int plane) {
  return plane == 2 ? "IK" : plane == 3 ? "JK" : "IJ";
}
// The axis a centre word gives: I the centre's X, J its Y, K its Z.
inline Real Vec4::*CentreAxis(char letter) {
  return letter == 'I' ? &Vec4::X : letter == 'J' ? &Vec4::Y : &Vec4::Z;
}

// Work coordinates of the centre of an arc line: its centre words of the
// plane (I the centre's X, J its Y, K its Z, absolute, mm), the start's value
// for a word the line lacks and across the plane.
Vec4 ArcCentre(const NcLine& line, const Vec4& start, int plane);

// The sweep of an arc, radians, from the directions of its start and its end
// seen from the centre: their difference, a full turn when they agree within
// 1e-6, negative clockwise (G2), positive counter-clockwise (G3).
Real ArcSweep(Real startAngle, Real endAngle, bool clockwise);

// Whether the end of an arc lies on the circle its start and centre give:
// the two radii (mm) agree within 0.02 mm, or within 0.05 % on a large arc.
// Programs write their numbers rounded; anything further apart is no arc.
constexpr Real kArcRadiusTolerance = 0.02L;       // mm
constexpr Real kArcRadiusRelTolerance = 0.0005L;  // of the radius
Real ArcRadiusTolerance(Real radius);
bool ArcEndOnCircle(Real startRadius, Real endRadius);

// The circle an arc runs on, in its plane.
struct ArcSpan {
  Real Radius = 0;      // mm, the start's distance from the centre
  Real StartAngle = 0;  // rad, of the start seen from the centre
  Real Sweep = 0;       // rad, negative clockwise (ArcSweep)
};
// From the start (su, sw) and the end (eu, ew) relative to the centre along U
// and W, mm.
ArcSpan ArcSpanOf(Real su, Real sw, Real eu, Real ew, bool clockwise);
ArcSpan ArcSpanOf(const Vec4& start, const Vec4& end, const Vec4& centre, int plane,
                  bool clockwise);

}  // namespace tessil
