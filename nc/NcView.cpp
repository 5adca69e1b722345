/*
 * Turns the walk of an NC program into the NC view. NcViewSink receives plane changes, moves, arcs
 * and tool changes from the walker and hands vertices to a Builder, which grows one 3D polyline at
 * a time on the current tool's layer. Rapids and tool changes close the open polyline. Take closes
 * the last one, sorts the lines by layer and moves the view out, so it belongs after the walk,
 * called once.
 */
#include "nc/NcView.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "drawing/PlineBuilder.h"
#include "nc/NcArc.h"
#include "nc/NcProgram.h"

namespace tessil {

namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr int64_t kPolylineBytes = 999000;  // a polyline is continued in a new one past this
constexpr Real kChordTolerance = 0.01L;     // mm, arcs outside the XY plane
constexpr int kMaxChords = 10000;

}  // namespace

// The polyline being built and the tool whose layer it goes on.
class NcViewSink::Builder {
 public:
  explicit Builder(EntityList& out) : out_(out) {}

  void Close() {
    if (!open_) return;
    // The tool number becomes the record's layer.
    builder_.MakeRecord(static_cast<uint8_t>(tool_), out_);
    open_ = false;
  }

  void SetTool(int tool) {
    Close();
    tool_ = tool;
  }

  void Vertex(const Vec4& from, Real angle, const Vec4& p) {
    // A polyline opens at the start of its first move; later moves add only their end points, so
    // consecutive feeds share vertices.
    if (!open_) {
      builder_.Start3D(from);
      open_ = true;
    }
    builder_.AddVertex3D(angle, p);
    // Past kPolylineBytes the record is written out and a new polyline starts at p, the point just
    // added, so the drawn path stays continuous.
    if (builder_.Length() > kPolylineBytes) {
      builder_.MakeRecord(static_cast<uint8_t>(tool_), out_);
      builder_.Start3D(p);
    }
  }

 private:
  EntityList& out_;
  PlineBuilder builder_;
  bool open_ = false;
  int tool_ = 1;
};

NcViewSink::NcViewSink() : builder_(std::make_unique<Builder>(view_.Lines)) {}
NcViewSink::~NcViewSink() = default;

void NcViewSink::Plane(const WalkLine&, int plane) {
  view_.WorkPlane = static_cast<uint8_t>(plane);
}

void NcViewSink::Rapid(const WalkLine&, const Vec4&, const Vec4&) {
  builder_->Close();
}

void NcViewSink::Feed(const WalkLine&, const Vec4& from, const Vec4& to) {
  builder_->Vertex(from, 0, to);
}

void NcViewSink::Arc(const WalkLine&, const ArcMove& arc) {
  const Vec4& from = arc.From;
  const Vec4& to = arc.To;
  const Vec4& centre = arc.Centre;
  Real Vec4::*u = PlaneAxisU(arc.Plane);
  Real Vec4::*w = PlaneAxisW(arc.Plane);
  Real Vec4::*third = PlaneAxisThird(arc.Plane);
  const Real radius = arc.Span.Radius, a0 = arc.Span.StartAngle, sweep = arc.Span.Sweep;

  // The point at a part of the way, its third axis moving evenly (helix).
  auto along = [&](Real part) {
    Vec4 p = to;
    p.*u = centre.*u + radius * std::cos(a0 + sweep * part);
    p.*w = centre.*w + radius * std::sin(a0 + sweep * part);
    p.*third = from.*third + (to.*third - from.*third) * part;
    return p;
  };
  // In the XY plane (any plane but 2 or 3) the arc becomes arc vertices whose angle is the sweep.
  // A sweep over pi is split at its midpoint: 270 degrees gives two vertices of 135 each.
  if (arc.Plane != 2 && arc.Plane != 3) {
    if (std::fabs(sweep) > kPi) {
      builder_->Vertex(from, sweep / 2, along(0.5L));
      builder_->Vertex(from, sweep / 2, to);
    } else {
      builder_->Vertex(from, sweep, to);
    }
    return;
  }
  int chords = 1;
  // A radius within the tolerance is drawn as one chord. Otherwise h is the cosine of half the
  // step angle, the step being the chord whose sagitta equals the tolerance. For r = 10: h =
  // 0.999, step ≈ 0.0895 rad, and a quarter turn gives round(1.5708 / 0.0895 + 1) = 19 chords.
  if (radius > kChordTolerance) {
    Real h = (radius - kChordTolerance) / radius;
    Real step = 2 * std::atan(std::sqrt(1 - h * h) / h);
    Real n = std::round(std::fabs(sweep) / step + 1);
    chords = n > kMaxChords ? kMaxChords : static_cast<int>(n);
  }
  for (int i = 1; i < chords; ++i) builder_->Vertex(from, 0, along(static_cast<Real>(i) / chords));
  builder_->Vertex(from, 0, to);
}

void NcViewSink::ToolChange(const WalkLine& line, int tool) {
  builder_->SetTool(tool);
  // The walker gives tools 1..64, so tool - 1 is 0..63. The T line's comment, even an empty one,
  // replaces any earlier name.
  view_.ToolNames[static_cast<size_t>(tool - 1)] = std::string(line.Line.Comment);
}

NcView NcViewSink::Take() {
  builder_->Close();
  SortByLayer(view_.Lines);
  return std::move(view_);
}

NcView BuildNcView(const NcProgram& program, const Vec4& origin) {
  NcViewSink sink;
  WalkProgram(program, sink, origin);
  return sink.Take();
}

}  // namespace tessil
