/*
 * Handles the console stop and the tool change during tessil-cli run. ConsoleStop::ProcessMessages
 * is called while the run polls; it updates the progress line and compares the Ctrl+C counter with
 * the count it has already seen. The first press sets the hold request, and a second press ends
 * the run. If the hold is not taken within kHoldTakenMs, or the run is no longer continuous, the
 * run also ends. ToolChangeAnswerFor chooses how ConsoleToolChange answers a manual tool change:
 * ask, continue or end.
 */
#include "cli/RunControls.h"

#include <iostream>
#include <string>

#include "machine/Engine.h"

namespace tessil::cli {

void ConsoleStop::ProcessMessages() {
  progress_.Tick();
  EngineState& run = state_.Engine;
  // The volatile counter is read once so the comparison and seen_ use the same value.
  const int sigints = sigints_;
  if (sigints > seen_) {
    const bool first = seen_ == 0;
    seen_ = sigints;
    progress_.Finish();
    // The stop request, as the window's Space key sends it.
    state_.Line.Requests.Hold = true;
    requestedMs_ = clock_.NowMs();
    if (first) {
      std::cerr << "Stop: the machine stops now (Ctrl+C again: end without moving)" << std::endl;
    } else {
      run.RunContinuous = false;
      run.RunEndRequest = true;
    }
  }
  if (seen_ == 0) return;
  // Nothing took the request (no move under way), or the run waits between
  // lines after a dwell took it: the run ends at the end of the line.
  const bool untaken = state_.Line.Requests.Hold && clock_.NowMs() - requestedMs_ >= kHoldTakenMs;
  // Set only once; later calls leave the flags as they are.
  if ((untaken || !run.RunContinuous) && !run.RunEndRequest) {
    run.RunContinuous = false;
    run.RunEndRequest = true;
  }
}

ToolChangeAnswer ToolChangeAnswerFor(bool terminal, std::optional<bool> continueOption,
                                     bool interruptPreset) {
  // An explicit --on-tool-change wins; without it a terminal asks; with no terminal, an interrupt
  // preset continues and otherwise the run ends.
  if (continueOption) return *continueOption ? ToolChangeAnswer::Continue : ToolChangeAnswer::End;
  if (terminal) return ToolChangeAnswer::Ask;
  return interruptPreset ? ToolChangeAnswer::Continue : ToolChangeAnswer::End;
}

bool ConsoleToolChange::ManualToolChange(Engine& engine, int tool) {
  // Returns false without any prompt unless both StoppingMove and StableRead hold.
  if (!engine.StoppingMove() || !engine.StableRead()) return false;
  progress_.Finish();
  Prompt prompt;
  prompt.kind = PromptKind::Confirmation;
  prompt.caption = "Výměna nástroje, měření";
  prompt.text = std::string("change tool T")
                    .append(std::to_string(tool))
                    .append(" (")
                    .append(engine.State().Tools[tool - 1].JmNastroje)
                    .append(")");
  bool goOn = true;
  switch (answer_) {
    case ToolChangeAnswer::Ask:
      prompt.buttons = {"continue", "end"};
      prompt.cancelButton = 1;
      goOn = engine.Op().Ask(prompt) == 0;
      break;
    case ToolChangeAnswer::Continue:
      engine.Op().Ask(prompt);
      std::cerr << "> continue (--on-tool-change=continue or --on-interrupt)" << std::endl;
      break;
    case ToolChangeAnswer::End:
      engine.Op().Ask(prompt);
      std::cerr << "> end (no terminal to ask; --on-tool-change=continue goes on)" << std::endl;
      goOn = false;
      endedUnasked_ = true;
      break;
  }
  // ended_ records whether this tool change ended the run.
  ended_ = !goOn;
  return goOn;
}

}  // namespace tessil::cli
