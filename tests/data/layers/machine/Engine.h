// Still on its way onto its own slices.
#include "shell/MachineState.h"
