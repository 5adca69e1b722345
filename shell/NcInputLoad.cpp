#include "shell/NcInputLoad.h"

#include <filesystem>
#include <system_error>

#include "base/Operator.h"
#include "base/Paths.h"
#include "link/UniLog.h"
#include "nc/NcView.h"
#include "shell/MachineState.h"

namespace tessil {

namespace fs = std::filesystem;

namespace {

// The view of a program that was read to its end.
void ShowProgram(MachineState& state) {
  BuildNcView(state.NcProgram, state);
}

}  // namespace

NcInputResult ReloadNcInput(MachineState& state, const std::string& fileName, NcInputKind chosen,
                            const Paths& paths, Operator& op, TLog& log,
                            const LoadProgress& progress) {
  NcInputResult result;
  NcInputKind kind = NcInputKindOf(fileName, chosen, state.GcodeCfg.Extenze);
  if (kind == NcInputKind::Gcode) {
    Reload3DResult plain = Reload3D(state, fileName, paths, op, log, progress);
    result.loaded = plain.loaded;
    static_cast<TranslateOutcome&>(result.outcome) = plain.outcome;
    result.ignored = std::move(plain.ignored);
    result.extent = plain.extent;
    return result;
  }

  log.Event("Parse NC");
  std::string name = fileName;
  if (LowerExtension(name).empty()) name += ".nc";
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(name), ec)) return result;
  result.loaded = true;

  if (progress) progress("Načítám soubor", 0);
  TranslateProgress reading;
  if (progress) reading = [&progress](int p) { progress("Načítám soubor", p); };
  GcodeJob job{state.GcodeCfg,  GcodeSettingsOf(state), state.NcProgram,
               state.WorkPlane, state.GcodeNoAFeed,     result.ignored};
  result.outcome =
      TranslateNcInput(fs::path(name), kind, job, result.warnings, paths, op, log, reading);
  if (result.outcome.status == TranslateStatus::IncompleteFirstMove) {
    ShowMessage(op, FirstMoveMessage(result.outcome.tool), PromptKind::Error);
    log.Event("Error:Data3d FirstMove T" + std::to_string(result.outcome.tool));
  }
  if (!result.outcome.Stopped()) ShowProgram(state);
  result.extent = ProgramExtent(state.NcProgram);

  if (progress) progress("Vytvářím kontrolní soubor", 0);
  log.Event("Control.NC");
  TranslateProgress writing;
  if (progress) writing = [&progress](int p) { progress("Vytvářím kontrolní soubor", p); };
  if (std::optional<IoError> error =
          WriteNcProgram(state.NcProgram, Paths::InWorkingDir(kControlNcName), writing)) {
    ShowIoError(op, *error);
  }
  return result;
}

NcInputResult LoadNcInput(MachineState& state, const std::string& fileName, NcInputKind chosen,
                          const Paths& paths, Operator& op, TLog& log,
                          const LoadProgress& progress) {
  state.WorkPlane = 1;
  state.JmNastroje.fill("???");
  log.Event("Data3D Open:" + fileName);
  return ReloadNcInput(state, fileName, chosen, paths, op, log, progress);
}

}  // namespace tessil
