// How much the execution engine adds to the link.
//
// linksim runs as a program at its fastest time factor with a queue that never
// fills. A program of SEGMENTS short feed moves (a spiral of small steps, so
// that the corner rule decides both ways) runs over its pseudo-terminal.
// Everything spent waiting is taken off: time inside the transport (writing,
// waiting for answers) and the fixed pauses of the link and the engine. What
// is left, per segment, is the engine's own work together with the link's
// framing and tracing. The floor is one bare pseudo-terminal round trip,
// measured in the same run: the engine's time per segment must stay below a
// tenth of it.
//
//   engine_bench [SEGMENTS]     (default 10000)
//
// Exit status 1 when the ratio misses its floor.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Paths.h"
#include "bench/BenchSim.h"
#include "link/Controller.h"
#include "machine/Engine.h"
#include "shell/MachineState.h"

namespace {

using tessil::bench::Median;

using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

// Time spent waiting: inside the transport and in the pauses.
struct Waits {
  double seconds = 0;
  bool inTransport = false;
};

class TimedTransport final : public tessil::LinkTransport {
 public:
  TimedTransport(std::unique_ptr<tessil::LinkTransport> inner, Waits& waits)
      : inner_(std::move(inner)), waits_(waits) {}
  bool Open(const tessil::LinkSettings& s) override { return inner_->Open(s); }
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  void RaiseDtr() override { inner_->RaiseDtr(); }
  bool WriteLine(std::string_view line) override {
    return Timed([&] { return inner_->WriteLine(line); });
  }
  bool ReadLine(int timeoutMs, size_t maxLength, std::string& text) override {
    return Timed([&] { return inner_->ReadLine(timeoutMs, maxLength, text); });
  }

 private:
  template <typename Fn>
  bool Timed(Fn&& fn) {
    auto start = SteadyClock::now();
    waits_.inTransport = true;
    bool result = fn();
    waits_.inTransport = false;
    waits_.seconds += Seconds(SteadyClock::now() - start).count();
    return result;
  }
  std::unique_ptr<tessil::LinkTransport> inner_;
  Waits& waits_;
};

class TimedClock final : public tessil::Clock {
 public:
  explicit TimedClock(Waits& waits) : waits_(waits) {}
  int64_t NowMs() override { return system_.NowMs(); }
  tessil::LocalTime Now() override { return system_.Now(); }
  void SleepMs(int ms) override {
    if (waits_.inTransport) return system_.SleepMs(ms);  // counted by the transport
    auto start = SteadyClock::now();
    system_.SleepMs(ms);
    waits_.seconds += Seconds(SteadyClock::now() - start).count();
  }

 private:
  tessil::SystemClock system_;
  Waits& waits_;
};

// A bare round trip on the pseudo-terminal. Seconds per exchange.
double PtyRoundTrip(const std::string& path, int exchanges) {
  const int fd = tessil::bench::OpenRawPty(path);
  if (fd < 0) return 0;
  const double seconds = tessil::bench::RawExchanges(fd, false, exchanges) / exchanges;
  close(fd);
  return seconds;
}

// A spiral of short feed moves: turns of a few degrees (passed without
// stopping) and every 50th segment a sharp corner (a stop).
void SpiralProgram(tessil::NcProgram& program, int segments) {
  program.Clear();
  program.Append("N1 G0 X100.0 Y100.0 Z-10.0 A0.0");
  program.Append("N2 F20.0");
  double angle = 0, radius = 5;
  for (int i = 0; i < segments; ++i) {
    angle += i % 50 == 49 ? 2.0 : 0.05;
    radius += 0.002;
    char line[96];
    std::snprintf(line, sizeof line, "N%d G1 X%.4f Y%.4f", i + 3, 100 + radius * std::cos(angle),
                  100 + radius * std::sin(angle));
    program.Append(line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int segments = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  const double kFloor = 0.10;
  tessil::bench::FastLinksim sim;
  if (!sim.Start(false)) {
    std::fprintf(stderr, "engine_bench: cannot start linksim (%s)\n", LINKSIM_PATH);
    return 2;
  }

  std::filesystem::path dir = std::filesystem::temp_directory_path() / "tessil-engine-bench";
  std::filesystem::create_directories(dir);
  tessil::Paths paths(dir);
  Waits waits;
  TimedClock clock(waits);
  tessil::NoPump pump;
  struct QuietOperator final : tessil::Operator {
    int Ask(const tessil::Prompt&) override { return 0; }
  } op;
  tessil::TLog log(paths, clock, nullptr);
  tessil::MachineState state;
  state.Link.Kind = tessil::LinkKind::Serial;
  state.Link.ComPort = sim.pty;
  state.Link.Baud = 115200;
  state.Limit = {400, 400, -100, 360};
  state.ParkPos = {100, 100, -10, 0};
  tessil::TransportFactory system = tessil::SystemTransports(clock, nullptr);
  tessil::ControllerLink link(state.Link, state.Line, log, paths, clock, &op, &pump,
                              [&](tessil::LinkKind kind) -> std::unique_ptr<tessil::LinkTransport> {
                                return std::make_unique<TimedTransport>(system(kind), waits);
                              });
  state.Line.LinkOnline = true;
  if (!link.ConnectController()) {
    std::fprintf(stderr, "engine_bench: no answer on %s\n", sim.pty.c_str());
    return 2;
  }
  tessil::Engine engine(state, link, log, paths, clock, op, pump);
  state.Engine.RapidSpeed = 50;
  state.Engine.RunContinuous = true;
  tessil::NcProgram program;
  SpiralProgram(program, segments);

  // Runs and bare round trips take turns, so that what else the computer
  // does touches both alike.
  const int kRounds = 5;
  std::vector<double> ownPerSegment, roundTrips, exchangesPerSegment;
  for (int round = 0; round < kRounds; ++round) {
    roundTrips.push_back(PtyRoundTrip(sim.pty, 2000));
    waits.seconds = 0;
    auto start = SteadyClock::now();
    state.Line.Counters.Counting = true;
    state.Line.Counters.Packets = 0;
    tessil::RunResult result = engine.RunProgram(program);
    double total = Seconds(SteadyClock::now() - start).count();
    if (result != tessil::RunResult::Completed) {
      std::fprintf(stderr, "engine_bench: the run did not complete\n");
      return 2;
    }
    ownPerSegment.push_back((total - waits.seconds) / segments);
    exchangesPerSegment.push_back(static_cast<double>(state.Line.Counters.Packets) / segments);
  }
  // For comparison: the link alone, the same number of exchanges of bare moves.
  std::vector<double> linkPerExchange;
  const double exchanges = Median(exchangesPerSegment);
  for (int round = 0; round < kRounds; ++round) {
    const int count = static_cast<int>(segments * exchanges);
    waits.seconds = 0;
    auto start = SteadyClock::now();
    for (int i = 0; i < count; ++i) link.SendCommand(i % 2 == 0 ? "0L1" : "0L-1");
    double total = Seconds(SteadyClock::now() - start).count();
    linkPerExchange.push_back((total - waits.seconds) / count);
  }
  const double own = Median(ownPerSegment);
  const double trip = Median(roundTrips);
  const double ratio = trip > 0 ? own / trip : 1;
  const bool pass = ratio < kFloor;
  std::printf("segments %d, %.2f exchanges per segment\n", segments, exchanges);
  std::printf("pty round trip %8.2f us\n", trip * 1e6);
  std::printf("link alone per exchange %6.2f us (waits taken off)\n",
              Median(linkPerExchange) * 1e6);
  std::printf(
      "engine per segment %6.2f us (waits taken off, the link's own work included)  "
      "ratio %.3f (below %.2f) %s\n",
      own * 1e6, ratio, kFloor, pass ? "ok" : "ABOVE FLOOR");
  link.DisconnectController();
  std::filesystem::remove_all(dir);
  return pass ? 0 : 1;
}
