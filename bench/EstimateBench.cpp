// How close the time estimate comes to a run: each demo job (the demo
// program and the demo drawings, generated as Tessil generates them) is
// estimated, then run by the execution engine on the simulated controller
// linksim is made of, in the same process on a simulated clock, from the
// machine's origin (where the estimate starts) to the program's last point
// (the park at the end of the run is made to cost nothing). Figures per job:
//   estimate   the estimate of the NC program / the simulated run
//   engine     the same with rapids as the engine makes them (Z alone, then
//              across, at the machine's rapid speed) / the simulated run
//   drawing    the estimate from the drawing and its tools / the simulated run
// The simulated controller moves every move at its programmed rate from
// standstill to standstill without accelerating, so an estimate that took
// the machine's accelerations into account would only move away from it;
// none is made here. The exit code does not depend on the figures.
//   estimate_bench [DEMO_FOLDER]

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Paths.h"
#include "base/Pump.h"
#include "config/MachineParamFile.h"
#include "drawing/GlobalSetup.h"
#include "link/Controller.h"
#include "link/UniLog.h"
#include "machine/Engine.h"
#include "nc/NcFiles.h"
#include "nc/NcLine.h"
#include "nc/UniGcode.h"
#include "shell/DrawingFiles.h"
#include "shell/StateSlices.h"
#include "shell/Toolpaths.h"
#include "sim/ControllerSim.h"
#include "sim/LoopbackTransport.h"
#include "shell/MachineState.h"

namespace tessil {
namespace {

namespace fs = std::filesystem;

// Time passes only when the engine or the link waits.
class SimulatedClock final : public Clock {
 public:
  int64_t NowMs() override { return nowMs_; }
  void SleepMs(int ms) override { nowMs_ += ms > 0 ? ms : 0; }
  LocalTime Now() override { return {2026, 3, 5, 7, 4, 9}; }

 private:
  int64_t nowMs_ = 0;
};

// Nobody at the machine: every question takes its default answer.
class NobodyThere final : public Operator {
 public:
  int Ask(const Prompt& prompt) override { return prompt.defaultButton; }
};

class NoWindow final : public Pump {
 public:
  void ProcessMessages() override {}
};

struct Figures {
  double estimate = 0, engine = 0, drawing = 0, simulated = 0;  // minutes
  bool drawn = false;
  bool ran = false;
};

// The work coordinates where the program ends.
Vec4 LastPoint(const NcProgram& program, Vec4 at) {
  for (std::string_view text : program) at = ParseNcLine(text).Moved(at);
  return at;
}

Figures Job(const fs::path& home, const std::string& file) {
  Figures figures;
  const Paths paths(home);
  SimulatedClock clock;
  NobodyThere op;
  NoWindow pump;
  TLog log(paths, clock, &op);
  MachineState state;
  SetSetupDefaults(state.Setup, state.Layers, home.string());
  InitParam(ConfigSlice(state));
  ParamReadOptions options;
  FileToParam(ConfigSlice(state), paths.InExeDir(state.CfgFileName), options);
  InitTool(state.Tools, state.Common);
  LoadStartupFonts(state.Fonts, paths);

  sim::SimConfig config;
  config.StartPosition = {0, 0, 0, 0};  // the machine's origin, where the estimate starts
  sim::ControllerSim sim(config);
  ControllerLink link(state.Link, state.Line, log, paths, clock, &op, &pump,
                      [&](LinkKind) -> std::unique_ptr<LinkTransport> {
                        return std::make_unique<sim::LoopbackTransport>(sim, clock, 1.0);
                      });
  state.Line.LinkOnline = true;
  if (!link.ConnectController()) return figures;
  Engine engine(state, link, log, paths, clock, op, pump);
  state.Engine.RunContinuous = true;
  state.Engine.RapidSpeed = state.Params.DefaultRychloposuv;
  engine.StableRead();

  const std::string path = (home / file).string();
  const std::string ext = LowerExtension(file);
  if (ext == ".kdf" || ext == ".plt") {
    Load2DRequest request;
    request.fileName = path;
    if (!Load2D(state, request, op, log).loaded) return figures;
    for (int n = 1; n <= kToolCount; ++n) state.Layers[n].Machine = true;
    if (!RegenerateToolpaths(state, paths, clock, op, log).Complete) return figures;
    figures.drawing = static_cast<double>(EstimateLoadedData(state).Total().SumS() / 60);
    figures.drawn = true;
  } else {
    std::vector<std::string> ignored;
    GcodeJob job{state.GcodeCfg,  GcodeSettingsOf(state), state.NcProgram,
                 state.WorkPlane, state.GcodeNoAFeed,     ignored};
    if (TranslateGcodeFile(path, job, paths, op, log).Stopped()) return figures;
  }
  const EstimateSettings settings = EstimateSettingsOf(state);
  const EstimateRow total = EstimateProgram(state.NcProgram, settings).Total();
  figures.estimate = static_cast<double>(total.SumS() / 60);
  figures.engine = static_cast<double>(total.EngineSumS() / 60);

  // The park goes to where the program ends: no move.
  const Vec4 last = LastPoint(state.NcProgram, WorkPos(state));
  const Vec4 lastMachine = WorkFrameOf(state).ToMachine(last);
  state.ParkPos = {lastMachine.X, lastMachine.Y, lastMachine.Z, 0};
  const int64_t start = clock.NowMs();
  figures.ran = engine.RunProgram(state.NcProgram) == RunResult::Completed;
  figures.simulated = static_cast<double>(clock.NowMs() - start) / 60000;
  link.DisconnectController();
  return figures;
}

}  // namespace
}  // namespace tessil

int main(int argc, char** argv) {
  using namespace tessil;
  namespace fs = std::filesystem;
  const fs::path demo = argc > 1 ? fs::path(argv[1]) : fs::path(DEMO_DIR);
  // A scratch copy: the run writes its logs and records into the program folder.
  const fs::path home = fs::temp_directory_path() / ("estimate_bench." + std::to_string(getpid()));
  std::error_code ec;
  fs::copy(demo, home, fs::copy_options::recursive, ec);
  if (ec) {
    std::fprintf(stderr, "cannot copy %s: %s\n", demo.c_str(), ec.message().c_str());
    return 1;
  }
  std::printf("%-12s %9s %9s %9s %9s   %s\n", "job", "simulated", "estimate", "engine", "drawing",
              "(minutes; ratios to the simulated run)");
  for (const char* file : {"Demo.nc", "Priruba.kdf", "Stitek.kdf", "Znacka.plt"}) {
    const Figures f = Job(home, file);
    if (!f.ran || !(f.simulated > 0)) {
      std::printf("%-12s did not run\n", file);
      continue;
    }
    std::printf("%-12s %9.3f %9.3f %9.3f ", file, f.simulated, f.estimate, f.engine);
    if (f.drawn) {
      std::printf("%9.3f", f.drawing);
    } else {
      std::printf("%9s", "-");
    }
    std::printf("   estimate %.2f, engine %.2f", f.estimate / f.simulated, f.engine / f.simulated);
    if (f.drawn) std::printf(", drawing %.2f", f.drawing / f.simulated);
    std::printf("\n");
  }
  fs::remove_all(home, ec);
  return 0;
}
