/*
 * Builds what the 2D view draws and fits from the machine state. The scene and the objects fit
 * both use DrawingShift, the work frame's X and Y shift, so drawn entities and the fit rectangle
 * share machine coordinates.
 */
#include "shell/MainView.h"

namespace tessil {

Vec2 DrawingShift(const MachineState& state) {
  const Vec4 shift = WorkFrameOf(state).Shift();
  return {shift.X, shift.Y};
}

ViewScene SceneOf(const MachineState& state, const ViewToggles& toggles) {
  ViewScene scene;
  // The scene keeps pointers into the state record, so it must not outlive it.
  scene.Entities = &state.WorkList;
  scene.Layers = &state.Layers;
  scene.BackColor = state.Setup.BackColor;
  scene.OutLimColor = state.Setup.OutLimColor;
  scene.GridColor = state.Setup.GridColor;
  scene.GridDist = state.Setup.GridDist;
  scene.Limit = {state.Limit.X, state.Limit.Y};
  scene.Shift = DrawingShift(state);
  scene.Tool = {state.MachinePos.X, state.MachinePos.Y};
  scene.Directions = toggles.Directions;
  scene.Rapids = toggles.Rapids;
  scene.Grid = toggles.Grid;
  return scene;
}

void ZoomToObjects(View2D& view, const MachineState& state) {
  view.Fit(ObjectsRect(state.WorkList, DrawingShift(state), {state.Limit.X, state.Limit.Y}));
}

void ZoomToLimits(View2D& view, const MachineState& state) {
  view.Fit(LimitsRect({state.Limit.X, state.Limit.Y}));
}

}  // namespace tessil
