// A reader that reaches for the whole state record.
#include "nc/Reader.h"
#include "shell/MachineState.h"
