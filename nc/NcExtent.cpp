#include "nc/NcExtent.h"

#include <cmath>
#include <numbers>

#include "nc/NcArc.h"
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
  Real Vec4::*u = PlaneAxisU(plane);
  Real Vec4::*w = PlaneAxisW(plane);
  const ArcSpan span = ArcSpanOf(start, end, centre, plane, clockwise);
  for (int q = -8; q <= 8; ++q) {
    Real a = q * kPi / 2;
    // The way from the start to this quarter point, in the arc's direction.
    Real along = clockwise ? span.StartAngle - a : a - span.StartAngle;
    if (along < 0 || along > std::fabs(span.Sweep)) continue;
    Vec4 p = start;
    p.*u = centre.*u + span.Radius * std::cos(a);
    p.*w = centre.*w + span.Radius * std::sin(a);
    Widen(e, p);
  }
  Widen(e, end);
}

}  // namespace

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
      WidenArc(e, at, to, ArcCentre(line, at, plane), plane, line.HasG(2));
    }
    at = to;
  }
  return e;
}

NcExtent ProgramExtent(const NcProgram& program, const Vec4& start) {
  NcExtent e;
  Vec4 at = start;
  int plane = 1;
  for (std::string_view text : program) {
    NcLine line = ParseNcLine(text);
    if (int linePlane = line.Plane()) {
      plane = linePlane;
      continue;
    }
    if (!line.Motion()) continue;
    Vec4 to = line.Moved(at);
    if (!e.Valid) {
      e.Valid = true;
      e.Min = e.Max = to;
    }
    if (line.HasG(0) || line.HasG(1)) {
      Widen(e, to);
    } else {
      WidenArc(e, at, to, ArcCentre(line, at, plane), plane, line.HasG(2));
    }
    at = to;
  }
  return e;
}

}  // namespace tessil
