#pragma once
// What the operator does to a `tessil-cli run` from the console: Ctrl+C and
// the manual tool change.
//
// Ctrl+C is the window's stop key: the stop request ("H") stops the machine
// at once, and the interrupt that follows is answered as any other (on the
// terminal, or by --on-interrupt), so the machine parks or stays as chosen.
// When no move is under way to take the request (a dwell, the reference
// runs), the run ends at the end of the line instead and parks. A second
// Ctrl+C ends without moving.
//
// A manual tool change is asked on the terminal. Without one the answer is
// --on-tool-change; without that the run goes on only when --on-interrupt
// was given (a run set up to go unattended), and otherwise ends there.

#include <csignal>
#include <cstdint>
#include <optional>

#include "base/Clock.h"
#include "base/Pump.h"
#include "cli/RunProgress.h"
#include "machine/EngineSeams.h"
#include "shell/MachineState.h"

namespace tessil::cli {

class ConsoleStop final : public Pump {
 public:
  // A stop request no move has taken after this long ends the run at the
  // end of its line.
  static constexpr int64_t kHoldTakenMs = 500;

  ConsoleStop(MachineState& state, Clock& clock, RunProgress& progress,
              const volatile std::sig_atomic_t& sigints)
      : state_(state), clock_(clock), progress_(progress), sigints_(sigints) {}

  void ProcessMessages() override;

  // The run was stopped from the console.
  bool Requested() const { return seen_ > 0; }

 private:
  MachineState& state_;
  Clock& clock_;
  RunProgress& progress_;
  const volatile std::sig_atomic_t& sigints_;
  int seen_ = 0;  // Ctrl+C taken so far
  int64_t requestedMs_ = 0;
};

enum class ToolChangeAnswer { Ask, Continue, End };

// The answer to a tool change: asked on a terminal unless an option gives it.
ToolChangeAnswer ToolChangeAnswerFor(bool terminal, std::optional<bool> continueOption,
                                     bool interruptPreset);

class ConsoleToolChange final : public ToolChangeHandler {
 public:
  ConsoleToolChange(RunProgress& progress, ToolChangeAnswer answer)
      : progress_(progress), answer_(answer) {}

  bool ManualToolChange(Engine& engine, int tool) override;

  // The run ended at a tool change nobody was asked about.
  bool EndedUnasked() const { return endedUnasked_; }
  // The run ended at a tool change (asked or not).
  bool Ended() const { return ended_; }

 private:
  RunProgress& progress_;
  ToolChangeAnswer answer_;
  bool ended_ = false;
  bool endedUnasked_ = false;
};

}  // namespace tessil::cli
