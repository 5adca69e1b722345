/*
 * Splits one control command into words, brings the machine's time up to nowMs, then dispatches on
 * the first word to the machine, the fault injector, the trace, the interpolation unit or an I/O
 * unit. Each branch answers "ok\n", a text ended by a ".\n" line, or an "error: " line; a verb
 * whose word count fits none of its forms falls through to the unknown-command answer.
 */
#include "sim/SimControl.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace tessil::sim {

namespace {

// Stream extraction skips any run of whitespace, so repeated spaces give no empty words.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Accepts only when strtod consumes the whole text: "12x" and "" fail, "1e2" gives 100.
bool ParseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size();
}

int InputNumber(const std::string& name, const SimConfig& config) {
  if (name == "stop") return config.StopInput;
  if (name == "start") return config.StartInput;
  if (name == "contact") return kSensorContactInput;
  if (name == "button") return kSensorButtonInput;
  if (name == "software") return kSoftwareInput;
  double n = 0;
  if (!ParseNumber(name, n) || n < 0 || n > 15 || n != static_cast<int>(n)) return -1;
  return static_cast<int>(n);
}

}  // namespace

std::string SimControl::Execute(std::string_view command, double nowMs, bool& quit) {
  quit = false;
  std::vector<std::string> w = Words(command);
  if (w.empty()) return "error: empty command\n";
  const std::string& verb = w[0];
  // Every command, "state" included, first lets the motion run up to nowMs, so what it reads or
  // changes applies at that moment.
  sim_.Machine().AdvanceTo(nowMs);

  if (verb == "state") return sim_.StateText(nowMs) + "\n";

  if ((verb == "press" || verb == "release") && w.size() == 2) {
    int input = InputNumber(w[1], sim_.Config());
    // The software interrupt has no level to hold; only "raise" accepts it.
    if (input < 0 || input == kSoftwareInput) return "error: no such input\n";
    if (verb == "press") {
      sim_.Machine().Press(input);
    } else {
      sim_.Machine().Release(input);
    }
    sim_.Trace().Add("do " + verb + " input " + std::to_string(input));
    return "ok\n";
  }

  if (verb == "raise") {
    static const char* kUsage = "error: raise INPUT [after MS | at AXIS STEPS]\n";
    // Two, four and five words match the three forms; any other count is a usage error.
    if (w.size() != 2 && w.size() != 4 && w.size() != 5) return kUsage;
    int input = InputNumber(w[1], sim_.Config());
    if (input < 0) return "error: no such input\n";
    SimMachine& machine = sim_.Machine();
    std::string what = "do raise input " + std::to_string(input);
    double n = 0;
    static const std::string kAxes = "XYZA";
    if (w.size() == 2) {
      machine.Pulse(input);
    } else if (w.size() == 4 && w[2] == "after" && ParseNumber(w[3], n) && n >= 0) {
      machine.PulseAt(input, nowMs + n);
      what += " after " + w[3];
    } else if (w.size() == 5 && w[2] == "at" && w[3].size() == 1 &&
               kAxes.find(w[3][0]) != std::string::npos && ParseNumber(w[4], n) &&
               n == static_cast<double>(static_cast<int64_t>(n))) {
      // STEPS must be whole; the axis is its index in "XYZA", so "Z" gives 2.
      machine.PulseWhere(input, static_cast<int>(kAxes.find(w[3][0])), static_cast<int64_t>(n));
      what += " at " + w[3] + " " + w[4];
    } else {
      return kUsage;
    }
    sim_.Trace().Add(what);
    return "ok\n";
  }

  if (verb == "io" && w.size() == 4) {
    double unit = 0, input = 0, level = 0;
    // The unit number is truncated to int ("2.7" gives 2); a null from Io is reported as a usage
    // error, as is a non-numeric input or level.
    IoUnit* io = ParseNumber(w[1], unit) ? sim_.Io(static_cast<int>(unit)) : nullptr;
    if (io == nullptr || !ParseNumber(w[2], input) || !ParseNumber(w[3], level)) {
      return "error: io UNIT INPUT 0|1\n";
    }
    // Any nonzero level counts as high.
    io->SetInput(static_cast<int>(input), level != 0);
    return "ok\n";
  }

  if (verb == "fault") {
    FaultKind kind;
    if (w.size() == 2 && w[1] == "off") {
      // Sets every chance to zero; scripted one-shot faults stay queued.
      sim_.Faults().SetRates({});
      return "ok\n";
    }
    if (w.size() >= 3 && w[1] == "next" && FaultByName(w[2], kind)) {
      // Without a fourth word the scripted fault meets the next line whatever its command.
      sim_.Faults().Script(kind, w.size() > 3 ? w[3] : std::string());
      return "ok\n";
    }
    double rate = 0;
    if (w.size() == 3 && FaultByName(w[1], kind) && ParseNumber(w[2], rate)) {
      // Starts from the current rates so only the named kind changes; LateMs and OverdueMs are
      // kept.
      FaultRates rates = sim_.Faults().Rates();
      switch (kind) {
        case FaultKind::CommandLost:
          rates.CommandLost = rate;
          break;
        case FaultKind::Busy:
          rates.Busy = rate;
          break;
        case FaultKind::AnswerLost:
          rates.AnswerLost = rate;
          break;
        case FaultKind::AnswerCorrupted:
          rates.AnswerCorrupted = rate;
          break;
        case FaultKind::GarbageLine:
          rates.GarbageLine = rate;
          break;
        case FaultKind::AnswerLate:
          rates.AnswerLate = rate;
          break;
        case FaultKind::AnswerOverdue:
          rates.AnswerOverdue = rate;
          break;
        case FaultKind::StatusError:
          rates.StatusError = rate;
          break;
      }
      sim_.Faults().SetRates(rates);
      return "ok\n";
    }
    return "error: fault KIND RATE | fault next KIND [COMMAND] | fault off\n";
  }

  if (verb == "trace") {
    if (w.size() == 2 && w[1] == "clear") {
      sim_.Trace().Clear();
      return "ok\n";
    }
    std::string text;
    // An empty trace answers just the "." line.
    for (const std::string& line : sim_.Trace().Lines()) text += line + "\n";
    return text + ".\n";
  }

  if (verb == "taken") {
    std::string text;
    for (const Axes& m : sim_.Machine().Taken()) {
      text += std::to_string(m[0]) + "," + std::to_string(m[1]) + "," + std::to_string(m[2]) + "," +
              std::to_string(m[3]) + "\n";
    }
    return text + ".\n";
  }

  if (verb == "wheel" && w.size() >= 2) {
    InterpolatorUnit& ip = sim_.Interpolator();
    double n = 0;
    if (w[1] == "on" || w[1] == "off") {
      ip.WheelOn(w[1] == "on");
      return "ok\n";
    }
    if (w[1] == "stop") {
      ip.WheelStopKey();
      return "ok\n";
    }
    if (w[1] == "step" && w.size() == 3 && ParseNumber(w[2], n)) {
      // The step value is truncated to int.
      ip.WheelStep(static_cast<int>(n));
      return "ok\n";
    }
    static const std::string kAxes = "XYZA";
    size_t axis = w[1].size() == 1 ? kAxes.find(w[1][0]) : std::string::npos;
    if (axis != std::string::npos && w.size() == 3 && ParseNumber(w[2], n)) {
      ip.WheelTurn(static_cast<int>(axis), static_cast<int>(n));
      return "ok\n";
    }
    return "error: wheel on|off|stop|step N|AXIS DETENTS\n";
  }

  if (verb == "spindle" && w.size() == 2) {
    double value = 0;
    if (!ParseNumber(w[1], value)) return "error: spindle VALUE\n";
    sim_.Interpolator().SetSpindle(static_cast<int>(value));
    return "ok\n";
  }

  // Only the two words "keep" and "discard" are accepted; anything else falls through to the
  // unknown-command answer.
  if (verb == "k" && w.size() == 2 && (w[1] == "keep" || w[1] == "discard")) {
    sim_.Machine().SetDiscardOnK(w[1] == "discard");
    return "ok\n";
  }

  if (verb == "quit") {
    quit = true;
    return "ok\n";
  }
  return "error: unknown command \"" + verb + "\"\n";
}

}  // namespace tessil::sim
