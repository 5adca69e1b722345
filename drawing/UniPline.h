#pragma once
// TEnPline: the operations on PLINE records (2D polylines of straight and arc
// segments). Stateless. A PLINE holds X and Y only, so its operations work in
// the XY plane whatever the machine's work plane.
//
// Segments without length (coincident ends) are skipped by every operation;
// an arc flatter than 1e-6 rad counts as straight.

#include <cstdint>
#include <vector>

#include "drawing/Entity.h"
#include "drawing/ExtentBox.h"

namespace tessil {

// Side of a point against a polyline.
inline constexpr int kSideLeft = 1;
inline constexpr int kSideRight = -1;
inline constexpr int kSideOn = 0;  // on the polyline, or it has no segment

class TEnPline {
 public:
  // A new PLINE from `start` through `vertices` on `layer`, shape byte 0,
  // appended to `list`. Nothing is made (null) without a vertex (that is a
  // POINT), with more vertices than one record holds
  // (PlineBuilder::kMaxVertices2D), or with a value that is not finite.
  static PlineEntity* Create(Vec2 start, std::vector<PlineVertex> vertices, uint8_t layer,
                             EntityList& list);
  static PlineEntity* Copy(const PlineEntity& pline, EntityList& list);
  // Adds v's X and Y to every point; clears the status bit of value 2.
  static void Move(PlineEntity& pline, const Vec4& v);
  // Corners over all points and the bulges of the arcs.
  static ExtentBox Extent(const PlineEntity& pline);

  // A PLINE of one straight segment p..q (67 bytes); not made (null) when p
  // and q coincide within 1e-6 in X and Y.
  static PlineEntity* AddLine(const Vec4& p, const Vec4& q, uint8_t layer, EntityList& list);

  // Closed test; the result is stored in the shape bit of value 1. Open: one
  // segment, two segments of opposite angles (out and back), no segment, or
  // the ends more than 0.01 apart.
  static bool IsClosed(PlineEntity& pline);

  // Stores and reports the shape bit of value 2 (kShapeClockwise, or 0 for
  // counter-clockwise). An open polyline has no orientation: 0, bit cleared.
  static uint8_t Orientation(PlineEntity& pline);

  static Real Length(const PlineEntity& pline);

  // Distance from p (X, Y) to the nearest point of the polyline.
  static Real Distance(const PlineEntity& pline, const Vec4& p);

  // Which side of the polyline p lies on, decided on the nearest segment, or at
  // a vertex by the turn there.
  static int Side(const PlineEntity& pline, const Vec4& p);

  // p lies inside the closed polyline (within its extent and on the inner
  // side); never inside an open one. Computes the shape byte.
  static bool Inside(PlineEntity& pline, const Vec4& p);

  // Whether the two polylines meet (crossing, touching or overlapping), and
  // the first common point found: the earliest segment of `a`, against it the
  // earliest segment of `b`, the point nearest that segment's start of `a`.
  static bool Crossing(const PlineEntity& a, const PlineEntity& b, Vec4* point = nullptr);

  // The closed polyline offset by d >= 0 outwards, or inwards when `inward`:
  // a list with one PLINE on layer 68, or an empty list when there is no
  // result (an open polyline, d < 0, an inward offset of a shape less than 2 d
  // wide or high, or no single piece left). Computes the shape byte.
  static EntityList Offset(PlineEntity& pline, Real d, bool inward);
};

// The closed test and the orientation without storing them.
bool PlineIsClosed(const PlineEntity& pline);
bool PlineIsClockwise(const PlineEntity& pline);

}  // namespace tessil
