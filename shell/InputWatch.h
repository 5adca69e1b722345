#pragma once
// The main window's watch of the machine's inputs: the external start input
// that starts a machining cycle (TimSwitchMain, every 100 ms) and the key
// input that permits the file, settings and tool commands.

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/Clock.h"
#include "base/Pump.h"
#include "config/MachineParams.h"

namespace tessil {

inline constexpr int kTimSwitchMainMs = 100;
// The pause between reads while the start button is held, ms.
inline constexpr int kReleasePollMs = 20;
inline constexpr std::string_view kKeyRequiredText = "Tato funkce je dostupná jen s klíčem";
inline constexpr int kKeyBoxMs = 1000;

// Reads the 16 inputs of the main unit (bit i = input i high); false when the
// read failed.
using InputReader = std::function<bool(uint16_t& levels)>;

// Whether input `input` (0..15) stands at its active level (its polarity).
bool InputActive(const MachineParams& params, int input, uint16_t levels);

class StartInputWatch {
 public:
  StartInputWatch(const MachineParams& params, InputReader read, Pump& pump, Clock& clock)
      : params_(params), read_(std::move(read)), pump_(pump), clock_(clock) {}

  // One tick. Nothing happens unless the main window has the focus and
  // InputStart is set. When the start input stands at its active level the
  // inputs are read again and again (window messages run meanwhile) until
  // the button is released; then true: start a machining cycle. The caller
  // keeps its timer off for the call. A failed read ends the wait without a
  // cycle: a button that cannot be seen released starts nothing.
  bool Tick(bool windowFocused);

 private:
  const MachineParams& params_;
  InputReader read_;
  Pump& pump_;
  Clock& clock_;
};

// The key permission: always without InputKey; with it only while input
// InKeyNum stands at its active level. A failed read refuses.
bool KeyPermitted(const MachineParams& params, const InputReader& read);

}  // namespace tessil
