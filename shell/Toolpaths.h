#pragma once
// The NC program of the loaded drawing, made again whenever what it depends
// on changes: the drawing was loaded, the program is about to be saved
// ("Uložit 3D"), machining starts, the reference point or the tool
// parameters changed. Each of those events makes one call of
// RegenerateToolpaths. Also the time estimate of the loaded data.

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Paths.h"
#include "link/UniLog.h"
#include "nc/TimeEstimate.h"
#include "nc/Toolpath.h"
#include "shell/MachineState.h"

namespace tessil {

// Reads "Gcode.cfg", then generates state.NcProgram from the work list with
// the tool table, the common parameters, the machine's position and top and
// "Vše jedním nástrojem"; each notice of the generator is shown and logged.
// Without a loaded drawing the NC program is left as it is (nothing is
// generated, the outcome says Complete).
ToolpathOutcome RegenerateToolpaths(MachineState& state, const Paths& paths, Clock& clock,
                                    Operator& op, TLog& log);

// What generation takes from the machine state.
ToolpathSettings ToolpathSettingsOf(const MachineState& state, Clock& clock);

// What the estimate takes from the machine state.
EstimateSettings EstimateSettingsOf(const MachineState& state);

// The estimate of the loaded data: of the drawing and the tool records when
// a drawing is loaded, else of the NC program.
TimeEstimate EstimateLoadedData(const MachineState& state);

}  // namespace tessil
