/*
 * Shows an interrupt to the operator on standard error and turns a key, a preset answer or Ctrl+C
 * into the choice the run takes. Show prints the request and the allowed choices, then hands
 * RunInterruptDialog a callback that either always returns the preset (via Preset) or polls one
 * raw key (via ReadKey) for the wait it is given. The Ctrl+C counter is shared with the signal
 * handler and is only read here; Preset keeps the machine position and cause of its last continue
 * between calls. ConsoleGlobalZ reads a new global Z on a line of standard input and clamps it
 * before storing it.
 */
#include "cli/ConsoleInterrupt.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "drawing/NumberParser.h"
#include "machine/Engine.h"
#include "shell/PosFormat.h"

namespace tessil::cli {

namespace {

// Keys without Enter and without echo while the dialog is open.
class RawKeys {
 public:
  // If tcgetattr fails (standard input is not a terminal), active_ stays false and the destructor
  // leaves the settings alone.
  RawKeys() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With VMIN and VTIME at zero, a read returns at once with whatever bytes are there; the
    // waiting is left to poll.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~RawKeys() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  RawKeys(const RawKeys&) = delete;
  RawKeys& operator=(const RawKeys&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

std::string WithoutTabs(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\t' && c != '\r') out += c;
  }
  return out;
}

// Prints the choice made without a key press, with the reason in brackets, so an unattended log
// shows why the run went that way.
void Choose(IntrChoice choice, std::string_view why = {}) {
  std::cerr << "> " << IntrChoiceLabel(choice);
  if (!why.empty()) std::cerr << " (" << why << ")";
  std::cerr << std::endl;
}

}  // namespace

std::optional<IntrChoice> ParseInterruptAnswer(std::string_view text) {
  if (text == "park") return IntrChoice::EndPark;
  if (text == "stop") return IntrChoice::EndNoMove;
  if (text == "reference") return IntrChoice::EndReference;
  if (text == "continue") return IntrChoice::Continue;
  return std::nullopt;
}

IntrChoice ConsoleInterruptDialog::Show(const InterruptRequest& request,
                                        InterruptInputWatch& inputs) {
  if (beforeShow_) beforeShow_();
  // Keys count from the moment the choices are on the screen.
  std::optional<RawKeys> keys;
  // Raw mode only when keys are actually read; the optional restores the terminal when Show
  // returns, on either path.
  if (interactive_ && !preset_) keys.emplace();
  std::cerr << '\n' << request.Caption << '\n' << WithoutTabs(request.Cause) << '\n';
  if (!request.ToolNote.empty()) std::cerr << WithoutTabs(request.ToolNote) << '\n';
  for (int code = 0; code < kIntrChoiceCount; ++code) {
    const auto choice = static_cast<IntrChoice>(code);
    if (request.Allows(choice))
      std::cerr << "  [" << code << "] " << IntrChoiceLabel(choice) << '\n';
  }
  auto show = [](std::string_view text) { std::cerr << text << std::endl; };

  // The callback ignores the wait and returns the same choice on every call.
  if (preset_ || !interactive_) {
    const IntrChoice choice = Preset(request);
    return RunInterruptDialog(request, inputs, show,
                              [choice](int) -> std::optional<IntrChoice> { return choice; });
  }
  std::cerr << "> " << std::flush;
  // Only Ctrl+C presses after this point end the dialog; earlier ones were already counted.
  const int sigintsAtOpen = sigints_;
  const IntrChoice choice =
      RunInterruptDialog(request, inputs, show, [&](int waitMs) -> std::optional<IntrChoice> {
        return ReadKey(request, waitMs, sigintsAtOpen);
      });
  // Raw mode has no echo, so the chosen label is written after the "> " prompt.
  std::cerr << IntrChoiceLabel(choice) << std::endl;
  return choice;
}

IntrChoice ConsoleInterruptDialog::Preset(const InterruptRequest& request) {
  // Two Ctrl+C presses override any preset.
  if (sigints_ >= 2) {
    Choose(IntrChoice::EndNoMove, "Ctrl+C twice");
    return IntrChoice::EndNoMove;
  }
  if (!preset_) {
    Choose(IntrChoice::EndNoMove, "no terminal");
    return IntrChoice::EndNoMove;
  }
  if (!request.Allows(*preset_)) {
    Choose(IntrChoice::EndNoMove, std::string(IntrChoiceLabel(*preset_)) + " not offered");
    return IntrChoice::EndNoMove;
  }
  if (*preset_ == IntrChoice::Continue) {
    // The same cause where the machine stood at the last continue: resuming
    // would only run into it again.
    if (continuedAt_ && *continuedAt_ == state_.MachinePos && continuedCause_ == request.Cause) {
      Choose(IntrChoice::EndNoMove, "the interrupt came again at once");
      return IntrChoice::EndNoMove;
    }
    // A later interrupt at another position, or with another cause, continues again.
    continuedAt_ = state_.MachinePos;
    continuedCause_ = request.Cause;
  }
  Choose(*preset_, "--on-interrupt");
  return *preset_;
}

std::optional<IntrChoice> ConsoleInterruptDialog::ReadKey(const InterruptRequest& request,
                                                          int waitMs, int sigintsAtOpen) {
  if (sigints_ != sigintsAtOpen) return IntrChoice::EndNoMove;
  pollfd in{STDIN_FILENO, POLLIN, 0};
  // A timeout or poll error gives no answer, so RunInterruptDialog goes on watching the machine
  // inputs and calls again.
  if (poll(&in, 1, waitMs) <= 0) return std::nullopt;
  char key = 0;
  const ssize_t got = read(STDIN_FILENO, &key, 1);
  if (got == 0) return IntrChoice::EndNoMove;  // the terminal has gone
  // The digit is the result code: '3' becomes choice 3, but only if the request allows it.
  if (got < 0 || key < '0' || key > '5') return std::nullopt;
  const auto choice = static_cast<IntrChoice>(key - '0');
  if (request.Allows(choice)) return choice;
  return std::nullopt;
}

void ConsoleGlobalZ::Show(Engine& engine) {
  MachineRecord& state = engine.State();
  std::cerr << IntrChoiceLabel(IntrChoice::NewGlobalZ) << " [mm] (" << PosFormat(state.RefBodGlob.Z)
            << "): " << std::flush;
  std::string text;
  // End of input or an empty line keeps the current Z.
  if (!std::getline(std::cin, text) || text.empty()) return;
  std::optional<Real> z = ParseNumber(text, SignRule::Any, &engine.Op());
  if (!z) return;
  // As the reference-point dialog takes it: not above the top, not below the travel.
  if (*z > 0) *z = 0;
  if (*z < state.Limit.Z) *z = state.Limit.Z;
  state.RefBodGlob.Z = *z;
}

}  // namespace tessil::cli
