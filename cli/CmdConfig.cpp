// tessil-cli config FILE [--check]: reads a machine parameter file as Tessil
// does at start-up and prints the parameters as the program understood them,
// in the file's own form. With --check, every line that was ignored or
// refused goes to standard error with its line number and the reason.

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "base/Paths.h"
#include "cli/CliCommand.h"
#include "cli/ConsoleOperator.h"
#include "config/HostSettings.h"
#include "config/MachineParamFile.h"
#include "drawing/GlobalSetup.h"
#include "shell/StateSlices.h"

namespace tessil::cli {

namespace {

int RunConfig(const std::vector<std::string>& args) {
  std::string file;
  bool check = false;
  for (const std::string& arg : args) {
    if (arg == "--check") {
      check = true;
    } else if (file.empty() && !arg.empty() && arg[0] != '-') {
      file = arg;
    } else {
      std::cerr << "usage: tessil-cli config FILE [--check]\n";
      return 2;
    }
  }
  if (file.empty()) {
    std::cerr << "usage: tessil-cli config FILE [--check]\n";
    return 2;
  }

  // The state as start-up has it before the file: the reference points of the
  // main window's creation, the setup defaults, the host settings, the
  // defaults of every parameter.
  MachineState state;
  state.RefBodGlob = {0, 0, -5, 0};
  std::error_code ec;
  SetSetupDefaults(state.Setup, state.Layers, std::filesystem::current_path(ec).string());
  DiagnosticList diag;
  Paths paths = Paths::FromEnvironment();
  ReadHostSettings(ConfigSlice(state), paths.InExeDir(kHostFileName), &diag);
  InitParam(ConfigSlice(state));

  ConsoleOperator op;
  ParamReadOptions options;
  options.op = &op;
  options.diag = &diag;
  int readError = 0;
  options.readError = &readError;
  if (!FileToParam(ConfigSlice(state), file, options)) {
    std::cerr << "tessil-cli config: cannot read " << file << ": " << std::strerror(readError)
              << '\n';
    return 1;
  }
  for (const std::string& line : ParamLines(ConfigSlice(state))) std::cout << line << '\n';
  std::cout.flush();
  if (check) {
    for (const Diagnostic& d : diag.items) {
      std::cerr << d.file << ':' << d.line << ": " << d.reason;
      if (!d.text.empty()) std::cerr << ": " << d.text;
      std::cerr << '\n';
    }
  }
  return std::cout ? 0 : 1;
}

const CliRegistrar kConfig({"config",
                            "FILE [--check]  print a machine parameter file as Tessil reads it; "
                            "--check lists ignored and refused lines",
                            RunConfig});

}  // namespace

}  // namespace tessil::cli
