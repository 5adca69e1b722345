#pragma once
// Whether the data of a machining cycle fit the machine's travel, checked
// before anything moves.

#include <string>
#include <vector>

#include "base/Operator.h"
#include "link/UniLog.h"
#include "nc/NcExtent.h"
#include "shell/MachineState.h"

namespace tessil {

// The extent (work coordinates) converted to machine coordinates fits when
// X and Y stay within 0 .. LimitX, LimitY and Z within LimitZ .. 0 (the
// travel of Z is downwards), each within 0.000001 mm. A program without an
// extent has nothing that could leave the travel.
bool DataFitsTravel(const NcExtent& extent, const MachineState& state);

// One way the data leave the travel: the axis, the side and by how much.
struct TravelExcess {
  char axis = 'X';   // 'X', 'Y' or 'Z'
  bool far = false;  // beyond LimitX/LimitY, below LimitZ; else below 0 (Z: above 0)
  Real byMm = 0;     // how far beyond, mm, > 0
  Real limitMm = 0;  // the end of the travel passed, machine coordinates, mm
};

// Every axis and side on which the extent leaves the travel, X before Y
// before Z. Empty when it fits (or when a value is not a number).
std::vector<TravelExcess> TravelExcesses(const NcExtent& extent, const MachineState& state);

// "Strojní dráhy mimo prostor stroje" and a line for each excess:
// "X: 12.5 mm za koncem dráhy (LimitX 400)".
std::string TravelMessage(const std::vector<TravelExcess>& excesses);

// The same with the system's reaction: TravelMessage and "Error:Data out of
// limits" when the data do not fit.
bool CheckDataInTravel(const NcExtent& extent, const MachineState& state, Operator& op, TLog& log);

// The same for an NC program about to run from where the machine stands:
// every motion from the machine's position on, its first one included, an
// arc by its own extent.
bool CheckProgramInTravel(const NcProgram& program, const MachineState& state, Operator& op,
                          TLog& log);

}  // namespace tessil
