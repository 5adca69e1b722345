// A window may include what it shows.
#include <QWidget>
#include "shell/MachineState.h"
