#include "nc/NcView.h"

#include <cmath>
#include <numbers>
#include <string>

#include "drawing/EntityList.h"
#include "drawing/PlineBuilder.h"
#include "nc/NcArc.h"
#include "nc/NcFormat.h"
#include "nc/NcLine.h"
#include "nc/NcProgram.h"
#include "shell/MachineState.h"

namespace tessil {

namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr int64_t kPolylineBytes = 999000;  // a polyline is continued in a new one past this
constexpr Real kChordTolerance = 0.01L;     // mm, arcs outside the XY plane
constexpr int kMaxChords = 10000;

// The tool of a "T" line: "T" and one or two of "-", ".", "0".."9" giving a
// whole number 1..64; 0 otherwise.
int ToolOfLine(std::string_view code) {
  size_t t = code.find('T');
  if (t == std::string_view::npos) return 0;
  size_t end = t + 1;
  while (end < code.size() && end < t + 3 &&
         (code[end] == '-' || code[end] == '.' || (code[end] >= '0' && code[end] <= '9')))
    ++end;
  Real value;
  if (!ParseDecimal(code.substr(t + 1, end - t - 1), value)) return 0;
  if (value < 1 || value > 64 || value != std::floor(value)) return 0;
  return static_cast<int>(value);
}

class ViewBuilder {
 public:
  ViewBuilder(MachineState& state, const Vec4& start) : state_(state), at_(start) {}

  void Close() {
    if (!open_) return;
    builder_.MakeRecord(static_cast<uint8_t>(tool_), state_.WorkList);
    open_ = false;
  }

  void Rapid(const NcLine& line) {
    Close();
    at_ = line.Moved(at_);
  }

  void Feed(const NcLine& line) {
    Vec4 to = line.Moved(at_);
    Vertex(0, to);
    at_ = to;
  }

  void Arc(const NcLine& line, int plane) {
    Vec4 to = line.Moved(at_);
    Vec4 centre = ArcCentre(line, at_, plane);
    Real Vec4::*u = PlaneAxisU(plane);
    Real Vec4::*w = PlaneAxisW(plane);
    Real Vec4::*third = PlaneAxisThird(plane);
    const ArcSpan span = ArcSpanOf(at_, to, centre, plane, line.HasG(2));
    const Real radius = span.Radius, a0 = span.StartAngle, sweep = span.Sweep;

    // The point at a part of the way, its third axis moving evenly (helix).
    auto along = [&](Real part) {
      Vec4 p = to;
      p.*u = centre.*u + radius * std::cos(a0 + sweep * part);
      p.*w = centre.*w + radius * std::sin(a0 + sweep * part);
      p.*third = at_.*third + (to.*third - at_.*third) * part;
      return p;
    };
    if (plane != 2 && plane != 3) {
      if (std::fabs(sweep) > kPi) {
        Vertex(sweep / 2, along(0.5L));
        Vertex(sweep / 2, to);
      } else {
        Vertex(sweep, to);
      }
    } else {
      int chords = 1;
      if (radius > kChordTolerance) {
        Real h = (radius - kChordTolerance) / radius;
        Real step = 2 * std::atan(std::sqrt(1 - h * h) / h);
        Real n = std::round(std::fabs(sweep) / step + 1);
        chords = n > kMaxChords ? kMaxChords : static_cast<int>(n);
      }
      for (int i = 1; i < chords; ++i) Vertex(0, along(static_cast<Real>(i) / chords));
      Vertex(0, to);
    }
    at_ = to;
  }

  void Tool(int n, std::string_view comment) {
    Close();
    tool_ = n;
    state_.Tools[static_cast<size_t>(n - 1)].JmNastroje = std::string(comment);
    state_.Layers[static_cast<size_t>(n)].Machine = true;
    state_.Layers[static_cast<size_t>(n)].UsedByProgram = true;
  }

 private:
  void Vertex(Real angle, const Vec4& p) {
    if (!open_) {
      builder_.Start3D(at_);
      open_ = true;
    }
    builder_.AddVertex3D(angle, p);
    if (builder_.Length() > kPolylineBytes) {
      builder_.MakeRecord(static_cast<uint8_t>(tool_), state_.WorkList);
      builder_.Start3D(p);
    }
  }

  MachineState& state_;
  PlineBuilder builder_;
  bool open_ = false;
  int tool_ = 1;
  Vec4 at_;
};

}  // namespace

void BuildNcView(const NcProgram& program, MachineState& state) {
  DeleteAll(state.MainList);
  DeleteAll(state.WorkList);
  for (int n = 1; n <= kToolLayerCount; ++n) {
    state.Layers[static_cast<size_t>(n)].Machine = false;
    state.Layers[static_cast<size_t>(n)].UsedByProgram = false;
  }
  state.WorkPlane = 1;
  // The work coordinates of the machine origin.
  Vec4 origin{state.RefBodLoc.X - state.RefBodGlob.X, state.RefBodLoc.Y - state.RefBodGlob.Y,
              state.RefBodLoc.Z - state.RefBodGlob.Z, 0};
  ViewBuilder view(state, origin);
  for (std::string_view text : program) {
    NcLine line = ParseNcLine(text);
    if (int plane = line.Plane()) {
      state.WorkPlane = static_cast<uint8_t>(plane);
    } else if (line.HasG(0)) {
      view.Rapid(line);
    } else if (line.HasG(1)) {
      view.Feed(line);
    } else if (line.HasG(2) || line.HasG(3)) {
      view.Arc(line, state.WorkPlane);
    } else if (int tool = ToolOfLine(line.Code)) {
      view.Tool(tool, line.Comment);
    }
  }
  view.Close();
  SortByLayer(state.WorkList);
}

}  // namespace tessil
