/*
 * Collects one polyline's points and turns them into POINT, PLINE or PLINE3D records. The start
 * call sets the mode that gates everything after it: AddVertex and Finish act only after Start,
 * and AddVertex3D only after Start3D. A start point that is not finite leaves the builder Empty,
 * so nothing is stored or made. Finish relies on lastGiven_, which the add calls update.
 */
#include "drawing/PlineBuilder.h"

#include <algorithm>
#include <cmath>

#include "drawing/Geometry.h"

namespace tessil {

namespace {
bool Finite(const Vec4& p) {
  return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
}
}  // namespace

void PlineBuilder::Start(const Vec4& p) {
  vertices2D_.clear();
  vertices3D_.clear();
  start_ = {p.X, p.Y, 0, 0};
  lastGiven_ = start_;
  mode_ = Finite(start_) ? Mode::Plane : Mode::Empty;
}

void PlineBuilder::Start3D(const Vec4& p) {
  vertices2D_.clear();
  vertices3D_.clear();
  start_ = {p.X, p.Y, p.Z, 0};
  lastGiven_ = start_;
  mode_ = Finite(start_) ? Mode::Space : Mode::Empty;
}

bool PlineBuilder::AddVertex(Real a, const Vec4& p, Real tolerance) {
  if (mode_ != Mode::Plane) return false;
  if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(a)) return false;
  // This is recorded before the tolerance test, so Finish still sees a last point that was
  // dropped.
  lastGiven_ = {p.X, p.Y, 0, 0};
  const bool first = vertices2D_.empty();
  const Real lastX = first ? start_.X : vertices2D_.back().X;
  const Real lastY = first ? start_.Y : vertices2D_.back().Y;
  // The test is against the last stored point, so drift adds up: from start 0 with tolerance 0.5,
  // the X values 0.4, 0.8 and 1.2 store only 0.8.
  if (std::fabs(p.X - lastX) <= tolerance && std::fabs(p.Y - lastY) <= tolerance) return false;
  vertices2D_.push_back({a, p.X, p.Y});
  return true;
}

bool PlineBuilder::AddVertex3D(Real a, const Vec4& p) {
  if (mode_ != Mode::Space) return false;
  const Vec4 point{p.X, p.Y, p.Z, 0};
  if (!Finite(point) || !std::isfinite(a)) return false;
  lastGiven_ = point;
  const Vec4 last = vertices3D_.empty()
                        ? start_
                        : Vec4{vertices3D_.back().X, vertices3D_.back().Y, vertices3D_.back().Z, 0};
  // 3D uses the fixed point tolerance on the true distance, not the per-axis tolerance that the 2D
  // path takes.
  if (Distance3D(point, last) <= kPointTolerance) return false;
  vertices3D_.push_back({a, point.X, point.Y, point.Z});
  return true;
}

void PlineBuilder::Finish(Real inputFiltr) {
  if (mode_ != Mode::Plane) return;
  const Vec4 last =
      vertices2D_.empty() ? start_ : Vec4{vertices2D_.back().X, vertices2D_.back().Y, 0, 0};
  // Nothing is done when the last given point was stored or equals the last stored one.
  if (SamePoint(lastGiven_, last)) return;
  if (PlaneDistance(lastGiven_, last, WorkPlane::XY) <= inputFiltr) {
    // Without a vertex there is nothing to move: the start point stays.
    if (!vertices2D_.empty()) {
      vertices2D_.back().X = lastGiven_.X;
      vertices2D_.back().Y = lastGiven_.Y;
    }
  } else {
    // A new straight vertex (angle 0) makes the polyline end at the dropped point.
    vertices2D_.push_back({0, lastGiven_.X, lastGiven_.Y});
  }
}

int64_t PlineBuilder::Length() const {
  switch (mode_) {
    case Mode::Plane:
      return kPlineBaseSize + int64_t{kPlineVertexSize} * static_cast<int64_t>(vertices2D_.size());
    case Mode::Space:
      return kPline3DBaseSize +
             int64_t{kPline3DVertexSize} * static_cast<int64_t>(vertices3D_.size());
    case Mode::Empty:
      break;
  }
  return 0;
}

Entity* PlineBuilder::MakeRecord(uint8_t layer, EntityList& list) {
  Entity* first = nullptr;
  // A 2D polyline whose every vertex was dropped becomes a POINT at its start.
  if (mode_ == Mode::Plane && vertices2D_.empty()) {
    auto point = std::make_unique<PointEntity>();
    point->X = start_.X;
    point->Y = start_.Y;
    point->Layer = layer;
    first = Append(list, std::move(point));
  } else if (mode_ == Mode::Plane && vertices2D_.size() <= static_cast<size_t>(kMaxVertices2D)) {
    // One record takes the vertices as they stand; the next polyline starts
    // with room for as many.
    const size_t count = vertices2D_.size();
    auto pline = std::make_unique<PlineEntity>();
    pline->Layer = layer;
    pline->X = start_.X;
    pline->Y = start_.Y;
    // The vector moves into the record; it is then reset and given the same capacity for the next
    // polyline.
    pline->Vertices = std::move(vertices2D_);
    vertices2D_ = {};
    vertices2D_.reserve(count);
    first = Append(list, std::move(pline));
  } else if (mode_ == Mode::Plane) {
    Vec2 from{start_.X, start_.Y};
    // This cuts the vertices into chunks of kMaxVertices2D: with the bound of 33 332, a 70
    // 000-vertex polyline gives records of 33 332, 33 332 and 3 336 vertices.
    for (size_t i = 0; i < vertices2D_.size(); i += kMaxVertices2D) {
      const size_t end = std::min(vertices2D_.size(), i + kMaxVertices2D);
      auto pline = std::make_unique<PlineEntity>();
      pline->Layer = layer;
      pline->X = from.X;
      pline->Y = from.Y;
      pline->Vertices.assign(vertices2D_.begin() + static_cast<std::ptrdiff_t>(i),
                             vertices2D_.begin() + static_cast<std::ptrdiff_t>(end));
      from = pline->End();
      Entity* made = Append(list, std::move(pline));
      if (first == nullptr) first = made;
    }
  } else if (mode_ == Mode::Space) {
    // A 3D polyline without a vertex stays a PLINE3D (47 bytes): a POINT has no Z.
    Vec4 from = start_;
    size_t i = 0;
    // A do loop, so a 3D polyline without vertices still yields one record that holds only its
    // start.
    do {
      const size_t end = std::min(vertices3D_.size(), i + kMaxVertices3D);
      auto pline = std::make_unique<Pline3DEntity>();
      pline->Layer = layer;
      pline->X = from.X;
      pline->Y = from.Y;
      pline->Z = from.Z;
      pline->Vertices.assign(vertices3D_.begin() + static_cast<std::ptrdiff_t>(i),
                             vertices3D_.begin() + static_cast<std::ptrdiff_t>(end));
      if (!pline->Vertices.empty()) {
        // The next record starts at this chunk's last vertex.
        from = {pline->Vertices.back().X, pline->Vertices.back().Y, pline->Vertices.back().Z, 0};
      }
      Entity* made = Append(list, std::move(pline));
      if (first == nullptr) first = made;
      i = end;
    } while (i < vertices3D_.size());
  }
  // The builder goes back to Empty, so another MakeRecord without a new start makes nothing and
  // returns null.
  mode_ = Mode::Empty;
  vertices2D_.clear();
  vertices3D_.clear();
  return first;
}

}  // namespace tessil
