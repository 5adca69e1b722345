#pragma once
// The command line of Tessil: each argument is a file name whose extension,
// compared in lower case, gives its role. Later arguments of a role replace
// earlier ones; other extensions are only echoed.

#include <string>
#include <vector>

namespace tessil {

struct CommandLine {
  std::string CfgFileName = "Default.cfg";  // ".cfg": the machine parameter file
  std::string SetFileName;                  // ".set": a tool-set file in the TOOL folder
  std::string DataFileName;                 // ".kdf", ".plt", ".nc": data to load at start
  std::string CmdLineEcho;                  // "  arg1  arg2 ...", shown in the start-up question
};

// `args` without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace tessil
