/*
 * RunProgram runs a program in four steps. RunStart prepares the controller and the run state,
 * LineLoop goes over the lines, and EndOfProgram finishes the queued motion and parks. RunEnd then
 * always switches the outputs off and writes the trace and tool times. The result comes from the
 * stop reason and LinkFailed, with an operator end ranking above a link fault, and a link fault
 * above a refusal. The constructor binds the link's position poll to this engine, and the
 * destructor unbinds it.
 */
#include "machine/Engine.h"

#include <filesystem>
#include <system_error>

#include "link/Framing.h"
#include "machine/WorkTime.h"

namespace tessil {

Engine::Engine(MachineRecord state, ControllerLink& link, TLog& log, const Paths& paths,
               Clock& clock, Operator& op, Pump& pump, EngineSeams seams)
    : state_(state), link_(link), log_(log), paths_(paths), clock_(clock), op_(op), pump_(pump) {
  SetSeams(seams);
  RefreshParams();
  // A block answered busy waits for the motion with a position poll; it must
  // not go through the block itself.
  link_.SetPositionPoll([this] {
    PositionPoll();
    // The link gets lastPollCode_ as it stands once the poll has run.
    return lastPollCode_;
  });
}

// Unbinding keeps the link from calling into a destroyed engine.
Engine::~Engine() { link_.SetPositionPoll({}); }

void Engine::SetSeams(const EngineSeams& seams) {
  // A null seam selects the engine's own default member, so none of these pointers is ever null.
  face_ = seams.face != nullptr ? seams.face : &defaultFace_;
  view_ = seams.view != nullptr ? seams.view : &defaultView_;
  plc_ = seams.plc != nullptr ? seams.plc : &defaultPlc_;
  interrupts_ = seams.interrupts != nullptr ? seams.interrupts : &defaultInterrupts_;
  toolChange_ = seams.toolChange != nullptr ? seams.toolChange : &defaultToolChange_;
}

void Engine::RefreshParams() {
  const MachineParams& p = state_.Params;
  scales_ = ScalesOf(p);
  rates_.Scales = scales_;
  rates_.MinFeed = p.MinStepRate;
  rates_.MinPulse = p.MinPulsu;
  rates_.MaxPulse = p.MaxPulsu;
  rates_.ConstantVelocity = state_.Engine.Settings.ConstantVelocity;
  cosLimit_ = CornerCosLimit(p.MezniUhel);
}

void Engine::HandInterrupt() {
  ++interruptsHanded_;
  interrupts_->HandleInterrupt(*this);
}

// --- the run -------------------------------------------------------------------

RunResult Engine::RunProgram(const NcProgram& program) {
  stop_ = {};
  EngineState& run = state_.Engine;
  const bool pumping = state_.Line.PumpMessages;
  state_.Line.PumpMessages = true;
  RefreshParams();

  bool ended = false;
  program_ = &program;
  if (RunStart()) {
    ended = LineLoop(program);
    // Both a finished and an ended line loop go on to the park, but a stopped one skips it.
    if (!Stopped()) EndOfProgram();
  }
  program_ = nullptr;
  using Kind = StopReason::Kind;
  const bool linkFault = state_.Line.LinkFailed || stop_.kind == Kind::LinkFault;
  RunResult result = stop_.kind == Kind::OperatorEnd     ? RunResult::Interrupted
                     : linkFault                         ? RunResult::LinkFailed
                     : stop_.kind == Kind::RefusedTarget ? RunResult::Refused
                     : ended                             ? RunResult::Ended
                                                         : RunResult::Completed;
  // This records the fault as the stop reason unless one is already set, so Stop() explains it
  // after the run.
  if (linkFault) Stop({Kind::LinkFault});
  RunEnd();
  run.Busy = false;
  state_.Line.PumpMessages = pumping;
  return result;
}

bool Engine::RunStart() {
  EngineState& run = state_.Engine;
  // The debug files of the previous run go.
  if (log_.Debug()) {
    std::error_code ec;
    // Errors land in ec and are ignored, so a missing file does not stop the run.
    std::filesystem::remove(paths_.InExeDir(kDebugLogName), ec);
    std::filesystem::remove(paths_.InExeDir(kCornerLogName), ec);
  }
  // Blocks as the link settings say; none kept.
  state_.Line.BlockEnabled = state_.Link.BlockEnabled;
  state_.Line.BlockPending = false;
  // The on-line panel clear, no failure yet.
  face_->OnlineClear();
  state_.Line.LinkFailed = false;
  run.Busy = true;
  // The tool times of this run start.
  state_.ToolWorkTime.fill(0);
  run.RunStartS = run.ToolStartS = NowS();
  run.CurrentTool = 0;
  run.FirstTool = true;
  run.StoredZ = state_.RefBodGlob.Z;
  run.WantSensorRef = true;
  run.ContinuePermission = true;
  // Overrides, feed, spindle speed and plane from their defaults.
  run.FeedOverride = 1;
  run.SpindleOverride = 1;
  run.Feed = state_.Params.DefaultPosuv;
  run.SpindleSpeed = state_.Params.DefaultRPM;
  run.Rapid = false;
  run.WorkPlane = 1;
  // The trace of the run starts.
  log_.Add(kTraceRunStart);

  // The controller prepared: travel limits, masks, parameters, outputs off.
  std::optional<std::string> limits = LimitsCommand();
  // The limits are built before anything is sent, so a limit that does not convert refuses the run
  // with no command sent.
  if (!limits) {
    Refuse();
    return false;
  }
  // The chain stops at the first command that fails, and later commands are not sent.
  if (!IpOk("D") || !InterruptMasks() || !CounterOk("MU") || !AtCommand() ||
      !RunParamCommand() || !IpOk(run.Settings.ConstantVelocity ? "VK" : "VN") ||
      !Ok(link_.SendCommand(*limits))) {
    return false;
  }
  // The low four bits set is the outputs-off state; EndOfProgram and RunEnd set the same bits.
  state_.Line.OutputByte |= 0x0F;
  if (!SendOutputs() || !SpindleSpeedUpdate() || !InterruptMasks() || !StableRead()) return false;

  // The engine starts where the machine stands.
  run.Current = run.Read;
  run.Programmed = WorkOf(state_, StepsToMachine(run.Read, scales_));
  run.FeedOverride = 1;
  if (!MotionParams() || !IpNumber("V", FeedRate())) return false;
  ShowFeed();
  return true;
}

int64_t Engine::FeedRate() const { return AxisRate(state_.Engine.Feed, 0); }

int64_t Engine::AxisRate(Real feedMmPerS, int axis) const {
  // axis & 3 keeps the index within the four scales. The upper bound is at least MinPulse, so a
  // MaxPulse below it cannot invert the range; a feed of 10 with a scale of 200 gives 2000 before
  // clamping.
  return NearestClamped(feedMmPerS * scales_.S[axis & 3], rates_.MinPulse,
                        std::max(rates_.MinPulse, rates_.MaxPulse));
}

bool Engine::TakeEndNow() {
  if (!endNow_) return false;
  endNow_ = false;
  // The window's end request is consumed with the line's flag, so it does not also end the next
  // pause.
  state_.Engine.RunEndRequest = false;
  return true;
}

bool Engine::LineLoop(const NcProgram& program) {
  endNow_ = false;
  // The end request can cut a busy move short only while this flag is set.
  inLineLoop_ = true;
  const bool ended = Lines(program);
  inLineLoop_ = false;
  return ended;
}

bool Engine::PauseBetweenLines(std::string_view text, bool& endRequested) {
  EngineState& run = state_.Engine;
  if (!StoppingMove() || !StableRead() || !CounterOk("MD")) return false;
  face_->OnlineShowLine(text);
  for (;;) {
    pump_.ProcessMessages();
    // RunContinuous is checked on every turn, so switching to continuous releases the pause
    // without consuming a flag.
    if (run.RunContinuous) break;
    if (run.RunStepRequest) {
      run.RunStepRequest = false;
      break;
    }
    if (run.RunEndRequest) {
      run.RunEndRequest = false;
      endRequested = true;
      break;
    }
    // The sleep keeps the wait from spinning between rounds of message processing.
    clock_.SleepMs(10);
  }
  return CounterOk("MU");
}

void Engine::EndOfProgram() {
  LinkState& line = state_.Line;
  // The program is done when the machine has done it: the devices stay on
  // until its last moves have run, and an interrupt during them still goes
  // to the handler. A block still open goes first.
  const int code = link_.FlushBlock();
  // A busy answer counts as taken here; any other code skips the wait and the park.
  if (code != LinkCode::Done && code != LinkCode::Busy) return;
  if (!WaitMotionEnd()) return;
  line.OutputByte |= 0x0F;
  if (!SendOutputs() || !StoppingMove() || !ReduceATurns() || !IpOk("XM100")) return;
  if (ParkMove()) WaitMotionEnd();
}

bool Engine::ReduceATurns() {
  EngineState& run = state_.Engine;
  // This is one turn of A in steps. With a scale of 100 a turn is 36000, so 80000 becomes 8000; %
  // keeps the sign, so -80000 becomes -8000.
  std::optional<int64_t> turn = Nearest(360 * scales_.S[3]);
  if (turn && *turn > 0 && (run.Current[3] >= *turn || run.Current[3] <= -*turn)) {
    run.Current[3] %= *turn;
    return IpNumber("NA", run.Current[3]);
  }
  return true;
}

bool Engine::ParkMove() {
  Steps4 park;
  // A park position that does not convert refuses the run, and no part of the move is sent.
  if (!MachineToSteps(state_.ParkPos, scales_, park)) {
    Refuse();
    return false;
  }
  return DecomposedMove(park, true);
}

void Engine::RunEnd() {
  EngineState& run = state_.Engine;
  LinkState& line = state_.Line;
  // Nothing of a failed run may move later: a block left open or kept is dropped.
  if (Stopped()) {
    link_.DropBlock();
  } else if (line.BlockCount > 0) {
    link_.SendCommand("");
  }
  line.BlockEnabled = false;
  line.OutputByte |= 0x0F;
  // These results are ignored, so the end runs in full even after a link failure.
  SendOutputs();
  SendCounter("MD");
  log_.Add(kTraceRunEnd);
  log_.Dump(kDumpObrab);
  face_->RunEnded();
  run.Busy = false;
  CloseToolTime();
  // An append error is shown, but it leaves the run's result as it is.
  if (std::optional<IoError> error = AppendWorkTime(
          paths_, WorkTimeRecord(state_.DataName, clock_.Now(), state_.ToolWorkTime))) {
    ShowIoError(op_, *error);
  }
}

void Engine::CloseToolTime() {
  EngineState& run = state_.Engine;
  // While FirstTool is still set no tool has started, so no period is added.
  if (!run.FirstTool) AddToolPeriod(state_.ToolWorkTime, run.CurrentTool, run.ToolStartS, NowS());
  // The tool's time runs again only from its next start.
  run.ToolStartS = NowS();
}

void Engine::LinkProblem(std::string_view tag, const std::string& what) {
  log_.Event(tag);
  if (state_.Line.ShowLinkErrors) {
    ShowMessage(op_, "Chyba komunikace: " + what, PromptKind::Error);
  }
  // LinkFailed is set even when the message stays hidden, so the operation stops either way.
  state_.Line.LinkFailed = true;
}

void Engine::Refuse() {
  // Only the first refusal shows the message and logs the event.
  if (stop_.kind == StopReason::Kind::RefusedTarget) return;
  Stop({StopReason::Kind::RefusedTarget});
  ShowMessage(op_, "Chybná souřadnice: " + state_.Engine.LineText, PromptKind::Error);
  log_.Event("Error:BadTarget");
}

// --- seams' defaults ------------------------------------------------------------

void EndRunOnInterrupt::HandleInterrupt(Engine& engine) {
  EngineState& run = engine.Run();
  // InterruptLevel counts nested handlers, and the trace marks carry it: a handler inside another
  // logs level 2.
  ++run.InterruptLevel;
  const std::string level = std::to_string(run.InterruptLevel);
  engine.Log().Add(std::string(";=== Preruseni ").append(level).append(".level ==="));
  engine.Log().Event("Intr Stop");
  // The stable read runs only when both "R" and "D" are done.
  if (engine.IpOk("R") && engine.IpOk("D")) engine.StableRead();
  engine.Log().Add(std::string(";=== Konec preruseni ").append(level).append(".level ==="));
  // LinkFailed is set whatever the outcome, so this handler always stops the operation.
  engine.State().Line.LinkFailed = true;
  --run.InterruptLevel;
}

bool ToolChangeGoesOn::ManualToolChange(Engine& engine, int /*tool*/) {
  // The tool number is unused here: the motion is stopped and the position read, and the run goes
  // on when both succeed.
  return engine.StoppingMove() && engine.StableRead();
}

}  // namespace tessil
