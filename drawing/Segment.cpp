/*
 * Implements the 2D segment geometry: straight segments and arcs parameterised by t in [0, 1],
 * boxes, polyline conversion, intersections and distances. Intersect first rejects pairs whose
 * boxes are apart, then finds candidate points on the full lines or circles and keeps only those
 * that ParamOf places on both segments. The single length kSegmentTolerance is turned into a
 * parameter tolerance by dividing it by a segment's length, so an end within that distance counts
 * as on the segment.
 */
#include "drawing/Segment.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing/Geometry.h"

namespace tessil {

namespace {
constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr Real kTwoPi = 2 * kPi;

Vec2 Add(Vec2 a, Vec2 b) {
  return {a.X + b.X, a.Y + b.Y};
}
Vec2 Scale(Vec2 a, Real k) {
  return {a.X * k, a.Y * k};
}
Vec2 Polar(Real r, Real phi) {
  return {r * std::cos(phi), r * std::sin(phi)};
}

// Parameter of the direction phi on the arc, or -1 when it lies outside;
// directions just outside either end (by kSegmentTolerance along the arc)
// count as the end.
Real ArcParam(const Segment& s, Real phi) {
  // delta is the angle turned from Phi0 in the sweep's own direction, wrapped into [0, 2π); with R
  // 10 and Sweep π/2, a direction π/4 past Phi0 gives t 0.5.
  Real delta = (phi - s.Phi0) * (s.Sweep >= 0 ? 1 : -1);
  delta = std::fmod(delta, kTwoPi);
  if (delta < 0) delta += kTwoPi;
  const Real span = std::fabs(s.Sweep);
  // The length tolerance divided by the arc length is the same tolerance in units of t.
  const Real tol = kSegmentTolerance / (s.R * span);
  const Real t = delta / span;
  if (t <= 1 + tol) return std::min<Real>(t, 1);
  // A direction just before the start wraps to a delta near 2π; when the rest of the turn is
  // within tolerance it counts as the start.
  if ((kTwoPi - delta) / span <= tol) return 0;
  return -1;
}

Real LineParam(const Segment& s, Vec2 p) {
  const Vec2 d = Sub(s.P1, s.P0);
  return Dot(Sub(p, s.P0), d) / Dot(d, d);
}

// Parameter of a point known to lie on the segment's line or circle, or -1
// when it lies beyond the segment's ends.
Real ParamOf(const Segment& s, Vec2 p) {
  if (s.IsArc) return ArcParam(s, std::atan2(p.Y - s.C.Y, p.X - s.C.X));
  const Real t = LineParam(s, p);
  const Real tol = kSegmentTolerance / s.Length();
  if (t < -tol || t > 1 + tol) return -1;
  return std::clamp<Real>(t, 0, 1);
}

// Keeps p only when it lies on both segments and is farther than the tolerance from every hit
// already kept, so one point found twice is reported once; returns the new count.
int AddHit(SegmentHit hits[2], int n, const Segment& a, const Segment& b, Vec2 p) {
  const Real ta = ParamOf(a, p);
  if (ta < 0) return n;
  const Real tb = ParamOf(b, p);
  if (tb < 0) return n;
  for (int i = 0; i < n; ++i) {
    if (Dist(hits[i].P, p) <= kSegmentTolerance) return n;
  }
  hits[n] = {ta, tb, p};
  return n + 1;
}

// Points of the line through s (a straight segment) on the circle (c, r).
int LineCircle(const Segment& s, Vec2 c, Real r, Vec2 out[2]) {
  const Vec2 d = Sub(s.P1, s.P0);
  const Real len2 = Dot(d, d);
  // t0 locates the foot of the perpendicular from the centre on the line; w is half the chord, so
  // the two points lie w to either side of the foot along the unit direction.
  const Real t0 = Dot(Sub(c, s.P0), d) / len2;
  const Vec2 foot = Add(s.P0, Scale(d, t0));
  const Real h = Dist(foot, c);
  if (h > r + kSegmentTolerance) return 0;
  const Real w = std::sqrt(std::max<Real>(0, r * r - h * h));
  if (w <= kSegmentTolerance) {
    out[0] = foot;
    return 1;
  }
  const Vec2 step = Scale(d, w / std::sqrt(len2));
  out[0] = Sub(foot, step);
  out[1] = Add(foot, step);
  return 2;
}

int CircleCircle(Vec2 c1, Real r1, Vec2 c2, Real r2, Vec2 out[2]) {
  const Real dist = Dist(c1, c2);
  if (dist > r1 + r2 + kSegmentTolerance || dist < std::fabs(r1 - r2) - kSegmentTolerance) return 0;
  const Vec2 e = Scale(Sub(c2, c1), 1 / dist);
  // x is the distance from c1 to the common chord along the centre line and h is half that chord:
  // centres (0,0) and (8,0), both radius 5, give x 4, h 3 and the points (4,3) and (4,-3).
  const Real x = (dist * dist + r1 * r1 - r2 * r2) / (2 * dist);
  const Real h = std::sqrt(std::max<Real>(0, r1 * r1 - x * x));
  const Vec2 base = Add(c1, Scale(e, x));
  if (h <= kSegmentTolerance) {
    out[0] = base;
    return 1;
  }
  const Vec2 perp{-e.Y * h, e.X * h};
  out[0] = Add(base, perp);
  out[1] = Sub(base, perp);
  return 2;
}

int LineLine(const Segment& a, const Segment& b, SegmentHit hits[2], bool& overlap) {
  const Vec2 r = Sub(a.P1, a.P0);
  const Vec2 s = Sub(b.P1, b.P0);
  const Vec2 qp = Sub(b.P0, a.P0);
  const Real lenR = std::sqrt(Dot(r, r));
  const Real lenS = std::sqrt(Dot(s, s));
  const Real rxs = Cross(r, s);
  // Parallel when the cross product is tiny relative to both lengths; then |Cross(qp, r)| / lenR
  // is the distance of b's start from a's line.
  if (std::fabs(rxs) <= 1e-15L * lenR * lenS) {
    if (std::fabs(Cross(qp, r)) > kSegmentTolerance * lenR) return 0;
    // t0 and t1 are b's ends projected onto a; their range clipped to [0, 1] is the overlap and
    // its start is reported: a (0,0)-(10,0) and b (5,0)-(20,0) give t0 0.5, t1 2 and the hit
    // (5,0).
    const Real t0 = Dot(qp, r) / (lenR * lenR);
    const Real t1 = Dot(Sub(b.P1, a.P0), r) / (lenR * lenR);
    const Real lo = std::max<Real>(0, std::min(t0, t1));
    const Real hi = std::min<Real>(1, std::max(t0, t1));
    if (lo > hi + kSegmentTolerance / lenR) return 0;
    const Vec2 p = a.PointAt(lo);
    overlap = true;
    hits[0] = {lo, std::clamp<Real>(LineParam(b, p), 0, 1), p};
    return 1;
  }
  // Otherwise t and u solve a.P0 + t r = b.P0 + u s by Cramer's rule with 2D cross products.
  const Real t = Cross(qp, s) / rxs;
  const Real u = Cross(qp, r) / rxs;
  const Real tolA = kSegmentTolerance / lenR;
  const Real tolB = kSegmentTolerance / lenS;
  if (t < -tolA || t > 1 + tolA || u < -tolB || u > 1 + tolB) return 0;
  const Real tc = std::clamp<Real>(t, 0, 1);
  hits[0] = {tc, std::clamp<Real>(u, 0, 1), a.PointAt(tc)};
  return 1;
}

int ArcArcSameCircle(const Segment& a, const Segment& b, SegmentHit hits[2], bool& overlap) {
  // The first common point along a: a's start, or b's start or end inside a.
  const Vec2 candidates[] = {a.P0, b.P0, b.P1, a.P1};
  // bestT 2 marks that no candidate was accepted yet; a candidate must lie on both arcs, and the
  // one with the smallest parameter along a wins.
  Real bestT = 2;
  Vec2 best;
  for (Vec2 p : candidates) {
    const Real ta = ParamOf(a, p);
    if (ta < 0 || ParamOf(b, p) < 0) continue;
    if (ta < bestT) {
      bestT = ta;
      best = p;
    }
  }
  if (bestT > 1) return 0;
  overlap = true;
  hits[0] = {bestT, ParamOf(b, best), best};
  return 1;
}
}  // namespace

Real Cross(Vec2 a, Vec2 b) {
  return a.X * b.Y - a.Y * b.X;
}
Real Dot(Vec2 a, Vec2 b) {
  return a.X * b.X + a.Y * b.Y;
}
Vec2 Sub(Vec2 a, Vec2 b) {
  return {a.X - b.X, a.Y - b.Y};
}
Real Dist(Vec2 a, Vec2 b) {
  return std::hypot(a.X - b.X, a.Y - b.Y);
}

void Box2::Widen(Vec2 p) {
  MinX = std::min(MinX, p.X);
  MinY = std::min(MinY, p.Y);
  MaxX = std::max(MaxX, p.X);
  MaxY = std::max(MaxY, p.Y);
}

void Box2::Widen(const Box2& b) {
  MinX = std::min(MinX, b.MinX);
  MinY = std::min(MinY, b.MinY);
  MaxX = std::max(MaxX, b.MaxX);
  MaxY = std::max(MaxY, b.MaxY);
}

bool Box2::Overlaps(const Box2& b, Real margin) const {
  return MinX <= b.MaxX + margin && b.MinX <= MaxX + margin && MinY <= b.MaxY + margin &&
         b.MinY <= MaxY + margin;
}

Real Box2::DistanceTo(Vec2 p) const {
  const Real dx = std::max<Real>({MinX - p.X, 0, p.X - MaxX});
  const Real dy = std::max<Real>({MinY - p.Y, 0, p.Y - MaxY});
  return std::hypot(dx, dy);
}

Vec2 Segment::PointAt(Real t) const {
  if (IsArc) return Add(C, Polar(R, Phi0 + Sweep * t));
  return {P0.X + (P1.X - P0.X) * t, P0.Y + (P1.Y - P0.Y) * t};
}

Vec2 Segment::DirectionAt(Real t) const {
  if (IsArc) {
    // The tangent is the radius direction turned a quarter turn forward for a counter-clockwise
    // sweep and backward for a clockwise one.
    const Real phi = Phi0 + Sweep * t + (Sweep > 0 ? kPi / 2 : -kPi / 2);
    return Polar(1, phi);
  }
  const Vec2 d = Sub(P1, P0);
  return Scale(d, 1 / std::sqrt(Dot(d, d)));
}

Real Segment::Length() const {
  return IsArc ? R * std::fabs(Sweep) : Dist(P0, P1);
}

Box2 Segment::Bounds() const {
  Box2 b;
  b.Widen(P0);
  b.Widen(P1);
  if (IsArc) {
    // The quarter points the arc passes through.
    const Real first = std::ceil(std::min(Phi0, Phi0 + Sweep) / (kPi / 2));
    const Real last = std::floor(std::max(Phi0, Phi0 + Sweep) / (kPi / 2));
    for (Real k = first; k <= last && k - first < 5; k += 1) b.Widen(Add(C, Polar(R, k * kPi / 2)));
  }
  return b;
}

Segment LineSegment(Vec2 p0, Vec2 p1) {
  Segment s;
  s.P0 = p0;
  s.P1 = p1;
  return s;
}

Segment ArcSegment(Vec2 centre, Real radius, Real phi0, Real sweep) {
  Segment s;
  s.IsArc = true;
  s.C = centre;
  s.R = radius;
  s.Phi0 = phi0;
  s.Sweep = sweep;
  s.P0 = s.PointAt(0);
  s.P1 = s.PointAt(1);
  return s;
}

bool SegmentOfVertex(Vec2 p, Real a, Vec2 q, Segment& out) {
  const Real chord = Dist(p, q);
  if (!(chord > kSegmentTolerance)) return false;
  const Real span = std::fabs(a);
  if (span <= kStraightAngle || span >= kTwoPi - kStraightAngle || !std::isfinite(a)) {
    // A full turn or more has no centre on a chord; it is kept as the chord.
    out = LineSegment(p, q);
    return true;
  }
  const Vec4 p4{p.X, p.Y, 0, 0};
  const Vec4 q4{q.X, q.Y, 0, 0};
  const Vec4 c4 = ArcCentre(p4, q4, a, WorkPlane::XY);
  out.IsArc = true;
  out.P0 = p;
  out.P1 = q;
  out.C = {c4.X, c4.Y};
  // The radius follows from the chord and half the included angle: chord 10 with a = π gives R 5,
  // a half circle.
  out.R = chord / (2 * std::sin(span / 2));
  out.Phi0 = std::atan2(p.Y - out.C.Y, p.X - out.C.X);
  out.Sweep = a;
  return true;
}

std::vector<Segment> PlineSegments(const PlineEntity& pline) {
  std::vector<Segment> segs;
  segs.reserve(pline.Vertices.size());
  Vec2 from = pline.Start();
  for (const PlineVertex& v : pline.Vertices) {
    Segment s;
    if (SegmentOfVertex(from, v.A, {v.X, v.Y}, s)) segs.push_back(s);
    // A vertex that makes no segment still becomes the start of the next one.
    from = {v.X, v.Y};
  }
  return segs;
}

int Intersect(const Segment& a, const Segment& b, SegmentHit hits[2], bool& overlap) {
  overlap = false;
  // Boxes grown by the tolerance reject far pairs before any solving.
  if (!a.Bounds().Overlaps(b.Bounds(), kSegmentTolerance)) return 0;
  if (!a.IsArc && !b.IsArc) return LineLine(a, b, hits, overlap);
  Vec2 pts[2];
  int n = 0;
  if (!a.IsArc || !b.IsArc) {
    const Segment& line = a.IsArc ? b : a;
    const Segment& arc = a.IsArc ? a : b;
    n = LineCircle(line, arc.C, arc.R, pts);
  } else if (Dist(a.C, b.C) <= kSegmentTolerance) {
    if (std::fabs(a.R - b.R) > kSegmentTolerance) return 0;
    return ArcArcSameCircle(a, b, hits, overlap);
  } else {
    n = CircleCircle(a.C, a.R, b.C, b.R, pts);
  }
  int found = 0;
  for (int i = 0; i < n; ++i) found = AddHit(hits, found, a, b, pts[i]);
  return found;
}

Real DistanceToSegment(const Segment& s, Vec2 p, Real* t) {
  Real param;
  Real dist;
  if (s.IsArc) {
    const Real fromCentre = Dist(p, s.C);
    // A point at the centre has no direction and takes the start.
    param = fromCentre > 0 ? ArcParam(s, std::atan2(p.Y - s.C.Y, p.X - s.C.X)) : 0;
    // Inside the arc's angular range the nearest point is radial; outside it, the nearer end is.
    if (param >= 0) {
      dist = std::fabs(fromCentre - s.R);
    } else {
      const Real d0 = Dist(p, s.P0);
      const Real d1 = Dist(p, s.P1);
      param = d0 <= d1 ? 0 : 1;
      dist = std::min(d0, d1);
    }
  } else {
    param = std::clamp<Real>(LineParam(s, p), 0, 1);
    dist = Dist(p, s.PointAt(param));
  }
  if (t != nullptr) *t = param;
  return dist;
}

}  // namespace tessil
