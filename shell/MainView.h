#pragma once
// The 2D view of the main window over the global state: what it draws (the
// work list over the machine's travel, shifted into machine coordinates) and
// its fits to the loaded data and to the machine's travel.

#include "drawing/View2D.h"
#include "drawing/View2DRender.h"
#include "shell/MachineState.h"

namespace tessil {

// The view's menu toggles, all checked at start.
struct ViewToggles {
  bool Directions = true;  // DirectionMnu "Směry(2D)", F9
  bool Rapids = true;      // Prejezdy "Přejezdy", F8
  bool Grid = true;        // GridOnMnu "Rastr(2D)", F7
};

// Work to machine coordinates: RefBodGlob - RefBodLoc, in X and Y.
Vec2 DrawingShift(const MachineState& state);

ViewScene SceneOf(const MachineState& state, const ViewToggles& toggles);

// "Objekty" (F4): the work list's extent, or the travel when nothing is loaded.
void ZoomToObjects(View2D& view, const MachineState& state);
// "Limity" (F5): the machine's travel.
void ZoomToLimits(View2D& view, const MachineState& state);

}  // namespace tessil
