#include "nc/NcExtent.h"

#include <cmath>
#include <numbers>

#include "nc/NcLine.h"
#include "nc/NcProgram.h"

namespace tessil {

namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;

void Widen(NcExtent& e, const Vec4& p) {
  e.Min.X = std::fmin(e.Min.X, p.X);
  e.Min.Y = std::fmin(e.Min.Y, p.Y);
  e.Min.Z = std::fmin(e.Min.Z, p.Z);
  e.Min.A = std::fmin(e.Min.A, p.A);
  e.Max.X = std::fmax(e.Max.X, p.X);
  e.Max.Y = std::fmax(e.Max.Y, p.Y);
  e.Max.Z = std::fmax(e.Max.Z, p.Z);
  e.Max.A = std::fmax(e.Max.A, p.A);
}

// Widens by the arc: its end and every quarter point of the circle it passes.
void WidenArc(NcExtent& e, const Vec4& start, const Vec4& end, const Vec4& centre, int plane,
              bool clockwise) {
  Real Vec4::*u = plane == 3 ? &Vec4::Y : &Vec4::X;
  Real Vec4::*w = plane == 2 || plane == 3 ? &Vec4::Z : &Vec4::Y;
  Real su = start.*u - centre.*u, sw = start.*w - centre.*w;
  Real a0 = std::atan2(sw, su);
  Real sweep = ArcSweep(a0, std::atan2(end.*w - centre.*w, end.*u - centre.*u), clockwise);
  Real r = std::sqrt(su * su + sw * sw);
  for (int q = -8; q <= 8; ++q) {
    Real a = q * kPi / 2;
    Real along = clockwise ? a0 - a : a - a0;  // travelled from the start to this quarter point
    if (along < 0 || along > std::fabs(sweep)) continue;
    Vec4 p = start;
    p.*u = centre.*u + r * std::cos(a);
    p.*w = centre.*w + r * std::sin(a);
    Widen(e, p);
  }
  Widen(e, end);
}

}  // namespace

Real ArcSweep(Real startAngle, Real endAngle, bool clockwise) {
  Real sweep = endAngle - startAngle;
  // A full turn goes round in the arc's own direction.
  if (std::fabs(sweep) < 1e-6L) return clockwise ? -2 * kPi : 2 * kPi;
  if (clockwise && sweep > 0) sweep -= 2 * kPi;
  if (!clockwise && sweep < 0) sweep += 2 * kPi;
  return sweep;
}

NcExtent ProgramExtent(const NcProgram& program) {
  NcExtent e;
  Vec4 at;
  int plane = 1;
  for (std::string_view text : program) {
    NcLine line = ParseNcLine(text);
    if (int linePlane = line.Plane()) {
      plane = linePlane;
      continue;
    }
    const bool motion = line.Motion();
    if (!e.Valid) {
      if (!motion || !line.HasXYZ()) continue;
      e.Valid = true;
      at = line.Moved(at);
      e.Min = e.Max = at;
      continue;
    }
    if (!motion) continue;
    Vec4 to = line.Moved(at);
    if (line.HasG(0) || line.HasG(1)) {
      Widen(e, to);
    } else {
      Vec4 centre = at;
      if (line.Has[NcLine::I]) centre.X = line.Value[NcLine::I];
      if (line.Has[NcLine::J]) centre.Y = line.Value[NcLine::J];
      if (line.Has[NcLine::K]) centre.Z = line.Value[NcLine::K];
      WidenArc(e, at, to, centre, plane, line.HasG(2));
    }
    at = to;
  }
  return e;
}

}  // namespace tessil
