/*
 * Implements the dialog contract that every interrupt dialog shares: the button labels, the
 * choices a request allows, and the watch that lets the machine's start and stop inputs answer as
 * buttons. The watch reads input levels through the engine and compares each bit with that input's
 * ActiveHigh setting. A failed read silences it for the rest of the dialog. RunInterruptDialog
 * alternates between the dialog's own poll and a watch tick. PromptInterruptDialog builds an
 * Operator prompt from the allowed choices and maps the chosen index back to a choice.
 */
#include "machine/InterruptDialog.h"

#include <vector>

#include "machine/Engine.h"

namespace tessil {

const char* IntrChoiceLabel(IntrChoice choice) {
  switch (choice) {
    case IntrChoice::EndNoMove: return "Ukončit, strojem nehýbat";
    case IntrChoice::EndPark: return "Ukončit, zaparkovat";
    case IntrChoice::EndReference: return "Ukončit, nalezení počátku";
    case IntrChoice::Continue: return "Pokračovat";
    case IntrChoice::MeasureFixed: return "Měření nástroje (pevný sensor)";
    case IntrChoice::NewGlobalZ: return "Nová globální poloha Z";
  }
  // Reached only for a value outside the enumerators, such as a cast from an unknown code.
  return "?";
}

bool InterruptRequest::Allows(IntrChoice choice) const {
  switch (choice) {
    case IntrChoice::EndNoMove:
    case IntrChoice::EndReference: return true;
    case IntrChoice::EndPark: return ParkEnabled;
    case IntrChoice::Continue: return ContinueEnabled;
    case IntrChoice::MeasureFixed: return MeasureShown && MeasureEnabled;
    case IntrChoice::NewGlobalZ: return NewGlobalZShown && NewGlobalZEnabled;
  }
  // A value outside the enumerators is never allowed.
  return false;
}

// --- the input watch -----------------------------------------------------------

InterruptInputWatch::InterruptInputWatch(Engine& engine, const InterruptRequest& request)
    : engine_(engine), request_(request) {
  const MachineParams& p = engine.State().Params;
  // An input number outside 0..15 turns its watch off because the level word has only 16 bits;
  // InStopNum = 16 leaves watchStop_ false even with InputStop set.
  watchStart_ = p.InputStart && p.InStartNum >= 0 && p.InStartNum < 16;
  watchStop_ = p.InputStop && p.InStopNum >= 0 && p.InStopNum < 16;
  startInput_ = p.InStartNum;
  stopInput_ = p.InStopNum;
}

std::optional<bool> InterruptInputWatch::Active(int input) {
  uint16_t levels = 0;
  if (!engine_.ReadInputs(levels)) return std::nullopt;
  // The levels hold I1's byte low and I2's byte high, so input 9 is bit 1 of the I2 answer.
  const bool high = ((levels >> input) & 1) != 0;
  return high == engine_.State().Params.Intr[input].ActiveHigh;
}

void InterruptInputWatch::WaitRelease(int input) {
  // Window messages run on every pass. A failed read ends the wait and silences the watch instead
  // of looping on a dead link.
  for (;;) {
    engine_.GetPump().ProcessMessages();
    engine_.GetClock().SleepMs(kInputTickMs);
    std::optional<bool> active = Active(input);
    if (!active) {
      silent_ = true;
      return;
    }
    if (!*active) return;
  }
}

bool InterruptInputWatch::StopHeld() {
  // With no stop watch, or once silent, the stuck-stop check answers false and the dialog opens at
  // once.
  if (!watchStop_ || silent_) return false;
  std::optional<bool> active = Active(stopInput_);
  if (!active) silent_ = true;
  return active.value_or(false);
}

void InterruptInputWatch::WaitStopRelease() {
  engine_.Log().Event("Error:StopBtnStuck");
  WaitRelease(stopInput_);
}

void InterruptInputWatch::Opened() { engine_.Log().Event("Intr Open"); }

std::optional<IntrChoice> InterruptInputWatch::Tick() {
  struct Key {
    bool watched;
    int input;
    IntrChoice choice;
  } keys[] = {{watchStart_, startInput_, IntrChoice::Continue},
              {watchStop_, stopInput_, IntrChoice::EndPark}};
  for (const Key& key : keys) {
    if (!key.watched || silent_) continue;
    std::optional<bool> active = Active(key.input);
    if (!active) {
      silent_ = true;
      return std::nullopt;
    }
    if (!*active) continue;
    // The choice counts only after the release, so a held key cannot also answer the next dialog
    // at once.
    WaitRelease(key.input);
    // The key stands for its button: a button the dialog does not offer
    // (a limit switch allows no continue) is not pressed by the key either.
    if (request_.Allows(key.choice)) return key.choice;
  }
  return std::nullopt;
}

IntrChoice RunInterruptDialog(const InterruptRequest& request, InterruptInputWatch& inputs,
                              const std::function<void(std::string_view)>& show,
                              const std::function<std::optional<IntrChoice>(int waitMs)>& poll) {
  if (inputs.StopHeld()) {
    show(kStopStuckText);
    inputs.WaitStopRelease();
  }
  inputs.Opened();
  for (;;) {
    // poll waits at most one tick, so inputs are read about every 50 ms. A poll answer the request
    // does not allow is dropped and waiting goes on.
    std::optional<IntrChoice> answer = poll(kInputTickMs);
    if (answer && request.Allows(*answer)) return *answer;
    answer = inputs.Tick();
    if (answer) return *answer;
  }
}

IntrChoice PromptInterruptDialog::Show(const InterruptRequest& request,
                                       InterruptInputWatch& inputs) {
  if (inputs.StopHeld()) inputs.WaitStopRelease();
  inputs.Opened();
  Prompt prompt;
  prompt.kind = PromptKind::Warning;
  prompt.caption = request.Caption;
  prompt.text = request.Cause;
  // Drops the tab that CauseText puts before a cause bit's name.
  if (!prompt.text.empty() && prompt.text[0] == '\t') prompt.text.erase(0, 1);
  if (!request.ToolNote.empty()) prompt.text += "\r\n" + request.ToolNote;
  std::vector<IntrChoice> offered;
  // Buttons follow the code order. The default and cancel indices point into offered and are set
  // only for choices the request allows.
  for (int code = 0; code < kIntrChoiceCount; ++code) {
    const auto choice = static_cast<IntrChoice>(code);
    if (!request.Allows(choice)) continue;
    if (choice == IntrChoice::EndPark) prompt.defaultButton = static_cast<int>(offered.size());
    if (choice == IntrChoice::EndNoMove) prompt.cancelButton = static_cast<int>(offered.size());
    offered.push_back(choice);
    prompt.buttons.emplace_back(IntrChoiceLabel(choice));
  }
  const int answer = op_.Ask(prompt);
  // An index outside the offered buttons, such as -1, counts as EndNoMove.
  if (answer < 0 || static_cast<size_t>(answer) >= offered.size()) return IntrChoice::EndNoMove;
  return offered[static_cast<size_t>(answer)];
}

}  // namespace tessil
