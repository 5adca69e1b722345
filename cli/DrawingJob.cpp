/*
 * Turns a drawing file into the NC program that the run and estimate commands use. ReadDataSetup
 * sets up the state first. LoadDrawingJob then reads the drawing and an optional tool set, and
 * chooses which layers are machined. LoadRunProgram picks a path by file extension: G-code goes
 * through Workshop::Translate, and a drawing is loaded and then generated by RegenerateToolpaths.
 * Failures come back to the run as LineRefused.
 */
#include "cli/DrawingJob.h"

#include <charconv>
#include <filesystem>
#include <iostream>

#include "cli/CliSetup.h"
#include "config/MachineParamFile.h"
#include "drawing/GlobalSetup.h"
#include "drawing/ToolsBlock.h"
#include "shell/DrawingFiles.h"
#include "shell/StateSlices.h"
#include "shell/Toolpaths.h"

namespace tessil::cli {

bool IsDrawingFile(std::string_view file) {
  const std::string ext = LowerExtension(file);
  return ext == ".kdf" || ext == ".plt";
}

// "4,5" gives {4, 5}. Empty text, "4,", "0", "4x" or a number above kToolCount returns false, and
// the list may then hold the numbers already read.
bool ParseLayers(const std::string& text, std::vector<int>& layers) {
  layers.clear();
  size_t at = 0;
  // The <= lets an empty piece after a trailing comma reach from_chars, which rejects it.
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    int n = 0;
    const char* first = text.data() + at;
    const char* last = text.data() + comma;
    auto [end, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || end != last || n < 1 || n > kToolCount) return false;
    layers.push_back(n);
    at = comma + 1;
  }
  return !layers.empty();
}

bool ReadDataSetup(MachineState& state, const Paths& paths, Operator& op,
                   std::string_view command) {
  std::error_code ec;
  SetSetupDefaults(state.Setup, state.Layers, std::filesystem::current_path(ec).string());
  // Without a parameter file every parameter takes its default and the call succeeds; only a file
  // that exists can make it fail.
  if (!std::filesystem::exists(paths.InExeDir(state.CfgFileName), ec)) {
    InitParam(ConfigSlice(state));
    return true;
  }
  return ReadMachineSetup(state, paths, "", op, command);
}

bool LoadDrawingJob(MachineState& state, const std::string& file, const DrawingJobOptions& options,
                    const Paths& paths, Operator& op, TLog& log, std::string_view command) {
  // Layer defaults are set only while layer 1 has no name, so names already set are kept.
  if (state.Layers[1].Name.empty()) SetLayerDefaults(state.Layers);
  InitTool(state.Tools, state.Common);
  if (state.Fonts.Count() == 0) LoadStartupFonts(state.Fonts, paths);
  Load2DRequest request;
  request.fileName = file;
  if (!Load2D(state, request, op, log).loaded) {
    std::cerr << "tessil-cli " << command << ": " << file << ": not read\n";
    return false;
  }
  if (!options.toolSet.empty()) {
    const std::filesystem::path set = ToolSetPath(paths, options.toolSet);
    std::error_code ec;
    // A tool set given as an existing path is used as is; otherwise the name is looked up through
    // ToolSetPath.
    const std::filesystem::path path =
        std::filesystem::exists(options.toolSet, ec) ? std::filesystem::path(options.toolSet) : set;
    if (!ReadTools(path, state.Tools, state.Common)) {
      std::cerr << "tessil-cli " << command << ": cannot read the tool set " << path.string()
                << '\n';
      return false;
    }
    log.Event("Set Load:" + path.string());
  }
  // An empty layer list switches every layer on; otherwise only the listed layers are machined.
  for (int n = 1; n <= kToolCount; ++n) state.Layers[n].Machine = options.layers.empty();
  for (int n : options.layers) state.Layers[n].Machine = true;
  return true;
}

TranslateOutcome LoadRunProgram(const std::string& file, Workshop& shop,
                                std::vector<std::string>& ignored, MachineState& state,
                                const Paths& paths, Clock& clock, Operator& op, TLog& log) {
  if (!IsDrawingFile(file)) {
    OpResult<TranslateResult> read = shop.Translate(file, NcInputKind::Gcode);
    ignored = read->Ignored;
    return read->Outcome;
  }
  TranslateOutcome outcome;
  if (!LoadDrawingJob(state, file, {}, paths, op, log, "run")) {
    outcome.status = TranslateStatus::LineRefused;
    return outcome;
  }
  const ToolpathOutcome generated = RegenerateToolpaths(state, paths, clock, op, log);
  if (!generated.Complete) {
    outcome.status = TranslateStatus::LineRefused;
    return outcome;
  }
  bool any = false;
  for (bool used : generated.Used) any |= used;
  // When no tool is used, the program is emptied, so the run finds nothing to do.
  if (!any) state.NcProgram.Clear();
  return outcome;
}

}  // namespace tessil::cli
