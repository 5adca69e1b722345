#include "nc/NcExtent.h"

#include <cmath>
#include <numbers>

#include "nc/NcArc.h"
#include "nc/NcProgram.h"

namespace tessil {

namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;

}  // namespace

void ExtentSink::Widen(const Vec4& p) {
  NcExtent& e = extent_;
  e.Min.X = std::fmin(e.Min.X, p.X);
  e.Min.Y = std::fmin(e.Min.Y, p.Y);
  e.Min.Z = std::fmin(e.Min.Z, p.Z);
  e.Min.A = std::fmin(e.Min.A, p.A);
  e.Max.X = std::fmax(e.Max.X, p.X);
  e.Max.Y = std::fmax(e.Max.Y, p.Y);
  e.Max.Z = std::fmax(e.Max.Z, p.Z);
  e.Max.A = std::fmax(e.Max.A, p.A);
}

bool ExtentSink::Counts(const WalkLine& line, const Vec4& to) {
  if (extent_.Valid) return true;
  if (from_ == From::FirstFullPoint) {
    // The first full point begins the extent; an arc there counts by its end only.
    if (line.Line.HasXYZ()) {
      extent_.Valid = true;
      extent_.Min = extent_.Max = to;
    }
    return false;
  }
  extent_.Valid = true;
  extent_.Min = extent_.Max = to;
  return true;
}

void ExtentSink::Rapid(const WalkLine& line, const Vec4& /*from*/, const Vec4& to) {
  if (Counts(line, to)) Widen(to);
}

void ExtentSink::Feed(const WalkLine& line, const Vec4& /*from*/, const Vec4& to) {
  if (Counts(line, to)) Widen(to);
}

// Widens by the arc: its end and every quarter point of the circle it passes.
void ExtentSink::Arc(const WalkLine& line, const ArcMove& arc) {
  if (!Counts(line, arc.To)) return;
  Real Vec4::*u = PlaneAxisU(arc.Plane);
  Real Vec4::*w = PlaneAxisW(arc.Plane);
  const ArcSpan& span = arc.Span;
  for (int q = -8; q <= 8; ++q) {
    Real a = q * kPi / 2;
    // The way from the start to this quarter point, in the arc's direction.
    Real along = arc.Clockwise ? span.StartAngle - a : a - span.StartAngle;
    if (along < 0 || along > std::fabs(span.Sweep)) continue;
    Vec4 p = arc.From;
    p.*u = arc.Centre.*u + span.Radius * std::cos(a);
    p.*w = arc.Centre.*w + span.Radius * std::sin(a);
    Widen(p);
  }
  Widen(arc.To);
}

NcExtent ProgramExtent(const NcProgram& program) {
  ExtentSink sink(ExtentSink::From::FirstFullPoint);
  WalkProgram(program, sink);
  return sink.Result();
}

NcExtent ProgramExtent(const NcProgram& program, const Vec4& start) {
  ExtentSink sink(ExtentSink::From::Start);
  WalkProgram(program, sink, start);
  return sink.Result();
}

}  // namespace tessil
