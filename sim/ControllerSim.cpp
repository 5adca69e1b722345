/*
 * Simulates the controller at the far end of the serial link. Addressed units share one simulated
 * machine and one trace. HandleLine advances the machine to the given time, routes a line to a
 * unit by its first character, checks and strips the checksum, applies any configured faults, and
 * appends the reply to out. Advance lets the interpolation unit emit unsolicited output, and
 * StateText summarizes the machine state as one text line. Each received line, sent reply and
 * injected fault is recorded in the trace.
 */
#include "sim/ControllerSim.h"

#include "link/Framing.h"

namespace tessil::sim {

namespace {

std::string AxesText(const Axes& a) {
  return std::to_string(a[0]) + "," + std::to_string(a[1]) + "," + std::to_string(a[2]) + "," +
         std::to_string(a[3]);
}

}  // namespace

ControllerSim::ControllerSim(const SimConfig& config)
    : config_(config),
      trace_(config.TraceCapacity),
      faults_(config.Seed, config.Faults),
      machine_(config) {
  // units_ owns every unit. add returns the raw pointer so typed shortcuts can be kept; these stay
  // valid for the simulator's lifetime because the units live on the heap.
  auto add = [this](std::unique_ptr<SimUnit> unit) {
    SimUnit* raw = unit.get();
    units_.push_back(std::move(unit));
    return raw;
  };
  interpolator_ = static_cast<InterpolatorUnit*>(
      add(std::make_unique<InterpolatorUnit>(config.AddrInterpolator, machine_, trace_)));
  counter_ = static_cast<CounterUnit*>(
      add(std::make_unique<CounterUnit>(config.AddrCounter, machine_, trace_)));
  // The address 'n' leaves an optional unit out.
  if (config.AddrSpindle != 'n') {
    spindle_ = static_cast<SpindleUnit*>(
        add(std::make_unique<SpindleUnit>(config.AddrSpindle, machine_, trace_)));
  }
  // The I/O units are numbered 1..3, so io_[i] holds unit i + 1, which Io maps back.
  for (int i = 0; i < 3; ++i) {
    if (config.AddrIo[i] != 'n') {
      io_[i] = static_cast<IoUnit*>(
          add(std::make_unique<IoUnit>(config.AddrIo[i], i + 1, machine_, trace_)));
    }
  }
  if (config.AddrToolChanger != 'n') {
    add(std::make_unique<ToolChangerUnit>(config.AddrToolChanger, machine_, trace_));
  }
  // Every move the interpolation unit executed, with where it left the axes.
  const std::string prefix = std::string("do ") + config.AddrInterpolator + " ";
  machine_.SetMoveObserver(
      [this, prefix](const Axes& move, SimMachine::MoveEnd end, const Axes& at) {
        const char* how = end == SimMachine::MoveEnd::Done          ? "moved "
                          : end == SimMachine::MoveEnd::Interrupted ? "stopped "
                                                                    : "dropped ";
        trace_.Add(prefix + how + AxesText(move) + " -> " + AxesText(at));
      });
}

SimUnit* ControllerSim::UnitAt(char address) {
  for (auto& unit : units_) {
    if (unit->Address() == address) return unit.get();
  }
  return nullptr;
}

IoUnit* ControllerSim::Io(int number) {
  return number >= 1 && number <= 3 ? io_[number - 1] : nullptr;
}

bool ControllerSim::StripChecksum(SimUnit& unit, std::string_view line,
                                  std::string_view& text) const {
  // Without checksums, the text is everything after the address character.
  text = line.substr(1);
  if (!unit.KnowsChecksums() || !unit.ChecksumOn()) return true;
  // "," and two digits summing "!" and everything up to the comma.
  if (line.size() < 4 || line[line.size() - 3] != ',') return false;
  std::optional<uint8_t> given = HexByte(line.substr(line.size() - 2));
  // The uint8_t cast keeps the sum modulo 256.
  uint8_t sum = static_cast<uint8_t>(kStartChar + LineChecksum(line.substr(0, line.size() - 2)));
  if (!given || *given != sum) return false;
  text = line.substr(1, line.size() - 4);
  return true;
}

void ControllerSim::HandleLine(std::string_view line, double nowMs, std::string& out,
                               double* delayMs) {
  // The delay is reset so that only a fault below can set it.
  if (delayMs != nullptr) *delayMs = 0;
  // The machine is advanced first so the command sees its state at nowMs.
  machine_.AdvanceTo(nowMs);
  std::string received = "rx !";
  received += line;
  trace_.Add(std::move(received));
  // An empty line is only traced and gets no reply.
  if (line.empty()) return;
  SimUnit* unit = UnitAt(line[0]);
  if (unit == nullptr) {
    trace_.Add("-- no unit at this address");
    return;
  }

  std::string_view text;
  // On a bad sum, text stays as everything after the address, checksum included.
  const bool sumGood = StripChecksum(*unit, line, text);
  // "%+" and "%-" reach a unit whatever mode it is in.
  const bool modeLine = unit->KnowsChecksums() &&
                        (line.substr(1).starts_with("%+") || line.substr(1).starts_with("%-"));
  // A mode line is cut down to its two characters and acted on even when its checksum is wrong.
  if (modeLine) text = line.substr(1, 2);
  // The address plus the text forms the key that each fault check below receives.
  command_.assign(1, line[0]);
  command_ += text;

  // A lost command gets no handling and no reply.
  if (faults_.Take(FaultKind::CommandLost, command_)) {
    trace_.Add("fault command-lost");
    return;
  }

  SimAnswer answer;
  if (modeLine) {
    unit->SetChecksum(text[1] == '+');
    trace_.Add(std::string("do ") + line[0] +
               (unit->ChecksumOn() ? " checksums on" : " checksums off"));
  } else if (!sumGood) {
    trace_.Add("-- checksum wrong, not done");
    answer.status = LinkCode::Incomplete;
  } else if (unit->Takes(text) && faults_.Take(FaultKind::Busy, command_)) {
    trace_.Add("fault busy");
    unit->Refused(text);
    answer.status = LinkCode::Busy;
  } else {
    answer = unit->Handle(text);
  }
  if (answer.silent) return;

  // The answer line: status digit with the interrupt bit, data, checksum.
  int status = answer.status;
  // Units with checksums flag a latched machine in the status digit.
  if (unit->KnowsChecksums() && machine_.Latched()) status |= kStatusInterruptBit;
  // Only the low four bits of the status become the hex digit.
  std::string reply(1, "0123456789ABCDEF"[status & 0x0F]);
  reply += answer.data;
  // Answered is told only about lines that were actually accepted.
  if (sumGood || modeLine) unit->Answered(text, reply);
  // The reply sum covers the reply including the comma, with no kStartChar added.
  if (unit->KnowsChecksums() && unit->ChecksumOn()) {
    reply += ',';
    reply += ByteToHex(LineChecksum(reply));
  }

  // A lost answer still leaves the command's effect in the unit.
  if (faults_.Take(FaultKind::AnswerLost, command_)) {
    trace_.Add("fault answer-lost " + reply);
    return;
  }
  // At most one of these faults applies, in this order. The reply is still sent afterwards, and
  // garbage goes out as its own line ahead of it.
  if (faults_.Take(FaultKind::AnswerCorrupted, command_)) {
    std::string was = reply;
    faults_.Corrupt(reply);
    trace_.Add("fault answer-corrupted " + was + " -> " + reply);
  } else if (faults_.Take(FaultKind::StatusError, command_)) {
    std::string was = reply;
    faults_.DamageStatus(reply);
    trace_.Add("fault status-error " + was + " -> " + reply);
  } else if (faults_.Take(FaultKind::GarbageLine, command_)) {
    std::string noise = faults_.Garbage();
    trace_.Add("fault garbage " + noise);
    out += noise;
    out += kLineEnd;
  } else if (faults_.Take(FaultKind::AnswerOverdue, command_)) {
    trace_.Add("fault overdue");
    if (delayMs != nullptr) *delayMs = faults_.Rates().OverdueMs;
  } else if (faults_.Take(FaultKind::AnswerLate, command_)) {
    trace_.Add("fault late");
    if (delayMs != nullptr) *delayMs = faults_.Rates().LateMs;
  }
  out += reply;
  out += kLineEnd;
  trace_.Add("tx " + reply);
}

void ControllerSim::Advance(double nowMs, std::string& out) {
  // Advancing the machine first lets the interpolation unit report progress up to nowMs.
  machine_.AdvanceTo(nowMs);
  interpolator_->Unsolicited(nowMs, out);
}

std::string ControllerSim::StateText(double nowMs) {
  machine_.AdvanceTo(nowMs);
  // Per-axis totals of every move the machine has taken.
  Axes sum{};
  for (const Axes& move : machine_.Taken()) {
    for (int i = 0; i < 4; ++i) sum[i] += move[i];
  }
  // Four hex digits, high byte first; for example, 0x0102 gives "0102".
  auto hex16 = [](uint16_t v) { return ByteToHex(uint8_t(v >> 8)) + ByteToHex(uint8_t(v & 0xFF)); };
  std::string text = "pos=" + AxesText(machine_.Position());
  text += " counter=" + AxesText(machine_.CounterPosition());
  text += " moving=" + std::to_string(machine_.Moving() ? 1 : 0);
  text += " queue=" + std::to_string(machine_.Queued());
  text += " latched=" + std::to_string(machine_.Latched() ? 1 : 0);
  text += " cause=" + hex16(machine_.Cause());
  text += " soft=" + std::to_string(machine_.SoftwareCause() ? 1 : 0);
  text += " inputs=" + hex16(machine_.Inputs());
  text += " out=" + ByteToHex(machine_.OutputByte);
  text += " taken=" + std::to_string(machine_.Taken().size());
  text += " sum=" + AxesText(sum);
  text += " blocks=" + std::to_string(machine_.BlocksTaken());
  text += " handwheel=" + std::to_string(interpolator_->HandwheelMode() ? 1 : 0);
  text += " checksum=" + std::to_string(interpolator_->ChecksumOn() ? 1 : 0) + "," +
          std::to_string(counter_->ChecksumOn() ? 1 : 0);
  text += " kept=" + std::to_string(machine_.KeptAside());
  text += " paused=" + std::to_string(machine_.Paused() ? 1 : 0);
  return text;
}

}  // namespace tessil::sim
