#pragma once
// Toolpath generation: the NC program of a drawing. Every point, polyline and
// 3D polyline of the work list on a tool layer T1..T64 whose machine flag is
// set is machined by the tool of that number, pass by pass (or object by
// object), between the traverse heights over the material and over the
// clamps, with the tool's spindle, coolant, laser and air-blast lines. Texts
// are in the work list as the polylines of their glyphs already.
//
// Clamp outlines (2D polylines of the clamps layer 66) are grown by the
// tool's ToolDist; a point or polyline under a grown clamp is skipped, and a
// traverse whose way meets one goes up to the traverse height over the
// clamps first. Rapid lines "G0" run as the engine runs them: up first, then
// across; or across first, then down. So a rapid never descends over a clamp.
//
// Every number is written in the NC number format; every line is
// "N" + number + " " + text, the first one N1.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "drawing/EntityList.h"
#include "drawing/LayerRecord.h"
#include "drawing/Notice.h"
#include "drawing/ToolRecord.h"
#include "drawing/Vec4.h"
#include "nc/GcodeConfig.h"
#include "nc/NcProgram.h"

namespace tessil {

inline constexpr uint8_t kClampLayer = 66;  // upínky: the clamp outlines
inline constexpr const char* kToolpathVersionLine = ";Tessil 1.173";

inline const Notice kPointUnderClamp{"Bod pod upínkou !", "Error:PointUnderClamp"};
inline const Notice kPolyUnderClamp{"Polyline pod upínkou !", "Error:PolyUnderClamp"};
// A used tool without a pass in use, with a pass that does not move (a
// plunge or feed of 0), or a clamp outline that cannot be grown.
Notice BadToolNotice(int tool);

// What generation takes besides the drawing and the tool table.
struct ToolpathSettings {
  // Where the machine stands, work coordinates: the first traverse starts here.
  Vec4 Start;
  // The machine's top in work coordinates (RefBodLoc Z - RefBodGlob Z): the
  // first move of a tool never goes higher.
  Real MachineTopZ = 0;
  Real VzdalenostPriblizeni = 0.2L;  // approach (přiblížení) above the last pass bottom, mm
  bool AllOneTool = false;           // "Vše jedním nástrojem": no "M5" between tools
  std::string SourceName;            // the data file, for the header
  LocalTime Now;                     // for the header
};

struct ToolpathJob {
  const EntityList& Work;  // the work list: flat, texts as polylines
  const LayerTable& Layers;
  const ToolTable& Tools;
  const CommonParams& Common;
  const GcodeConfig& Gcode;  // the laser and air-blast codes
  ToolpathSettings Settings;
  NcProgram& Program;  // emptied, then filled
};

struct ToolpathOutcome {
  // False when a badly defined tool or clamp stopped generation; the lines
  // before its tool stay.
  bool Complete = true;
  int BadTool = 0;
  int PointsUnderClamp = 0;  // entities skipped, each counted once per tool
  int PlinesUnderClamp = 0;
  // The messages for the operator, each kind once, in the order they came.
  std::vector<Notice> Notices;
  // Tools 1..64 that were used (machine flag and at least one entity).
  std::array<bool, kToolCount + 1> Used{};
};

// GenerateProgram: empties job.Program and writes the drawing's NC program.
ToolpathOutcome GenerateProgram(const ToolpathJob& job);

}  // namespace tessil
