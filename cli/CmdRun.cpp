// tessil-cli run [--cfg FILE] [--reference] FILE: runs an NC or G-code
// program on the machine that the program folder's machine parameter file
// (or FILE given with --cfg) describes. The program is translated first, as
// Tessil loads it, and refused before anything moves when its data leave the
// machine's travel. With --reference the reference runs and the park come
// first. Standard error shows where the link goes and the progress
// (RunProgress.h); Ctrl+C stops the machine at once and a manual tool change
// is asked on the terminal (RunControls.h). An interrupt lifts Z and asks on
// the terminal what to do (ConsoleInterrupt.h); --on-interrupt=park|stop|
// reference|continue answers without asking, and without a terminal and
// without the option the run ends without moving.
//
// Standard output gets one line at the end: the result and the machine
// position. Exit status 0 when the program ran (or was ended on request),
// 1 when it was refused, ended at an interrupt ("interrupted"), at a tool
// change without a terminal, or on a failure (LinkFailed), 2 for bad usage.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "base/Clock.h"
#include "base/Paths.h"
#include "cli/CliCommand.h"
#include "cli/CliMessages.h"
#include "cli/CliSetup.h"
#include "cli/ConsoleInterrupt.h"
#include "cli/ConsoleOperator.h"
#include "cli/DrawingJob.h"
#include "cli/RunControls.h"
#include "cli/RunProgress.h"
#include "link/UniLog.h"
#include "machine/Engine.h"
#include "machine/TravelCheck.h"
#include "nc/NcFiles.h"
#include "shell/MachineState.h"
#include "shell/PosFormat.h"
#include "shell/StateSlices.h"
#include "workshop/Workshop.h"

namespace tessil::cli {

namespace {

constexpr const char* kUsage =
    "usage: tessil-cli run [--cfg FILE] [--reference] "
    "[--on-interrupt=park|stop|reference|continue] [--on-tool-change=continue|end] FILE\n";

volatile std::sig_atomic_t sigints = 0;  // Ctrl+C so far

void OnInterrupt(int) { sigints = sigints + 1; }

// The final word and the exit status. A run stopped from the console or at
// a tool change ended on request, whatever the engine made of it; one ended
// at a tool change nobody was asked about did not do its program.
struct RunEnd {
  const char* word;
  int status;
};

RunEnd EndOfRun(RunResult result, bool interrupted, bool stopRequested, bool endedAtToolChange,
                bool unasked) {
  // The engine ends a run stopped at an interrupt as Interrupted, one the
  // link failed under as LinkFailed; either may follow an operator's choice.
  const bool stopped = result == RunResult::LinkFailed || result == RunResult::Interrupted;
  if (stopped && endedAtToolChange) return {"ended", unasked ? 1 : 0};
  if (stopped && interrupted) {
    return stopRequested ? RunEnd{"ended", 0} : RunEnd{"interrupted", 1};
  }
  switch (result) {
    case RunResult::Completed:
      return {"completed", 0};
    case RunResult::Ended:
      return {"ended", 0};
    case RunResult::LinkFailed:
      return {"LinkFailed", 1};
    case RunResult::Refused:
      return {"refused", 1};
    case RunResult::Interrupted:
      return {"interrupted", 1};
  }
  return {"?", 1};
}

int RunProgramCommand(const std::vector<std::string>& args) {
  std::string cfg;
  std::string file;
  bool reference = false;
  std::optional<IntrChoice> onInterrupt;
  std::optional<bool> onToolChange;  // true: continue
  constexpr std::string_view kOnInterrupt = "--on-interrupt=";
  constexpr std::string_view kOnToolChange = "--on-tool-change=";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cfg" && i + 1 < args.size()) {
      cfg = args[++i];
    } else if (args[i] == "--reference") {
      reference = true;
    } else if (args[i].starts_with(kOnInterrupt)) {
      onInterrupt = ParseInterruptAnswer(std::string_view(args[i]).substr(kOnInterrupt.size()));
      if (!onInterrupt) {
        std::cerr << kUsage;
        return 2;
      }
    } else if (args[i] == std::string(kOnToolChange) + "continue" ||
               args[i] == std::string(kOnToolChange) + "end") {
      onToolChange = args[i].ends_with("continue");
    } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
      file = args[i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (file.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  ConsoleOperator op;
  if (std::optional<int> status = RefuseUnreadable("run", file)) return *status;

  Paths paths = Paths::FromEnvironment();
  SystemClock clock;
  TLog log(paths, clock, &op);
  MachineState state;
  if (!ReadMachineSetup(state, paths, cfg, op, "run")) return 1;

  RunProgress progress(clock, std::cerr, isatty(STDERR_FILENO) != 0,
                       [] { return RunProgress::TerminalColumns(STDERR_FILENO); });
  ConsoleStop pump(state, clock, progress, sigints);
  Workshop shop(state, log, paths, clock, op, pump);
  state.Line.ShowLinkErrors = true;
  state.Line.LinkOnline = true;
  std::cerr << "tessil-cli run: " << ConnectingLine(state.Link) << std::endl;
  if (!*shop.Connect()) {
    std::cerr << "tessil-cli run: " << NoAnswerLine(state.Link) << '\n';
    return 1;
  }
  ConsoleToolChange toolChange(
      progress,
      ToolChangeAnswerFor(isatty(STDIN_FILENO) != 0, onToolChange, onInterrupt.has_value()));
  const bool interactive = isatty(STDIN_FILENO) != 0 && !onInterrupt;
  ConsoleInterruptDialog intrDialog(
      state, onInterrupt, interactive, [&progress] { progress.Finish(); }, sigints);
  ConsoleGlobalZ globalZ;
  shop.SetInterruptDialog(&intrDialog, interactive ? &globalZ : nullptr);
  EngineSeams seams;
  seams.face = &progress;
  seams.view = &progress;
  seams.toolChange = &toolChange;
  shop.SetSeams(seams);
  Engine& engine = shop.GetEngine();
  state.Engine.SpindleSpeed = state.Params.MinOtacky;
  state.Engine.RapidSpeed = state.Params.DefaultRychloposuv;
  engine.StableRead();

  // The program as Tessil loads it, from where the machine stands.
  state.WorkPlane = 1;
  std::vector<std::string> ignored;
  TranslateOutcome outcome = LoadRunProgram(file, shop, ignored, state, paths, clock, op, log);
  if (outcome.status == TranslateStatus::IncompleteFirstMove) ReportFirstMove("run", outcome, log);
  if (!ignored.empty()) {
    std::cerr << "Ignorované Gkódy:\n";
    for (const std::string& line : ignored) std::cerr << line << '\n';
  }
  int status = 1;
  if (outcome.Stopped()) {
    PrintRunResult("refused", state.MachinePos);
    shop.Disconnect();
    return 1;
  }
  if (state.NcProgram.Empty()) {
    ShowMessage(op, "Není co obrábět", PromptKind::Error);
    log.Event("Error:No data");
    PrintRunResult("refused", state.MachinePos);
  } else if (CheckProgramInTravel(state.NcProgram, TravelSpaceOf(state), state.MachinePos, op,
                                  log)) {
    // Ctrl+C from here on ends the run, also when it comes during the reference.
    std::signal(SIGINT, OnInterrupt);
    state.Engine.RunContinuous = true;
    bool ready = (!reference || *shop.Reference()) && !pump.Requested();
    if (ready) {
      log.Event("Cycle Start");
      log.Clear();  // "c:\Obrab.log" holds this run
      progress.SetProgramLines(state.NcProgram.Size());
      RunResult result = *shop.Run();
      progress.Finish();
      // The last moves may still run: the position once the machine stands
      // (after a failure, the last one read).
      if (result != RunResult::LinkFailed && result != RunResult::Interrupted) engine.StableRead();
      const bool endedAtInterrupt = shop.EndedAtInterrupt().has_value();
      const RunEnd end = EndOfRun(result, endedAtInterrupt, pump.Requested(), toolChange.Ended(),
                                  toolChange.EndedUnasked());
      PrintRunResult(end.word, state.MachinePos);
      if (result == RunResult::LinkFailed && !endedAtInterrupt && !toolChange.Ended()) {
        std::cerr << "tessil-cli run: " << LinkFailedLine(state.Link) << std::endl;
      }
      log.Event("Cycle End");
      status = end.status;
    } else {
      progress.Finish();
      std::printf(pump.Requested() ? "ended\n" : "reference failed\n");
    }
    std::signal(SIGINT, SIG_DFL);
  } else {
    PrintRunResult("refused", state.MachinePos);
  }
  std::fflush(stdout);
  shop.Disconnect();
  return status;
}

const CliRegistrar kRun{
    {"run",
     "[--cfg FILE] [--reference] [--on-interrupt=park|stop|reference|continue] FILE\n"
     "                  run an NC or G-code program on the machine (--reference: the\n"
     "                  reference runs and the park first; --on-interrupt: the answer\n"
     "                  to an interrupt without asking)",
     RunProgramCommand}};

}  // namespace

}  // namespace tessil::cli
