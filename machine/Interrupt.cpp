#include "machine/Interrupt.h"

#include <algorithm>

#include "machine/RefMove.h"
#include "nc/NcExtent.h"

namespace tessil {

namespace {

constexpr uint8_t kDevicesBits = 0x0F;
constexpr uint8_t kLaserBit = 0x02;
constexpr Real kSlack = 0.000001L;  // mm, as the travel check of a cycle

std::string LevelTrace(const char* what, int level) {
  return std::string(";=== ").append(what).append(std::to_string(level)).append(".level ===");
}

uint16_t EnableMask(const MachineParams& params) {
  uint16_t mask = 0;
  for (int i = 0; i < 16; ++i) {
    if (params.Intr[i].Enabled) mask |= static_cast<uint16_t>(1u << i);
  }
  return mask;
}

int64_t OverridePercent(Real factor) {
  return NearestClamped(factor * 100, 0, 100000);
}

// A move command of the block table: "C", "L" or "J" after the address.
bool IsBlockMove(const std::string& entry) {
  return entry.size() > 2 && (entry[1] == 'C' || entry[1] == 'L' || entry[1] == 'J');
}

}  // namespace

// What one level keeps of the interrupted operation.
struct Interrupts::Level {
  int number = 0;
  uint8_t outputs = 0xFF;  // OutputByte at the interrupt
  bool spindle = false;    // the spindle was running
  Steps4 current{};        // where the run's queued motion ended at the interrupt (steps)
  Steps4 stop{};        // where the machine stopped, as read
  Real globalZ = 0;     // RefBodGlob Z at the interrupt, mm
  bool lifted = false;  // this level lifted Z
  // What was left of the motion in the controller when it stopped, for a
  // controller that discards it on "K".
  std::vector<SentMove> rest;
  uint16_t causes = 0;
  bool software = false;
  int64_t dialogStartMs = 0;
  int64_t dialogClosedMs = 0;
};

std::string InterruptCaption(int level) {
  return "Přerušení  (" + std::to_string(level) + ". úroveň)";
}

std::string CauseText(uint16_t causes, bool software, const MachineParams& params) {
  std::string text = "Příčina: neznámá";
  if (software) text = "Příčina: Software";
  // Every set bit replaces the text: the highest one's name stays.
  for (int i = 0; i < 16; ++i) {
    if ((causes >> i) & 1) text = "\tPříčina: " + params.Intr[i].Name;
  }
  return text;
}

ToolLength CheckToolLength(const MachineRecord& state, const NcExtent* extent) {
  Real top = state.RefBodGlob.Z;
  Real bottom = state.RefBodGlob.Z;
  if (extent != nullptr && extent->Valid) {
    const Real offset = state.RefBodGlob.Z - state.RefBodLoc.Z;
    top = std::max(top, extent->Max.Z + offset);
    bottom = std::min(bottom, extent->Min.Z + offset);
  }
  ToolLength fit;
  // Written so that a value that is not a number fails.
  fit.TooLong = !(top < kSlack);
  fit.TooShort = !(bottom > state.Limit.Z - kSlack);
  return fit;
}

// --- entry and exit ---------------------------------------------------------------

void Interrupts::HandleInterrupt(Engine& engine) {
  EngineState& run = engine.Run();
  if (run.InterruptLevel == 0) endedBy_.reset();
  ++run.InterruptLevel;
  Level level;
  level.number = run.InterruptLevel;
  engine.Log().Add(LevelTrace("Preruseni ", level.number));
  Handle(engine, level);
  // Exit.
  engine.Log().Add(LevelTrace("Konec preruseni ", level.number));
  if (engine.State().RefBodGlob.Z > 0) engine.State().Line.LinkFailed = true;
  --run.InterruptLevel;
}

void Interrupts::Handle(Engine& engine, Level& level) {
  MachineRecord& state = engine.State();
  EngineState& run = state.Engine;
  LinkState& line = state.Line;
  // A block still open goes now: the unit answers it busy and it is kept for
  // the resume, so that nothing of the handler joins it.
  const int code = engine.Link().FlushBlock();
  if (code != LinkCode::Done && code != LinkCode::Busy) return;
  // Devices off, what they were kept for the resume.
  level.outputs = line.OutputByte;
  line.OutputByte |= kDevicesBits;
  if (!engine.SendOutputs()) return;
  engine.Event(PlcEvent::DevicesOff);
  // The spindle stops, whether it ran kept.
  level.spindle = run.SpindleRunning;
  run.SpindleRunning = false;
  if (!engine.SpindleSpeedUpdate()) return;
  // Where the machine stopped and why.
  if (!engine.StableRead() || !engine.IpOk("XM100") ||
      !engine.ReadCauses(level.causes, level.software)) {
    return;
  }
  level.current = run.Current;
  level.stop = run.Read;
  level.globalZ = state.RefBodGlob.Z;
  // Z up at the first level, when the parameters ask for it.
  level.lifted = level.number == 1 && state.Params.OnIntrUp;
  if (level.lifted) {
    level.rest = engine.InFlight().RestFrom(level.stop);
    // The moves of a block the unit answered busy are not in it: the block
    // goes again on continue.
    if (line.BlockPending) {
      const size_t kept = static_cast<size_t>(std::count_if(
          line.BlockTable.begin(), line.BlockTable.begin() + line.BlockCount, IsBlockMove));
      level.rest.resize(level.rest.size() - std::min(kept, level.rest.size()));
    }
    // Where the moves taken cannot tell what was left, the rest is one
    // straight move to where the motion would have ended.
    const Steps4 end = run.Current;
    if (level.rest.empty() && end != level.stop && !line.BlockPending) {
      level.rest.push_back({level.stop, end, 'L', engine.SentRate()});
    }
  }
  if (level.lifted && !Lift(engine)) return;
  // The operator decides.
  level.dialogStartMs = engine.GetClock().NowMs();
  DialogLoop(engine, level);
}

bool Interrupts::Lift(Engine& engine) {
  EngineState& run = engine.Run();
  engine.GetClock().SleepMs(50);
  // The rest of the interrupted motion waits in the controller for "G".
  if (!engine.IpOk("K")) return false;
  run.Current = run.Read;
  Steps4 top = run.Current;
  top[2] = std::min<int64_t>(run.Current[2], 0);
  // Only the Z switch may stop the lift.
  const uint16_t enable = EnableMask(engine.State().Params);
  if (!engine.CounterByte("SW0,", static_cast<uint8_t>(enable & 0x04)) ||
      !engine.CounterByte("SW1,", 0) ||
      !engine.IpNumber("V", engine.AxisRate(run.Settings.LiftFeed, 2))) {
    return false;
  }
  return MoveThere(engine, top) && engine.StableRead();
}

// --- moves of the handler -------------------------------------------------------------

bool Interrupts::MoveThere(Engine& engine, const Steps4& target) {
  if (target == engine.Run().Current) return true;
  return engine.MoveTo(target, 'L') && engine.WaitMotionEnd();
}

bool Interrupts::ReturnTo(Engine& engine, const Steps4& goal) {
  EngineState& run = engine.Run();
  const Steps4& at = run.Current;
  if (at[0] != goal[0] || at[1] != goal[1] || at[3] != goal[3]) {
    // A dialog moved the machine: back over the top to above the point where
    // it stopped.
    Steps4 up = at;
    up[2] = std::min<int64_t>(at[2], 0);
    if (!MoveThere(engine, up)) return false;
    Steps4 across = goal;
    across[2] = run.Current[2];
    if (!MoveThere(engine, across)) return false;
  }
  Steps4 down = run.Current;
  down[2] = goal[2];
  return MoveThere(engine, down);
}

// --- the dialog loop ---------------------------------------------------------------------

InterruptRequest Interrupts::Request(Engine& engine, const Level& level) const {
  const MachineRecord& state = engine.State();
  const EngineState& run = state.Engine;
  InterruptRequest request;
  request.Caption = InterruptCaption(level.number);
  request.Cause = CauseText(level.causes, level.software, state.Params);
  if (run.CurrentTool >= 1 && run.CurrentTool <= kToolLayerCount) {
    request.ToolColour = state.Layers[run.CurrentTool].Color;
  }
  request.ParkEnabled = true;
  request.ContinueEnabled = run.ContinuePermission;
  request.MeasureShown = false;
  request.NewGlobalZShown = run.Settings.ShowNewGlobalZ && globalZ_ != nullptr;
  // A new work Z is taken in when the first level lowers Z again; without
  // the lift it would come as a step in Z within the next cut.
  request.NewGlobalZEnabled = request.NewGlobalZShown && state.Params.OnIntrUp;
  if ((level.causes & kEndOnlyCauses) != 0) {
    request.ParkEnabled = false;
    request.ContinueEnabled = false;
    request.NewGlobalZEnabled = false;
    request.MeasureEnabled = false;
  }
  request.MobileSensorStart = state.Params.PohybSensStart;
  request.FixedSensorStart = state.Params.PevnySensStart;
  return request;
}

void Interrupts::DialogLoop(Engine& engine, Level& level) {
  for (;;) {
    // The dialog shows where the machine stands.
    if (!engine.StableRead()) return;
    const InterruptRequest request = Request(engine, level);
    InterruptInputWatch inputs(engine, request);
    IntrChoice choice = dialog_.Show(request, inputs);
    // A button the dialog did not offer cannot have been pressed.
    if (!request.Allows(choice)) choice = IntrChoice::EndNoMove;
    // The interrupt masks again once the dialog closed.
    level.dialogClosedMs = engine.GetClock().NowMs();
    if (!engine.InterruptMasks()) return;
    // The choice.
    switch (choice) {
      case IntrChoice::Continue:
        Continue(engine, level);
        return;
      case IntrChoice::NewGlobalZ:
        if (!NewGlobalZ(engine)) return;
        break;
      case IntrChoice::EndPark:
        EndPark(engine);
        return;
      case IntrChoice::EndReference:
        EndReference(engine);
        return;
      case IntrChoice::EndNoMove:
        EndNoMove(engine);
        return;
      case IntrChoice::MeasureFixed:
        // The dialog starts the measurement itself.
        return;
    }
  }
}

// --- the choices ---------------------------------------------------------------------------

void Interrupts::Continue(Engine& engine, Level& level) {
  MachineRecord& state = engine.State();
  EngineState& run = state.Engine;
  LinkState& line = state.Line;
  engine.Log().Event("Intr Cont");
  engine.Event(PlcEvent::Restore);
  // Coolant and air at once; the laser only once Z is down again.
  line.OutputByte = level.outputs | kLaserBit;
  if (!engine.SendOutputs()) return;
  run.SpindleRunning = level.spindle;
  if (!engine.SpindleSpeedUpdate()) return;
  // The spindle runs up while the window stays responsive.
  engine.Event(PlcEvent::DwellOn);
  const int64_t runUpMs = NearestClamped(state.Params.DefaultProdlevaVretene * 1000, 0, 3'600'000);
  Clock& clock = engine.GetClock();
  const int64_t until = level.dialogClosedMs + runUpMs;
  for (int64_t now = clock.NowMs(); now < until; now = clock.NowMs()) {
    engine.GetPump().ProcessMessages();
    clock.SleepMs(static_cast<int>(std::min<int64_t>(10, until - now)));
  }
  // The time in the dialog is no work of the tool.
  run.ToolStartS += static_cast<Real>(level.dialogClosedMs - level.dialogStartMs) / 1000;
  engine.Event(PlcEvent::DwellOff);

  if (level.lifted) {
    if (!Lower(engine, level)) return;
  } else {
    // Nothing to lower: the override and the laser come back before the motion does.
    if (!engine.IpNumber("XM", OverridePercent(run.FeedOverride))) return;
    line.OutputByte = level.outputs;
    if (!engine.SendOutputs()) return;
  }
  engine.Event(PlcEvent::WorkFeedOn);
  if (!engine.IpOk("G")) return;
  // A block kept at the interrupt belongs to the run: it goes again at the
  // level that resumes the run.
  if (level.number == 1) {
    const int code = engine.Link().FlushBlock(true);
    if (code != LinkCode::Done && code != LinkCode::Busy) return;
  }
  run.Rapid = false;
}

bool Interrupts::Lower(Engine& engine, Level& level) {
  MachineRecord& state = engine.State();
  EngineState& run = state.Engine;
  LinkState& line = state.Line;
  if (!engine.CounterOk("MU") || !engine.IpNumber("V", engine.AxisRate(run.Settings.LiftFeed, 2)) ||
      !engine.StableRead() || !engine.InterruptMasks()) {
    return false;
  }
  // Back to where the machine stopped, Z corrected by the change of the
  // global Z (a work zero lower by d mm is d times the gearing further down
  // in steps), not above the top. Once more from where the machine stands
  // when a nested level moved it or set yet another work zero.
  int64_t shift = 0;
  for (;;) {
    const Real globalZ = state.RefBodGlob.Z;
    std::optional<int64_t> change = Nearest((level.globalZ - globalZ) * engine.Scales().S[2]);
    int64_t z = 0;
    if (!change || __builtin_add_overflow(level.stop[2], *change, &z)) {
      engine.Log().Event("Error:BadTarget");
      engine.Stop({StopReason::Kind::RefusedTarget});
      return false;
    }
    Steps4 goal = level.stop;
    goal[2] = std::max<int64_t>(z, 0);
    shift = goal[2] - level.stop[2];
    run.Current = run.Read;
    const uint64_t handedBefore = engine.InterruptsHanded();
    if (!ReturnTo(engine, goal) || !engine.StableRead()) return false;
    if (engine.InterruptsHanded() == handedBefore && state.RefBodGlob.Z == globalZ) break;
  }
  if (!engine.IpNumber("XM", OverridePercent(run.FeedOverride))) return false;
  line.OutputByte = level.outputs;  // the laser back on
  if (!engine.SendOutputs() || !engine.IpOk("R") || !ResendRest(engine, level, shift) ||
      !engine.IpNumber("V", engine.FeedRate()) || !engine.InterruptMasks()) {
    return false;
  }
  // The run goes on from where it was, in the frame of the new work zero:
  // the move it offers again follows Current.
  run.Current = level.current;
  run.Current[2] += shift;
  return true;
}

bool Interrupts::ResendRest(Engine& engine, const Level& level, int64_t shift) {
  if (level.rest.empty()) return true;
  // A controller that kept the rest holds it now, waiting for "G".
  uint8_t status = 0;
  if (!engine.ReadIpStatus(status)) return false;
  if ((status & 0x40) != 0) return true;  // bit 6: motion in progress
  // It discarded it. Whatever it may still hold goes, and the rest goes again
  // as it went, in the frame of the new work zero.
  engine.Log().Add(";=== Zbytek pohybu znovu ===");
  if (!engine.IpOk("D")) return false;
  for (const SentMove& move : level.rest) {
    Steps4 to = move.to;
    to[2] += shift;
    if (move.rate > 0 && !engine.IpNumber("V", move.rate)) return false;
    if (!engine.MoveTo(to, move.letter)) return false;
  }
  return true;
}

bool Interrupts::NewGlobalZ(Engine& engine) {
  MachineRecord& state = engine.State();
  EngineState& run = state.Engine;
  engine.Log().Event("Intr NewGlobZ");
  run.Busy = false;
  // The dialog's own moves leave their position in the engine.
  const Steps4 current = run.Current;
  const Real before = state.RefBodGlob.Z;
  globalZ_->Show(engine);
  // Moves started from the dialog have ended by now.
  engine.GetClock().SleepMs(100);
  if (!engine.CounterOk("MU")) return false;
  run.Current = current;
  // The tool against the Z travel.
  NcExtent extent;
  if (const NcProgram* program = engine.RunningProgram()) extent = ProgramExtent(*program);
  const ToolLength fit = CheckToolLength(state, &extent);
  if (fit.TooLong) {
    ShowMessage(engine.Op(), std::string(kToolTooLongText), PromptKind::Warning);
    engine.Log().Event("Error:ToolTooLong");
  }
  if (fit.TooShort) {
    ShowMessage(engine.Op(), std::string(kToolTooShortText), PromptKind::Warning);
    engine.Log().Event("Error:ToolTooShort");
  }
  run.ContinuePermission = !fit.TooLong && !fit.TooShort;
  run.Busy = true;
  if (state.RefBodGlob.Z != before) engine.Face().RefreshRefBody();
  return true;
}

void Interrupts::EndPark(Engine& engine) {
  EngineState& run = engine.Run();
  engine.Log().Event("Intr Park");
  bool done = engine.IpOk("R") && engine.IpOk("D") && engine.StableRead() && engine.IpOk("XM100");
  if (done) {
    run.Current = run.Read;
    done = engine.ReduceATurns() && engine.ParkMove() && engine.WaitMotionEnd();
  }
  if (done) {
    engine.GetClock().SleepMs(10);
    done = engine.StableRead() && engine.CounterOk("MD");
  }
  Ended(engine, IntrChoice::EndPark, done);
}

void Interrupts::EndReference(Engine& engine) {
  engine.Log().Event("Intr Ref");
  bool done = engine.IpOk("R") && engine.IpOk("D") && engine.StableRead() && engine.IpOk("XM100") &&
              RunReference(engine);
  if (done) {
    engine.GetClock().SleepMs(10);
    done = engine.StableRead() && engine.CounterOk("MD");
  }
  Ended(engine, IntrChoice::EndReference, done);
}

void Interrupts::EndNoMove(Engine& engine) {
  engine.Log().Event("Intr Stop");
  const bool done =
      engine.IpOk("R") && engine.IpOk("D") && engine.StableRead() && engine.CounterOk("MD");
  if (done) engine.Event(PlcEvent::Ready);
  Ended(engine, IntrChoice::EndNoMove, done);
}

void Interrupts::Ended(Engine& engine, IntrChoice choice, bool done) {
  // Whatever failed on the way, the run ends: by the operator's choice once
  // its steps were done, else on the failure.
  if (done) {
    endedBy_ = choice;
    engine.Stop(StopReason::OperatorEnd(static_cast<int>(choice)));
  } else {
    engine.State().Line.LinkFailed = true;
  }
}

}  // namespace tessil
