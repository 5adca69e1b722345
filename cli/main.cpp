// tessil-cli: headless entry points of Tessil for scripts, benchmarks and tests.

#include <iostream>
#include <string>
#include <vector>

#include "cli/CliCommand.h"

namespace tessil::cli {

namespace {

std::vector<CliCommand>& Registry() {
  static std::vector<CliCommand> commands;
  return commands;
}

// On standard output and status 0 when asked for, on standard error and
// status 2 after a wrong command line.
int Usage(bool asked = false) {
  std::ostream& out = asked ? std::cout : std::cerr;
  out << "usage: tessil-cli COMMAND [ARGS]\n\ncommands:\n";
  for (const CliCommand& c : Commands()) out << "  " << c.name << ' ' << c.usage << '\n';
  out << "\nThe program folder is TESSIL_HOME when set; for an installed tessil-cli\n"
         "$XDG_DATA_HOME/tessil (~/.local/share/tessil), made from the installation's\n"
         "share/tessil on the first start; otherwise the folder of tessil-cli.\n";
  return asked ? 0 : 2;
}

}  // namespace

const std::vector<CliCommand>& Commands() { return Registry(); }

CliRegistrar::CliRegistrar(CliCommand command) { Registry().push_back(std::move(command)); }

}  // namespace tessil::cli

int main(int argc, char** argv) {
  using namespace tessil::cli;
  if (argc < 2) return Usage();
  std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") return Usage(true);
  for (const CliCommand& c : Commands()) {
    if (c.name == name) return c.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::cerr << "tessil-cli: unknown command \"" << name << "\"\n";
  return Usage();
}
