/*
 * Builds a binary tree of bounding boxes over a segment list and answers nearest-distance queries
 * with it. The tree keeps a reference to the caller's vector, which must outlive it and stay
 * unchanged; order_ is permuted so each node covers a contiguous range of it, and nodes_ holds the
 * root at index 0.
 */
#include "drawing/SegmentTree.h"

#include <algorithm>
#include <utility>

namespace tessil {

namespace {
constexpr int kLeafSize = 4;
}

SegmentTree::SegmentTree(const std::vector<Segment>& segments) : segments_(segments) {
  const int n = static_cast<int>(segments.size());
  boxes_.reserve(n);
  std::vector<Vec2> centres;
  centres.reserve(n);
  for (const Segment& s : segments) {
    boxes_.push_back(s.Bounds());
    const Box2& b = boxes_.back();
    centres.push_back({(b.MinX + b.MaxX) / 2, (b.MinY + b.MaxY) / 2});
  }
  order_.resize(n);
  for (int i = 0; i < n; ++i) order_[i] = i;
  if (n > 0) {
    nodes_.reserve(2 * (n / kLeafSize + 1));
    Build(0, n, centres);
  }
}

int SegmentTree::Build(int first, int count, std::vector<Vec2>& centres) {
  // The node is addressed by index, not by reference, because the recursive calls append to nodes_
  // and may move it.
  const int index = static_cast<int>(nodes_.size());
  nodes_.emplace_back();
  Box2 box;
  for (int i = first; i < first + count; ++i) box.Widen(boxes_[order_[i]]);
  nodes_[index].Box = box;
  if (count <= kLeafSize) {
    nodes_[index].First = first;
    nodes_[index].Count = count;
    return index;
  }
  // Median split of the centres along the longer side.
  const bool alongX = box.MaxX - box.MinX >= box.MaxY - box.MinY;
  const int half = count / 2;
  // nth_element leaves the smaller half of the centres in the first half, so ten segments split
  // 5/5 and then 2/3 into leaves of at most four.
  std::nth_element(order_.begin() + first, order_.begin() + first + half,
                   order_.begin() + first + count, [&](int a, int b) {
                     return alongX ? centres[a].X < centres[b].X : centres[a].Y < centres[b].Y;
                   });
  const int left = Build(first, half, centres);
  const int right = Build(first + half, count - half, centres);
  nodes_[index].Left = left;
  nodes_[index].Right = right;
  return index;
}

Real SegmentTree::NearestDistance(Vec2 p, Real limit) const {
  // Starting from limit prunes every box and segment at or beyond it.
  Real best = limit;
  if (nodes_.empty()) return best;
  // Depth first, the nearer child first, skipping every box farther than the
  // best distance so far.
  std::vector<std::pair<Real, int>> stack{{nodes_[0].Box.DistanceTo(p), 0}};
  while (!stack.empty()) {
    const auto [boxDist, nodeIndex] = stack.back();
    stack.pop_back();
    if (boxDist >= best) continue;
    const Node& node = nodes_[nodeIndex];
    if (node.Left < 0) {
      for (int i = node.First; i < node.First + node.Count; ++i) {
        const int s = order_[i];
        if (boxes_[s].DistanceTo(p) >= best) continue;
        best = std::min(best, DistanceToSegment(segments_[s], p));
      }
      continue;
    }
    const Real dl = nodes_[node.Left].Box.DistanceTo(p);
    const Real dr = nodes_[node.Right].Box.DistanceTo(p);
    // The farther child is pushed first so the nearer one is popped first and tightens best early.
    if (dl <= dr) {
      stack.push_back({dr, node.Right});
      stack.push_back({dl, node.Left});
    } else {
      stack.push_back({dl, node.Left});
      stack.push_back({dr, node.Right});
    }
  }
  return best;
}

}  // namespace tessil
