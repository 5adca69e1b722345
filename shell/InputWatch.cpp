/*
 * Tests single bits of the 16-bit input word against each input's configured polarity.
 * StartInputWatch uses this test to wait for the start button's release, and KeyPermitted uses it
 * to gate commands.
 */
#include "shell/InputWatch.h"

namespace tessil {

namespace {

bool ValidInput(int input) {
  return input >= 0 && input < 16;
}

}  // namespace

bool InputActive(const MachineParams& params, int input, uint16_t levels) {
  if (!ValidInput(input)) return false;
  // For example, input 3 with levels 0x0008 reads high; with ActiveHigh false it counts as
  // inactive.
  const bool high = ((levels >> input) & 1) != 0;
  return high == params.Intr[static_cast<size_t>(input)].ActiveHigh;
}

bool StartInputWatch::Tick(bool windowFocused) {
  if (!windowFocused || !params_.InputStart || !ValidInput(params_.InStartNum)) return false;
  uint16_t levels = 0;
  if (!read_(levels) || !InputActive(params_, params_.InStartNum, levels)) return false;
  // Held: the cycle starts only once the button is let go.
  for (;;) {
    pump_.ProcessMessages();
    clock_.SleepMs(kReleasePollMs);
    if (!read_(levels)) return false;
    if (!InputActive(params_, params_.InStartNum, levels)) return true;
  }
}

bool KeyPermitted(const MachineParams& params, const InputReader& read) {
  if (!params.InputKey) return true;
  uint16_t levels = 0;
  return read(levels) && InputActive(params, params.InKeyNum, levels);
}

}  // namespace tessil
