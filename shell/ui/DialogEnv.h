#pragma once
// What the settings dialogs work with: the state they edit, the program's
// folder, the log, the operator's boxes and the clock (for the toolpaths
// made again after a change).

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Paths.h"
#include "link/UniLog.h"
#include "shell/MachineState.h"

namespace tessil {

struct DialogEnv {
  MachineState& state;
  const Paths& paths;
  TLog& log;
  Operator& op;
  Clock& clock;
};

}  // namespace tessil
