#pragma once
// Whether the data of a machining cycle fit the machine's travel, checked
// before anything moves.

#include <string>
#include <vector>

#include "base/Operator.h"
#include "drawing/Vec4.h"
#include "drawing/WorkFrame.h"
#include "link/UniLog.h"
#include "nc/NcExtent.h"

namespace tessil {

// The machine's travel and the work frame within it.
struct TravelSpace {
  Vec4 Limit;       // travel per axis, mm (A degrees); Z counts downwards
  WorkFrame Frame;  // where work coordinates sit in the machine's
};

// The extent (work coordinates) converted to machine coordinates fits when
// X and Y stay within 0 .. LimitX, LimitY and Z within LimitZ .. 0 (the
// travel of Z is downwards), each within 0.000001 mm. A program without an
// extent has nothing that could leave the travel.
bool DataFitsTravel(const NcExtent& extent, const TravelSpace& space);

// One way the data leave the travel: the axis, the side and by how much.
struct TravelExcess {
  char axis = 'X';   // 'X', 'Y' or 'Z'
  bool far = false;  // beyond LimitX/LimitY, below LimitZ; else below 0 (Z: above 0)
  Real byMm = 0;     // how far beyond, mm, > 0
  Real limitMm = 0;  // the end of the travel passed, machine coordinates, mm
};

// Every axis and side on which the extent leaves the travel, X before Y
// before Z. Empty when it fits (or when a value is not a number).
std::vector<TravelExcess> TravelExcesses(const NcExtent& extent, const TravelSpace& space);

// "Strojní dráhy mimo prostor stroje" and a line for each excess:
// "X: 12.5 mm za koncem dráhy (LimitX 400)".
std::string TravelMessage(const std::vector<TravelExcess>& excesses);

// The same with the system's reaction: TravelMessage and "Error:Data out of
// limits" when the data do not fit.
bool CheckDataInTravel(const NcExtent& extent, const TravelSpace& space, Operator& op, TLog& log);

// The same for an NC program about to run from `machinePos` (machine
// coordinates, where the machine stands): every motion from there on, its
// first one included, an arc by its own extent.
bool CheckProgramInTravel(const NcProgram& program, const TravelSpace& space,
                          const Vec4& machinePos, Operator& op, TLog& log);

}  // namespace tessil
