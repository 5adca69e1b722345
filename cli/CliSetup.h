#pragma once
// The start-up reading shared by the subcommands that drive the machine.

#include <string>
#include <string_view>

#include "base/Operator.h"
#include "base/Paths.h"
#include "shell/MachineState.h"

namespace tessil::cli {

// As Tessil starts: the host settings (the link), then every parameter's
// default, then the machine parameter file of `--cfg NAME` (a relative NAME
// from the current folder), without NAME the program folder's default file
// (MachineState::CfgFileName). False, with "tessil-cli COMMAND: cannot read
// the machine parameter file FILE..." and the reason on standard error, when
// that file cannot be read (missing, a folder, no permission).
bool ReadMachineSetup(MachineState& state, const Paths& paths, const std::string& cfg, Operator& op,
                      std::string_view command);

}  // namespace tessil::cli
