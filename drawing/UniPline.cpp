#include "drawing/UniPline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>

#include "drawing/Geometry.h"
#include "drawing/PlineBuilder.h"
#include "drawing/Segment.h"
#include "drawing/SegmentTree.h"

namespace tessil {

namespace {
constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr Real kClosedGap = 0.01L;    // mm between start and end of a closed polyline
constexpr Real kOppositeSum = 1e-6L;  // rad: two arcs out and back

Vec4 ToVec4(Vec2 p) {
  return {p.X, p.Y, 0, 0};
}

// Brings a turn into (-pi, pi].
Real WrapTurn(Real a) {
  while (a > kPi) a -= 2 * kPi;
  while (a <= -kPi) a += 2 * kPi;
  return a;
}

// Side of p against one segment: left of a straight one by the turn towards
// p; for an arc, inside its circle is left when it runs counter-clockwise.
int SegmentSide(const Segment& s, Vec2 p) {
  if (s.IsArc) {
    const Real fromCentre = Dist(p, s.C);
    if (std::fabs(fromCentre - s.R) <= kSegmentTolerance) return kSideOn;
    const bool inCircle = fromCentre < s.R;
    return (inCircle == (s.Sweep > 0)) ? kSideLeft : kSideRight;
  }
  const Vec2 d = Sub(s.P1, s.P0);
  const Real c = Cross(d, Sub(p, s.P0));
  if (std::fabs(c) <= kSegmentTolerance * std::sqrt(Dot(d, d))) return kSideOn;
  return c > 0 ? kSideLeft : kSideRight;
}

int SideOf(const std::vector<Segment>& segs, bool closed, Vec2 p) {
  if (segs.empty()) return kSideOn;
  size_t nearest = 0;
  Real nearestT = 0;
  Real best = std::numeric_limits<Real>::max();
  for (size_t i = 0; i < segs.size(); ++i) {
    Real t;
    const Real d = DistanceToSegment(segs[i], p, &t);
    if (d < best) {
      best = d;
      nearest = i;
      nearestT = t;
    }
  }
  if (best <= kSegmentTolerance) return kSideOn;
  // At a vertex: the side opposite to the polyline's turn there. An end of an
  // open polyline, or a vertex without a real turn, falls back on the segment.
  const size_t n = segs.size();
  const Segment* in = nullptr;
  const Segment* out = nullptr;
  if (nearestT <= 0 && (nearest > 0 || closed)) {
    in = &segs[(nearest + n - 1) % n];
    out = &segs[nearest];
  } else if (nearestT >= 1 && (nearest + 1 < n || closed)) {
    in = &segs[nearest];
    out = &segs[(nearest + 1) % n];
  }
  if (in != nullptr && in != out) {
    const Vec2 dirIn = in->DirectionAt(1);
    const Vec2 dirOut = out->DirectionAt(0);
    const Real turn = Cross(dirIn, dirOut);
    if (std::fabs(turn) > 1e-12L) return turn > 0 ? kSideRight : kSideLeft;
  }
  return SegmentSide(segs[nearest], p);
}
}  // namespace

bool PlineIsClosed(const PlineEntity& pline) {
  const size_t n = pline.Vertices.size();
  if (n <= 1) return false;
  if (n == 2 && std::fabs(pline.Vertices[0].A + pline.Vertices[1].A) <= kOppositeSum) return false;
  return PlaneDistance(ToVec4(pline.Start()), ToVec4(pline.End()), WorkPlane::XY) <= kClosedGap;
}

bool PlineIsClockwise(const PlineEntity& pline) {
  if (!PlineIsClosed(pline)) return false;
  // Sum of the turns between the direction at the end of each segment and at
  // the start of the next, plus the arcs' own angles. Segments shorter than
  // the direction function resolves are left out.
  Real total = 0;
  bool first = true;
  Real firstStart = 0;
  Real lastEnd = 0;
  Vec2 from = pline.Start();
  for (const PlineVertex& v : pline.Vertices) {
    const Vec2 to{v.X, v.Y};
    Segment s;
    const bool usable = Dist(from, to) > kPointTolerance && SegmentOfVertex(from, v.A, to, s);
    if (usable) {
      Real startDir;
      Real endDir;
      if (s.IsArc) {
        const RadialDirections r =
            ArcRadialDirections(ToVec4(from), ToVec4(to), v.A, WorkPlane::XY);
        const Real quarter = v.A > 0 ? kPi / 2 : -kPi / 2;
        startDir = r.ToP + quarter;
        endDir = r.ToQ + quarter;
        total += v.A;
      } else {
        startDir = endDir = DirectionAngle(ToVec4(from), ToVec4(to), WorkPlane::XY);
      }
      if (first) {
        firstStart = startDir;
        first = false;
      } else {
        total += WrapTurn(startDir - lastEnd);
      }
      lastEnd = endDir;
    }
    from = to;
  }
  if (first) return false;
  total += WrapTurn(firstStart - lastEnd);
  return total < 0;
}

PlineEntity* TEnPline::Create(Vec2 start, std::vector<PlineVertex> vertices, uint8_t layer,
                              EntityList& list) {
  if (vertices.empty() || vertices.size() > static_cast<size_t>(PlineBuilder::kMaxVertices2D)) {
    return nullptr;
  }
  if (!std::isfinite(start.X) || !std::isfinite(start.Y)) return nullptr;
  for (const PlineVertex& v : vertices) {
    if (!std::isfinite(v.A) || !std::isfinite(v.X) || !std::isfinite(v.Y)) return nullptr;
  }
  auto pline = std::make_unique<PlineEntity>();
  pline->X = start.X;
  pline->Y = start.Y;
  pline->Vertices = std::move(vertices);
  pline->Layer = layer;
  return Append(list, std::move(pline));
}

PlineEntity* TEnPline::Copy(const PlineEntity& pline, EntityList& list) {
  return Append(list, std::make_unique<PlineEntity>(pline));
}

void TEnPline::Move(PlineEntity& pline, const Vec4& v) {
  pline.X += v.X;
  pline.Y += v.Y;
  for (PlineVertex& p : pline.Vertices) {
    p.X += v.X;
    p.Y += v.Y;
  }
  pline.Status &= static_cast<uint8_t>(~kStatusUnmoved);
}

namespace {
// Widens `box` by the bulge of the arc p..q of included angle a: each point
// of its circle furthest in X or Y that the arc passes. The arcs that the
// segment operations take as straight lines or skip add nothing. One tangent
// and one root per arc: a drawing of many arcs is read at the speed of its
// lines.
void WidenByArcBulge(ExtentBox& box, Vec2 p, Real a, Vec2 q) {
  const Real span = std::fabs(a);
  const Real dx = q.X - p.X;
  const Real dy = q.Y - p.Y;
  if (!(std::sqrt(dx * dx + dy * dy) > kSegmentTolerance) || span <= kStraightAngle ||
      span >= 2 * kPi - kStraightAngle || !std::isfinite(a)) {
    return;
  }
  // The centre lies off the chord's midpoint, to the left of a
  // counter-clockwise arc, by half the chord over tan(a / 2).
  const Real k = 0.5L / std::tan(a / 2);
  const Real cx = (p.X + q.X) / 2 - dy * k;
  const Real cy = (p.Y + q.Y) / 2 + dx * k;
  Real sx = p.X - cx, sy = p.Y - cy;  // from the centre to the start
  Real ex = q.X - cx, ey = q.Y - cy;  // to the end
  const Real r = std::sqrt(sx * sx + sy * sy);
  // A clockwise arc covers what the counter-clockwise one from its end covers.
  if (a < 0) {
    std::swap(sx, ex);
    std::swap(sy, ey);
  }
  // Whether the direction (ux, uy) lies within the counter-clockwise sweep
  // from s to e: between both for up to a half turn, else not strictly
  // between e and s.
  const bool over = span > kPi;
  auto passes = [&](Real ux, Real uy) {
    const bool afterStart = sx * uy - sy * ux >= 0;
    const bool beforeEnd = ux * ey - uy * ex >= 0;
    return over ? (afterStart || beforeEnd) : (afterStart && beforeEnd);
  };
  if (passes(1, 0)) box.Widen(Vec4{cx + r, cy, 0, 0});
  if (passes(0, 1)) box.Widen(Vec4{cx, cy + r, 0, 0});
  if (passes(-1, 0)) box.Widen(Vec4{cx - r, cy, 0, 0});
  if (passes(0, -1)) box.Widen(Vec4{cx, cy - r, 0, 0});
}

// Whether the arc p..q of included angle a lies well inside the box
// [minX, maxX] x [minY, maxY], so that its bulge cannot widen it. Only arcs
// of up to a quarter turn are judged: every point of such an arc lies within
// the sagitta of the chord, and the sagitta, half the chord times
// tan(|a| / 4), is below (|dx| + |dy|) |a| / 4. The margin dwarfs the rounding of the bulge's
// computation, whose terms reach the radius (below the chord times
// pi / (2 |a|)) and the coordinates.
bool ArcWellInside(Vec2 p, Real a, Vec2 q, Real minX, Real maxX, Real minY, Real maxY) {
  const Real span = std::fabs(a);
  if (!(span > kStraightAngle && span <= kPi / 2)) return false;
  const Real chord = std::fabs(q.X - p.X) + std::fabs(q.Y - p.Y);
  const Real margin = 1e-15L * (1 + std::fabs(p.X) + std::fabs(p.Y) + std::fabs(q.X) +
                                std::fabs(q.Y) + 2 * chord / span);
  const Real reach = chord * span / 4 + margin;
  return std::min(p.X, q.X) - reach > minX && std::max(p.X, q.X) + reach < maxX &&
         std::min(p.Y, q.Y) - reach > minY && std::max(p.Y, q.Y) + reach < maxY;
}
}  // namespace

ExtentBox TEnPline::Extent(const PlineEntity& pline) {
  Real minX = pline.X, maxX = pline.X, minY = pline.Y, maxY = pline.Y;
  bool arcs = false;
  for (const PlineVertex& v : pline.Vertices) {
    arcs = arcs || v.A != 0;
    minX = std::min(minX, v.X);
    maxX = std::max(maxX, v.X);
    minY = std::min(minY, v.Y);
    maxY = std::max(maxY, v.Y);
  }
  // The bulges, but for the arcs that lie well inside the corners; then the
  // corners (in this order: of two equal zeros the first one stays).
  ExtentBox box;
  Vec2 from = pline.Start();
  for (const PlineVertex& v : pline.Vertices) {
    if (!arcs) break;
    const Vec2 to{v.X, v.Y};
    if (v.A != 0 && !ArcWellInside(from, v.A, to, minX, maxX, minY, maxY)) {
      WidenByArcBulge(box, from, v.A, to);
    }
    from = to;
  }
  box.Widen(Vec4{minX, minY, 0, 0});
  box.Widen(Vec4{maxX, maxY, 0, 0});
  return box;
}

PlineEntity* TEnPline::AddLine(const Vec4& p, const Vec4& q, uint8_t layer, EntityList& list) {
  if (std::fabs(p.X - q.X) <= kPointTolerance && std::fabs(p.Y - q.Y) <= kPointTolerance) {
    return nullptr;
  }
  return Create({p.X, p.Y}, {{0, q.X, q.Y}}, layer, list);
}

bool TEnPline::IsClosed(PlineEntity& pline) {
  const bool closed = PlineIsClosed(pline);
  pline.Shape =
      static_cast<uint8_t>(closed ? (pline.Shape | kShapeClosed) : (pline.Shape & ~kShapeClosed));
  return closed;
}

uint8_t TEnPline::Orientation(PlineEntity& pline) {
  IsClosed(pline);
  const bool cw = PlineIsClockwise(pline);
  pline.Shape =
      static_cast<uint8_t>(cw ? (pline.Shape | kShapeClockwise) : (pline.Shape & ~kShapeClockwise));
  return cw ? kShapeClockwise : 0;
}

Real TEnPline::Length(const PlineEntity& pline) {
  Real length = 0;
  for (const Segment& s : PlineSegments(pline)) length += s.Length();
  return length;
}

Real TEnPline::Distance(const PlineEntity& pline, const Vec4& p) {
  const Vec2 q{p.X, p.Y};
  Real best = Dist(q, pline.Start());
  for (const Segment& s : PlineSegments(pline)) best = std::min(best, DistanceToSegment(s, q));
  return best;
}

int TEnPline::Side(const PlineEntity& pline, const Vec4& p) {
  return SideOf(PlineSegments(pline), PlineIsClosed(pline), {p.X, p.Y});
}

bool TEnPline::Inside(PlineEntity& pline, const Vec4& p) {
  const bool cw = Orientation(pline) != 0;
  if ((pline.Shape & kShapeClosed) == 0) return false;
  const ExtentBox box = Extent(pline);
  if (p.X < box.Min.X || p.X > box.Max.X || p.Y < box.Min.Y || p.Y > box.Max.Y) return false;
  const int side = SideOf(PlineSegments(pline), true, {p.X, p.Y});
  return side == (cw ? kSideRight : kSideLeft);
}

bool TEnPline::Crossing(const PlineEntity& a, const PlineEntity& b, Vec4* point) {
  const std::vector<Segment> segsA = PlineSegments(a);
  const std::vector<Segment> segsB = PlineSegments(b);
  SegmentHit hits[2];
  bool overlap;
  // The earliest hit on one segment of a against segment j of b.
  auto firstHit = [&](const Segment& s, size_t j, SegmentHit& hit) {
    const int n = Intersect(s, segsB[j], hits, overlap);
    if (n == 0) return false;
    hit = hits[0];
    if (n == 2 && hits[1].T1 < hit.T1) hit = hits[1];
    return true;
  };
  auto report = [point](const SegmentHit& hit) {
    if (point != nullptr) *point = ToVec4(hit.P);
    return true;
  };
  // Small pairs are tested one against the other in order; larger ones look
  // up the candidates of each segment of a in a tree over b.
  if (segsA.size() * segsB.size() <= 4096) {
    for (const Segment& s : segsA) {
      for (size_t j = 0; j < segsB.size(); ++j) {
        SegmentHit hit;
        if (firstHit(s, j, hit)) return report(hit);
      }
    }
    return false;
  }
  const SegmentTree tree(segsB);
  for (const Segment& s : segsA) {
    size_t bestJ = segsB.size();
    SegmentHit best;
    tree.ForOverlapping(s.Bounds(), kSegmentTolerance, [&](int j) {
      SegmentHit hit;
      if (static_cast<size_t>(j) < bestJ && firstHit(s, static_cast<size_t>(j), hit)) {
        bestJ = static_cast<size_t>(j);
        best = hit;
      }
      return true;
    });
    if (bestJ < segsB.size()) return report(best);
  }
  return false;
}

}  // namespace tessil
