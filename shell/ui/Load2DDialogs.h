#pragma once
// "Načíst 2D" after the open dialog: a plot (.plt) asks for its scale and
// placement before it is read, a drawing for its placement; then the file is
// loaded and the toolpaths are made again.

#include <string>

#include "shell/DrawingFiles.h"
#include "shell/ui/DialogEnv.h"

class QWidget;

namespace tessil {

// Nothing is loaded when the HPGL dialog is cancelled.
Load2DResult Load2DWithDialogs(QWidget* parent, const DialogEnv& env, const std::string& fileName);

}  // namespace tessil
