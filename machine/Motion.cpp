// The move primitive and the moves built on it.

#include <charconv>
#include <cmath>

#include "link/Framing.h"
#include "machine/Engine.h"

namespace tessil {

namespace {

void AppendInt(std::string& out, int64_t value) {
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

bool Difference(const Steps4& to, const Steps4& from, Steps4& delta) {
  for (int i = 0; i < 4; ++i) {
    if (__builtin_sub_overflow(to[i], from[i], &delta[i])) return false;
  }
  return true;
}

}  // namespace

std::string& Engine::MoveCommand(char letter, const Steps4& delta) {
  // dy, dz and da are left out from the right while they and all after them are zero.
  moveText_.clear();
  if (letter == 'J') moveText_ += "LJ";
  moveText_ += letter;
  int last = 0;
  for (int i = 1; i < 4; ++i) {
    if (delta[i] != 0) last = i;
  }
  for (int i = 0; i <= last; ++i) {
    if (i > 0) moveText_ += ',';
    AppendInt(moveText_, delta[i]);
  }
  return moveText_;
}

Real Engine::RadiusA(const Steps4& steps) const {
  Vec4 work = WorkOf(state_, StepsToMachine(steps, scales_));
  return std::hypot(work.Y, work.Z);
}

void Engine::ServeRequests() {
  MoveRequests& requests = state_.Line.Requests;
  if (requests.SpindleUp) {
    requests.SpindleUp = false;
    SpindleOverrideUp();
  }
  if (requests.SpindleDown) {
    requests.SpindleDown = false;
    SpindleOverrideDown();
  }
  if (requests.FeedUp) {
    requests.FeedUp = false;
    FeedOverrideUp();
  }
  if (requests.FeedDown) {
    requests.FeedDown = false;
    FeedOverrideDown();
  }
  if (requests.Hold) {
    requests.Hold = false;
    SendIp("H");
  }
}

MoveResult Engine::Move(const Steps4& target, char letter) {
  EngineState& run = state_.Engine;
  const bool stopping = letter != 'C';
  int64_t busySinceMs = -1;  // since when the unit answers busy with the machine standing
  Steps4 busyAt{};
  for (;;) {
    // A position poll at most every kPollIntervalMs.
    if (clock_.NowMs() - run.LastPollMs > kPollIntervalMs) {
      if (PositionPoll() != PollResult::Read) {
        if (!state_.Line.LinkFailed) PositionUnreadable();
        return MoveResult::Failed;
      }
    }
    // The key requests (overrides, hold) made since the last try.
    ServeRequests();
    if (state_.Line.LinkFailed) return MoveResult::Failed;
    // An interrupt pending: the move waits for the handler.
    if (state_.Line.InterruptPending) return MoveResult::Interrupted;
    // The move in steps; a brake on A is released before A moves.
    Steps4 delta;
    if (!Difference(target, run.Current, delta)) {
      Refuse();
      return MoveResult::Failed;
    }
    if (run.Settings.ABrake && stopping && delta[3] != 0 && !run.ABrakeReleased) {
      Event(PlcEvent::ABrakeRelease);
      run.ABrakeReleased = true;
    }
    const int code = SendIp(MoveCommand(letter, delta));
    // A failure ends the move; busy offers it again, taken moves Current.
    if (code >= LinkCode::Incomplete || state_.Line.LinkFailed) {
      state_.Line.LinkFailed = true;
      return MoveResult::Failed;
    }
    if (code == LinkCode::Busy) {
      if (state_.Line.InterruptPending) return MoveResult::Interrupted;
      // A move not taken is a place where the run may end on request.
      if (inLineLoop_ && run.InterruptLevel == 0 && run.RunEndRequest) {
        endNow_ = true;
        return MoveResult::Ended;
      }
      const int64_t now = clock_.NowMs();
      if (busySinceMs < 0 || run.Read != busyAt) {
        busySinceMs = now;
        busyAt = run.Read;
      } else if (now - busySinceMs > kBusyStallMs) {
        LinkProblem("Error:Busy", "jednotka odpovídá na povel " +
                                      std::string(1, state_.Link.AddrInterpolator) + moveText_ +
                                      " stále \"obsazeno\" a stroj stojí " +
                                      std::to_string(kBusyStallMs / 1000) + " s.");
        return MoveResult::Failed;
      }
      clock_.SleepMs(kBusyRetryMs);
      continue;
    }
    run.Current = target;
    if (run.Settings.ABrake && stopping && delta[3] == 0 && run.ABrakeReleased) {
      Event(PlcEvent::ABrakeEngage);
      run.ABrakeReleased = false;
    }
    return MoveResult::Taken;
  }
}

bool Engine::MoveTo(const Steps4& target, char letter) {
  EngineState& run = state_.Engine;
  Steps4 goal = target;
  for (;;) {
    const Steps4 from = run.Current;
    MoveResult result = Move(goal, letter);
    if (result == MoveResult::Failed || result == MoveResult::Ended) return false;
    if (result == MoveResult::Taken) {
      inFlight_.Taken({from, goal, letter, sentRate_}, run.Read);
    }
    // A handler that lets the run go on resumes the motion, and the answer
    // to that clears the flag; one that leaves it set is asked again.
    bool first = true;
    while (state_.Line.InterruptPending) {
      if (!first) clock_.SleepMs(kBusyRetryMs);
      first = false;
      const Steps4 before = run.Current;
      HandInterrupt();
      if (Stopped()) return false;
      // The handler resumed from where it left Current: the move not yet
      // taken follows it (a new work zero shifts both alike).
      for (int i = 0; i < 4; ++i) goal[i] += run.Current[i] - before[i];
    }
    if (result == MoveResult::Taken) return true;
  }
}

bool Engine::StoppingMove() { return MoveTo(state_.Engine.Current, 'L'); }

bool Engine::DecomposedMove(const Steps4& goal, bool handOver) {
  EngineState& run = state_.Engine;
  if (!IpNumber("B", rates_.MaxPulse)) return false;
  const Steps4 from = run.Current;
  Steps4 parts[2];
  if (goal[2] < from[2]) {
    // Up first (Z = 0 is the top): Z alone, then X, Y and A at the new height.
    parts[0] = {from[0], from[1], goal[2], from[3]};
  } else {
    parts[0] = {goal[0], goal[1], from[2], goal[3]};
  }
  parts[1] = goal;
  const char letter = run.Settings.JogOption ? 'J' : 'L';
  // Without a rapid speed of its own the slowest linear axis's top speed is taken.
  Real speed = run.RapidSpeed;
  if (!(speed > 0)) {
    const Vec4& v = state_.Params.Vmax;
    speed = std::min({v.X, v.Y, v.Z});
  }
  for (const Steps4& part : parts) {
    if (part == run.Current) continue;
    Steps4 delta;
    if (!Difference(part, run.Current, delta)) {
      Refuse();
      return false;
    }
    if (!IpNumber("V", PulseRate(delta, speed, RadiusA(run.Current), rates_))) return false;
    if (handOver) {
      if (!MoveTo(part, letter)) return false;
      continue;
    }
    if (Move(part, letter) != MoveResult::Taken || state_.Line.InterruptPending) return false;
  }
  return true;
}

bool Engine::ReadCauses(uint16_t& causes, bool& software) {
  causes = 0;
  software = false;
  if (!CounterOk("SR4")) return false;
  std::optional<uint32_t> low = AnswerHex(2);
  if (!CounterOk("SR5")) return false;
  std::optional<uint32_t> high = AnswerHex(2);
  uint8_t status = 0;
  if (!ReadIpStatus(status)) return false;
  if (!low || !high || *low > 0xFF || *high > 0xFF) {
    log_.Event("Error:SR4");
    state_.Line.LinkFailed = true;
    return false;
  }
  causes = static_cast<uint16_t>(*low | (*high << 8));
  software = (status & 0x10) != 0;
  return true;
}

bool Engine::ReadInputs(uint16_t& levels) {
  if (!CounterOk("I1")) return false;
  std::optional<uint32_t> low = AnswerHex(2);
  if (!CounterOk("I2")) return false;
  std::optional<uint32_t> high = AnswerHex(2);
  if (!low || !high || *low > 0xFF || *high > 0xFF) {
    state_.Line.LinkFailed = true;
    return false;
  }
  levels = static_cast<uint16_t>(*low | (*high << 8));
  return true;
}

bool Engine::WaitMotionEnd() {
  const LinkState& line = state_.Line;
  bool handed = false;
  for (;;) {
    if (line.InterruptPending) {
      // One handed over again at once would spin: its cause still holds.
      if (handed) clock_.SleepMs(kBusyRetryMs);
      handed = true;
      HandInterrupt();
      if (Stopped()) return false;
      continue;
    }
    handed = false;
    uint8_t status = 0;
    if (!ReadIpStatus(status)) return false;
    if (line.InterruptPending) continue;
    if ((status & 0x40) == 0) return true;  // bit 6: motion in progress
    clock_.SleepMs(kBusyRetryMs);
  }
}

bool Engine::ReadIpStatus(uint8_t& status) {
  if (!IpOk("SR6")) return false;
  // The 3rd and 4th characters of the answer.
  const std::string& answer = state_.Line.LastAnswer;
  std::optional<uint8_t> value =
      answer.size() >= 4 ? HexByte(std::string_view(answer).substr(2, 2)) : std::nullopt;
  if (!value) {
    log_.Event("Error:SR6");
    state_.Line.LinkFailed = true;
    return false;
  }
  status = *value;
  // No motion and none held by an interrupt: every move taken has run.
  if ((status & 0x40) == 0 && !state_.Line.InterruptPending) inFlight_.Clear();
  return true;
}

bool Engine::PositioningMove(const Vec4& machine) {
  EngineState& run = state_.Engine;
  const bool pumping = state_.Line.PumpMessages;
  state_.Line.PumpMessages = true;
  stop_ = {};
  // Start: no constant velocity, the warning labels off, the trace of the move.
  const bool constantVelocity = run.Settings.ConstantVelocity;
  run.Settings.ConstantVelocity = false;
  RefreshParams();
  face_->ShowWarningLabels(false);
  state_.Line.LinkFailed = false;
  run.Busy = true;
  state_.Line.Requests.Hold = false;
  run.Rapid = true;
  log_.Add(";=== Pojezd rozkladem ===");

  // The machine read and the positioning parameters sent.
  bool ok = StableRead();
  if (ok) {
    run.Current = run.Read;
    ok = IpOk("D") && InterruptMasks() && CounterOk("MU") && AtCommand() && JogParams() &&
         IpOk("VN");
  }
  // The move itself, decomposed, interrupts not handed over.
  Steps4 goal;
  if (ok && !MachineToSteps(machine, scales_, goal)) {
    log_.Event("Error:BadTarget");
    ok = false;
  }
  bool interrupted = false;
  if (ok) {
    ok = DecomposedMove(goal, false);
    interrupted = state_.Line.InterruptPending && !state_.Line.LinkFailed;
  }
  // An interrupt is reported here, not handled.
  if (interrupted) {
    ok = false;
    face_->ShowWarningLabels(true);
    uint16_t causes = 0;
    bool software = false;
    if (ReadCauses(causes, software)) {
      if (software) face_->ShowInterruptText("Intr: Software");
      for (int i = 0; i < 16; ++i) {
        if ((causes >> i) & 1) {
          face_->ShowInterruptText("Intr: " + state_.Params.Intr[i].Name);
          log_.Event(std::string("Error:Int").append(std::to_string(i)));
        }
      }
    }
    clock_.SleepMs(10);
    state_.Line.Requests.Hold = false;
    if (IpOk("D")) StableRead();
    face_->RefreshRefBody();
    log_.Add(";=== Preruseno ====");
  }
  // End: the counter off, the position read, the settings back.
  const bool failed = state_.Line.LinkFailed;
  if (!CounterOk("MD") || !StableRead()) ok = false;
  log_.Add(" ;=== Konec pojezdu rozkladem ===");
  run.Busy = false;
  run.Settings.ConstantVelocity = constantVelocity;
  RefreshParams();
  state_.Line.PumpMessages = pumping;
  if (failed) state_.Line.LinkFailed = true;
  return ok;
}

}  // namespace tessil
