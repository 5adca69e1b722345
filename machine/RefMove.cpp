#include "machine/RefMove.h"

#include <cstdio>

#include "link/Framing.h"

namespace tessil {

namespace {

constexpr int kAxisOrder[4] = {2, 1, 0, 3};  // Z, Y, X, A
constexpr uint8_t kMotionBit = 0x40;         // bit 6 of "SR6": motion in progress
constexpr int kWaitMs = 5;

enum class WaitEnd { Interrupt, MotionEnded, Failed };

// Waits for the end of the motion, asking the interpolation unit every 5 ms;
// with `interruptEnds` an interrupt (the switch) ends the wait first.
WaitEnd WaitForMotion(Engine& engine, bool interruptEnds) {
  const LinkState& line = engine.State().Line;
  for (;;) {
    if (interruptEnds && line.InterruptPending) return WaitEnd::Interrupt;
    engine.GetClock().SleepMs(kWaitMs);
    if (!engine.IpOk("SR6")) return WaitEnd::Failed;
    if (interruptEnds && line.InterruptPending) return WaitEnd::Interrupt;
    // The 3rd and 4th characters of the answer.
    std::optional<uint8_t> status = line.LastAnswer.size() >= 4
                                        ? HexByte(std::string_view(line.LastAnswer).substr(2, 2))
                                        : std::nullopt;
    if (!status) {
      engine.Log().Event("Error:SR6");
      engine.Stop({StopReason::Kind::LinkFault});
      return WaitEnd::Failed;
    }
    if ((*status & kMotionBit) == 0) return WaitEnd::MotionEnded;
  }
}

uint16_t PolarityMask(const MachineParams& params) {
  uint16_t mask = 0;
  for (int i = 0; i < 16; ++i) {
    if (params.Intr[i].ActiveHigh) mask |= static_cast<uint16_t>(1u << i);
  }
  return mask;
}

std::string DistText(Real value, bool degrees) {
  char number[64];
  std::snprintf(number, sizeof number, "%.15Lg", value);
  std::string text(number);
  if (text.size() > 6) text.resize(6);
  return text + (degrees ? " st" : " mm");
}

int64_t SearchRate(Engine& engine, Real speed, Real scale) {
  const MachineParams& p = engine.State().Params;
  return NearestClamped(speed * scale, p.MinPulsu, std::max(p.MinPulsu, p.MaxPulsu));
}

bool SetRate(Engine& engine, int64_t rate) {
  return engine.MotionParams() && engine.IpNumber("V", rate);
}

// One axis: the search for its switch, the back-off until it releases, the
// move to its home. False when it failed; its label says why.
bool ReferenceAxis(Engine& engine, int axis) {
  MachineRecord& state = engine.State();
  EngineState& run = engine.Run();
  MachineFace& face = engine.Face();
  const MachineParams& p = state.Params;
  const Real scale = engine.Scales().S[axis];
  const auto digit = static_cast<uint8_t>(kRefSwitchDigit[axis]);
  const uint8_t polarity = static_cast<uint8_t>(PolarityMask(p) & 0xFF);
  const Real speed = (&p.Vref.X)[axis];

  // The switch polarities of the counter.
  if (!engine.CounterByte("SW2,", polarity)) return false;
  // A position beyond the whole travel, so that a move to 0 spans it and more.
  const Vec4 beyond{state.Limit.X + 10, state.Limit.Y + 10, state.Limit.Z - 10, 370};
  Steps4 pretend;
  if (!MachineToSteps(beyond, engine.Scales(), pretend)) {
    engine.Stop({StopReason::Kind::RefusedTarget});
    engine.Log().Event("Error:BadTarget");
    return false;
  }
  run.Current = pretend;
  // Search: towards the switch at the reference speed, only its interrupt enabled.
  face.SetRefStatus(axis, "hledám", LabelColour::Normal);
  engine.GetPump().ProcessMessages();
  if (!engine.CounterByte("SW0,", digit) || !SetRate(engine, SearchRate(engine, speed, scale))) {
    return false;
  }
  Steps4 target = run.Current;
  target[axis] = 0;
  if (engine.Move(target, 'L') == MoveResult::Failed) return false;
  // The switch must stop the search; a search that ends without it failed.
  WaitEnd end = WaitForMotion(engine, true);
  if (end == WaitEnd::Failed) return false;
  if (end == WaitEnd::MotionEnded) {
    face.SetRefStatus(axis, "CHYBA (nenalezen)", LabelColour::Red);
    return false;
  }
  // "D" drops the rest of the search; the switch is where the axis stopped.
  engine.GetClock().SleepMs(100);
  if (!engine.IpOk("D") || !engine.StableRead()) return false;
  run.Current = run.Read;
  const int64_t switchAt = run.Read[axis];
  face.SetRefStatus(axis, "nalezen, referuji", LabelColour::Normal);
  if (!engine.CounterByte("SW2,", static_cast<uint8_t>(~polarity))) return false;
  // Away from the switch: every axis counts away from its switch in steps.
  std::optional<int64_t> backOff = Nearest((&p.RefRetreat.X)[axis] * scale);
  std::optional<int64_t> home = Nearest((&p.RefRetract.X)[axis] * scale);
  if (!backOff || !home) {
    engine.Stop({StopReason::Kind::RefusedTarget});
    engine.Log().Event("Error:BadTarget");
    return false;
  }
  target = run.Current;
  target[axis] = switchAt + *backOff;
  if (!engine.CounterByte("SW0,", digit) || !SetRate(engine, SearchRate(engine, 1, scale))) {
    return false;
  }
  if (engine.Move(target, 'L') == MoveResult::Failed) return false;
  // Back off until the switch releases; a back-off that ends with the switch
  // still pressed means its polarity is wrong.
  end = WaitForMotion(engine, true);
  if (end == WaitEnd::Failed) return false;
  if (end == WaitEnd::MotionEnded) {
    face.SetRefStatus(axis, "CHYBA (špatná polarita)", LabelColour::Red);
    return false;
  }
  // Released: the rest of the back-off dropped, then to the home offset from
  // the switch with no interrupt enabled.
  engine.GetClock().SleepMs(10);
  if (!engine.IpOk("D") || !engine.StableRead()) return false;
  run.Current = run.Read;
  face.SetRefStatus(axis, "odjezd", LabelColour::Normal);
  if (!engine.CounterOk("SW0,00")) return false;
  target = run.Current;
  target[axis] = switchAt + *home;
  if (!SetRate(engine, SearchRate(engine, speed, scale))) return false;
  if (engine.Move(target, 'L') == MoveResult::Failed) return false;
  // At the home once the motion has ended: the axis is done.
  if (WaitForMotion(engine, false) == WaitEnd::Failed) return false;
  if (!engine.IpOk("D") || !engine.StableRead()) return false;
  run.Current = run.Read;
  face.SetRefStatus(axis, "OK!", LabelColour::Green);
  engine.GetPump().ProcessMessages();
  return true;
}

bool Finish(Engine& engine) {
  // The distances the axes travelled to their homes, on the labels and in the log.
  const Vec4 reached = StepsToMachine(engine.Run().Read, engine.Scales());
  const Real values[4] = {reached.X, reached.Y, reached.Z, reached.A};
  std::string event = "RefMoveDist:";
  for (int axis = 0; axis < 4; ++axis) {
    std::string text = DistText(values[axis], axis == 3);
    engine.Face().SetRefDist(axis, text);
    event += (axis > 0 ? "," : "") + text;
  }
  engine.Log().Event(event);
  // The counter zeroed at the homes.
  if (!engine.CounterOk("N") || !engine.StableRead() || !engine.CounterOk("MD")) return false;
  engine.Event(PlcEvent::Ready);
  return true;
}

}  // namespace

bool RunReference(Engine& engine) {
  MachineRecord& state = engine.State();
  EngineState& run = engine.Run();
  const bool pumping = state.Line.PumpMessages;
  state.Line.PumpMessages = true;
  engine.ResetStop();
  run.Busy = true;
  engine.RefreshParams();

  // Start.
  for (int axis = 0; axis < 4; ++axis) {
    engine.Face().SetRefStatus(axis, state.Params.UseRefer[axis] ? "čekám" : "N/A",
                               LabelColour::Normal);
  }
  engine.Log().Add(kTraceRefStart);
  bool ok = engine.CounterOk("MU") && engine.AtCommand() && engine.IpOk("D") &&
            engine.InterruptMasks() && engine.RunParamCommand();

  // Per axis.
  for (int axis : kAxisOrder) {
    if (!ok) break;
    if (state.Params.UseRefer[axis]) ok = ReferenceAxis(engine, axis);
  }
  if (ok) ok = Finish(engine);

  // Always: the trace goes to its file and the engine stands where the machine does.
  engine.GetPump().ProcessMessages();
  engine.Log().Add(kTraceRefEnd);
  engine.Log().Dump(kDumpRefer);
  run.Current = run.Read;
  run.Busy = false;
  state.Line.PumpMessages = pumping;
  return ok && !engine.Stopped();
}

bool ReferenceAndPark(Engine& engine) {
  // Without the link nothing can move: the operator who asked hears why.
  if (!engine.State().Line.LinkOnline) {
    ShowMessage(engine.Op(), std::string(kNotConnectedText), PromptKind::Error);
    engine.Log().Event("Error:RefMove Offline");
    return false;
  }
  return RunReference(engine) && engine.PositioningMove(engine.State().ParkPos);
}

}  // namespace tessil
