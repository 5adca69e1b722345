#pragma once
// Whether the data of a machining cycle fit the machine's travel, checked
// before anything moves.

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

// The same with the system's reaction: "Strojní dráhy mimo prostor stroje"
// and "Error:Data out of limits" when the data do not fit.
bool CheckDataInTravel(const NcExtent& extent, const MachineState& state, Operator& op, TLog& log);

// The same for an NC program about to run from where the machine stands:
// every motion from the machine's position on, its first one included, an
// arc by its own extent.
bool CheckProgramInTravel(const NcProgram& program, const MachineState& state, Operator& op,
                          TLog& log);

}  // namespace tessil
