// Outputs, spindle, overrides and the parameter commands of the engine.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "link/Framing.h"
#include "machine/Engine.h"
#include "nc/NcFormat.h"

namespace tessil {

namespace {

constexpr uint8_t kSpindleBit = 0x01;
constexpr uint8_t kLaserBit = 0x02;
constexpr uint8_t kCoolantBit = 0x04;
constexpr uint8_t kAirBit = 0x08;
constexpr uint8_t kSpindleStopBit = 0x20;
constexpr int kSpindlePulseMs = 300;

// Output bits are active low: a cleared bit switches the device on.
void SetDevice(uint8_t& outputs, uint8_t bit, bool on) {
  // Starting from 0xFF, switching coolant on gives 0xFB.
  outputs = on ? static_cast<uint8_t>(outputs & ~bit) : static_cast<uint8_t>(outputs | bit);
}

// A factor of 1.25 gives 125.
int Percent(Real factor) { return static_cast<int>(NearestClamped(factor * 100, 0, 100000)); }

}  // namespace

// --- commands ---------------------------------------------------------------------

int Engine::SendIp(std::string_view text) {
  // command_ is a reused buffer, so each send rebuilds it from the interpolator address.
  command_.assign(1, state_.Link.AddrInterpolator);
  command_ += text;
  return link_.SendCommand(command_);
}

int Engine::SendCounter(std::string_view text) {
  command_.assign(1, state_.Link.AddrCounter);
  command_ += text;
  return link_.SendCommand(command_);
}

bool Engine::IpNumber(std::string_view name, int64_t value) {
  // Remembers the last V or B value sent as the current pulse rate.
  if (name == "V" || name == "B") sentRate_ = value;
  command_.assign(1, state_.Link.AddrInterpolator);
  command_ += name;
  char digits[24];
  // 24 characters hold any int64_t, and the conversion's error code is not checked.
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  command_.append(digits, end);
  return Ok(link_.SendCommand(command_));
}

bool Engine::CounterByte(std::string_view name, uint8_t value) {
  command_.assign(1, state_.Link.AddrCounter);
  command_ += name;
  command_ += ByteToHex(value);
  return Ok(link_.SendCommand(command_));
}

// Reads the answer from `from` to its end as hex. An empty tail, more than 8 digits, or any
// non-hex character gives nullopt.
std::optional<uint32_t> Engine::AnswerHex(size_t from) const {
  const std::string& answer = state_.Line.LastAnswer;
  if (answer.size() <= from || answer.size() - from > 8) return std::nullopt;
  uint32_t value = 0;
  for (size_t i = from; i < answer.size(); ++i) {
    std::optional<int> digit = HexDigit(answer[i]);
    if (!digit) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(*digit);
  }
  return value;
}

bool Engine::AtCommand() {
  if (!IpOk("@")) return false;
  // The value starts at the answer's third character. A missing or malformed value stores 0.
  state_.Engine.AtValue = static_cast<uint8_t>(AnswerHex(2).value_or(0));
  return true;
}

bool Engine::RunParamCommand() {
  // A negative Delay is sent as 0.
  return IpNumber("T", std::max<int32_t>(state_.Params.Delay, 0));
}

bool Engine::ReadSpindleUnitId() {
  state_.Engine.SpindleUnitId.clear();
  // With no spindle unit there is nothing to ask, which counts as success.
  if (state_.Link.AddrSpindle == kNoUnit) return true;
  command_.assign(1, state_.Link.AddrSpindle);
  command_ += '?';
  if (!Ok(link_.SendCommand(command_))) return false;
  const std::string& answer = state_.Line.LastAnswer;
  // The first character of the answer is dropped, and the rest is the id.
  state_.Engine.SpindleUnitId = answer.size() > 1 ? answer.substr(1) : std::string();
  return true;
}

// --- interrupt masks and motion parameters ------------------------------------------

bool Engine::InterruptMasks() {
  uint16_t enable = 0, polarity = 0;
  for (int i = 0; i < 16; ++i) {
    if (state_.Params.Intr[i].Enabled) enable |= static_cast<uint16_t>(1u << i);
    if (state_.Params.Intr[i].ActiveHigh) polarity |= static_cast<uint16_t>(1u << i);
  }
  // The 16 inputs are split into low and high bytes. Input 9 enabled gives SW0 00 and SW1 02. The
  // && chain stops at the first failed send.
  return CounterByte("SW0,", static_cast<uint8_t>(enable & 0xFF)) &&
         CounterByte("SW1,", static_cast<uint8_t>(enable >> 8)) &&
         CounterByte("SW2,", static_cast<uint8_t>(polarity & 0xFF)) &&
         CounterByte("SW3,", static_cast<uint8_t>(polarity >> 8));
}

bool Engine::MotionParams() {
  // With 80 steps/mm, "$" gets 40.
  const int64_t half = NearestClamped(scales_.S[0] * 0.5L, 0, INT64_MAX);
  return IpNumber("A", AccelerationParam(state_.Params.Akcelerace, scales_.S[0])) &&
         IpNumber("$", half);
}

bool Engine::JogParams() {
  const int64_t acceleration = AccelerationParam(state_.Params.AkceleraceG0, scales_.S[0]);
  // Without JogOption only "A" is sent. With it, "AJ" and then the JE feed.
  if (!state_.Engine.Settings.JogOption) return IpNumber("A", acceleration);
  std::string feed = "JE";
  feed += FormatNcNumber(state_.Engine.Settings.JogFeed);
  return IpNumber("AJ", acceleration) && IpOk(feed);
}

std::optional<std::string> Engine::LimitsCommand() const {
  Steps4 travel;
  if (!MachineToSteps(state_.Limit, scales_, travel)) return std::nullopt;
  std::string text(1, state_.Link.AddrInterpolator);
  text += "VL";
  for (int i = 0; i < 3; ++i) {
    text += std::to_string(travel[i]);
    text += ',';
  }
  // When there is no A axis, the fourth value is MaxPulsu.
  text += std::to_string(state_.Engine.Settings.HasAxisA ? travel[3] : state_.Params.MaxPulsu);
  return text;
}

// --- outputs ----------------------------------------------------------------------

bool Engine::SendOutputs() {
  command_.assign(1, state_.Link.AddrInterpolator);
  command_ += "O0,";
  command_ += ByteToHex(state_.Line.OutputByte);
  return Ok(link_.SendCommand(command_));
}

bool Engine::Coolant(bool on) {
  SetDevice(state_.Line.OutputByte, kCoolantBit, on);
  // The event is raised before the send, whether or not the send succeeds.
  Event(on ? PlcEvent::CoolantOn : PlcEvent::CoolantOff);
  return SendOutputs();
}

bool Engine::Laser(bool on) {
  SetDevice(state_.Line.OutputByte, kLaserBit, on);
  Event(on ? PlcEvent::LaserOn : PlcEvent::LaserOff);
  return SendOutputs();
}

bool Engine::Air(bool on) {
  SetDevice(state_.Line.OutputByte, kAirBit, on);
  Event(on ? PlcEvent::AirOn : PlcEvent::AirOff);
  return SendOutputs();
}

bool Engine::SpindleOn(bool ccw) {
  // Running is set before the update, so a failed update leaves it set without raising an event.
  state_.Engine.SpindleRunning = true;
  state_.Engine.SpindleCcw = ccw;
  if (!SpindleSpeedUpdate()) return false;
  Event(ccw ? PlcEvent::SpindleCcwOn : PlcEvent::SpindleCwOn);
  return true;
}

bool Engine::SpindleOff() {
  state_.Engine.SpindleRunning = false;
  if (!SpindleSpeedUpdate()) return false;
  // Both off events fire, whichever direction was running.
  Event(PlcEvent::SpindleCwOff);
  Event(PlcEvent::SpindleCcwOff);
  return true;
}

// Holds the bit active (cleared) for 300 ms, releases it, then waits another 300 ms. Two-relay
// spindles are started and stopped this way, with separate start and stop bits.
bool Engine::PulseSpindle(uint8_t bit) {
  uint8_t& outputs = state_.Line.OutputByte;
  outputs = static_cast<uint8_t>(outputs & ~bit);
  if (!SendOutputs()) return false;
  clock_.SleepMs(kSpindlePulseMs);
  outputs |= bit;
  if (!SendOutputs()) return false;
  clock_.SleepMs(kSpindlePulseMs);
  return true;
}

bool Engine::SpindleSpeedUpdate() {
  EngineState& run = state_.Engine;
  const MachineParams& p = state_.Params;
  if (run.SpindleRunning) {
    // The result is clamped to half the range and then bounded by the min and max speeds. Because
    // the maximum is applied last, it wins if MinOtacky exceeds MaxOtacky.
    int64_t rpm = NearestClamped(run.SpindleOverride * run.SpindleSpeed, INT64_MIN / 2, INT64_MAX / 2);
    rpm = std::max<int64_t>(rpm, p.MinOtacky);
    rpm = std::min<int64_t>(rpm, p.MaxOtacky);
    run.SpindleRpm = rpm;
  } else {
    run.SpindleRpm = 0;
  }
  face_->ShowSpindle(run.SpindleRpm, Percent(run.SpindleOverride));

  if (!p.TwoRelaysSpindle) {
    SetDevice(state_.Line.OutputByte, kSpindleBit, run.SpindleRunning);
    if (!SendOutputs()) return false;
  } else if (run.SpindleRunning && !run.SpindleStarted) {
    if (!PulseSpindle(kSpindleBit)) return false;
    run.SpindleStarted = true;
  } else if (!run.SpindleRunning && run.SpindleStarted) {
    if (!PulseSpindle(kSpindleStopBit)) return false;
    run.SpindleStarted = false;
  }
  return SpindleUnitSpeed();
}

bool Engine::SpindleUnitSpeed() {
  EngineState& run = state_.Engine;
  const MachineParams& p = state_.Params;
  if (state_.Link.AddrSpindle == kNoUnit) return true;
  // An id starting with one of these names takes a value of 0..1000, the second list 0..20000. Any
  // other id sends nothing.
  static constexpr const char* kPerMille[] = {"U1-A", "U1-B", "U1-C", "U1-D", "U1-E",
                                              "U1-F", "U1-G", "U1-H", "U1-J"};
  static constexpr const char* kTwentyThousand[] = {"U2-A", "U2-B"};
  const std::string& id = run.SpindleUnitId;
  auto isOneOf = [&id](const auto& names) {
    return std::any_of(std::begin(names), std::end(names),
                       [&id](const char* name) { return id.starts_with(name); });
  };
  const Real rpm = static_cast<Real>(run.SpindleRpm);
  int64_t value;
  if (isOneOf(kPerMille)) {
    // 12000 rpm with MaxOtacky 24000 gives 500.
    value = run.SpindleRunning ? NearestClamped(rpm * 1000 / p.MaxOtacky, 0, 1000) : 0;
    if (p.InvertRpmSignal) {
      // Inverted, 0 becomes 1000 and 1000 becomes 1 (via 999), so the inverted value never reaches
      // 0.
      if (value == 1000) value = 999;
      value = 1000 - value;
    }
  } else if (isOneOf(kTwentyThousand)) {
    value = run.SpindleRunning ? NearestClamped(rpm * 20000 / p.MaxOtacky, 0, 20000) : 0;
  } else {
    return true;
  }
  command_.assign(1, state_.Link.AddrSpindle);
  command_ += 'V';
  command_ += std::to_string(value);
  return Ok(link_.SendCommand(command_));
}

// --- overrides ------------------------------------------------------------------------

bool Engine::SpindleOverrideUp() {
  EngineState& run = state_.Engine;
  // ZmenaOtacek is a percentage, so 10 moves the factor from 1.0 to 1.1. If the step is refused,
  // the override is left unchanged.
  const Real factor = run.SpindleOverride + state_.Params.ZmenaOtacek / 100;
  std::optional<int64_t> rpm = Nearest(factor * run.SpindleSpeed);
  if (factor > 10 || !rpm || *rpm > state_.Params.MaxOtacky) return false;
  run.SpindleOverride = factor;
  return SpindleSpeedUpdate();
}

bool Engine::SpindleOverrideDown() {
  EngineState& run = state_.Engine;
  const Real factor = run.SpindleOverride - state_.Params.ZmenaOtacek / 100;
  std::optional<int64_t> rpm = Nearest(factor * run.SpindleSpeed);
  if (factor < 0.1L || !rpm || *rpm < state_.Params.MinOtacky) return false;
  run.SpindleOverride = factor;
  return SpindleSpeedUpdate();
}

// The feed with an override must stay within what the machine can do: not
// above the top speed of its fastest linear axis, not below the lowest speed
// its pulse rates allow.
static bool FeedWithinMachine(Real feed, const MachineParams& p, bool up) {
  // Raising is checked against the fastest linear axis; lowering against MinStepRate.
  if (up) return feed <= std::max({p.Vmax.X, p.Vmax.Y, p.Vmax.Z});
  return feed >= p.MinStepRate;
}

bool Engine::FeedOverrideUp() {
  EngineState& run = state_.Engine;
  // Overrides are refused during a rapid move.
  if (run.Rapid) return false;
  Real factor = run.FeedOverride + state_.Params.ZmenaPosuvu / 100;
  if (factor >= 9.999999L || !FeedWithinMachine(factor * run.Feed, state_.Params, true)) {
    return false;
  }
  // A factor just below the threshold is stored as 9.99.
  run.FeedOverride = std::min<Real>(factor, 9.99L);
  // The interpolator gets the override as a percentage: 1.1 is sent as 110.
  if (!IpNumber("XM", Percent(run.FeedOverride))) return false;
  ShowFeed();
  return true;
}

bool Engine::FeedOverrideDown() {
  EngineState& run = state_.Engine;
  if (run.Rapid) return false;
  Real factor = run.FeedOverride - state_.Params.ZmenaPosuvu / 100;
  if (factor <= 0.100001L || !FeedWithinMachine(factor * run.Feed, state_.Params, false)) {
    return false;
  }
  run.FeedOverride = factor;
  if (!IpNumber("XM", Percent(run.FeedOverride))) return false;
  ShowFeed();
  return true;
}

void Engine::ShowFeed() {
  const EngineState& run = state_.Engine;
  char text[64];
  if (state_.Params.FeedUnitmmpm) {
    // A feed of 10 mm/s at override 1.1 shows as 660 [mm/min], or as 11.00 [mm/s] otherwise.
    std::snprintf(text, sizeof text, "%.7Lg", run.Feed * 60 * run.FeedOverride);
    face_->ShowFeed(text, "[mm/min]", Percent(run.FeedOverride));
  } else {
    std::snprintf(text, sizeof text, "%.2Lf", run.Feed * run.FeedOverride);
    face_->ShowFeed(text, "[mm/s]", Percent(run.FeedOverride));
  }
}

}  // namespace tessil
