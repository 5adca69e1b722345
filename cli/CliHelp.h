#pragma once
// The help of each tessil-cli command (its synopsis, one line per option, an
// example) and the check of a command line against the options the command
// takes, so that a mistyped option is named instead of a bare usage line.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessil::cli {

struct CliOption {
  // "--check", "-o", or "--on-interrupt=" for an option whose value follows
  // the "=" in the same word.
  std::string name;
  std::string value;  // the value's placeholder ("FILE"); empty for a switch
  std::string help;   // one line
  // The values the option takes, when it takes only these.
  std::vector<std::string> choices;
};

struct CommandHelp {
  std::string name;      // the command, as registered
  std::string synopsis;  // the arguments: "FILE [-o OUT] [--fc16]"
  std::string summary;   // one line: what the command does
  std::vector<CliOption> options;
  std::string example;  // a command line as typed, "tessil-cli ..."
  // False when the arguments may begin with "-" as data (a formula "-3+4"):
  // then only "--help" is taken as an option.
  bool checkOptions = true;
};

// The help of `command`, or nothing for a command without one.
const CommandHelp* FindCommandHelp(std::string_view command);

// The command's help as `tessil-cli COMMAND --help` prints it.
void PrintCommandHelp(const CommandHelp& help, std::ostream& out);

// True when the command line asks for the command's help ("--help", or "-h"
// where options are checked) before any "--".
bool AsksForHelp(const CommandHelp& help, const std::vector<std::string>& args);

// The first fault of the command line against the command's options, as one
// line without the program name: "unknown option --foo", "option --cfg needs
// a value (FILE)", "option --on-interrupt takes park, stop, reference or
// continue, not x". Nothing when every option is known; a "--" ends the
// options.
std::optional<std::string> CheckOptions(const CommandHelp& help,
                                        const std::vector<std::string>& args);

}  // namespace tessil::cli
