#pragma once
// The machine events the engine reports to the PLC event layer: each switches
// a status word of the main window and, where the operator assigned one, an
// output of the external I/O units. The layer itself comes later; until then
// the engine reports into the no-op default, and tests record.

#include <cstdint>

namespace tessil {

enum class PlcEvent : uint8_t {
  SpindleCwOn, SpindleCwOff, SpindleCcwOn, SpindleCcwOff,
  CoolantOn, CoolantOff, LaserOn, LaserOff, AirOn, AirOff,
  DwellOn, DwellOff, ToolChangeOn, ToolChangeOff, ReferenceOn, ReferenceOff,
  Ready, JogOn, JogOff, MpgOn, MpgOff, RapidOn, RapidOff, WorkFeedOn, WorkFeedOff,
  ClampAOn, ClampAOff, M10, M11,
  M90, M91, M92, M93, M94, M95, M96, M97, M98, M99,
  LubricationOn, LubricationOff, ABrakeEngage, ABrakeRelease,
  DevicesOff, Restore, StateReady, StateWaiting, StateRunning,
};

// "spindle CW on", "coolant off", "M94", "devices off", "state waiting", ...
const char* PlcEventName(PlcEvent event);

class PlcEvents {
 public:
  virtual ~PlcEvents() = default;
  virtual void Event(PlcEvent /*event*/) {}
};

}  // namespace tessil
