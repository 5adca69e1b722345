#include "nc/ClampSet.h"

#include <cmath>

#include "drawing/Geometry.h"
#include "drawing/UniPline.h"

namespace tessil {

namespace {

constexpr Real kMinArea = 1e-9L;  // mm²: an outline enclosing less has no area
// mm: where neighbouring segments meet, a common point this close to their
// shared vertex is the joint, not a crossing. The closing joint may be as
// wide as the gap a closed polyline is allowed (0.01 mm).
constexpr Real kJoint = 1e-6L;
constexpr Real kClosingJoint = 0.01L + 1e-6L;

// Signed area of a closed outline, counter-clockwise positive: the polygon
// of the segment ends plus the circular segment each arc adds or takes away.
Real SignedArea(const std::vector<Segment>& segments) {
  Real area = 0;
  for (const Segment& s : segments) {
    area += Cross(s.P0, s.P1) / 2;
    if (s.IsArc) area += s.R * s.R / 2 * (s.Sweep - std::sin(s.Sweep));
  }
  return area;
}

Box2 BoxOf(const std::vector<Segment>& segments) {
  Box2 box;
  for (const Segment& s : segments) box.Widen(s.Bounds());
  return box;
}

}  // namespace

bool OutlineCrossesItself(const std::vector<Segment>& segments) {
  const int n = static_cast<int>(segments.size());
  if (n < 2) return false;
  const SegmentTree tree(segments);
  bool crossing = false;
  for (int i = 0; i < n && !crossing; ++i) {
    const Segment& a = segments[i];
    tree.ForOverlapping(a.Bounds(), kSegmentTolerance, [&](int j) {
      if (j <= i) return true;
      SegmentHit hits[2];
      bool overlap = false;
      const int count = Intersect(a, segments[j], hits, overlap);
      if (count == 0) return true;
      // Neighbours meet at their shared vertex: the end of one and the start
      // of the next (the last and the first close the outline).
      const bool next = j == i + 1;
      const bool closing = i == 0 && j == n - 1;
      // Arcs of one circle report an overlap where they only meet: an
      // overlap of neighbours is real when one runs back along the other,
      // and then the shorter one's middle lies on the longer one.
      if (overlap && (next || closing)) {
        const Segment& b = segments[j];
        overlap = DistanceToSegment(a, b.PointAt(0.5L)) <= kJoint ||
                  DistanceToSegment(b, a.PointAt(0.5L)) <= kJoint;
      }
      if (!overlap && (next || closing)) {
        for (int h = 0; h < count; ++h) {
          const bool atJoint = (next && Dist(hits[h].P, a.P1) <= kJoint) ||
                               (closing && Dist(hits[h].P, a.P0) <= kClosingJoint);
          if (!atJoint) {
            crossing = true;
            return false;
          }
        }
        return true;
      }
      crossing = true;
      return false;
    });
  }
  return crossing;
}

void ClampSet::Clear() {
  outlines_.clear();
  outlineBoxes_.clear();
  tree_.reset();
  segments_.clear();
  bounds_ = Box2{};
}

bool ClampSet::Build(const EntityList& list, uint8_t layer, Real distance) {
  Clear();
  for (const Entity& e : list) {
    if (e.Layer != layer || e.Type != EntityType::Pline) continue;
    PlineEntity outline(static_cast<const PlineEntity&>(e));
    const std::vector<Segment> own = PlineSegments(outline);
    if (!PlineIsClosed(outline) || OutlineCrossesItself(own) ||
        std::fabs(SignedArea(own)) < kMinArea) {
      Clear();
      return false;
    }
    EntityList grown = TEnPline::Offset(outline, distance, false);
    if (grown.Empty() || grown.Head->Type != EntityType::Pline) {
      Clear();
      return false;
    }
    std::unique_ptr<Entity> record = Unlink(grown, grown.Head);
    auto* pline = static_cast<PlineEntity*>(record.release());
    outlines_.emplace_back(pline);
    TEnPline::IsClosed(*pline);
    const std::vector<Segment> segs = PlineSegments(*pline);
    outlineBoxes_.push_back(BoxOf(segs));
    bounds_.Widen(outlineBoxes_.back());
    segments_.insert(segments_.end(), segs.begin(), segs.end());
  }
  if (!segments_.empty()) tree_ = std::make_unique<SegmentTree>(segments_);
  return true;
}

bool ClampSet::Near(const Box2& box) const {
  if (outlines_.empty() || !bounds_.Overlaps(box, kMargin)) return false;
  // A few clamps are looked at one by one; many through the tree.
  constexpr size_t kFew = 32;
  if (outlineBoxes_.size() <= kFew) {
    for (const Box2& b : outlineBoxes_) {
      if (b.Overlaps(box, kMargin)) return true;
    }
    return false;
  }
  bool near = false;
  tree_->ForOverlapping(box, kMargin, [&](int) {
    near = true;
    return false;
  });
  return near;
}

bool ClampSet::Covers(Vec2 p) const {
  if (tree_ == nullptr) return false;
  Box2 point;
  point.Widen(p);
  if (!Near(point)) return false;
  // On an edge, or within the point tolerance of one.
  if (tree_->NearestDistance(p, kMargin * 2) <= kMargin) return true;
  for (size_t i = 0; i < outlines_.size(); ++i) {
    if (!outlineBoxes_[i].Overlaps(point, kMargin)) continue;
    if (TEnPline::Inside(*outlines_[i], Vec4{p.X, p.Y, 0, 0})) return true;
  }
  return false;
}

bool ClampSet::SegmentMeets(const Segment& s) const {
  if (tree_ == nullptr) return false;
  const Box2 box = s.Bounds();
  if (!bounds_.Overlaps(box, kMargin)) return false;
  bool meets = false;
  tree_->ForOverlapping(box, kMargin, [&](int j) {
    SegmentHit hits[2];
    bool overlap = false;
    if (Intersect(s, segments_[j], hits, overlap) > 0) {
      meets = true;
      return false;
    }
    return true;
  });
  return meets;
}

bool ClampSet::WayMeets(Vec2 a, Vec2 b) const {
  if (tree_ == nullptr) return false;
  if (Covers(a) || Covers(b)) return true;
  if (Dist(a, b) <= kSegmentTolerance) return false;
  return SegmentMeets(LineSegment(a, b));
}

}  // namespace tessil
