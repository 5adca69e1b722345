/*
 * Collects from the machine state the settings that toolpath generation and time estimation need,
 * and runs both on the loaded data. RegenerateToolpaths writes the generated program into the
 * state and reports each generator notice.
 */
#include "shell/Toolpaths.h"

#include "nc/GcodeConfig.h"

namespace tessil {

ToolpathSettings ToolpathSettingsOf(const MachineState& state, Clock& clock) {
  ToolpathSettings settings;
  settings.Start = WorkPos(state);
  // The top Z comes from the work frame's machine origin, while the start is the current work
  // position.
  settings.MachineTopZ = WorkFrameOf(state).MachineOrigin().Z;
  settings.VzdalenostPriblizeni = state.Params.VzdalenostPriblizeni;
  settings.AllOneTool = state.Engine.AllOneTool;
  settings.SourceName = state.DataName;
  settings.Now = clock.Now();
  return settings;
}

ToolpathOutcome RegenerateToolpaths(MachineState& state, const Paths& paths, Clock& clock,
                                    Operator& op, TLog& log) {
  // Without a drawing, a default outcome is returned and neither the NC program nor Gcode.cfg is
  // touched.
  if (state.MainList.Empty()) return {};
  // Read again on each call, so changes to the file take effect at the next generation.
  LoadGcodeCfg(state.GcodeCfg, paths, op, log);
  const ToolpathJob job{state.WorkList, state.Layers,   state.Tools,
                        state.Common,   state.GcodeCfg, ToolpathSettingsOf(state, clock),
                        state.NcProgram};
  ToolpathOutcome outcome = GenerateProgram(job);
  // No generated move carries an A word.
  state.GcodeNoAFeed = true;
  for (const Notice& notice : outcome.Notices) {
    // A notice with empty text is only logged.
    if (!notice.text.empty()) ShowMessage(op, notice.text, PromptKind::Error);
    log.Event(notice.logTag);
  }
  return outcome;
}

EstimateSettings EstimateSettingsOf(const MachineState& state) {
  EstimateSettings settings;
  // The estimate starts from the machine origin, not from the current position that generation
  // uses.
  settings.Start = WorkFrameOf(state).MachineOrigin();
  settings.Rychloposuv = state.Common.Rychloposuv;
  settings.DefaultFeed = state.Params.DefaultPosuv;
  settings.LowestFeed = state.Params.MinStepRate;
  settings.EngineRapid = state.Params.DefaultRychloposuv;
  settings.Vmax = state.Params.Vmax;
  return settings;
}

TimeEstimate EstimateLoadedData(const MachineState& state) {
  const EstimateSettings settings = EstimateSettingsOf(state);
  if (!state.MainList.Empty()) {
    return EstimateDrawing(state.WorkList, state.Layers, state.Tools, state.Common, settings);
  }
  return EstimateProgram(state.NcProgram, settings);
}

}  // namespace tessil
