#pragma once
// The places where the engine hands over to what lies outside it: the
// interrupt handler, the manual tool change, the PLC events and the machine's
// face. A null pointer means the default.

#include "machine/MachineFace.h"
#include "machine/PlcEvents.h"

namespace tessil {

class Engine;

// Called by every move loop of a run (Engine::MoveTaken: the feed moves, the
// chords, the stopping moves, the decomposed moves of rapid lines and the
// park) when InterruptPending is set after a move, whether the move was taken
// or not. It returns with the motion resumed (the run goes on and offers the
// move again until it is taken), or with LinkFailed set, which ends the run
// through the run-end steps. Its own moves go through the same loop, so an
// interrupt during them comes back here one level deeper
// (EngineState::InterruptLevel). The engine gives it what it needs: the
// stable read, the cause reading, the outputs and the spindle update, the
// positions in steps, the park (DecomposedMove) and the reference runs.
class InterruptHandler {
 public:
  virtual ~InterruptHandler() = default;
  virtual void HandleInterrupt(Engine& engine) = 0;
};

// Until the interrupt dialog exists an interrupt ends the run as the choice
// "end, do not move" does: event "Intr Stop", "R" and "D" to the
// interpolation unit, a stable position read, LinkFailed set.
class EndRunOnInterrupt final : public InterruptHandler {
 public:
  void HandleInterrupt(Engine& engine) override;
};

// The manual tool change of a "T" line: the spindle and the devices are off
// when it is called. True when the run goes on with the new tool, false to end
// the run (it then leaves LinkFailed set, as every ending choice does).
class ToolChangeHandler {
 public:
  virtual ~ToolChangeHandler() = default;
  virtual bool ManualToolChange(Engine& engine, int tool) = 0;
};

// Stops the machine (a stopping move, a stable position read) and goes on:
// for runs without an operator.
class ToolChangeGoesOn final : public ToolChangeHandler {
 public:
  bool ManualToolChange(Engine& engine, int tool) override;
};

struct EngineSeams {
  MachineFace* face = nullptr;
  TViewPos* view = nullptr;
  PlcEvents* plc = nullptr;
  InterruptHandler* interrupts = nullptr;
  ToolChangeHandler* toolChange = nullptr;
};

}  // namespace tessil
