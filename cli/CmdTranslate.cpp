// tessil-cli translate FILE [-o OUT] [--fc16]: translates a G-code file the
// way Tessil loads it, with "Gcode.cfg" and the machine parameter file of the
// program folder, and writes the NC program (default: "Control.nc" in the
// current folder; never the input itself). --fc16 reads the parametric FC16
// dialect, a *.ncp file is read as NCP. Lines not understood (with their
// numbers) and FC16 warnings are listed on standard error, a one-line
// summary on standard output. A stopped translation writes nothing and, like
// a file that cannot be read, exits with status 1.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "base/Clock.h"
#include "base/Paths.h"
#include "cli/CliCommand.h"
#include "cli/CliMessages.h"
#include "cli/ConsoleOperator.h"
#include "config/MachineParamFile.h"
#include "link/UniLog.h"
#include "nc/NcFiles.h"
#include "nc/NcInput.h"
#include "shell/MachineState.h"
#include "shell/StateSlices.h"
#include "workshop/Workshop.h"

namespace tessil::cli {

namespace {

int Translate(const std::vector<std::string>& args) {
  std::string input;
  std::string output;
  bool fc16 = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--fc16") {
      fc16 = true;
    } else if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (input.empty() && !args[i].empty() && args[i][0] != '-') {
      input = args[i];
    } else {
      std::cerr << "usage: tessil-cli translate FILE [-o OUT] [--fc16]\n";
      return 2;
    }
  }
  if (input.empty()) {
    std::cerr << "usage: tessil-cli translate FILE [-o OUT] [--fc16]\n";
    return 2;
  }
  ConsoleOperator op;
  if (std::optional<int> status = RefuseUnreadable("translate", input)) return *status;
  // The output never goes over the file being read (a G-code file named
  // Control.nc in this folder).
  std::filesystem::path target =
      output.empty() ? Paths::InWorkingDir(kControlNcName) : std::filesystem::path(output);
  std::error_code ec;
  if (std::filesystem::equivalent(target, input, ec)) {
    std::cerr << "tessil-cli translate: " << target.string()
              << " is the input file; give another with -o\n";
    return 2;
  }

  Paths paths = Paths::FromEnvironment();
  SystemClock clock;
  TLog log(paths, clock, &op);
  MachineState state;
  // The machine parameters and the setup block (InputFiltr) of the program
  // folder; without a machine position the translation starts at the
  // machine origin, as Tessil does when the controller is not connected.
  InitParam(ConfigSlice(state));
  ParamReadOptions options;
  options.op = &op;
  FileToParam(ConfigSlice(state), paths.InExeDir(state.CfgFileName), options);

  bool terminal = isatty(STDERR_FILENO) != 0;
  int shown = -1;
  TranslateProgress progress;
  if (terminal) {
    progress = [&shown](int percent) {
      if (percent == shown) return true;
      shown = percent;
      std::fprintf(stderr, "\rNačítám soubor %3d %%", percent);
      std::fflush(stderr);
      return true;
    };
  }

  NcInputKind kind = fc16                              ? NcInputKind::Fc16
                     : LowerExtension(input) == ".ncp" ? NcInputKind::Ncp
                                                       : NcInputKind::Gcode;
  NoPump pump;
  Workshop shop(state, log, paths, clock, op, pump);
  OpResult<TranslateResult> read = shop.Translate(input, kind, progress);
  const NcInputOutcome& outcome = read->Outcome;
  const std::vector<std::string>& ignored = read->Ignored;
  const std::vector<std::string>& warnings = read->Warnings;
  if (terminal && shown >= 0) std::fprintf(stderr, "\r%*s\r", 24, "");
  if (outcome.status == TranslateStatus::Missing) {
    // Gone or locked since the look above: nothing was read.
    ShowIoError(op, CheckReadable(input).value_or(IoError{input, EIO, "read"}));
    return 1;
  }
  if (outcome.status == TranslateStatus::IncompleteFirstMove)
    ReportFirstMove("translate", outcome, log);

  if (!ignored.empty()) {
    std::cerr << "Ignorované Gkódy:\n";
    for (const std::string& line : ignored) std::cerr << line << '\n';
  }
  for (const std::string& line : warnings) std::cerr << line << '\n';

  // A stopped translation writes nothing: half a program must not pass for one.
  if (outcome.Stopped()) return 1;
  if (std::optional<IoError> error = WriteNcProgram(state.NcProgram, target)) {
    ShowIoError(op, *error);
    return 1;
  }
  std::cout << TranslateSummary(input, CountFileLines(input), state.NcProgram.Size(),
                                ignored.size(), target.string())
            << std::endl;
  return std::cout ? 0 : 1;
}

const CliRegistrar kTranslate{
    {"translate",
     "FILE [-o OUT] [--fc16]  translate G-code into an NC program (default OUT: Control.nc\n"
     "                  here), with Gcode.cfg and the machine parameters of the program folder;\n"
     "                  --fc16: the FC16 dialect; *.ncp files are read as NCP",
     Translate}};

}  // namespace

}  // namespace tessil::cli
