#pragma once
// What the configuration dialog asks of the machine: the steps at its end,
// the live inputs, the output tests and the buttons that move or set the
// controller. The default does nothing and reads nothing; the program's
// implementation works through the controller link.

#include <cstdint>
#include <optional>
#include <string_view>

#include "drawing/Vec4.h"

namespace tessil {

enum class OutputTest { Spindle, Coolant, Laser, Air };

class ConfigMachine {
 public:
  virtual ~ConfigMachine() = default;

  // --- after OK ------------------------------------------------------------
  virtual void SendChecksumMode(bool /*on*/) {}
  // The MPG unit's configuration read again.
  virtual void ReadMpgConfig() {}
  // The I/O outputs set again from their uses.
  virtual void InitIoOutputs() {}
  virtual void RefreshPlcIndicators() {}
  virtual bool LinkUp() const { return false; }
  // The machine limits sent again (only while the link is up).
  virtual void ResendLimits() {}

  // Whether the machine has an MPG unit (enables "Použít MPG ...").
  virtual bool HasMpgUnit() const { return false; }

  // --- live display --------------------------------------------------------
  // The 16 inputs of the unit at `address` ('0'..'7'), bit n = input n; nothing
  // when they could not be read.
  virtual std::optional<uint16_t> ReadInputs(char /*address*/) { return std::nullopt; }

  // --- buttons -------------------------------------------------------------
  // One command to the main unit; true when it was confirmed.
  virtual bool SendMainUnit(std::string_view /*command*/) { return false; }
  virtual void WaitMs(int /*ms*/) {}
  // "Přeparkovat": move to the park position at once.
  virtual void MoveToPark(const Vec4& /*park*/) {}
  // The output test boxes; `rpm` for the spindle.
  virtual void TestOutput(OutputTest /*output*/, bool /*on*/, int /*rpm*/) {}
  // "Otevřít zámek krytu": bit 4 of the main output byte cleared (open) or set.
  virtual void SetCoverLock(bool /*open*/) {}
};

// "Nastavit Baud": the speed commands sent one by one, stopping at the
// first that fails; after the last one the unit is given 100 ms. False when
// a command failed or the speed has no divisor.
bool SetControllerBaud(ConfigMachine& machine, int32_t baud);

}  // namespace tessil
