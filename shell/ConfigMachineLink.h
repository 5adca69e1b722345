#pragma once
// The configuration dialog's machine through the execution engine and its
// controller link. What later parts of the controller side bring (the MPG
// unit, the I/O extension outputs, the PLC indicators) stays a marked no-op
// of ConfigMachine until it lands.

#include "config/ConfigMachine.h"
#include "machine/Engine.h"

namespace tessil {

class EngineConfigMachine final : public ConfigMachine {
 public:
  explicit EngineConfigMachine(Engine& engine) : engine_(engine) {}

  void SendChecksumMode(bool on) override;
  bool LinkUp() const override;
  void ResendLimits() override;
  std::optional<uint16_t> ReadInputs(char address) override;
  bool SendMainUnit(std::string_view command) override;
  void WaitMs(int ms) override;
  void MoveToPark(const Vec4& park) override;
  void TestOutput(OutputTest output, bool on, int rpm) override;
  void SetCoverLock(bool open) override;

 private:
  Engine& engine_;
};

}  // namespace tessil
