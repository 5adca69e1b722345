#pragma once
// A bounding-box tree over the segments of a polyline, so that crossing and
// distance questions against a polyline of n segments cost about log n each
// instead of n. Built once (n log n), then only read.

#include <vector>

#include "drawing/Segment.h"

namespace tessil {

class SegmentTree {
 public:
  explicit SegmentTree(const std::vector<Segment>& segments);

  // Calls visit(index) for every segment whose box overlaps `box` (grown by
  // `margin`); visit returns false to stop the search.
  template <class Visit>
  void ForOverlapping(const Box2& box, Real margin, Visit&& visit) const;

  // The smallest distance from p to a segment, searched only below `limit`;
  // `limit` itself when no segment comes closer.
  Real NearestDistance(Vec2 p, Real limit) const;

 private:
  struct Node {
    Box2 Box;
    int Left = -1;  // children, -1 for a leaf
    int Right = -1;
    int First = 0;  // leaf: range of order_
    int Count = 0;
  };
  int Build(int first, int count, std::vector<Vec2>& centres);

  const std::vector<Segment>& segments_;
  std::vector<Box2> boxes_;
  std::vector<int> order_;
  std::vector<Node> nodes_;
};

template <class Visit>
void SegmentTree::ForOverlapping(const Box2& box, Real margin, Visit&& visit) const {
  if (nodes_.empty()) return;
  std::vector<int> stack{0};
  while (!stack.empty()) {
    const Node& node = nodes_[stack.back()];
    stack.pop_back();
    if (!node.Box.Overlaps(box, margin)) continue;
    if (node.Left < 0) {
      for (int i = node.First; i < node.First + node.Count; ++i) {
        const int index = order_[i];
        if (boxes_[index].Overlaps(box, margin) && !visit(index)) return;
      }
    } else {
      stack.push_back(node.Right);
      stack.push_back(node.Left);
    }
  }
}

}  // namespace tessil
