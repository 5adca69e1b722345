#pragma once
// The interrupt dialog of tessil-cli run. On a terminal it shows the caption,
// the cause and the choices the dialog allows, each with its result code, and
// takes the operator's key (the code); the machine's start and stop inputs
// answer it as well, and Ctrl+C ends without moving. For unattended runs a
// preset answer (--on-interrupt) is given at once; a choice the dialog does
// not allow then becomes "end, do not move", and so does a continue that
// would resume into the same interrupt again. Without a terminal and without a
// preset the run ends without moving.
//
// The new work Z is typed on the terminal (ConsoleGlobalZ): the machine Z of
// the global reference point, in millimetres.

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "machine/InterruptDialog.h"
#include "shell/MachineState.h"

namespace tessil::cli {

// "park", "stop", "reference", "continue".
std::optional<IntrChoice> ParseInterruptAnswer(std::string_view text);

class ConsoleInterruptDialog final : public InterruptDialog {
 public:
  // `beforeShow` ends the progress line; `sigints` counts Ctrl+C.
  ConsoleInterruptDialog(const MachineState& state, std::optional<IntrChoice> preset,
                         bool interactive, std::function<void()> beforeShow,
                         const volatile std::sig_atomic_t& sigints)
      : state_(state),
        preset_(preset),
        interactive_(interactive),
        beforeShow_(std::move(beforeShow)),
        sigints_(sigints) {}

  IntrChoice Show(const InterruptRequest& request, InterruptInputWatch& inputs) override;

 private:
  IntrChoice Preset(const InterruptRequest& request);
  std::optional<IntrChoice> ReadKey(const InterruptRequest& request, int waitMs, int sigintsAtOpen);

  const MachineState& state_;
  std::optional<IntrChoice> preset_;
  bool interactive_;
  std::function<void()> beforeShow_;
  const volatile std::sig_atomic_t& sigints_;
  // Where the machine stood and why, when the preset last continued.
  std::optional<Vec4> continuedAt_;
  std::string continuedCause_;
};

class ConsoleGlobalZ final : public GlobalZDialog {
 public:
  void Show(Engine& engine) override;
};

}  // namespace tessil::cli
