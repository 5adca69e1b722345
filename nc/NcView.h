#pragma once
// The view of an NC program: its feed moves as 3D polylines on the layers of
// their tools (what the 2D view draws as the work list), the tools it names
// with their names, and the plane it ends in. Built by one walk; the caller
// stores it in place of the drawing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "drawing/EntityList.h"
#include "drawing/ToolRecord.h"
#include "nc/ProgramWalker.h"

namespace tessil {

class NcProgram;

struct NcView {
  EntityList Lines;  // 3D polylines on the tools' layers, sorted by layer
  // The tools the program names (index 0..63 for tools 1..64), each with the
  // comment of its last T line as its name.
  std::array<std::optional<std::string>, kToolCount> ToolNames;
  uint8_t WorkPlane = 1;  // of the last G17, G18 or G19; XY before any
};

// Feed moves and arcs make the polylines, from tool 1 until a T line; a
// rapid or a tool line ends one. Arcs in the XY plane are arc vertices (one
// over half a turn is split at its middle); in XZ and YZ, whose arcs an XY
// arc vertex cannot hold, they are chords within 0.01 mm. A polyline past
// about a million bytes is continued in a new one.
class NcViewSink final : public ProgramSink {
 public:
  NcViewSink();
  ~NcViewSink() override;

  void Plane(const WalkLine& line, int plane) override;
  void Rapid(const WalkLine& line, const Vec4& from, const Vec4& to) override;
  void Feed(const WalkLine& line, const Vec4& from, const Vec4& to) override;
  void Arc(const WalkLine& line, const ArcMove& arc) override;
  void ToolChange(const WalkLine& line, int tool) override;

  // The view once the walk has ended.
  NcView Take();

 private:
  class Builder;
  std::unique_ptr<Builder> builder_;
  NcView view_;
};

// The view of the whole program walked from `origin` (work coordinates of
// the machine origin, where the machine starts).
NcView BuildNcView(const NcProgram& program, const Vec4& origin);

}  // namespace tessil
