/*
 * Models the axes running through a queue of moves at a pulse rate and the inputs that interrupt
 * them. Time passes only in AdvanceTo: for the running move it finds the earliest enabled input
 * reaching its active level or the earliest pending pulse within the elapsed window, stops there
 * and latches the cause; otherwise it completes moves whose end time has passed, telling the
 * observer. pos_ is where the running move began; Position interpolates from it at now_. Discard,
 * Resume, SetAside, Reset and LatchHere call Freeze first, folding the progress so far into pos_
 * and the remaining delta. Input levels combine externalLevels_ with the reference-switch and
 * sensor geometry; the switch registers give the enable and polarity masks.
 */
#include "sim/SimMachine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessil::sim {

namespace {

using Point = std::array<double, 4>;

Point PointAt(const Axes& a, const Axes& b, double f) {
  Point p;
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<double>(a[i]) + static_cast<double>(b[i] - a[i]) * f;
  }
  return p;
}

// Rounds the displacement, not the coordinate: a = 100, b = 103, f = 0.5 gives 100 + llround(1.5)
// = 102.
Axes Rounded(const Axes& a, const Axes& b, double f) {
  Axes p;
  for (int i = 0; i < 4; ++i) p[i] = a[i] + std::llround(static_cast<double>(b[i] - a[i]) * f);
  return p;
}

Point AsPoint(const Axes& a) { return {double(a[0]), double(a[1]), double(a[2]), double(a[3])}; }

// Earliest fraction f >= f0 at which a + (b - a) f <= threshold.
std::optional<double> FirstAtOrBelow(double a, double b, double f0, double threshold) {
  double v0 = a + (b - a) * f0;
  if (v0 <= threshold) return f0;
  if (b >= a) return std::nullopt;
  // a = 10, b = 0, threshold 0, f0 = 0 gives (10 - 0) / 10 = 1; results past the window are
  // filtered by the caller.
  return std::max(f0, (a - threshold) / (a - b));
}

// Earliest fraction f >= f0 at which a + (b - a) f >= threshold.
std::optional<double> FirstAtOrAbove(double a, double b, double f0, double threshold) {
  double v0 = a + (b - a) * f0;
  if (v0 >= threshold) return f0;
  if (b <= a) return std::nullopt;
  return std::max(f0, (threshold - a) / (b - a));
}

}  // namespace

SimMachine::SimMachine(const SimConfig& config)
    : config_(config), pos_(config.StartPosition), rate_(config.DefaultRate) {}

double SimMachine::DurationMs(const Move& move) const {
  int64_t longest = 0;
  for (int64_t d : move.delta) longest = std::max<int64_t>(longest, std::llabs(d));
  if (longest == 0) return 0;
  // The longest axis sets the time and the others follow in proportion: delta (3000, -500, 0, 0)
  // at 1000 steps/s takes 3000 ms. The rate is floored at 1e-3 so a zero rate does not divide by
  // zero.
  return static_cast<double>(longest) / std::max(move.rate, 1e-3) * 1000.0;
}

void SimMachine::AdvanceTo(double nowMs) {
  // Time never goes back.
  if (nowMs < now_) nowMs = now_;
  while (Moving()) {
    Move& move = queue_.front();
    const double duration = DurationMs(move);
    const Axes from = pos_;
    Axes to;
    for (int i = 0; i < 4; ++i) to[i] = from[i] + move.delta[i];
    const double end = segStart_ + duration;
    const double checkFrom = std::max(segStart_, now_);
    const double checkTo = std::min(end, nowMs);
    // f0..f1 is the part of the running move elapsed since the last advance: segStart 0, duration
    // 2000, now_ 500, nowMs 1500 give 0.25..0.75. A zero-length move spans 0..1 and completes at
    // once.
    double f0 = duration > 0 ? std::clamp((checkFrom - segStart_) / duration, 0.0, 1.0) : 0.0;
    double f1 = duration > 0 ? std::clamp((checkTo - segStart_) / duration, 0.0, 1.0) : 1.0;
    uint16_t inputs = 0;
    bool software = false;
    std::optional<double> hit = FirstInterrupt(from, to, f0, f1, inputs);
    size_t index = 0;
    std::optional<double> pulse = FirstPulse(from, to, f0, f1, segStart_, duration, index);
    // A pulse wins only when strictly earlier; on a tie the input crossing is reported.
    if (pulse && (!hit || *pulse < *hit)) {
      const int input = pulses_[index].input;
      pulses_.erase(pulses_.begin() + static_cast<long>(index));
      // A pulse on a disabled input is consumed and the same window searched again.
      if (!PulseStops(input)) continue;  // stops nothing; look again
      hit = pulse;
      software = input == kSoftwareInput;
      inputs = software ? 0 : static_cast<uint16_t>(1u << input);
    }
    if (hit) {
      // The interrupt stops the axes here; the rest of the move waits for "G".
      Axes stop = Rounded(from, to, *hit);
      for (int i = 0; i < 4; ++i) move.delta[i] = to[i] - stop[i];
      pos_ = stop;
      // now_ becomes the stop time, not nowMs; the loop ends and now_ is moved to nowMs below.
      now_ = segStart_ + *hit * duration;
      segStart_ = now_;
      LatchHere(now_, inputs, software);
      break;
    }
    if (end > nowMs) break;  // still running
    pos_ = to;
    if (observer_) observer_(move.taken, MoveEnd::Done, pos_);
    queue_.pop_front();
    // The next move starts at this move's end, not at nowMs, so queued moves run back to back.
    segStart_ = end;
    now_ = end;
  }
  now_ = std::max(now_, nowMs);
  // Timed pulses whose moment has passed are dropped, fired or not; position pulses stay.
  DropPastPulses();
}

void SimMachine::Enqueue(const Axes& delta) {
  // A move added to an empty queue starts now; otherwise it starts when the one before it ends.
  if (queue_.empty()) segStart_ = now_;
  // The rate is fixed here: 1000 steps/s at 50 % override gives 500, and later rate changes leave
  // queued moves alone. The original delta is stored again for the observer.
  queue_.push_back({delta, rate_ * overridePercent_ / 100.0, delta});
  taken_.push_back(delta);
  // A move starting while an enabled input is already active latches at once.
  CheckNow();
}

Axes SimMachine::Position() const {
  if (!Moving()) return pos_;
  const Move& move = queue_.front();
  double duration = DurationMs(move);
  // A zero-length move counts as finished.
  double f = duration > 0 ? std::clamp((now_ - segStart_) / duration, 0.0, 1.0) : 1.0;
  Axes to;
  for (int i = 0; i < 4; ++i) to[i] = pos_[i] + move.delta[i];
  return Rounded(pos_, to, f);
}

void SimMachine::Discard() {
  if (observer_ && !queue_.empty()) {
    const Axes at = Position();
    // Every queued move, the running one included, is reported dropped at the current position.
    for (const Move& move : queue_) observer_(move.taken, MoveEnd::Dropped, at);
  }
  Freeze();
  queue_.clear();
  latched_ = false;
  paused_ = false;
  cause_ = 0;
  softwareCause_ = false;
}

void SimMachine::Resume() {
  Freeze();
  latched_ = false;
  paused_ = false;
  cause_ = 0;
  softwareCause_ = false;
  // The remaining motion is timed from now, not from when it stopped; an input still active
  // latches again at once in CheckNow.
  segStart_ = now_;
  CheckNow();
}

void SimMachine::SetAside() {
  if (config_.DiscardOnK) {
    Discard();
    return;
  }
  Freeze();
  for (Move& move : queue_) kept_.push_back(std::move(move));
  queue_.clear();
  latched_ = false;
  paused_ = false;
  cause_ = 0;
  softwareCause_ = false;
}

void SimMachine::Reset() {
  Freeze();
  for (Move& move : kept_) queue_.push_back(std::move(move));
  kept_.clear();
  latched_ = false;
  cause_ = 0;
  softwareCause_ = false;
  // Restored moves wait paused until something clears paused_.
  paused_ = !queue_.empty();
  segStart_ = now_;
}

void SimMachine::Hold() {
  if (Moving()) LatchHere(now_, 0, true);
}

void SimMachine::Nudge(int axis, int64_t steps) {
  // Only while no move is queued, held or set aside counts as queued here.
  if (!queue_.empty() || axis < 0 || axis > 3) return;
  pos_[axis] += steps;
}

void SimMachine::Freeze() {
  if (!Moving()) return;
  // The running move goes on later from where it stands now.
  Axes here = Position();
  Move& move = queue_.front();
  // Delta 1000 with 400 steps done leaves 600, and pos_ moves up by 400.
  for (int i = 0; i < 4; ++i) move.delta[i] -= here[i] - pos_[i];
  pos_ = here;
  segStart_ = now_;
}

void SimMachine::LatchHere(double atMs, uint16_t extraCause, bool software) {
  const bool stopped = Moving();
  if (stopped) {
    Freeze();
    segStart_ = atMs;
  }
  latched_ = true;
  // Combines every enabled input active at the stop point with the triggering bits, so a pulse's
  // bit shows although its level is not held.
  cause_ = static_cast<uint16_t>(ActiveEnabled(pos_) | extraCause);
  softwareCause_ = software;
  // The observer receives the running move's original delta.
  if (stopped && observer_) observer_(queue_.front().taken, MoveEnd::Interrupted, pos_);
}

void SimMachine::CheckNow() {
  if (!Moving()) return;
  uint16_t active = ActiveEnabled(Position());
  if (active != 0) LatchHere(now_, active, false);
}

// --- counter -----------------------------------------------------------------

Axes SimMachine::CounterPosition() const {
  Axes p = Position();
  // Z is reported negated: Z 800 with offset 0 reads -800.
  return {p[0] - counterOffset_[0], p[1] - counterOffset_[1], -(p[2] - counterOffset_[2]),
          p[3] - counterOffset_[3]};
}

void SimMachine::ZeroCounter() { counterOffset_ = Position(); }

// Only A is rebased, so the counter's A reads `steps` now.
void SimMachine::SetCounterA(int64_t steps) { counterOffset_[3] = Position()[3] - steps; }

// --- inputs --------------------------------------------------------------------

bool SimMachine::SensorPressed(const Point& p) const {
  if (!config_.HasSensor) return false;
  const double r = static_cast<double>(config_.SensorRadius);
  return std::fabs(p[0] - config_.SensorPlace[0]) <= r &&
         std::fabs(p[1] - config_.SensorPlace[1]) <= r && p[2] >= config_.SensorPlace[2];
}

bool SimMachine::LevelAt(int input, const Point& p) const {
  bool external = ((externalLevels_ >> input) & 1) != 0;
  // A closed switch pulls low: from the origin down, up to where the axis
  // would round to the first step past it.
  if (input >= 0 && input < 4) return external && !(p[input] < 0.5);
  // Pressing the contact input sets it high; every other input is pulled low by Press and set high
  // by Release.
  if (input == kSensorContactInput) return external || SensorPressed(p);
  return external;
}

uint16_t SimMachine::LevelsAt(const Axes& p) const {
  Point point = AsPoint(p);
  uint16_t levels = 0;
  for (int i = 0; i < 16; ++i) {
    if (LevelAt(i, point)) levels |= static_cast<uint16_t>(1u << i);
  }
  return levels;
}

uint16_t SimMachine::EnableMask() const {
  return static_cast<uint16_t>(switchRegisters_[0] | (switchRegisters_[1] << 8));
}

uint16_t SimMachine::PolarityMask() const {
  return static_cast<uint16_t>(switchRegisters_[2] | (switchRegisters_[3] << 8));
}

uint16_t SimMachine::ActiveEnabled(const Axes& p) const {
  uint16_t levels = LevelsAt(p);
  // An input is active when its level equals its polarity bit (level 0 with polarity 0 is active),
  // then masked by the enable bits.
  return static_cast<uint16_t>(~(levels ^ PolarityMask()) & EnableMask());
}

std::optional<double> SimMachine::FirstInterrupt(const Axes& a, const Axes& b, double f0,
                                                 double f1, uint16_t& inputs) const {
  const uint16_t enabled = EnableMask();
  if (enabled == 0) return std::nullopt;
  const uint16_t polarity = PolarityMask();
  std::optional<double> first;
  for (int i = 0; i < 16; ++i) {
    if (((enabled >> i) & 1) == 0) continue;
    const bool activeHigh = ((polarity >> i) & 1) != 0;
    std::optional<double> f;
    if (LevelAt(i, PointAt(a, b, f0)) == activeHigh) {
      f = f0;
    } else if (i < 4 && ((externalLevels_ >> i) & 1) != 0) {
      // A reference switch closes at the origin and opens one step past it.
      f = activeHigh ? FirstAtOrAbove(double(a[i]), double(b[i]), f0, 1)
                     : FirstAtOrBelow(double(a[i]), double(b[i]), f0, 0);
    } else if (i == kSensorContactInput && config_.HasSensor &&
               ((externalLevels_ >> i) & 1) == 0) {
      const double top = static_cast<double>(config_.SensorPlace[2]);
      f = activeHigh ? FirstAtOrAbove(double(a[2]), double(b[2]), f0, top)
                     : FirstAtOrBelow(double(a[2]), double(b[2]), f0, top - 1);
      // A Z crossing counts only if X and Y are within the sensor square at that point; otherwise
      // this segment reports no contact.
      if (f && LevelAt(i, PointAt(a, b, *f)) != activeHigh) f.reset();
    }
    if (!f || *f > f1) continue;
    if (!first || *f < *first) {
      first = f;
      inputs = static_cast<uint16_t>(1u << i);
    } else if (*f == *first) {
      // Inputs reaching their level at the same fraction are reported together.
      inputs |= static_cast<uint16_t>(1u << i);
    }
  }
  return first;
}

void SimMachine::Press(int input) {
  if (input < 0 || input > 15) return;
  if (input == kSensorContactInput) {
    externalLevels_ |= static_cast<uint16_t>(1u << input);
  } else {
    externalLevels_ &= static_cast<uint16_t>(~(1u << input));
  }
  CheckNow();
}

void SimMachine::Release(int input) {
  if (input < 0 || input > 15) return;
  if (input == kSensorContactInput) {
    externalLevels_ &= static_cast<uint16_t>(~(1u << input));
  } else {
    externalLevels_ |= static_cast<uint16_t>(1u << input);
  }
  CheckNow();
}

bool SimMachine::PulseStops(int input) const {
  // The software interrupt always stops; other inputs only when their enable bit is set.
  if (input == kSoftwareInput) return true;
  return input >= 0 && input < 16 && ((EnableMask() >> input) & 1) != 0;
}

void SimMachine::Pulse(int input) {
  if (!Moving() || !PulseStops(input)) return;
  const bool software = input == kSoftwareInput;
  LatchHere(now_, software ? 0 : static_cast<uint16_t>(1u << input), software);
}

void SimMachine::PulseAt(int input, double atMs) {
  if (atMs <= now_) {
    Pulse(input);
    return;
  }
  pulses_.push_back({input, true, atMs, 0, 0});
}

void SimMachine::PulseWhere(int input, int axis, int64_t position) {
  if (axis < 0 || axis > 3) return;
  pulses_.push_back({input, false, 0, axis, position});
}

std::optional<double> SimMachine::FirstPulse(const Axes& a, const Axes& b, double f0, double f1,
                                             double segStart, double duration,
                                             size_t& index) const {
  std::optional<double> first;
  for (size_t i = 0; i < pulses_.size(); ++i) {
    const PendingPulse& p = pulses_[i];
    std::optional<double> f;
    if (p.byTime) {
      if (p.atMs <= segStart + f0 * duration) {
        // A timed pulse already due within the window fires at the window's start.
        f = f0;
      } else if (duration > 0) {
        f = (p.atMs - segStart) / duration;
      }
    } else {
      // Where the axis reaches the position on its way from a to b.
      const double from = static_cast<double>(a[p.axis]);
      const double to = static_cast<double>(b[p.axis]);
      const double target = static_cast<double>(p.position);
      if (from != to && std::min(from, to) <= target && target <= std::max(from, to)) {
        double at = (target - from) / (to - from);
        // A position the axis passed before f0 is not met on this move; the pulse stays pending
        // for later moves.
        if (at >= f0) f = at;
      }
    }
    if (!f || *f > f1) continue;
    if (!first || *f < *first) {
      first = f;
      index = i;
    }
  }
  return first;
}

void SimMachine::DropPastPulses() {
  std::erase_if(pulses_, [this](const PendingPulse& p) { return p.byTime && p.atMs <= now_; });
}

void SimMachine::SetSwitchRegister(int n, uint8_t value) {
  // n is masked to 0..7; registers 0 and 1 make the enable mask, 2 and 3 the polarity mask.
  switchRegisters_[n & 7] = value;
  CheckNow();
}

}  // namespace tessil::sim
