#pragma once
// The clamps (upínky) as one tool sees them: every clamp outline of the
// drawing grown outwards by the distance of the tool's axis from its cut
// (ToolDist), so that the tool's axis outside a grown outline keeps the whole
// tool off the clamp. All grown outlines share one bounding-box tree over
// their segments: a question about a way or a polyline segment looks only at
// the clamp segments near it, never at all of them.
//
// Touching counts as meeting: a point on a grown edge (within 1e-6 mm) is
// under the clamp, and a way or a segment that touches an outline meets it.

#include <memory>
#include <string>
#include <vector>

#include "drawing/Entity.h"
#include "drawing/Segment.h"
#include "drawing/SegmentTree.h"

namespace tessil {

class ClampSet {
 public:
  ClampSet() = default;
  ClampSet(const ClampSet&) = delete;
  ClampSet& operator=(const ClampSet&) = delete;

  // Grows every 2D polyline of `layer` in `list` by `distance` (mm, >= 0).
  // False, leaving the set empty, when an outline cannot be a clamp: open,
  // crossing itself, without area, or without a single grown piece.
  bool Build(const EntityList& list, uint8_t layer, Real distance);

  bool Empty() const { return outlines_.empty(); }
  // The grown outlines, closed, in the order of the drawing.
  const std::vector<std::unique_ptr<PlineEntity>>& Outlines() const { return outlines_; }

  // p lies inside a grown outline or on its edge.
  bool Covers(Vec2 p) const;
  // The straight way from a to b meets a grown outline: crosses or touches
  // it, or begins or ends under one.
  bool WayMeets(Vec2 a, Vec2 b) const;
  // The segment crosses or touches a grown outline.
  bool SegmentMeets(const Segment& s) const;
  // Whether a box (mm) overlaps the box of a grown outline: a cheap test
  // that lets most segments of a large drawing skip the exact ones.
  bool Near(const Box2& box) const;

 private:
  static constexpr Real kMargin = 1e-6L;  // mm, the drawing's point tolerance

  void Clear();

  std::vector<std::unique_ptr<PlineEntity>> outlines_;
  std::vector<Box2> outlineBoxes_;
  std::vector<Segment> segments_;  // of every grown outline
  std::unique_ptr<SegmentTree> tree_;
  Box2 bounds_;
};

// Whether a closed outline crosses or overlaps itself anywhere but where
// neighbouring segments meet. Uses a tree over its own segments.
bool OutlineCrossesItself(const std::vector<Segment>& segments);

}  // namespace tessil
