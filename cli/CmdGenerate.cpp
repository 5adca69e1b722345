// tessil-cli generate FILE.kdf|FILE.plt [-o OUT.nc] [--tools FILE.set]
// [--layers N,...]: the NC program of a drawing, generated as Tessil does
// after loading it, with the machine parameters of the program folder and
// the machine standing at its origin. Every tool layer that holds an entity
// is machined (--layers: only those named); --tools takes the tools from a
// tool set instead of the drawing. The program goes to OUT (default
// "Control.nc" in the current folder). Points and polylines skipped under
// clamps are counted on standard error; a tool or clamp that cannot be used
// stops generation with its message and exit status 1.

#include <cerrno>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "base/Clock.h"
#include "base/Paths.h"
#include "cli/CliCommand.h"
#include "cli/ConsoleOperator.h"
#include "cli/DrawingJob.h"
#include "link/UniLog.h"
#include "nc/NcFiles.h"
#include "shell/Toolpaths.h"

namespace tessil::cli {

namespace {

constexpr const char* kUsage =
    "usage: tessil-cli generate FILE.kdf|FILE.plt [-o OUT.nc] [--tools FILE.set] "
    "[--layers N,...]\n";

int Generate(const std::vector<std::string>& args) {
  std::string input;
  std::string output;
  DrawingJobOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i] == "--tools" && i + 1 < args.size()) {
      options.toolSet = args[++i];
    } else if (args[i] == "--layers" && i + 1 < args.size()) {
      if (!ParseLayers(args[++i], options.layers)) {
        std::cerr << kUsage;
        return 2;
      }
    } else if (input.empty() && !args[i].empty() && args[i][0] != '-') {
      input = args[i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (input.empty() || !IsDrawingFile(input)) {
    std::cerr << kUsage;
    return 2;
  }
  ConsoleOperator op;
  if (std::optional<IoError> error = CheckReadable(input)) {
    if (error->code == ENOENT) {
      std::cerr << "tessil-cli generate: " << input << ": no such file\n";
      return 2;
    }
    ShowIoError(op, *error);
    return 1;
  }
  const std::filesystem::path target =
      output.empty() ? Paths::InWorkingDir(kControlNcName) : std::filesystem::path(output);

  const Paths paths = Paths::FromEnvironment();
  SystemClock clock;
  TLog log(paths, clock, &op);
  MachineState state;
  if (!ReadDataSetup(state, paths, op, "generate")) return 1;
  if (!LoadDrawingJob(state, input, options, paths, op, log, "generate")) return 1;

  const ToolpathOutcome outcome = RegenerateToolpaths(state, paths, clock, op, log);
  if (outcome.PointsUnderClamp > 0 || outcome.PlinesUnderClamp > 0) {
    std::cerr << "tessil-cli generate: skipped under clamps: " << outcome.PointsUnderClamp
              << (outcome.PointsUnderClamp == 1 ? " point, " : " points, ")
              << outcome.PlinesUnderClamp
              << (outcome.PlinesUnderClamp == 1 ? " polyline\n" : " polylines\n");
  }
  bool any = false;
  for (bool used : outcome.Used) any |= used;
  if (!any) {
    ShowMessage(op, "Není co obrábět", PromptKind::Error);
    log.Event("Error:No data");
    return 1;
  }
  if (std::optional<IoError> error = WriteNcProgram(state.NcProgram, target)) {
    ShowIoError(op, *error);
    return 1;
  }
  std::cerr << "tessil-cli generate: " << state.NcProgram.Size() << " NC lines to "
            << target.string() << '\n';
  return outcome.Complete ? 0 : 1;
}

const CliRegistrar kGenerate{
    {"generate",
     "FILE.kdf|FILE.plt [-o OUT.nc] [--tools FILE.set] [--layers N,...]\n"
     "                  the NC program of a drawing (default OUT: Control.nc here): every\n"
     "                  tool layer with entities, or those of --layers; --tools: a tool set",
     Generate}};

}  // namespace

}  // namespace tessil::cli
