// tessil-cli send [--cfg FILE] [--blocks] [--trace] CMD...: connects to the
// controller as Tessil does at start-up, with the link settings of the
// program folder's machine parameter file (or FILE), and sends each command
// (address letter + command text, as SendCommand takes it). Each command
// prints one line: the command, its result code and the answer, tab
// separated, and "LinkFailed" when it failed for good; the first such command
// ends the run with status 1. With --blocks motion commands are collected into
// blocks, and whatever is kept at the end goes with an empty command.

#include <iostream>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Paths.h"
#include "base/TextFile.h"
#include "cli/CliCommand.h"
#include "cli/CliMessages.h"
#include "cli/CliSetup.h"
#include "cli/ConsoleOperator.h"
#include "link/UniLog.h"
#include "shell/MachineState.h"
#include "workshop/Workshop.h"

namespace tessil::cli {

namespace {

constexpr const char* kUsage = "usage: tessil-cli send [--cfg FILE] [--blocks] [--trace] CMD...\n";

int RunSend(const std::vector<std::string>& args) {
  std::string cfg;
  bool blocks = false;
  bool trace = false;
  std::vector<std::string> commands;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--cfg" && i + 1 < args.size()) {
      cfg = args[++i];
    } else if (options && arg == "--blocks") {
      blocks = true;
    } else if (options && arg == "--trace") {
      trace = true;
    } else if (options && arg == "--") {
      options = false;
    } else if (options && arg.starts_with("--")) {
      std::cerr << kUsage;
      return 2;
    } else {
      commands.push_back(arg);
    }
  }
  if (commands.empty()) {
    std::cerr << kUsage;
    return 2;
  }

  Paths paths = Paths::FromEnvironment();
  MachineState state;
  ConsoleOperator op;
  if (!ReadMachineSetup(state, paths, cfg, op, "send")) return 1;

  SystemClock clock;
  TLog log(paths, clock, &op);
  NoPump pump;
  Workshop shop(state, log, paths, clock, op, pump);
  state.Line.ShowLinkErrors = true;
  std::cerr << "tessil-cli send: " << ConnectingLine(state.Link) << std::endl;
  if (!*shop.Connect(false)) {
    std::cerr << "tessil-cli send: " << NoAnswerLine(state.Link) << '\n';
    shop.Disconnect();
    return 1;
  }
  state.Line.BlockEnabled = blocks;

  // Commands and answers are wire text (Windows-1250); the terminal takes UTF-8.
  auto send = [&](const std::string& command) {
    int code = *shop.SendCommand(command);
    std::cout << (command.empty() ? "\"\"" : Cp1250ToUtf8(command)) << '\t' << code << '\t'
              << Cp1250ToUtf8(state.Line.LastAnswer);
    if (state.Line.LinkFailed) std::cout << "\tLinkFailed";
    std::cout << '\n';
    return !state.Line.LinkFailed;
  };
  bool good = true;
  for (const std::string& command : commands) {
    good = send(command);
    if (!good) break;
  }
  if (good && (state.Line.BlockCount > 0 || state.Line.BlockPending)) good = send("");
  std::cout.flush();
  if (!good) std::cerr << "tessil-cli send: " << LinkFailedLine(state.Link) << '\n';

  if (trace) {
    log.ForEachLine([](const std::string& line) { std::cerr << DumpLine(line) << '\n'; });
  }
  shop.Disconnect();
  return good ? 0 : 1;
}

const CliRegistrar kSend({"send",
                          "[--cfg FILE] [--blocks] [--trace] CMD...  send commands to the "
                          "controller and print each code and answer",
                          RunSend});

}  // namespace

}  // namespace tessil::cli
