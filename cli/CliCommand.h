#pragma once
// The subcommands of tessil-cli. Each lives in a file of its own and registers
// itself with a static CliRegistrar, so adding one touches nothing else.

#include <string>
#include <vector>

namespace tessil::cli {

struct CliCommand {
  std::string name;   // "config", "translate", ...
  std::string usage;  // one line: arguments and what the command does
  // Arguments after the command name; returns the exit status.
  int (*run)(const std::vector<std::string>& args);
};

const std::vector<CliCommand>& Commands();

struct CliRegistrar {
  explicit CliRegistrar(CliCommand command);
};

}  // namespace tessil::cli
