#include "shell/ConfigMachineLink.h"

#include <string>

namespace tessil {

// Still no-ops of ConfigMachine, each until its part lands: ReadMpgConfig
// and HasMpgUnit (the MPG unit), InitIoOutputs and RefreshPlcIndicators (the
// PLC events), the inputs of the I/O extension units in ReadInputs.

void EngineConfigMachine::SendChecksumMode(bool on) {
  if (LinkUp()) engine_.Link().SetChecksumMode(on);
}

bool EngineConfigMachine::LinkUp() const {
  Engine& engine = engine_;
  return engine.Link().IsOpen() && !engine.State().Line.LinkFailed;
}

void EngineConfigMachine::ResendLimits() {
  if (std::optional<std::string> limits = engine_.LimitsCommand()) engine_.Link().SendCommand(*limits);
}

std::optional<uint16_t> EngineConfigMachine::ReadInputs(char address) {
  if (!LinkUp() || address != engine_.State().Link.AddrInterpolator) return std::nullopt;
  uint16_t levels = 0;
  if (!engine_.ReadInputs(levels)) return std::nullopt;
  return levels;
}

bool EngineConfigMachine::SendMainUnit(std::string_view command) {
  if (!LinkUp()) return false;
  return engine_.IpOk(command);
}

void EngineConfigMachine::WaitMs(int ms) {
  engine_.GetClock().SleepMs(ms);
}

void EngineConfigMachine::MoveToPark(const Vec4& park) {
  if (LinkUp()) engine_.PositioningMove(park);
}

void EngineConfigMachine::TestOutput(OutputTest output, bool on, int rpm) {
  if (!LinkUp()) return;
  switch (output) {
    case OutputTest::Spindle:
      if (on) {
        engine_.Run().SpindleSpeed = rpm;
        engine_.SpindleOn(false);
      } else {
        engine_.SpindleOff();
      }
      break;
    case OutputTest::Coolant:
      engine_.Coolant(on);
      break;
    case OutputTest::Laser:
      engine_.Laser(on);
      break;
    case OutputTest::Air:
      engine_.Air(on);
      break;
  }
}

// Bit 4 (16) of the main output byte holds the cover locked.
void EngineConfigMachine::SetCoverLock(bool open) {
  if (!LinkUp()) return;
  uint8_t& outputs = engine_.State().Line.OutputByte;
  outputs = open ? static_cast<uint8_t>(outputs & ~16) : static_cast<uint8_t>(outputs | 16);
  engine_.SendOutputs();
}

}  // namespace tessil
