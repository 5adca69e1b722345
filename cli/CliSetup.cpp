#include "cli/CliSetup.h"

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "cli/CliMessages.h"
#include "config/HostSettings.h"
#include "config/MachineParamFile.h"
#include "shell/StateSlices.h"

namespace tessil::cli {

namespace {

// `--cfg NAME` as every command-line tool takes a file: relative to the
// current folder. Without it, the program folder's default file.
std::filesystem::path CfgPath(const Paths& paths, const MachineState& state,
                              const std::string& name) {
  if (name.empty()) return paths.InExeDir(state.CfgFileName);
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(name, ec);
  return ec ? std::filesystem::path(name) : path;
}

}  // namespace

bool ReadMachineSetup(MachineState& state, const Paths& paths, const std::string& cfg, Operator& op,
                      std::string_view command) {
  ReadHostSettings(ConfigSlice(state), paths.InExeDir(kHostFileName));
  InitParam(ConfigSlice(state));
  const std::filesystem::path cfgPath = CfgPath(paths, state, cfg);
  ParamReadOptions options;
  options.op = &op;
  int readError = 0;
  options.readError = &readError;
  if (FileToParam(ConfigSlice(state), cfgPath, options)) return true;
  std::cerr << "tessil-cli " << command << ": machine parameter file "
            << FileProblem(cfgPath.string(), readError) << '\n';
  // A name that was meant in the program folder, as Tessil's own files are.
  std::error_code ec;
  const std::filesystem::path own = paths.InExeDir(cfg);
  if (!cfg.empty() && readError == ENOENT && std::filesystem::is_regular_file(own, ec)) {
    std::cerr << "(--cfg is taken from the current folder; the program folder's file is --cfg "
              << own.string() << ")\n";
  }
  return false;
}

}  // namespace tessil::cli
