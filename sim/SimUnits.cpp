/*
 * Implements the command sets of the simulated units. SimUnit keeps a table of command names, each
 * exact or a prefix, sorted longest first; Handle gives the handler of the first match the text
 * after its name, and the base constructor adds the identification and register commands every
 * unit shares. InterpolatorUnit drives the shared SimMachine with motion, rate and interrupt
 * commands, collects "*S"…"*E" blocks and applies each whole or not at all, and queues handwheel
 * lines for Unsolicited. CounterUnit reads positions, inputs and causes from the same machine,
 * while SpindleUnit and IoUnit keep their own values. Each change is logged to the SimTrace as a
 * "do" line.
 */
#include "sim/SimUnits.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "link/Framing.h"

namespace tessil::sim {

namespace {

bool ParseInt(std::string_view text, int64_t& value) {
  if (text.empty()) return false;
  const char* begin = text.data();
  // One leading '+' is skipped because from_chars accepts only '-'. The whole text must be
  // consumed, so "5x" fails, and a value beyond int64_t fails as out of range.
  if (*begin == '+') ++begin;
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Signed integers separated by ",": at least `least`, at most `most`.
bool ParseList(std::string_view text, size_t least, size_t most, std::vector<int64_t>& values) {
  values.clear();
  for (;;) {
    size_t comma = text.find(',');
    int64_t value = 0;
    // Each field up to the next comma must be a number, so "10,,3" or a trailing comma fails;
    // "10,-3" gives {10, -3}, and the count is checked only at the end.
    if (!ParseInt(text.substr(0, comma), value)) return false;
    values.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return values.size() >= least && values.size() <= most;
}

bool ParseDecimal(std::string_view text) {
  if (text.empty()) return false;
  std::string copy(text);
  for (char& c : copy) {
    // A comma is accepted as the decimal separator. The parsed value is discarded; only whether
    // strtod consumed the whole text counts.
    if (c == ',') c = '.';
  }
  char* end = nullptr;
  std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size();
}

// Status carries only a code; Data carries code 0 with the text to answer.
SimAnswer Status(int status) { return {false, status, {}}; }
SimAnswer Data(std::string data) { return {false, 0, std::move(data)}; }

std::string Hex(uint8_t value) { return ":" + ByteToHex(value); }

// The motion and rate commands a block may hold.
bool IsBlockLine(std::string_view text) {
  // Only the first letter is checked here; whether the line really parses is decided by EndBlock.
  return !text.empty() && (text[0] == 'C' || text[0] == 'L' || text[0] == 'J' || text[0] == 'B' ||
                           text[0] == 'V');
}

// A rate command of a block: "B"n or "V"n.
bool ParseRate(std::string_view text, int64_t& rate) {
  return text.size() > 1 && (text[0] == 'B' || text[0] == 'V') && ParseInt(text.substr(1), rate);
}

}  // namespace

bool ParseMove(std::string_view text, Axes& delta) {
  // After an optional "LJ", the text must start with C, L or J. One to four values fill X, Y, Z, A
  // in that order and the rest stay 0, so "L100,-20" gives {100, -20, 0, 0}.
  if (text.starts_with("LJ")) text.remove_prefix(2);
  if (text.empty() || (text[0] != 'C' && text[0] != 'L' && text[0] != 'J')) return false;
  std::vector<int64_t> values;
  if (!ParseList(text.substr(1), 1, 4, values)) return false;
  delta = {0, 0, 0, 0};
  std::copy(values.begin(), values.end(), delta.begin());
  return true;
}

// --- common to every unit --------------------------------------------------------

SimUnit::SimUnit(char address, std::string identification, SimMachine& machine, SimTrace& trace)
    : address_(address),
      machine_(machine),
      trace_(trace),
      identification_(std::move(identification)) {
  registers_.fill(0);
  AddExact("?", [this] { return Data(identification_); });
  AddExact("J", [this] {
    Log("registers applied");
    return Status(0);
  });
  AddPrefix("ER", [this](std::string_view args) {
    // The answer is the bare hex byte, without the ':' that Hex adds.
    std::optional<uint8_t> index = HexByte(args);
    if (!index) return Status(LinkCode::Syntax);
    return Data(ByteToHex(registers_[*index]));
  });
  AddPrefix("EW", [this](std::string_view args) {
    std::optional<uint8_t> index = HexByte(args.substr(0, 2));
    std::optional<uint8_t> value =
        args.size() == 5 && args[2] == ',' ? HexByte(args.substr(3)) : std::nullopt;
    if (!index || !value) return Status(LinkCode::Syntax);
    registers_[*index] = *value;
    Log("register " + ByteToHex(*index) + "=" + ByteToHex(*value));
    return Status(0);
  });
  AddPrefix("EFR", [this](std::string_view args) {
    std::optional<uint8_t> index = HexByte(args);
    if (!index) return Status(LinkCode::Syntax);
    auto found = floatRegisters_.find(*index);
    // A register never written reads as ":0"; a written one returns its text exactly as EFW stored
    // it.
    return Data(":" + (found != floatRegisters_.end() ? found->second : std::string("0")));
  });
  AddPrefix("EFW", [this](std::string_view args) {
    std::optional<uint8_t> index = HexByte(args.substr(0, 2));
    if (!index || args.size() < 4 || args[2] != ',' || !ParseDecimal(args.substr(3))) {
      return Status(LinkCode::Syntax);
    }
    // The text is stored as sent, a decimal comma included, not as the parsed number.
    floatRegisters_[*index] = std::string(args.substr(3));
    Log("float register " + ByteToHex(*index) + "=" + std::string(args.substr(3)));
    return Status(0);
  });
}

void SimUnit::AddExact(std::string name, std::function<SimAnswer()> handler) {
  table_.push_back({std::move(name), true, [handler](std::string_view) { return handler(); }});
  // Re-sorting after every addition keeps longer names ahead of shorter ones, so "VL" is tried
  // before "V". The stable sort keeps earlier entries first among equal lengths, so the base's
  // exact "J" comes before the interpolator's prefix "J".
  std::stable_sort(table_.begin(), table_.end(), [](const Entry& a, const Entry& b) {
    return a.prefix.size() > b.prefix.size();
  });
}

void SimUnit::AddPrefix(std::string prefix, Handler handler) {
  table_.push_back({std::move(prefix), false, std::move(handler)});
  std::stable_sort(table_.begin(), table_.end(), [](const Entry& a, const Entry& b) {
    return a.prefix.size() > b.prefix.size();
  });
}

void SimUnit::Log(std::string what) {
  std::string line = "do ";
  line += address_;
  line += ' ';
  line += what;
  trace_.Add(std::move(line));
}

SimAnswer SimUnit::Handle(std::string_view text) {
  for (const Entry& entry : table_) {
    // The first match in table order wins, and its handler gets the rest of the text: "VL1,2,3,4"
    // reaches "VL" with "1,2,3,4".
    if (entry.exact ? text == entry.prefix : text.starts_with(entry.prefix)) {
      return entry.handler(text.substr(entry.prefix.size()));
    }
  }
  return Status(LinkCode::UnknownCommand);
}

// --- the interpolation unit ------------------------------------------------------------

InterpolatorUnit::InterpolatorUnit(char address, SimMachine& machine, SimTrace& trace)
    : SimUnit(address, "IP-SIM 1.0", machine, trace) {
  auto rate = [this](std::string_view args) {
    int64_t value = 0;
    if (!ParseInt(args, value)) return Status(LinkCode::Syntax);
    // Both "V" and "B" set the machine's pulse rate, from 1 to 10,000,000 steps per second, which
    // moves taken afterwards use.
    if (value < 1 || value > 10000000) return Status(LinkCode::OutOfRange);
    machine_.SetRate(static_cast<double>(value));
    return Status(0);
  };
  AddPrefix("V", rate);
  AddPrefix("B", rate);
  for (const char* letter : {"C", "L", "J"}) {
    AddPrefix(letter, [this, letter](std::string_view args) {
      // The letter is put back so that Move can parse the whole command with ParseMove.
      return Move(std::string(letter) + std::string(args));
    });
  }
  auto store = [this](std::string name) {
    return [this, name](std::string_view args) {
      std::vector<int64_t> values;
      // "T" and "$" only check for one to four values and log them; the machine is not changed.
      if (!ParseList(args, 1, 4, values)) return Status(LinkCode::Syntax);
      Log(name + std::string(args));
      return Status(0);
    };
  };
  AddPrefix("T", store("T"));
  AddPrefix("VL", [this](std::string_view args) {
    std::vector<int64_t> values;
    if (!ParseList(args, 4, 4, values)) return Status(LinkCode::Syntax);
    Log("limits " + std::string(args));
    return Status(0);
  });
  AddPrefix("$", store("$"));
  for (const char* name : {"A", "AJ"}) {
    AddPrefix(name, [this, name](std::string_view args) {
      int64_t value = 0;
      if (!ParseInt(args, value)) return Status(LinkCode::Syntax);
      // "A" and "AJ" accept 1 to 10000 and are only logged.
      if (value < 1 || value > 10000) return Status(LinkCode::OutOfRange);
      Log(std::string(name) + std::string(args));
      return Status(0);
    });
  }
  AddPrefix("JE", [this](std::string_view args) {
    if (!ParseDecimal(args)) return Status(LinkCode::Syntax);
    Log("jog feed " + std::string(args));
    return Status(0);
  });
  AddPrefix("XM", [this](std::string_view args) {
    int64_t percent = 0;
    if (!ParseInt(args, percent)) return Status(LinkCode::Syntax);
    // The override, 1 to 999 percent, applies to moves taken afterwards.
    if (percent < 1 || percent > 999) return Status(LinkCode::OutOfRange);
    machine_.SetOverride(static_cast<int>(percent));
    return Status(0);
  });
  AddPrefix("NA", [this](std::string_view args) {
    int64_t steps = 0;
    if (!ParseInt(args, steps)) return Status(LinkCode::Syntax);
    // Moving is false while an interrupt holds the queue or while it waits for "G", so the A axis
    // can be set then.
    if (machine_.Moving()) return Status(LinkCode::WhileRunning);
    machine_.SetCounterA(steps);
    Log("A=" + std::to_string(steps));
    return Status(0);
  });
  AddPrefix("O0,", [this](std::string_view args) {
    std::optional<uint8_t> value = HexByte(args);
    if (!value) return Status(LinkCode::Syntax);
    // Sets the machine's output byte, not an output of an IO unit.
    machine_.OutputByte = *value;
    Log("outputs " + ByteToHex(*value));
    return Status(0);
  });
  AddExact("D", [this] {
    machine_.Discard();
    Log("stop, motion dropped");
    return Status(0);
  });
  AddExact("K", [this] {
    machine_.SetAside();
    Log(machine_.DiscardOnK() ? "rest of motion dropped" : "rest of motion set aside");
    return Status(0);
  });
  AddExact("R", [this] {
    machine_.Reset();
    Log("reset, motion waits for G");
    return Status(0);
  });
  AddExact("G", [this] {
    machine_.Resume();
    Log("resume");
    return Status(0);
  });
  AddExact("H", [this] {
    machine_.Hold();
    Log("hold");
    return Status(0);
  });
  AddExact("@", [] { return Data(Hex(0)); });
  AddExact("VK", [this] {
    Log("constant velocity");
    return Status(0);
  });
  AddExact("VN", [] { return Data(Hex(0)); });
  AddExact("SR6", [this] {
    // Bit 6 is set while queued moves will run, now or on "G"; bit 4 is set while the interrupt
    // was raised by software.
    uint8_t status = (machine_.MotionPending() ? 0x40 : 0) | (machine_.SoftwareCause() ? 0x10 : 0);
    return Data(Hex(status));
  });
  AddExact("EUR4C", [this] { return Data(":" + std::to_string(spindle_)); });
  AddExact("Y+", [this] {
    handwheel_ = true;
    // nextOffMs_ starts at now, so a switched-off wheel is reported on the next Unsolicited call.
    nextOffMs_ = machine_.Now();
    Log("handwheel on");
    return Status(0);
  });
  for (const char* off : {"Y-", "Y&"}) {
    AddExact(off, [this] {
      handwheel_ = false;
      // Wheel lines not yet sent are dropped along with the mode.
      wheelLines_.clear();
      Log("handwheel off");
      return Status(0);
    });
  }
  for (const char* mode : {"MU", "MD"}) {
    AddExact(mode, [this, mode] {
      Log(mode);
      return Status(0);
    });
  }
}

bool InterpolatorUnit::Takes(std::string_view text) const {
  Axes delta;
  if (text.starts_with("*E")) {
    // Only a whole block can be refused for now: one whose start was missed
    // or which lost a line is refused for good, as EndBlock does.
    int64_t count = -1;
    // "*E" is taken only while a block is open and its count equals the lines collected; a move
    // line is taken only while no block is open.
    return blockOpen_ && ParseInt(text.substr(2), count) &&
           count == static_cast<int64_t>(block_.size());
  }
  return !blockOpen_ && ParseMove(text, delta);
}

void InterpolatorUnit::Refused(std::string_view text) {
  if (text.starts_with("*E")) {
    // A refused "*E" closes the block, so its lines are never run.
    blockOpen_ = false;
    block_.clear();
  }
}

void InterpolatorUnit::Answered(std::string_view text, std::string_view answer) {
  // ">" is not recorded, so asking it again still shows the command before it.
  if (text == ">") return;
  lastCommand_.assign(1, address_);
  lastCommand_ += text;
  lastAnswer_.assign(answer);
}

SimAnswer InterpolatorUnit::Move(std::string_view text) {
  Axes delta;
  if (!ParseMove(text, delta)) return Status(LinkCode::Syntax);
  // Syntax is checked first. A parsed move is then refused as Busy while an interrupt holds the
  // machine or the queue is full.
  if (machine_.Latched() || machine_.QueueFull()) return Status(LinkCode::Busy);
  machine_.Enqueue(delta);
  Log("move " + std::to_string(delta[0]) + "," + std::to_string(delta[1]) + "," +
      std::to_string(delta[2]) + "," + std::to_string(delta[3]));
  return Status(0);
}

SimAnswer InterpolatorUnit::EndBlock(std::string_view count) {
  int64_t expected = -1;
  bool wasOpen = blockOpen_;
  // The block is taken out and closed before the count is parsed, so every "*E", accepted or
  // refused, ends it; a Busy answer below also loses it.
  std::vector<std::string> lines = std::move(block_);
  blockOpen_ = false;
  block_.clear();
  if (!ParseInt(count, expected)) return Status(LinkCode::Syntax);
  // Example: "*S", "L10", "B500", "*E3" collected two lines while the end says three, so the block
  // is refused as incomplete.
  if (!wasOpen || expected != static_cast<int64_t>(lines.size())) {
    Log("block refused: " + std::to_string(lines.size()) + " lines, end says " +
        std::string(count));
    return Status(LinkCode::Incomplete);
  }
  if (machine_.Latched() || machine_.QueueFull()) return Status(LinkCode::Busy);
  // The whole block or nothing: every line is checked before any is done.
  for (const std::string& line : lines) {
    Axes delta;
    int64_t rate = 0;
    // A line that is neither a move nor a rate, such as a bare "V", refuses the whole block before
    // anything is queued.
    if (!ParseMove(line, delta) && !ParseRate(line, rate)) return Status(LinkCode::Syntax);
  }
  Log("block of " + std::to_string(lines.size()));
  for (const std::string& line : lines) {
    Axes delta;
    int64_t rate = 0;
    if (ParseMove(line, delta)) {
      machine_.Enqueue(delta);
      Log("move " + std::to_string(delta[0]) + "," + std::to_string(delta[1]) + "," +
          std::to_string(delta[2]) + "," + std::to_string(delta[3]));
    } else if (ParseRate(line, rate) && rate >= 1) {
      machine_.SetRate(static_cast<double>(rate));
    }
  }
  machine_.CountBlock();
  return Status(0);
}

SimAnswer InterpolatorUnit::Handle(std::string_view text) {
  if (text == ">") {
    std::string data = ">:";
    if (!lastCommand_.empty()) data += lastCommand_ + "=" + lastAnswer_;
    return Data(std::move(data));
  }
  if (text == "*S") {
    // A new "*S" while a block is open throws the collected lines away.
    if (blockOpen_) Log("open block dropped");
    blockOpen_ = true;
    block_.clear();
    return {true, 0, {}};
  }
  if (text.starts_with("*E")) return EndBlock(text.substr(2));
  if (blockOpen_) {
    // At most 256 lines are collected. A further block line drops the block and is then handled as
    // an ordinary command, so a 257th move is queued on its own.
    if (IsBlockLine(text) && block_.size() < 256) {
      block_.emplace_back(text);
      return {true, 0, {}};
    }
    // Anything else ends the open block unfinished; its moves are never done.
    Log("open block dropped");
    blockOpen_ = false;
    block_.clear();
  }
  return SimUnit::Handle(text);
}

void InterpolatorUnit::WheelTurn(int axis, int detents) {
  if (!handwheel_ || !wheelOn_ || axis < 0 || axis > 3) return;
  // Step positions 1, 2 and 3 give 1, 10 and 100 steps per detent, so three detents at position 2
  // move 30 steps.
  machine_.Nudge(axis, detents * (wheelStep_ == 3 ? 100 : wheelStep_ == 2 ? 10 : 1));
  Axes p = machine_.CounterPosition();
  static constexpr const char* kNames[] = {"PX=", "PY=", "PZ=", "PA="};
  // The line reports the counter reading of the turned axis after the nudge.
  wheelLines_.push_back(kNames[axis] + std::to_string(p[axis]));
}

void InterpolatorUnit::WheelStep(int position) {
  if (position < 1 || position > 3) return;
  // The step is kept even while handwheel mode is off, but it is announced only while the mode is
  // on.
  wheelStep_ = position;
  if (!handwheel_) return;
  wheelLines_.push_back(std::string("!") + address_ + "&STP" + std::to_string(position));
  wheelLines_.push_back("OK");
}

void InterpolatorUnit::WheelStopKey() {
  if (handwheel_) wheelLines_.push_back("STOP");
}

void InterpolatorUnit::Unsolicited(double nowMs, std::string& out) {
  if (!handwheel_) return;
  // Every line ends with a carriage return and is sent once.
  for (const std::string& line : wheelLines_) out += line + "\r";
  wheelLines_.clear();
  // A switched-off wheel says so every 100 ms.
  if (!wheelOn_ && nowMs >= nextOffMs_) {
    out += "OFF\r";
    nextOffMs_ = nowMs + 100;
  }
}

// --- the position counter ------------------------------------------------------------

CounterUnit::CounterUnit(char address, SimMachine& machine, SimTrace& trace)
    : SimUnit(address, "CNT-SIM 1.0", machine, trace) {
  AddExact("P4", [this] {
    Axes p = machine_.CounterPosition();
    // The four counter values X, Y, Z, A follow ':' and are separated by commas.
    return Data(":" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                std::to_string(p[2]) + "," + std::to_string(p[3]));
  });
  // The interrupt cause is 16 bits: SR4 answers the low byte and SR5 the high one. I1 and I2 do
  // the same for the input levels.
  AddExact("SR4", [this] { return Data(Hex(static_cast<uint8_t>(machine_.Cause() & 0xFF))); });
  AddExact("SR5", [this] { return Data(Hex(static_cast<uint8_t>(machine_.Cause() >> 8))); });
  AddExact("I1", [this] { return Data(Hex(static_cast<uint8_t>(machine_.Inputs() & 0xFF))); });
  AddExact("I2", [this] { return Data(Hex(static_cast<uint8_t>(machine_.Inputs() >> 8))); });
  AddPrefix("SW", [this](std::string_view args) {
    std::optional<uint8_t> value =
        args.size() == 4 && args[1] == ',' ? HexByte(args.substr(2)) : std::nullopt;
    // args[0] is read only after the value has parsed, which needs four characters. The register
    // number must be a digit 0 to 7, as in "SW0,FF".
    if (!value || args[0] < '0' || args[0] > '7') return Status(LinkCode::Syntax);
    machine_.SetSwitchRegister(args[0] - '0', *value);
    Log("switch register " + std::string(1, args[0]) + "=" + ByteToHex(*value));
    return Status(0);
  });
  AddExact("N", [this] {
    // Zeroing is refused while motion is in progress, as "NA" is.
    if (machine_.Moving()) return Status(LinkCode::WhileRunning);
    machine_.ZeroCounter();
    Log("counter zeroed");
    return Status(0);
  });
  for (const char* mode : {"MU", "MD"}) {
    AddExact(mode, [this, mode] {
      Log(mode);
      return Status(0);
    });
  }
}

// --- the other units -------------------------------------------------------------------

SpindleUnit::SpindleUnit(char address, SimMachine& machine, SimTrace& trace)
    : SimUnit(address, "U1-A SIM", machine, trace) {
  AddPrefix("V", [this](std::string_view args) {
    int64_t value = 0;
    if (!ParseInt(args, value)) return Status(LinkCode::Syntax);
    // A speed from 0 to 20000 is kept in this unit only; the machine is not told.
    if (value < 0 || value > 20000) return Status(LinkCode::OutOfRange);
    speed_ = static_cast<int>(value);
    Log("speed " + std::to_string(speed_));
    return Status(0);
  });
}

IoUnit::IoUnit(char address, int number, SimMachine& machine, SimTrace& trace)
    : SimUnit(address, "IO-SIM " + std::to_string(number), machine, trace) {
  AddPrefix("O0,", [this](std::string_view args) {
    std::optional<uint8_t> value = HexByte(args);
    if (!value) return Status(LinkCode::Syntax);
    // The IO unit keeps its own output byte, separate from the machine's OutputByte.
    outputs_ = *value;
    Log("outputs " + ByteToHex(*value));
    return Status(0);
  });
  // I0 and I1 answer the low and high byte of the levels set by SetInput.
  AddExact("I0", [this] { return Data(Hex(static_cast<uint8_t>(inputs_ & 0xFF))); });
  AddExact("I1", [this] { return Data(Hex(static_cast<uint8_t>(inputs_ >> 8))); });
  AddPrefix("SW", [this](std::string_view args) {
    std::optional<uint8_t> value =
        args.size() == 4 && args[1] == ',' ? HexByte(args.substr(2)) : std::nullopt;
    if (!value || args[0] < '0' || args[0] > '7') return Status(LinkCode::Syntax);
    switchRegisters_[args[0] - '0'] = *value;
    Log("switch register " + std::string(1, args[0]) + "=" + ByteToHex(*value));
    return Status(0);
  });
}

void IoUnit::SetInput(int input, bool high) {
  // Input numbers outside 0 to 15 are ignored.
  if (input < 0 || input > 15) return;
  if (high) {
    inputs_ |= static_cast<uint16_t>(1u << input);
  } else {
    inputs_ &= static_cast<uint16_t>(~(1u << input));
  }
}

ToolChangerUnit::ToolChangerUnit(char address, SimMachine& machine, SimTrace& trace)
    : SimUnit(address, "TC-SIM 1.0", machine, trace) {}

}  // namespace tessil::sim
