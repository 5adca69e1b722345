#pragma once
// "Načíst 3D" for every kind of NC input: plain G-code, the parametric FC16
// dialect (its filter chosen in the open dialog) and NCP files (by their
// extension). The file is translated into the NC program, shown when it was
// read to its end, and written to "Control.nc" in the working folder (also
// after a stop).

#include <string>
#include <vector>

#include "nc/NcExtent.h"
#include "nc/NcFiles.h"
#include "nc/NcInput.h"

namespace tessil {

struct MachineState;
class Operator;
class Paths;
class TLog;

using NcInputResult = Reload3DResult;

// Reload3D for every kind (`chosen`: the filter of the open dialog). A name
// without extension gets ".nc"; a file that does not exist loads nothing
// and says nothing.
NcInputResult ReloadNcInput(MachineState& state, const std::string& fileName, NcInputKind chosen,
                            const Paths& paths, Operator& op, TLog& log,
                            const LoadProgress& progress = {}, const bool* cancel = nullptr);

// After the open dialog: the plane back to XY, every tool name "???", the
// log line "Data3D Open:", then ReloadNcInput.
NcInputResult LoadNcInput(MachineState& state, const std::string& fileName, NcInputKind chosen,
                          const Paths& paths, Operator& op, TLog& log,
                          const LoadProgress& progress = {});

}  // namespace tessil
