#pragma once
// The 2D segment math behind the polyline operations: a straight segment or an
// arc, its points by a parameter t in [0, 1] along the way, bounding boxes,
// intersections and distances. Coordinates are X, Y in millimetres; angles
// radians, positive counter-clockwise.

#include <limits>
#include <vector>

#include "drawing/Entity.h"
#include "drawing/Vec4.h"

namespace tessil {

// Two points closer than this are one point in intersections (mm); far below
// any drawing resolution and far above the rounding of extended reals.
inline constexpr Real kSegmentTolerance = 1e-10L;

// An arc flatter than this (|included angle|, rad) is taken as straight, as
// the NC output takes it.
inline constexpr Real kStraightAngle = 1e-6L;

struct Box2 {
  Real MinX = std::numeric_limits<Real>::max();
  Real MinY = std::numeric_limits<Real>::max();
  Real MaxX = std::numeric_limits<Real>::lowest();
  Real MaxY = std::numeric_limits<Real>::lowest();

  bool Empty() const { return MinX > MaxX; }
  void Widen(Vec2 p);
  void Widen(const Box2& b);
  bool Overlaps(const Box2& b, Real margin = 0) const;
  Real DistanceTo(Vec2 p) const;  // 0 inside
};

struct Segment {
  bool IsArc = false;
  Vec2 P0;         // start
  Vec2 P1;         // end
  Vec2 C;          // arc: centre
  Real R = 0;      // arc: radius > 0
  Real Phi0 = 0;   // arc: direction from the centre to the start
  Real Sweep = 0;  // arc: included angle, signed

  Vec2 PointAt(Real t) const;
  Vec2 DirectionAt(Real t) const;  // unit tangent along the way
  Real Length() const;
  Box2 Bounds() const;
};

Segment LineSegment(Vec2 p0, Vec2 p1);
Segment ArcSegment(Vec2 centre, Real radius, Real phi0, Real sweep);

// The segment of a polyline from p to vertex (a, q). False for a segment
// without length (coincident ends), which the polyline operations skip.
bool SegmentOfVertex(Vec2 p, Real a, Vec2 q, Segment& out);

// The segments of a polyline in order, those without length left out.
std::vector<Segment> PlineSegments(const PlineEntity& pline);

struct SegmentHit {
  Real T1 = 0;  // parameter along the first segment
  Real T2 = 0;  // along the second
  Vec2 P;
};

// Common points of two segments, at most two, in no particular order.
// Collinear lines or arcs of one circle that share a stretch set `overlap`
// and report one common point.
int Intersect(const Segment& a, const Segment& b, SegmentHit hits[2], bool& overlap);

// Distance from p to the nearest point of the segment, and its parameter.
Real DistanceToSegment(const Segment& s, Vec2 p, Real* t = nullptr);

Real Cross(Vec2 a, Vec2 b);
Real Dot(Vec2 a, Vec2 b);
Vec2 Sub(Vec2 a, Vec2 b);
Real Dist(Vec2 a, Vec2 b);

}  // namespace tessil
