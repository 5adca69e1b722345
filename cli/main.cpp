// tessil-cli: headless entry points of Tessil for scripts, benchmarks and tests.

#include <iostream>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/CliHelp.h"

namespace tessil::cli {

namespace {

// A function-local static, so that CliRegistrar objects built during static initialisation in
// other files find the list already constructed, whatever the order in which the files are
// initialised.
std::vector<CliCommand>& Registry() {
  static std::vector<CliCommand> commands;
  return commands;
}

// On standard output and status 0 when asked for, on standard error and
// status 2 after a wrong command line.
int Usage(bool asked = false) {
  std::ostream& out = asked ? std::cout : std::cerr;
  out << "usage: tessil-cli COMMAND [ARGS]\n"
         "       tessil-cli COMMAND --help    the command's options and an example\n"
         "       tessil-cli --version\n\ncommands:\n";
  // Commands are listed in registration order; a command with no help entry shows its own usage
  // string.
  for (const CliCommand& c : Commands()) {
    if (const CommandHelp* help = FindCommandHelp(c.name)) {
      out << "  " << c.name << ' ' << help->synopsis << "\n      " << help->summary << '\n';
    } else {
      out << "  " << c.name << ' ' << c.usage << '\n';
    }
  }
  out << "\nThe program folder is TESSIL_HOME when set; for an installed tessil-cli\n"
         "$XDG_DATA_HOME/tessil (~/.local/share/tessil), made from the installation's\n"
         "share/tessil on the first start; otherwise the folder of tessil-cli.\n";
  return asked ? 0 : 2;
}

// An exact, case-sensitive name match; the first registered command of that name wins.
const CliCommand* FindCommand(const std::string& name) {
  for (const CliCommand& c : Commands()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// The command's own help, or its first wrong option, before it starts.
int RunCommand(const CliCommand& command, const std::vector<std::string>& args) {
  // A command without a help entry skips both the help check and the option check and gets its
  // arguments untouched.
  if (const CommandHelp* help = FindCommandHelp(command.name)) {
    if (AsksForHelp(*help, args)) {
      PrintCommandHelp(*help, std::cout);
      // Status 1 when the help could not be written, such as to a closed pipe.
      return std::cout.flush() ? 0 : 1;
    }
    if (std::optional<std::string> fault = CheckOptions(*help, args)) {
      std::cerr << "tessil-cli " << command.name << ": " << *fault << '\n'
                << "usage: tessil-cli " << command.name << ' ' << help->synopsis << '\n'
                << "(tessil-cli " << command.name << " --help lists the options)\n";
      return 2;
    }
  }
  return command.run(args);
}

}  // namespace

const std::vector<CliCommand>& Commands() {
  return Registry();
}

// Duplicates are not refused; FindCommand returns the first one.
CliRegistrar::CliRegistrar(CliCommand command) {
  Registry().push_back(std::move(command));
}

}  // namespace tessil::cli

int main(int argc, char** argv) {
  using namespace tessil::cli;
  // No command at all is a wrong command line: usage on standard error, status 2.
  if (argc < 2) return Usage();
  const std::string name = argv[1];
  // The arguments after the program and command names.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (name == "-h" || name == "--help") return Usage(true);
  if (name == "--version") {
    std::cout << "tessil-cli " << TESSIL_VERSION << '\n';
    return std::cout.flush() ? 0 : 1;
  }
  if (name == "help") {
    // "help COMMAND" is "COMMAND --help".
    if (args.empty()) return Usage(true);
    // An unknown name falls through: a registered command called "help" would still run, and
    // otherwise the error below is shown.
    if (const CommandHelp* help = FindCommandHelp(args[0])) {
      PrintCommandHelp(*help, std::cout);
      return std::cout.flush() ? 0 : 1;
    }
  }
  if (const CliCommand* command = FindCommand(name)) return RunCommand(*command, args);
  if (name == "help") {
    // args[0] exists here, because an empty "help" returned above.
    std::cerr << "tessil-cli help: unknown command \"" << args[0] << "\"\n";
  } else if (name.starts_with('-')) {
    std::cerr << "tessil-cli: unknown option " << name << '\n';
  } else {
    std::cerr << "tessil-cli: unknown command \"" << name << "\"\n";
  }
  return Usage();
}
