#pragma once
// Whether the data of a machining cycle fit the machine's travel, checked
// before anything moves.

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

// The same with the system's reaction: "Strojní dráhy mimo prostor stroje"
// and "Error:Data out of limits" when the data do not fit.
bool CheckDataInTravel(const NcExtent& extent, const TravelSpace& space, Operator& op, TLog& log);

// The same for an NC program about to run from `machinePos` (machine
// coordinates, where the machine stands): every motion from there on, its
// first one included, an arc by its own extent.
bool CheckProgramInTravel(const NcProgram& program, const TravelSpace& space,
                          const Vec4& machinePos, Operator& op, TLog& log);

}  // namespace tessil
