/*
 * Sorts each argument into the config, tool-set or data file slot by its lower-case extension, and
 * echoes every argument.
 */
#include "shell/CommandLine.h"

#include "base/Paths.h"

namespace tessil {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cmd;
  for (const std::string& arg : args) {
    // The echo comes before the extension check, so arguments of no known role still show in it.
    cmd.CmdLineEcho += "  " + arg;
    std::string ext = LowerExtension(arg);
    if (ext == ".cfg") {
      cmd.CfgFileName = arg;
    } else if (ext == ".set") {
      cmd.SetFileName = arg;
    } else if (ext == ".kdf" || ext == ".plt" || ext == ".nc") {
      cmd.DataFileName = arg;
    }
  }
  return cmd;
}

}  // namespace tessil
