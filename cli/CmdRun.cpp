// tessil-cli run [--cfg FILE] [--reference] FILE: runs an NC or G-code
// program on the machine that the program folder's machine parameter file
// (or FILE given with --cfg) describes. The program is translated first, as
// Tessil loads it, and refused before anything moves when its data leave the
// machine's travel. With --reference the reference runs and the park come
// first. On a terminal a progress line shows the line, the position, the tool
// and the elapsed time; Ctrl+C ends the run through the end request (the
// machine stops between lines, switches the devices off and parks), never by
// dropping the link in the middle of a move. A manual tool change is asked on
// the terminal (without one, the run goes on). An interrupt lifts Z and asks
// on the terminal what to do (ConsoleInterrupt.h); --on-interrupt=park|stop|
// reference|continue answers without asking, and without a terminal and
// without the option the run ends without moving.
//
// Standard output gets one line at the end: the result and the machine
// position. Exit status 0 when the program ran (or was ended on request),
// 1 when it was refused, ended at an interrupt ("interrupted") or ended on a
// failure (LinkFailed), 2 for bad usage.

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
#include "cli/CliSetup.h"
#include "cli/ConsoleInterrupt.h"
#include "cli/ConsoleOperator.h"
#include "cli/DrawingJob.h"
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
    "[--on-interrupt=park|stop|reference|continue] FILE\n";

volatile std::sig_atomic_t sigints = 0;  // Ctrl+C so far

void OnInterrupt(int) { sigints = sigints + 1; }

// The window's message loop, on a terminal: Ctrl+C becomes the end request.
class ConsolePump final : public Pump {
 public:
  explicit ConsolePump(EngineState& run) : run_(run) {}
  void ProcessMessages() override {
    if (sigints == 0 || noted_) return;
    noted_ = true;
    run_.RunContinuous = false;
    run_.RunEndRequest = true;
    std::cerr << "\nKonec: the run ends after the current line and parks\n";
  }

 private:
  EngineState& run_;
  bool noted_ = false;
};

// The progress line on the terminal.
class ConsoleFace final : public MachineFace, public TViewPos {
 public:
  explicit ConsoleFace(Clock& clock) : clock_(clock), terminal_(isatty(STDERR_FILENO) != 0) {
    startMs_ = clock_.NowMs();
  }

  void Show(const Vec4& p) override {
    position_.clear();
    const Real values[4] = {p.X, p.Y, p.Z, p.A};
    for (int i = 0; i < 4; ++i) {
      position_ += i == 0 ? "" : " ";
      position_ += "xyza"[i];
      position_ += PosFormat(values[i]);
    }
    Draw();
  }
  void OnlineShowLine(std::string_view line) override {
    line_.assign(line.substr(0, 40));
    Draw();
  }
  void ShowTool(std::string_view text, std::string_view) override { tool_.assign(text); }
  void RunEnded() override { Finish(); }
  void SetRefStatus(int axis, std::string_view text, LabelColour) override {
    if (!terminal_) return;
    Finish();
    std::fprintf(stderr, "Ref %c: %.*s\n", "XYZA"[axis & 3], static_cast<int>(text.size()),
                 text.data());
  }

  void Finish() {
    if (terminal_ && drawn_) std::fputc('\n', stderr);
    drawn_ = false;
  }

 private:
  void Draw() {
    if (!terminal_) return;
    int64_t now = clock_.NowMs();
    if (drawn_ && now - lastDrawMs_ < 100) return;
    lastDrawMs_ = now;
    int64_t seconds = (now - startMs_) / 1000;
    std::fprintf(stderr, "\r%-40s %s %-12.12s %3lld:%02lld ", line_.c_str(), position_.c_str(),
                 tool_.c_str(), static_cast<long long>(seconds / 60),
                 static_cast<long long>(seconds % 60));
    std::fflush(stderr);
    drawn_ = true;
  }

  Clock& clock_;
  bool terminal_;
  bool drawn_ = false;
  int64_t startMs_ = 0;
  int64_t lastDrawMs_ = 0;
  std::string line_, position_, tool_;
};

// The manual tool change on the terminal: the machine stops, the operator
// changes the tool and goes on (or ends the run).
class ConsoleToolChange final : public ToolChangeHandler {
 public:
  explicit ConsoleToolChange(ConsoleFace& face) : face_(face) {}
  bool ManualToolChange(Engine& engine, int tool) override {
    if (!engine.StoppingMove() || !engine.StableRead()) return false;
    face_.Finish();
    Prompt prompt;
    prompt.kind = PromptKind::Confirmation;
    prompt.caption = "Výměna nástroje, měření";
    prompt.text = std::string("change tool T")
                      .append(std::to_string(tool))
                      .append(" (")
                      .append(engine.State().Tools[tool - 1].JmNastroje)
                      .append(")");
    prompt.buttons = {"continue", "end"};
    prompt.cancelButton = 1;
    return engine.Op().Ask(prompt) == 0;
  }

 private:
  ConsoleFace& face_;
};

const char* ResultText(RunResult result) {
  switch (result) {
    case RunResult::Completed: return "completed";
    case RunResult::Ended: return "ended";
    case RunResult::LinkFailed: return "LinkFailed";
    case RunResult::Refused: return "refused";
    case RunResult::Interrupted: return "interrupted";
  }
  return "?";
}

int RunProgramCommand(const std::vector<std::string>& args) {
  std::string cfg;
  std::string file;
  bool reference = false;
  std::optional<IntrChoice> onInterrupt;
  constexpr std::string_view kOnInterrupt = "--on-interrupt=";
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
  if (std::optional<IoError> error = CheckReadable(file)) {
    if (error->code == ENOENT) {
      std::cerr << "tessil-cli run: " << file << ": no such file\n";
      return 2;
    }
    ShowIoError(op, *error);
    return 1;
  }

  Paths paths = Paths::FromEnvironment();
  SystemClock clock;
  TLog log(paths, clock, &op);
  MachineState state;
  if (!ReadMachineSetup(state, paths, cfg, op, "run")) return 1;

  ConsolePump pump(state.Engine);
  Workshop shop(state, log, paths, clock, op, pump);
  state.Line.ShowLinkErrors = true;
  if (!*shop.Connect()) {
    std::cerr << "tessil-cli run: no answer from the controller (" << state.Link.ComPort << ")\n";
    return 1;
  }
  ConsoleFace face(clock);
  ConsoleToolChange toolChange(face);
  const bool interactive = isatty(STDIN_FILENO) != 0 && !onInterrupt;
  ConsoleInterruptDialog intrDialog(state, onInterrupt, interactive, [&face] { face.Finish(); },
                                    sigints);
  ConsoleGlobalZ globalZ;
  shop.SetInterruptDialog(&intrDialog, interactive ? &globalZ : nullptr);
  EngineSeams seams;
  seams.face = &face;
  seams.view = &face;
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
  if (outcome.status == TranslateStatus::IncompleteFirstMove) {
    ShowMessage(op, FirstMoveMessage(outcome.tool), PromptKind::Error);
    log.Event(std::string("Error:Data3d FirstMove T").append(std::to_string(outcome.tool)));
  }
  if (!ignored.empty()) {
    std::cerr << "Ignorované Gkódy:\n";
    for (const std::string& line : ignored) std::cerr << line << '\n';
  }
  int status = 1;
  if (outcome.Stopped()) {
    shop.Disconnect();
    return 1;
  }
  if (state.NcProgram.Empty()) {
    ShowMessage(op, "Není co obrábět", PromptKind::Error);
    log.Event("Error:No data");
  } else if (CheckProgramInTravel(state.NcProgram, TravelSpaceOf(state), state.MachinePos, op,
                                  log)) {
    // Ctrl+C from here on ends the run, also when it comes during the reference.
    std::signal(SIGINT, OnInterrupt);
    state.Engine.RunContinuous = true;
    bool ready = !reference || *shop.Reference();
    if (ready) {
      log.Event("Cycle Start");
      log.Clear();  // "c:\Obrab.log" holds this run
      RunResult result = *shop.Run();
      face.Finish();
      // The last moves may still run: the position once the machine stands
      // (after a failure, the last one read).
      if (result != RunResult::LinkFailed && result != RunResult::Interrupted) {
        engine.StableRead();
      }
      const Vec4& p = state.MachinePos;
      std::printf("%s %s,%s,%s,%s\n", ResultText(result),
                  PosFormat(p.X).c_str(), PosFormat(p.Y).c_str(), PosFormat(p.Z).c_str(),
                  PosFormat(p.A).c_str());
      log.Event("Cycle End");
      status = result == RunResult::Completed || result == RunResult::Ended ? 0 : 1;
    } else {
      face.Finish();
      std::printf("reference failed\n");
    }
    std::signal(SIGINT, SIG_DFL);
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
