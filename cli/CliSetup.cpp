/*
 * Reads the machine set-up for the subcommands that drive the machine. ReadMachineSetup takes the
 * host settings, then every parameter's default, then the parameter file that CfgPath picks, in
 * that order.
 */
#include "cli/CliSetup.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "config/HostSettings.h"
#include "config/MachineParamFile.h"
#include "shell/StateSlices.h"

namespace tessil::cli {

namespace {

std::filesystem::path CfgPath(const Paths& paths, const MachineState& state,
                              const std::string& name) {
  std::error_code ec;
  // A name found from the current folder is used as given; the error_code form of exists does not
  // throw, and any error counts as not found.
  if (!name.empty() && std::filesystem::exists(name, ec)) return name;
  // With no name given, the state's default file name is looked up in the program folder.
  return paths.InExeDir(name.empty() ? state.CfgFileName : name);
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
  // FileToParam fills this with the error code that strerror turns into the reason shown below.
  options.readError = &readError;
  if (FileToParam(ConfigSlice(state), cfgPath, options)) return true;
  std::cerr << "tessil-cli " << command << ": cannot read " << cfgPath.string() << ": "
            << std::strerror(readError) << '\n';
  return false;
}

}  // namespace tessil::cli
