// The offset of a closed polyline (TEnPline::Offset), used to grow clamp
// outlines by the tool's radius, in six steps:
//  1. orientation; open polylines and too narrow inward offsets give nothing;
//  2. simplification (short straight segments merged);
//  3. every segment moved sideways by d;
//  4. neighbours trimmed to their crossing, else joined around the vertex;
//  5. the closed result split where it crosses itself into pieces; pieces
//     that are open, turn the other way or cross the given polyline dropped;
//  6. one piece left is the result; with several, those whose segment
//     midpoints are not at distance d from the polyline are dropped.
//
// In step 5 the stretches between crossings are judged before they are
// joined into pieces: a stretch whose midpoint lies nearer than d to the
// outline belongs to a loop that step 6 would drop, and leaving it out at
// once keeps such a loop from being joined to the true outline where the two
// only touch. Every search for crossings and distances goes through a
// bounding-box tree, so the whole offset costs about n log n for n vertices.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "drawing/Geometry.h"
#include "drawing/Segment.h"
#include "drawing/SegmentTree.h"
#include "drawing/UniPline.h"

namespace tessil {

namespace {
constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr Real kHalfTurnLimit = kPi + 1e-6L;  // a join arc may turn at most this far
constexpr Real kNarrow = 1e-6L;               // mm of slack in the inward size check
constexpr Real kMidTolerance = 0.001L;        // mm: a midpoint's allowed error on d
constexpr Real kStretchTolerance = 1e-9L;     // mm: a stretch this much nearer than d is off
// mm: crossings this close are one, and one this close to a segment's end
// lies at that end (the drawing's point tolerance). A hit where an arc of
// large radius touches a circle is found only to about 1e-7.
constexpr Real kNodeTolerance = kPointTolerance;
constexpr uint8_t kOffsetLayer = 68;

Vec2 Add(Vec2 a, Vec2 b) {
  return {a.X + b.X, a.Y + b.Y};
}

// Moving a segment sideways; `side` is +1 for the left, -1 for the right.
// An arc keeps its centre and changes its radius. An arc tighter than d on
// the offset side turns inside out: its radius goes through zero and it runs
// on the far side of its centre, or it shrinks to its centre when the radius
// ends exactly at zero. Every inner point of such an arc lies nearer than d
// to the arc it came from.
struct Moved {
  Segment Seg;
  bool Point = false;     // shrunk to its centre
  bool Inverted = false;  // inside out, or shrunk
};

Moved MoveSegment(const Segment& s, Real d, int side) {
  Moved m;
  if (!s.IsArc) {
    const Vec2 dir = s.DirectionAt(0);
    const Vec2 shift{-dir.Y * d * side, dir.X * d * side};
    m.Seg = LineSegment(Add(s.P0, shift), Add(s.P1, shift));
    return m;
  }
  const Real radius = s.R - side * (s.Sweep > 0 ? 1 : -1) * d;
  m.Inverted = radius <= kSegmentTolerance;
  if (std::fabs(radius) <= kSegmentTolerance) {
    m.Point = true;
    m.Seg = LineSegment(s.C, s.C);
    return m;
  }
  m.Seg = radius > 0 ? ArcSegment(s.C, radius, s.Phi0, s.Sweep)
                     : ArcSegment(s.C, -radius, s.Phi0 + kPi, s.Sweep);
  return m;
}

// The part of a segment between two parameters, with exact end points.
Segment Part(const Segment& s, Real ta, Real tb, Vec2 from, Vec2 to) {
  Segment part = s.IsArc ? ArcSegment(s.C, s.R, s.Phi0 + s.Sweep * ta, s.Sweep * (tb - ta))
                         : LineSegment(from, to);
  part.P0 = from;
  part.P1 = to;
  return part;
}

bool HasLength(const Segment& s) {
  return Dist(s.P0, s.P1) > kSegmentTolerance ||
         (s.IsArc && s.R * std::fabs(s.Sweep) > kSegmentTolerance);
}

// The raw offset: closed loops of segments, kept one after another in Segs.
// The first loop is the moved outline with its joins; further loops are
// circles of radius d about vertices next to an inside-out arc.
class RawCurve {
 public:
  std::vector<Segment> Segs;
  std::vector<bool> InsideOut;  // part of an inside-out arc

  void Add(const Segment& s, bool insideOut) {
    if (!HasLength(s)) return;
    Segs.push_back(s);
    InsideOut.push_back(insideOut);
  }
  // Closes the loop of the segments added since the last call.
  void CloseLoop() {
    for (size_t i = loopBegin_; i < Segs.size(); ++i) {
      begin_.push_back(loopBegin_);
      end_.push_back(Segs.size());
    }
    loopBegin_ = Segs.size();
  }
  size_t Next(size_t i) const { return i + 1 < end_[i] ? i + 1 : begin_[i]; }
  size_t LoopBegin(size_t i) const { return begin_[i]; }

 private:
  size_t loopBegin_ = 0;
  std::vector<size_t> begin_, end_;
};

void AddCircle(RawCurve& raw, Vec2 centre, Real d, Vec2 from, Real sense) {
  const Real phi = std::atan2(from.Y - centre.Y, from.X - centre.X);
  Segment half1 = ArcSegment(centre, d, phi, sense * kPi);
  Segment half2 = ArcSegment(centre, d, phi + sense * kPi, sense * kPi);
  half1.P0 = from;
  half2.P0 = half1.P1;
  half2.P1 = from;
  raw.Add(half1, false);
  raw.Add(half2, false);
  raw.CloseLoop();
}

// The raw offset: the moved segments, each trimmed to its neighbour's
// crossing or joined to it around the vertex.
RawCurve RawOffset(const std::vector<Segment>& segs, Real d, int side) {
  const size_t m = segs.size();
  std::vector<Moved> moved;
  moved.reserve(m);
  for (const Segment& s : segs) moved.push_back(MoveSegment(s, d, side));

  // Each moved segment runs from t0 to t1, from `from` to `to`.
  std::vector<Real> t0(m, 0), t1(m, 1);
  std::vector<Vec2> from(m), to(m);
  for (size_t k = 0; k < m; ++k) {
    from[k] = moved[k].Seg.P0;
    to[k] = moved[k].Seg.P1;
  }
  // What joins segment k to segment k + 1 when they are not trimmed.
  std::vector<std::vector<Segment>> joins(m);
  // Vertices that get a whole circle.
  std::vector<std::pair<Vec2, Vec2>> circles;  // centre, first point
  // Join arcs turn the way the corner turns when seen from the offset side.
  const Real sense = side < 0 ? 1 : -1;

  for (size_t k = 0; k < m; ++k) {
    const size_t next = (k + 1) % m;
    const Vec2 vertex = segs[k].P1;
    const Vec2 e = moved[k].Seg.P1;
    const Vec2 s = moved[next].Seg.P0;
    // Next to an inside-out arc the distance near the vertex is decided by
    // the vertex itself, all round: it gets a whole circle of radius d, and
    // the way from one moved segment to the other runs through the vertex.
    // Such an arc is never trimmed against.
    if (moved[k].Inverted || moved[next].Inverted) {
      circles.push_back({vertex, e});
      if (Dist(e, s) > kSegmentTolerance) {
        joins[k].push_back(LineSegment(e, vertex));
        joins[k].push_back(LineSegment(vertex, s));
      }
      continue;
    }
    if (Dist(e, s) <= kSegmentTolerance) continue;  // they continue one another

    SegmentHit hits[2];
    bool overlap = false;
    const int n = Intersect(moved[k].Seg, moved[next].Seg, hits, overlap);
    const SegmentHit* best = nullptr;
    // The next segment's own end is already trimmed only for the last pair.
    const Real nextEnd = next == 0 ? t1[0] : 1;
    for (int i = 0; i < n && !overlap; ++i) {
      if (hits[i].T1 < t0[k] || hits[i].T2 > nextEnd) continue;
      if (best == nullptr || Dist(hits[i].P, vertex) < Dist(best->P, vertex)) best = &hits[i];
    }
    if (best != nullptr) {
      t1[k] = best->T1;
      to[k] = best->P;
      t0[next] = best->T2;
      from[next] = best->P;
      continue;
    }

    // Around the vertex at radius d, or through it when that arc would turn
    // more than half a turn (the inner side of a corner whose segments do not
    // reach each other: what this makes is cut away in step 5).
    const Vec2 re = Sub(e, vertex);
    const Vec2 rs = Sub(s, vertex);
    const Real delta = std::atan2(Cross(re, rs), Dot(re, rs));
    Real sweep = sense > 0 ? delta : -delta;
    if (sweep < 0) sweep += 2 * kPi;
    if (sweep <= kHalfTurnLimit) {
      Segment arc = ArcSegment(vertex, d, std::atan2(re.Y, re.X), sense * sweep);
      arc.P0 = e;
      arc.P1 = s;
      joins[k].push_back(arc);
    } else {
      joins[k].push_back(LineSegment(e, vertex));
      joins[k].push_back(LineSegment(vertex, s));
    }
  }

  RawCurve raw;
  raw.Segs.reserve(2 * m);
  for (size_t k = 0; k < m; ++k) {
    if (!moved[k].Point)
      raw.Add(Part(moved[k].Seg, t0[k], t1[k], from[k], to[k]), moved[k].Inverted);
    for (const Segment& j : joins[k]) raw.Add(j, false);
  }
  raw.CloseLoop();
  for (const auto& [centre, first] : circles) AddCircle(raw, centre, d, first, sense);
  return raw;
}

// A place on the raw offset: segment index and parameter in [0, 1).
struct Place {
  size_t Seg = 0;
  Real T = 0;
};
bool Before(const Place& a, const Place& b) {
  return a.Seg != b.Seg ? a.Seg < b.Seg : a.T < b.T;
}

struct Node {
  Place A;  // the earlier pass through the point
  Place B;  // the later one
  Vec2 P;
};

Place Normalise(const RawCurve& raw, size_t seg, Real t, Vec2 p) {
  const Segment& s = raw.Segs[seg];
  const Real length = s.Length();
  if (Dist(p, s.P1) <= kNodeTolerance || (1 - t) * length <= kNodeTolerance)
    return {raw.Next(seg), 0};
  if (Dist(p, s.P0) <= kNodeTolerance || t * length <= kNodeTolerance) return {seg, 0};
  return {seg, t};
}

// Splitting: the points where the raw offset crosses or touches itself.
std::vector<Node> SelfCrossings(const RawCurve& raw, const SegmentTree& tree) {
  const std::vector<Segment>& segs = raw.Segs;
  std::vector<Node> nodes;
  for (size_t i = 0; i < segs.size(); ++i) {
    tree.ForOverlapping(segs[i].Bounds(), kSegmentTolerance, [&](int jIndex) {
      const size_t j = static_cast<size_t>(jIndex);
      if (j <= i) return true;
      SegmentHit hits[2];
      bool overlap = false;
      const int n = Intersect(segs[i], segs[j], hits, overlap);
      // A stretch run twice has no single crossing point; the parts it
      // leaves are judged like any other.
      if (overlap) return true;
      for (int h = 0; h < n; ++h) {
        Place a = Normalise(raw, i, hits[h].T1, hits[h].P);
        Place b = Normalise(raw, j, hits[h].T2, hits[h].P);
        if (a.Seg == b.Seg && a.T == b.T) continue;  // the end two neighbours share
        if (Before(b, a)) std::swap(a, b);
        nodes.push_back({a, b, hits[h].P});
      }
      return true;
    });
  }
  // A crossing at a segment's end is found from both segments that meet there.
  std::sort(nodes.begin(), nodes.end(), [](const Node& x, const Node& y) {
    if (x.A.Seg != y.A.Seg) return x.A.Seg < y.A.Seg;
    if (x.B.Seg != y.B.Seg) return x.B.Seg < y.B.Seg;
    return x.A.T < y.A.T;
  });
  // Found twice, the two may differ by the rounding of a near-tangent hit.
  auto same = [&segs](const Node& x, const Node& y) {
    if (x.A.Seg != y.A.Seg || x.B.Seg != y.B.Seg) return false;
    if (Dist(x.P, y.P) <= kNodeTolerance) return true;
    return std::fabs(x.A.T - y.A.T) * segs[x.A.Seg].Length() <= kNodeTolerance &&
           std::fabs(x.B.T - y.B.T) * segs[x.B.Seg].Length() <= kNodeTolerance;
  };
  std::vector<Node> unique;
  for (const Node& n : nodes) {
    if (unique.empty() || !same(unique.back(), n)) unique.push_back(n);
  }
  return unique;
}

struct Piece {
  std::vector<Segment> Segs;
  bool Valid = true;  // every part lies at d from the outline
  bool Closed = true;
};

// Appends the raw offset from place a (point pa) along its loop to place b
// (point pb); `around` when b does not lie ahead of a on the loop, so that
// the way passes the loop's start (a whole loop when b equals a).
void AppendStretch(const RawCurve& raw, Place a, Vec2 pa, Place b, Vec2 pb, bool around,
                   Piece& out) {
  Vec2 start = pa;
  size_t k = a.Seg;
  Real ta = a.T;
  bool first = true;
  for (;;) {
    const Segment& s = raw.Segs[k];
    const bool last = k == b.Seg && !(first && around);
    const Real tb = last ? b.T : 1;
    const Vec2 end = last ? pb : s.P1;
    const Segment part = Part(s, ta, tb, start, end);
    if (HasLength(part)) {
      out.Segs.push_back(part);
      out.Valid = out.Valid && !raw.InsideOut[k];
    }
    if (last) return;
    start = end;
    k = raw.Next(k);
    ta = 0;
    first = false;
  }
}

bool AtDistance(const Piece& piece, Real d, const SegmentTree& tree) {
  for (const Segment& s : piece.Segs) {
    const Real dist = tree.NearestDistance(s.PointAt(0.5), d + 1);
    if (dist < d - kStretchTolerance) return false;
  }
  return true;
}

// Splitting: the raw offset cut at every point where it crosses or touches itself
// into stretches; the stretches at d from the outline (the simplified one it
// was made from) are joined into pieces. At a crossing the way goes on along
// the other pass when that stretch is kept, else along its own.
std::vector<Piece> SplitPieces(const RawCurve& raw, const std::vector<Node>& nodes, Real d,
                               const SegmentTree& outline) {
  struct Cut {
    Place At;
    size_t Node;
  };
  std::vector<Cut> cuts;
  cuts.reserve(2 * nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    cuts.push_back({nodes[i].A, i});
    cuts.push_back({nodes[i].B, i});
  }
  std::sort(cuts.begin(), cuts.end(), [](const Cut& x, const Cut& y) {
    if (Before(x.At, y.At)) return true;
    if (Before(y.At, x.At)) return false;
    return x.Node < y.Node;
  });
  const size_t count = cuts.size();
  std::vector<size_t> other(count, count);
  {
    std::vector<size_t> firstOf(nodes.size(), count);
    for (size_t k = 0; k < count; ++k) {
      const size_t n = cuts[k].Node;
      if (firstOf[n] == count) {
        firstOf[n] = k;
      } else {
        other[k] = firstOf[n];
        other[firstOf[n]] = k;
      }
    }
  }
  // Stretch k runs from cut k to the next cut on the same loop.
  std::vector<size_t> ahead(count);
  std::vector<Piece> stretches(count);
  std::vector<bool> cutLoop(raw.Segs.size(), false);
  for (size_t k = 0; k < count; ++k) {
    const size_t loop = raw.LoopBegin(cuts[k].At.Seg);
    cutLoop[loop] = true;
    size_t next = k + 1;
    if (next == count || raw.LoopBegin(cuts[next].At.Seg) != loop) {
      next = k;
      while (next > 0 && raw.LoopBegin(cuts[next - 1].At.Seg) == loop) --next;
    }
    ahead[k] = next;
    AppendStretch(raw, cuts[k].At, nodes[cuts[k].Node].P, cuts[next].At, nodes[cuts[next].Node].P,
                  next <= k, stretches[k]);
    stretches[k].Valid = stretches[k].Valid && AtDistance(stretches[k], d, outline);
  }

  std::vector<Piece> pieces;
  // Loops without any crossing stand alone.
  for (size_t i = 0; i < raw.Segs.size(); ++i) {
    if (raw.LoopBegin(i) != i || cutLoop[i]) continue;
    Piece whole;
    for (size_t k = i;; k = raw.Next(k)) {
      whole.Segs.push_back(raw.Segs[k]);
      whole.Valid = whole.Valid && !raw.InsideOut[k];
      if (raw.Next(k) == i) break;
    }
    whole.Valid = whole.Valid && AtDistance(whole, d, outline);
    if (whole.Valid) pieces.push_back(std::move(whole));
  }

  std::vector<bool> used(count, false);
  for (size_t startEdge = 0; startEdge < count; ++startEdge) {
    if (used[startEdge] || !stretches[startEdge].Valid || stretches[startEdge].Segs.empty()) {
      continue;
    }
    Piece piece;
    size_t k = startEdge;
    for (;;) {
      used[k] = true;
      piece.Segs.insert(piece.Segs.end(), stretches[k].Segs.begin(), stretches[k].Segs.end());
      const size_t end = ahead[k];
      const size_t swapped = other[end];
      if (!used[swapped] && stretches[swapped].Valid) {
        k = swapped;
      } else if (!used[end] && stretches[end].Valid) {
        k = end;
      } else {
        piece.Closed = swapped == startEdge || end == startEdge;
        break;
      }
    }
    if (!piece.Segs.empty()) pieces.push_back(std::move(piece));
  }
  return pieces;
}

std::unique_ptr<PlineEntity> ToPline(const std::vector<Segment>& piece) {
  auto pline = std::make_unique<PlineEntity>();
  pline->X = piece.front().P0.X;
  pline->Y = piece.front().P0.Y;
  pline->Vertices.reserve(piece.size());
  for (const Segment& s : piece) pline->Vertices.push_back({s.IsArc ? s.Sweep : 0, s.P1.X, s.P1.Y});
  return pline;
}

bool CrossesAny(const std::vector<Segment>& piece, const std::vector<Segment>& segs,
                const SegmentTree& tree) {
  bool crosses = false;
  for (const Segment& s : piece) {
    tree.ForOverlapping(s.Bounds(), kSegmentTolerance, [&](int j) {
      SegmentHit hits[2];
      bool overlap = false;
      if (Intersect(s, segs[static_cast<size_t>(j)], hits, overlap) > 0) crosses = true;
      return !crosses;
    });
    if (crosses) return true;
  }
  return false;
}

bool MidpointsAtDistance(const std::vector<Segment>& piece, Real d, const SegmentTree& tree) {
  for (const Segment& s : piece) {
    const Real dist = tree.NearestDistance(s.PointAt(0.5), d + 2 * kMidTolerance);
    if (std::fabs(dist - d) > kMidTolerance) return false;
  }
  return true;
}
}  // namespace

EntityList TEnPline::Offset(PlineEntity& pline, Real d, bool inward) {
  EntityList result;

  // Orientation, and the offsets that give nothing: an open polyline, a
  // distance that is not a length, inwards into a shape too narrow for it.
  const bool clockwise = Orientation(pline) != 0;
  if ((pline.Shape & kShapeClosed) == 0 || !std::isfinite(d) || d < 0) return result;
  const ExtentBox box = Extent(pline);
  if (inward &&
      (box.Max.X - box.Min.X < 2 * d + kNarrow || box.Max.Y - box.Min.Y < 2 * d + kNarrow)) {
    return result;
  }
  auto finish = [&](std::unique_ptr<PlineEntity> made) {
    made->Layer = kOffsetLayer;
    made->Shape = pline.Shape;
    made->Status = kStatusMade;
    Append(result, std::move(made));
    return std::move(result);
  };
  if (d <= kSegmentTolerance) return finish(std::make_unique<PlineEntity>(pline));

  // Simplification: short straight segments merged. The closing vertex is
  // always kept so that the outline stays closed, and so is the start of an
  // arc: the arc is given by its ends and its angle, and from another start
  // it would be another arc, up to d off the outline.
  PlineEntity simple;
  simple.X = pline.X;
  simple.Y = pline.Y;
  const Real near = d / 5;
  for (size_t i = 0; i < pline.Vertices.size(); ++i) {
    const PlineVertex& v = pline.Vertices[i];
    const Vec2 kept = simple.End();
    const bool closing = i + 1 == pline.Vertices.size();
    const bool arcStart = !closing && std::fabs(pline.Vertices[i + 1].A) > kStraightAngle;
    if (!closing && !arcStart && std::fabs(v.A) <= kStraightAngle &&
        std::fabs(v.X - kept.X) <= near && std::fabs(v.Y - kept.Y) <= near) {
      continue;
    }
    simple.Vertices.push_back(v);
  }
  // A closed polyline may end up to 0.01 short of its start; the gap is
  // closed by a straight segment.
  std::vector<Segment> segs = PlineSegments(simple);
  if (!segs.empty() && Dist(segs.back().P1, segs.front().P0) > kSegmentTolerance) {
    segs.push_back(LineSegment(segs.back().P1, segs.front().P0));
  }
  if (segs.size() < 2) return result;

  // Every segment moved sideways, neighbours trimmed or joined. Outwards is
  // the right side of a counter-clockwise outline.
  const bool toLeft = inward != clockwise;
  const RawCurve raw = RawOffset(segs, d, toLeft ? 1 : -1);
  if (raw.Segs.size() < 2) return result;

  // Split where the offset crosses itself; keep the closed pieces that turn
  // the way the polyline does and do not cross it.
  const SegmentTree rawTree(raw.Segs);
  const SegmentTree simpleTree(segs);
  const std::vector<Piece> pieces = SplitPieces(raw, SelfCrossings(raw, rawTree), d, simpleTree);
  const std::vector<Segment> given = PlineSegments(pline);
  const SegmentTree givenTree(given);
  std::vector<std::unique_ptr<PlineEntity>> kept;
  std::vector<const Piece*> keptPieces;
  for (const Piece& piece : pieces) {
    if (!piece.Closed) continue;
    auto made = ToPline(piece.Segs);
    if (!PlineIsClosed(*made) || PlineIsClockwise(*made) != clockwise) continue;
    if (CrossesAny(piece.Segs, given, givenTree)) continue;
    kept.push_back(std::move(made));
    keptPieces.push_back(&piece);
  }

  // Of several pieces those at distance d from the polyline stay; the
  // distance is measured to the simplified outline the offset was made
  // from; dropped vertices lie within d/5 of it.
  if (kept.size() > 1) {
    std::vector<std::unique_ptr<PlineEntity>> atDistance;
    for (size_t i = 0; i < kept.size(); ++i) {
      if (MidpointsAtDistance(keptPieces[i]->Segs, d, simpleTree)) {
        atDistance.push_back(std::move(kept[i]));
      }
    }
    kept.swap(atDistance);
  }
  if (kept.size() != 1) return result;
  return finish(std::move(kept.front()));
}

}  // namespace tessil
