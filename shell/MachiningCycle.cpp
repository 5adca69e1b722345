/*
 * Runs one machining cycle. Run clears leftover controller output and checks the cover. Obrabeni
 * then checks travel, layers and data and hands the NC list to the machine. RunDown waits for the
 * spindle to slow, and Finish releases the cover lock and logs the link counters. SpindleWatch
 * follows the spindle speed during the run to give RunDown its peak rpm and stop time,
 * MachinedLines drops the NC lines of tools whose layer is off, and EngineCycleMachine routes the
 * cycle's machine calls to the engine and its link.
 */
#include "shell/MachiningCycle.h"

#include <algorithm>
#include <cmath>

#include "base/TextFile.h"
#include "drawing/UniKDF.h"
#include "machine/TravelCheck.h"
#include "nc/NcLine.h"
#include "shell/DrawingFiles.h"
#include "shell/InputWatch.h"
#include "shell/StateSlices.h"
#include "shell/StatusDisplay.h"

namespace tessil {

namespace {

constexpr int64_t kDayMs = 24LL * 3600 * 1000;

bool ToolLayerMachined(const LayerTable& layers, int tool) {
  // Tool numbers map to layers of the same number; a tool outside 1..kToolLayerCount is never
  // machined.
  if (tool < 1 || tool > kToolLayerCount) return false;
  const LayerRecord& layer = layers[static_cast<size_t>(tool)];
  return layer.Show && layer.Machine;
}

}  // namespace

// Records the highest rpm seen and the time of the first zero after running; further zeros while
// stopped keep that time.
void SpindleWatch::Note(int64_t rpm, int64_t nowMs) {
  if (rpm > 0) {
    if (rpm > peakRpm_) peakRpm_ = rpm;
    running_ = true;
  } else if (running_) {
    running_ = false;
    stoppedMs_ = nowMs;
  }
}

void SpindleWatch::RunEnded(int64_t nowMs) {
  // Without a running spindle, the earlier stop time stands.
  if (running_) Note(0, nowMs);
}

int64_t RunDownSeconds(int32_t waitTime10, int64_t counter, int64_t sinceStopMs) {
  // For example, WaitTime10 50 and peak 12000 rpm give 50*12000/10000 = 60 s; 15000 ms since the
  // stop leaves 45 s. The result may be 0 or negative.
  const auto wait = static_cast<int64_t>(
      std::llround(static_cast<double>(waitTime10) * static_cast<double>(counter) / 10000.0));
  if (sinceStopMs < 0) sinceStopMs = 0;
  // A clock that passed midnight more than once counts only the last day.
  if (sinceStopMs > kDayMs) sinceStopMs %= kDayMs;
  return wait - sinceStopMs / 1000;
}

bool CornersFitTravel(const Vec4& workMin, const Vec4& workMax, const MachineState& state) {
  return DataFitsTravel(NcExtent{true, workMin, workMax}, TravelSpaceOf(state));
}

NcProgram MachinedLines(const NcProgram& program, const LayerTable& layers) {
  NcProgram kept;
  int tool = 0;  // before the first tool line every line stays
  for (std::string_view text : program) {
    const NcLine line = ParseNcLine(text);
    // A T word sets the tool for its own line and every later line; T0 makes the lines kept again.
    if (line.HasT) tool = static_cast<int>(line.T);
    // For example, with layer 2 off, the lines from "T2" up to the next T word are dropped,
    // including the T2 line.
    if (tool == 0 || ToolLayerMachined(layers, tool)) kept.Append(text);
  }
  return kept;
}

bool SomeLayerToMachine(const MachineState& state) {
  // Without a drawing, any tool layer that is shown and switched on is enough.
  if (state.MainList.Empty()) {
    for (int tool = 1; tool <= kToolLayerCount; ++tool) {
      if (ToolLayerMachined(state.Layers, tool)) return true;
    }
    return false;
  }
  for (const Entity& entity : state.WorkList) {
    const int layer = entity.Layer;
    // With a drawing, only Machine counts, not Show, and only layers its entities use.
    if (layer >= 1 && layer <= kToolLayerCount && state.Layers[static_cast<size_t>(layer)].Machine)
      return true;
  }
  return false;
}

CycleOutcome MachiningCycle::Run() {
  // Guards against re-entry while machine_.Run is under way.
  if (running_) return CycleOutcome::Busy;
  log_.Event("Cycle Start");

  // Leave the handwheel's mode; whatever the controller still had to say goes
  // to the log, not into the first answer of the run.
  if (machine_.Online()) {
    if (machine_.HasMpg()) {
      for (int i = 0; i < 3; ++i) machine_.SendMain("Y-");
      log_.Event("Mpg Y-");
    }
    const std::string rest = machine_.ReadRest(kComBuffCycleMs);
    if (!rest.empty()) log_.Event("ComBuff" + Cp1250ToUtf8(rest));
  }

  spindle_.Reset();
  uint16_t levels = 0;
  // Inputs that were not read (offline or a failed read) count as all low for the cover check.
  const bool inputsRead = machine_.Online() && machine_.ReadInputs(levels);
  window_.StartWatch(false);

  if (!CoverClosed(inputsRead ? levels : 0)) {
    log_.Event("Error:Cover open");
    window_.TimedWarning(kCoverOpenText, kCoverBoxMs);
    // The lock output is cleared so the cover can open, and the paused start watch runs again
    // before returning.
    state_.Line.OutputByte &= static_cast<uint8_t>(~kCoverLockBit);
    if (machine_.Online()) machine_.SendOutputs();
    window_.StartWatch(true);
    return CycleOutcome::CoverOpen;
  }

  // Stepping starts paused with the step buttons; otherwise the run goes
  // through without them.
  window_.StepButtons(state_.Params.GcodeStep);
  // Run flags and queued move requests from an earlier run are cleared before the program starts.
  state_.Engine.RunContinuous = !state_.Params.GcodeStep;
  state_.Engine.RunStepRequest = false;
  state_.Engine.RunEndRequest = false;
  state_.Line.Requests = MoveRequests{};

  // RunDown and Finish run whatever Obrabeni returned, so the cover lock opens and the counters
  // are logged even after a refusal.
  const CycleOutcome outcome = Obrabeni();
  RunDown();
  Finish();
  return outcome;
}

bool MachiningCycle::CoverClosed(uint16_t levels) {
  const MachineParams& p = state_.Params;
  if (!p.InputCover) return true;
  // The key switch turned lets the machine run with the cover open.
  if (p.InputKey && InputActive(p, p.InKeyNum, levels)) return true;
  return InputActive(p, p.InCoverNum, levels);
}

CycleOutcome MachiningCycle::Obrabeni() {
  // Tool times restart at 0 for each cycle, even one that ends before running.
  state_.ToolWorkTime.fill(0);

  const DataExtent extent = LoadedDataExtent(state_);
  // An invalid extent skips the travel check; an empty NC list is caught further on.
  if (extent.Valid && !CornersFitTravel(extent.Min, extent.Max, state_)) {
    ShowMessage(op_, kOutOfLimitsText, PromptKind::Error);
    log_.Event("Error:Data out of limits");
    return CycleOutcome::OutOfLimits;
  }

  const bool drawing = !state_.MainList.Empty();
  // A drawing is auto-saved before machining; a failed save is shown but does not stop the cycle.
  if (drawing) {
    if (std::optional<IoError> error =
            AutoSaveKdf(state_.MainList, state_.Layers, KdfSide(state_), clock_.Now())) {
      ShowIoError(op_, *error);
    }
  }
  if (!SomeLayerToMachine(state_)) {
    ShowMessage(op_, kAllLayersOffText, PromptKind::Error);
    log_.Event("Error:All layers off");
    return CycleOutcome::AllLayersOff;
  }
  // Runs only with a drawing and a callback set, before the NC list is checked for emptiness.
  if (drawing && regenerate_) regenerate_();

  window_.FillEstimate();
  if (state_.NcProgram.Empty()) {
    ShowMessage(op_, kNoDataText, PromptKind::Error);
    log_.Event("Error:No data");
    return CycleOutcome::NoData;
  }

  window_.RunBegins();
  // The log is cleared only once every check has passed, so refusals above stay logged.
  log_.Clear();
  running_ = true;
  if (drawing) {
    result_ = machine_.Run(state_.NcProgram);
  } else {
    // Without a drawing, the NC list is filtered by tool layer.
    const NcProgram lines = MachinedLines(state_.NcProgram, state_.Layers);
    result_ = machine_.Run(lines);
  }
  running_ = false;
  // A spindle still turning at the end is marked stopped now, which gives RunDown its starting
  // time.
  spindle_.RunEnded(clock_.NowMs());
  window_.RunEnds();
  window_.StartWatch(true);
  return CycleOutcome::Ran;
}

void MachiningCycle::RunDown() {
  // With no stop recorded, the elapsed time is 0 ms and the full wait applies.
  const int64_t sinceStop = spindle_.StoppedMs() < 0 ? 0 : clock_.NowMs() - spindle_.StoppedMs();
  const int64_t seconds = RunDownSeconds(state_.Params.WaitTime10, spindle_.PeakRpm(), sinceStop);
  if (seconds <= 0) return;
  window_.RunDownBox(true);
  machine_.Event(PlcEvent::DwellOn);
  // The window keeps answering while the spindle runs down.
  const int64_t until = clock_.NowMs() + seconds * 1000;
  while (clock_.NowMs() < until) {
    pump_.ProcessMessages();
    // Each sleep lasts at most 50 ms, and the last one ends at the deadline.
    clock_.SleepMs(static_cast<int>(std::min<int64_t>(50, until - clock_.NowMs())));
  }
  machine_.Event(PlcEvent::DwellOff);
  window_.RunDownBox(false);
}

void MachiningCycle::Finish() {
  // The cover lock opens.
  state_.Line.OutputByte &= static_cast<uint8_t>(~kCoverLockBit);
  if (machine_.Online()) machine_.SendOutputs();
  window_.RefreshPlc();
  window_.StartWatch(true);

  const LinkCounters& counters = state_.Line.Counters;
  log_.Event("Errs:" + std::to_string(counters.Errors));
  log_.Event("Rprs:" + std::to_string(counters.Repaired));
  log_.Event("Packs:" + std::to_string(counters.Packets));
  log_.Event("Cycle End");
}

// --- over the engine -------------------------------------------------------------------

bool EngineCycleMachine::Online() const {
  return engine_.State().Line.LinkOnline;
}

bool EngineCycleMachine::HasMpg() const {
  return engine_.State().Params.UseMpg;
}

bool EngineCycleMachine::SendMain(std::string_view command) {
  // Commands to the main unit are prefixed with the interpolator's address character.
  std::string text(1, engine_.State().Link.AddrInterpolator);
  text += command;
  return engine_.Link().SendCommand(text) == LinkCode::Done;
}

std::string EngineCycleMachine::ReadRest(int timeoutMs) {
  std::string text;
  // The read's return code is ignored; the text gathered in text is returned.
  engine_.Link().ReadUnsolicited(timeoutMs, text);
  return text;
}

bool EngineCycleMachine::ReadInputs(uint16_t& levels) {
  return engine_.ReadInputs(levels);
}

bool EngineCycleMachine::SendOutputs() {
  return engine_.SendOutputs();
}

RunResult EngineCycleMachine::Run(const NcProgram& program) {
  engine_.ResetStop();
  const RunResult result = engine_.RunProgram(program);
  // The last moves (the park) may still run: the displays show where the
  // machine stands once it stands.
  if (result != RunResult::LinkFailed) engine_.StableRead();
  return result;
}

}  // namespace tessil
