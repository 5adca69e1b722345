#include "link/Controller.h"

#include <algorithm>
#include <charconv>

#include "base/Strings.h"
#include "base/TextFile.h"

namespace tessil {

namespace {

// Commands of the interpolation unit that only read: an ambiguous recall of
// one of them can at worst return the answer of the same query just before.
bool IsPlainQuery(std::string_view text) {
  return text == "?" || text == ">" || text == "SR6" || text.starts_with("ER") ||
         text.starts_with("EFR");
}

// A move: "C", "L" or "J" and its step counts, "LJ" in front of a jog move.
bool IsMoveText(std::string_view text) {
  if (text.starts_with("LJ")) text.remove_prefix(2);
  if (text.size() < 2 || (text[0] != 'C' && text[0] != 'L' && text[0] != 'J')) return false;
  return (text[1] >= '0' && text[1] <= '9') || text[1] == '-' || text[1] == '+';
}

// Queries whose answer carries the unit's data after a good status ("?":
// its identification text).
bool IsDataQuery(std::string_view text) {
  return text == "?" || text == "P4" || text == "SR4" || text == "SR5" || text == "SR6" ||
         text == "I0" || text == "I1" || text == "I2" || text.starts_with("ER") ||
         text.starts_with("EFR");
}

int AnswerTimeoutMs(std::string_view command) {
  char kind = command.size() > 1 ? command[1] : '\0';
  if (kind == 'H') return LinkTiming::AnswerHMs;
  if (kind == 'X') return LinkTiming::AnswerXMs;
  return LinkTiming::AnswerMs;
}

}  // namespace

ControllerLink::ControllerLink(const LinkSettings& settings, LinkState& state, TLog& log,
                               const Paths& paths, Clock& clock, Operator* op, Pump* pump,
                               TransportFactory transports)
    : settings_(settings),
      state_(state),
      log_(log),
      paths_(paths),
      clock_(clock),
      op_(op),
      pump_(pump),
      factory_(transports ? std::move(transports) : SystemTransports(clock, op)) {}

ControllerLink::~ControllerLink() {
  for (auto& transport : transports_) {
    if (transport && transport->IsOpen()) transport->Close();
  }
}

// --- connection --------------------------------------------------------------

LinkTransport* ControllerLink::TransportFor(LinkKind kind) {
  size_t index = static_cast<size_t>(kind);
  if (index == 0 || index >= transports_.size()) return nullptr;
  // Made once and kept, so that the serial receive ring lives as long as the program.
  if (!transports_[index]) transports_[index] = factory_(kind);
  return transports_[index].get();
}

bool ControllerLink::ConnectController() {
  // Fresh statistics, every output off, no requests, no block.
  bool counting = state_.Counters.Counting;
  state_.Counters = LinkCounters{};
  state_.Counters.Counting = counting;
  state_.OutputByte = 0xFF;
  state_.Requests = MoveRequests{};
  DropBlock();
  ipLastKnown_ = false;
  owed_.clear();
  state_.LinkOnline = false;

  // Only the transport of the configured kind is ever open.
  if (active_ != nullptr && active_->IsOpen()) active_->Close();
  active_ = TransportFor(settings_.Kind);
  if (active_ == nullptr || !active_->Open(settings_)) return false;
  const bool serial = settings_.Kind == LinkKind::Serial;
  if (serial) {
    active_->RaiseDtr();
    SetChecksumMode(settings_.ChecksumEnabled);
  }

  // Let the line settle, then set the checksum mode again: a unit that was
  // still starting may have missed the first setting.
  clock_.SleepMs(LinkTiming::ConnectSettleMs);
  if (serial) active_->RaiseDtr();
  SetChecksumMode(settings_.ChecksumEnabled);

  // The greeting decides.
  state_.LinkOnline = true;
  state_.LinkOnline = PingController();
  return state_.LinkOnline;
}

void ControllerLink::DisconnectController() {
  if (active_ != nullptr && active_->IsOpen()) active_->Close();
  state_.LinkOnline = false;
}

bool ControllerLink::PingController() {
  return SendCommand(Address(settings_.AddrInterpolator, "?")) == LinkCode::Done;
}

bool ControllerLink::IsOpen() const {
  return active_ != nullptr && active_->IsOpen();
}

bool ControllerLink::ReadUnsolicited(int timeoutMs, std::string& text, size_t maxLength) {
  text.clear();
  if (!IsOpen()) return false;
  return active_->ReadLine(timeoutMs, maxLength, text);
}

void ControllerLink::SetChecksumMode(bool on) {
  const std::string mode = on ? "%+" : "%-";
  const std::array<char, 2> units = {settings_.AddrInterpolator, settings_.AddrCounter};
  // The plain form reaches a unit that checks no sums, the summed form one
  // that does; the answers are not interpreted.
  for (bool withSum : {false, true}) {
    for (char unit : units) {
      FramePacketInto(packet_, Address(unit, mode), withSum);
      if (Write(packet_)) Owe(LinkTiming::ChecksumModeMs);
      if (Read(LinkTiming::ChecksumModeMs, raw_)) NoteAnswerLine(raw_);
      traceLine_ = packet_;
      traceLine_ += ' ';
      traceLine_ += raw_;
      Trace(traceLine_);
    }
  }
  // The interpolation unit now remembers a "%" line.
  ipLastKnown_ = false;
}

void ControllerLink::ReportLinkError(int code, std::string_view command,
                                     std::optional<int> recall) {
  if (!state_.ShowLinkErrors || op_ == nullptr) return;
  auto text = [](int c) {
    const char* known = LinkErrorText(c);
    return *known != '\0' ? std::string(known) : "Kód " + std::to_string(c) + ".";
  };
  // What the command met, which command, and what the recall query found: a
  // recall answered with another command means the unit never took this one.
  std::string message = "Chyba komunikace: " + text(code);
  if (!command.empty()) {
    message.append(" Povel ").append(command);
    if (!recall) {
      message += '.';
    } else if (*recall == LinkCode::Done || *recall == LinkCode::Busy) {
      message += ", zpětný dotaz: povel nepotvrzen.";
    } else {
      message += ", zpětný dotaz: " + text(*recall);
    }
  }
  ShowMessage(*op_, message, PromptKind::Error);
}

// --- one exchange ------------------------------------------------------------

std::string ControllerLink::Address(char unit, std::string_view text) const {
  std::string command(1, unit);
  command += text;
  return command;
}

bool ControllerLink::UsesChecksum(std::string_view command) const {
  if (!settings_.ChecksumEnabled || command.empty()) return false;
  return command[0] == settings_.AddrInterpolator || command[0] == settings_.AddrCounter;
}

bool ControllerLink::Write(std::string& packet, bool* flooded) {
  if (state_.Counters.Counting) {
    ++state_.Counters.Packets;
    state_.Counters.Chars += packet.size() + 1;
  }
  if (active_ == nullptr) return false;
  packet += kLineEnd;
  const bool written = active_->WriteLine(packet);
  packet.pop_back();
  if (flooded != nullptr) *flooded = !written && active_->Flooded();
  return written;
}

bool ControllerLink::WriteBlockLines(bool* flooded) {
  // The lines were counted as they were framed.
  if (active_ == nullptr) return false;
  const bool written = active_->WriteLines(blockWire_);
  if (flooded != nullptr) *flooded = !written && active_->Flooded();
  return written;
}

bool ControllerLink::Read(int timeoutMs, std::string& text) {
  text.clear();
  if (active_ == nullptr) return false;
  return active_->ReadLine(timeoutMs, kMaxAnswer, text);
}

void ControllerLink::Drain() {
  std::string discarded;
  if (Read(LinkTiming::DrainMs, discarded)) NoteAnswerLine(discarded);
}

// --- late answers ------------------------------------------------------------

void ControllerLink::Owe(int timeoutMs) {
  owed_.push_back(clock_.NowMs() + timeoutMs + LinkTiming::LateAnswerMs);
}

void ControllerLink::NoteAnswerLine(std::string_view line) {
  // Noise is no answer; a line that begins with a status digit pays the
  // oldest answer owed, whichever command it answers.
  if (!owed_.empty() && !line.empty() && HexDigit(line[0])) owed_.erase(owed_.begin());
}

void ControllerLink::SettleLine() {
  std::string line;
  for (;;) {
    const int64_t now = clock_.NowMs();
    std::erase_if(owed_, [now](int64_t until) { return until <= now; });
    if (owed_.empty()) return;
    if (!IsOpen()) {
      owed_.clear();  // nothing can come any more
      return;
    }
    if (state_.PumpMessages && pump_ != nullptr) pump_->ProcessMessages();
    const int64_t until = *std::min_element(owed_.begin(), owed_.end());
    const int waitMs = static_cast<int>(std::min<int64_t>(until - now, LinkTiming::SettleStepMs));
    if (Read(waitMs, line)) {
      NoteAnswerLine(line);
      Trace("; ===Zahozeno=== " + line);
    }
  }
}

ControllerLink::AnswerShape ControllerLink::ShapeOf(std::string_view command) const {
  if (command.empty()) return AnswerShape::Other;
  const std::string_view text = command.substr(1);
  if (command[0] == settings_.AddrInterpolator) {
    if (text == ">") return AnswerShape::Recall;
    if (IsMoveText(text) || text.starts_with("*E")) return AnswerShape::Status;
  }
  return IsDataQuery(text) ? AnswerShape::Data : AnswerShape::Other;
}

bool ControllerLink::HasEcho(std::string_view answer) const {
  // From the fourth character: the command with its address letter, "=" and
  // the status digit the unit answered it with.
  if (answer.size() < 4 || answer[3] != settings_.AddrInterpolator) return false;
  const size_t equals = answer.find('=', 4);
  return equals != std::string_view::npos && equals + 1 < answer.size() &&
         HexDigit(answer[equals + 1]).has_value();
}

bool ControllerLink::Fits(AnswerShape shape, int code, std::string_view answer) const {
  if (HasEcho(answer)) return shape == AnswerShape::Recall;
  switch (shape) {
    case AnswerShape::Status:
      return answer.size() == 1;
    // Without an echo only the three characters of a unit that has received
    // nothing yet; a register value ("0FF") is no such answer.
    case AnswerShape::Recall:
      return answer.size() == 3 && !HexDigit(answer[1]);
    case AnswerShape::Data:
      return code != LinkCode::Done || answer.size() > 1;
    case AnswerShape::Other:
      return true;
  }
  return true;
}

int ControllerLink::ReadAnswer(AnswerShape shape, int timeoutMs, bool withChecksum, uint8_t& sum) {
  const int64_t deadline = clock_.NowMs() + timeoutMs;
  int waitMs = timeoutMs;
  for (;;) {
    const bool complete = Read(waitMs, raw_);
    if (complete) NoteAnswerLine(raw_);
    int status = 0;
    const int code = Evaluate(complete, withChecksum, sum, status);
    if (code > LinkCode::WhileRunning || Fits(shape, code, state_.LastAnswer)) {
      if (code <= LinkCode::WhileRunning) {
        state_.InterruptPending = (status & kStatusInterruptBit) != 0;
      }
      return code;
    }
    // A good answer of another shape: the late answer of an earlier command.
    traceLine_ = "; ===Zahozeno=== ";
    traceLine_ += raw_;
    Trace(traceLine_);
    const int64_t left = deadline - clock_.NowMs();
    if (left < 0) {
      raw_.clear();
      state_.LastAnswer.clear();
      return LinkCode::NoAnswer;
    }
    waitMs = static_cast<int>(left);
  }
}

void ControllerLink::Trace(std::string_view line) {
  // Wire text is Windows-1250; the ring holds UTF-8.
  if (IsAscii(line)) {
    log_.Add(line);
  } else {
    log_.Add(Cp1250ToUtf8(line));
  }
}

int ControllerLink::Evaluate(bool complete, bool withChecksum, uint8_t& sum, int& status) {
  state_.LastAnswer = raw_;
  if (!complete || raw_.empty()) return LinkCode::NoAnswer;
  std::optional<int> digit = HexDigit(raw_[0]);
  if (!digit) return LinkCode::Nonsense;
  if (withChecksum) {
    std::string_view stripped;
    bool good = CheckAnswerChecksum(raw_, &stripped, &sum);
    if (!good) return LinkCode::ChecksumError;
    state_.LastAnswer.resize(stripped.size());
  }
  status = *digit;
  return *digit & ~kStatusInterruptBit;
}

void ControllerLink::NoteTaken(std::string_view command, int code) {
  // An answer 0 or 1 shows the unit received this very command; anything else
  // leaves open whether it was recorded.
  if (code == LinkCode::Done || code == LinkCode::Busy) {
    ipLastKnown_ = true;
    ipLast_.assign(command);
    ipLastCode_ = code;
  } else {
    ipLastKnown_ = false;
  }
}

int ControllerLink::ExchangeOnce(std::string_view command) {
  // A bare status cannot be told from a late answer: those go first.
  const AnswerShape shape = ShapeOf(command);
  if (shape == AnswerShape::Status) SettleLine();

  // Frame the command and write it.
  const bool withSum = UsesChecksum(command);
  uint8_t sum = 0;
  FramePacketInto(packet_, command, withSum, &sum);
  bool flooded = false;
  const bool written = Write(packet_, &flooded);

  // Read the answer within the command's time-out; a flooded line is not read.
  const int timeoutMs = AnswerTimeoutMs(command);
  int code = LinkCode::Flooded;
  raw_.clear();
  if (!flooded) {
    if (written) Owe(timeoutMs);
    if (command.size() > 1 && command[1] == 'P') clock_.SleepMs(LinkTiming::BeforePMs);
    code = ReadAnswer(shape, timeoutMs, withSum, sum);
  }

  // The trace line: the packet as written and the answer as read.
  traceLine_ = packet_;
  traceLine_ += ' ';
  traceLine_ += raw_;
  Trace(traceLine_);

  // What the interpolation unit last took, as far as this answer tells.
  const bool toInterpolator = !command.empty() && command[0] == settings_.AddrInterpolator;
  if (toInterpolator && shape != AnswerShape::Recall) NoteTaken(command, code);

  // Done and busy return at once; an error is recorded and the rest of the
  // line read and thrown away.
  if (code == LinkCode::Done || code == LinkCode::Busy) return code;
  Trace("; ===Error=== ");
  ++state_.Counters.Errors;
  WriteErrorRecord(command, raw_, code, sum, nullptr);
  if (code == LinkCode::Flooded) return code;  // a read would only take in more of the flood
  clock_.SleepMs(LinkTiming::AroundDrainMs);
  Drain();
  clock_.SleepMs(LinkTiming::AroundDrainMs);
  return code;
}

// --- repetition and recall ---------------------------------------------------

bool ControllerLink::NeedsSeparator(std::string_view command) const {
  if (command.empty() || command[0] != settings_.AddrInterpolator) return false;
  if (IsPlainQuery(command.substr(1))) return false;
  if (!ipLastKnown_) return true;
  return ipLastCode_ == LinkCode::Done && ipLast_ == command;
}

bool ControllerLink::SendSeparator(int& code) {
  // The query is harmless, so it is simply repeated until it is answered.
  const std::string query = Address(settings_.AddrInterpolator, "?");
  for (int attempt = 0; attempt < 4; ++attempt) {
    code = ExchangeOnce(query);
    if (code == LinkCode::Done) return true;
    if (code == LinkCode::Flooded) return false;
    clock_.SleepMs(LinkTiming::AfterFailedMs);
  }
  return false;
}

int ControllerLink::Fail(int code, std::string_view command, std::optional<int> recall) {
  state_.LinkFailed = true;
  if (code == LinkCode::Flooded) log_.Event("Error:LinkFlood");
  ReportLinkError(code, command, recall);
  return recall.value_or(code);
}

std::optional<int> ControllerLink::VerifyBlock(std::string_view endEntry, int code, int& attempt) {
  ++attempt;
  if (ExchangeOnce(Address(settings_.AddrInterpolator, ">")) != LinkCode::Done) {
    return std::nullopt;
  }
  std::optional<int> status = ConfirmByRecall(endEntry, /*quiet=*/true);
  // The answer read was not the block's: the echo repaired it.
  if (status && *status != code) {
    Trace("; ===Opraveno=== ");
    ++state_.Counters.Repaired;
  }
  return status;
}

std::optional<int> ControllerLink::ConfirmByRecall(std::string_view expected, bool quiet) {
  // From the fourth character on: the command as the unit received it, "=",
  // and the answer it gave.
  const std::string& answer = state_.LastAnswer;
  size_t equals = answer.find('=');
  if (answer.size() < 3 || equals == std::string::npos || equals < 3) {
    if (answer.size() >= 3 && equals == std::string::npos) {
      ipLastKnown_ = true;  // the unit has received nothing yet
      ipLast_.clear();
      ipLastCode_ = -1;
    }
    return std::nullopt;
  }
  std::string_view echo = std::string_view(answer).substr(3, equals - 3);
  const int status = equals + 1 < answer.size() ? HexDigit(answer[equals + 1]).value_or(-1) : -1;
  // An answer that also reports an interrupt (8, 9) counts as well.
  const int code = status < 0 ? -1 : status & ~kStatusInterruptBit;
  ipLastKnown_ = true;
  ipLast_.assign(echo);
  ipLastCode_ = code;
  if (echo != expected || (code != LinkCode::Done && code != LinkCode::Busy)) return std::nullopt;
  state_.InterruptPending = (status & kStatusInterruptBit) != 0;
  state_.LastAnswer.erase(0, equals + 1);
  if (!quiet) {
    Trace("; ===Opraveno=== ");
    ++state_.Counters.Repaired;
  }
  return code;
}

std::optional<int> ControllerLink::RecallUntilConfirmed(std::string_view expected, int& attempt,
                                                        int& code, bool quiet) {
  const std::string recall = Address(settings_.AddrInterpolator, ">");
  do {
    ++attempt;
    clock_.SleepMs(LinkTiming::BeforeRecallMs);
    code = ExchangeOnce(recall);
    if (code == LinkCode::Done) {
      std::optional<int> confirmed = ConfirmByRecall(expected, quiet);
      if (confirmed) return confirmed;
    }
  } while (attempt <= 3 && code != LinkCode::Flooded);
  return std::nullopt;
}

ControllerLink::BeforeRepeat ControllerLink::AskBeforeRepeat(std::string_view command, int& attempt,
                                                             int& code) {
  ++attempt;
  clock_.SleepMs(LinkTiming::BeforeRecallMs);
  const int recallCode = ExchangeOnce(Address(settings_.AddrInterpolator, ">"));
  if (recallCode != LinkCode::Done) {
    code = recallCode;
    return BeforeRepeat::Failed;
  }
  if (std::optional<int> confirmed = ConfirmByRecall(command)) {
    code = *confirmed;
    return BeforeRepeat::Settled;
  }
  // The unit refused what it last received: this command, or a damaged copy
  // of it. Either way it took nothing, and the repetition is safe. When it
  // took something else, or the answer tells nothing, it is not.
  if (ipLastKnown_ && ipLastCode_ >= LinkCode::Incomplete) {
    code = ipLastCode_;
    return BeforeRepeat::Repeat;
  }
  code = recallCode;
  return BeforeRepeat::Failed;
}

int ControllerLink::SendWithRecovery(std::string_view command) {
  // A fresh start: no answer, no failure, the window served once.
  state_.LastAnswer.clear();
  state_.LinkFailed = false;
  if (state_.PumpMessages && pump_ != nullptr) pump_->ProcessMessages();
  if (!state_.LinkOnline) return LinkCode::NoAnswer;

  int code = LinkCode::NoAnswer;
  if (NeedsSeparator(command) && !SendSeparator(code)) return Fail(code, command);
  // A setting's answer is a bare status too: no new one goes while a late
  // answer could still be taken for it. Its repetitions may take the late
  // answer of its first try, which answers the same command.
  if (ShapeOf(command) == AnswerShape::Other) SettleLine();

  // Repeat at once what is safe to repeat: anything to a unit without
  // recall, and to the interpolation unit what it reported as not understood.
  // Without checksums such a report to a move may be its "done" or "busy"
  // damaged on the way: the recall shows first whether the unit took it.
  const bool toInterpolator = command[0] == settings_.AddrInterpolator;
  const bool askFirst = toInterpolator && !UsesChecksum(command) && IsMoveText(command.substr(1));
  int attempt = 0;
  code = ExchangeOnce(command);
  if (code != LinkCode::Done) clock_.SleepMs(LinkTiming::AfterFailedMs);
  bool unsettled = false;  // the recall before a repetition left the command's fate open
  while (attempt < 3 && ((code != LinkCode::Done && code != LinkCode::Flooded && !toInterpolator) ||
                         code == LinkCode::Incomplete || code == LinkCode::UnknownCommand ||
                         code == LinkCode::Syntax)) {
    if (askFirst) {
      const BeforeRepeat found = AskBeforeRepeat(command, attempt, code);
      if (found == BeforeRepeat::Settled) return code;
      if (found == BeforeRepeat::Failed) {
        unsettled = true;
        break;
      }
      // The unit refused it; with no try left, its own code ends it.
      if (attempt >= 3) return Fail(code);
    }
    ++attempt;
    code = ExchangeOnce(command);
    if (code != LinkCode::Done) clock_.SleepMs(LinkTiming::AfterFailedMs);
  }

  // A flood ends it; done or busy, when nothing is left open, is the result.
  if (code == LinkCode::Flooded) return Fail(code);
  if (!unsettled && (code == LinkCode::Done || code == LinkCode::Busy)) return code;

  // Otherwise ask the interpolation unit what it last received, up to the
  // tries left.
  const int commandCode = code;
  std::optional<int> confirmed = RecallUntilConfirmed(command, attempt, code);
  if (confirmed) return *confirmed;

  // Nothing confirmed it. The code is that of the last recall, which may be 0: callers test LinkFailed.
  return Fail(commandCode, command, code);
}

// --- blocks ------------------------------------------------------------------

void ControllerLink::AppendBlockEntry(std::string_view entry) {
  if (state_.BlockTable.size() <= state_.BlockCount) {
    state_.BlockTable.resize(state_.BlockCount + 1);
  }
  state_.BlockTable[state_.BlockCount].assign(entry);
  ++state_.BlockCount;
}

void ControllerLink::CloseBlock() {
  // The number of commands between "*S" and "*E".
  AppendBlockEntry(
      Address(settings_.AddrInterpolator, "*E" + std::to_string(state_.BlockCount - 1)));
}

int ControllerLink::BlockLength() const {
  // A block whose "*E" line equals the one the unit last took and answered
  // done needs the identification query first (NeedsSeparator), a round trip,
  // or the recall could not tell it from the block before. When blocks are
  // sent full one after another, each would end like the one before; so a
  // block that would close at the limit with the same "*E" line as the last
  // closes one command earlier instead. Consecutive full blocks then end with
  // different counts, the query is never needed between them, and the recall
  // stays exactly as unambiguous as before: NeedsSeparator still decides
  // before every block, and any block that does end alike (one closed by
  // another command, or a limit of 2, where a block holds two commands
  // whenever it fills) still gets the query.
  const int limit = std::clamp(settings_.BlockLimit, 2, 64);
  if (limit == 2 || !ipLastKnown_ || ipLastCode_ != LinkCode::Done) return limit;
  // "*E" + the count of a full block: the commands after "*S", one more than
  // fit below the limit.
  std::string_view last = ipLast_;
  if (last.size() < 4 || last[0] != settings_.AddrInterpolator || last.substr(1, 2) != "*E") {
    return limit;
  }
  last.remove_prefix(3);
  int count = -1;
  const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), count);
  const bool sameEnd = error == std::errc() && end == last.data() + last.size() && count == limit;
  return sameEnd ? limit - 1 : limit;
}

void ControllerLink::DropBlock() {
  state_.BlockCount = 0;
  state_.BlockTable.clear();
  state_.BlockPending = false;
}

int ControllerLink::FlushBlock(bool kept) {
  if (kept ? !state_.BlockPending : state_.BlockCount == 0 || state_.BlockPending) {
    return LinkCode::Done;
  }
  const int code = SendCommand("");
  if (code != LinkCode::Done && code != LinkCode::Busy) state_.LinkFailed = true;
  return code;
}

int ControllerLink::SendCommand(std::string_view command) {
  state_.LinkFailed = false;
  state_.LastAnswer.clear();
  if (!state_.LinkOnline) return LinkCode::NoAnswer;

  // A block kept while an interrupt was pending goes again, alone.
  if (state_.BlockPending && command.empty()) {
    state_.BlockPending = false;
    return SendBlock(std::nullopt);
  }
  // An empty command closes and sends an open block (also one left open when
  // blocks were switched off); with nothing kept it has nothing to send.
  if (command.empty()) {
    if (state_.BlockCount == 0) return LinkCode::Done;
    CloseBlock();
    return SendBlock(std::nullopt);
  }

  // Without blocks, or while a kept block waits, the command goes alone.
  if (!state_.BlockEnabled || state_.BlockPending) return SendWithRecovery(command);

  // A block entry holds at most 64 characters; a longer motion command is sent
  // on its own rather than cut.
  const char unit = command[0];
  const char first = command.size() > 1 ? command[1] : '\0';
  const bool toInterpolator = unit == settings_.AddrInterpolator;
  const bool blockCommand = toInterpolator && command.size() <= kMaxBlockEntry &&
                            (first == 'C' || first == 'B' || first == 'V');
  const bool open = state_.BlockCount > 0;

  // A "C" opens a block.
  if (blockCommand && first == 'C' && !open) {
    AppendBlockEntry(Address(unit, "*S"));
    AppendBlockEntry(command);
    return LinkCode::Done;
  }
  // A block command joins an open block that has room.
  if (blockCommand && open && state_.BlockCount < BlockLength()) {
    AppendBlockEntry(command);
    return LinkCode::Done;
  }
  // Outside a block everything goes at once ("B" and "V" included).
  if (!open) return SendWithRecovery(command);

  // Close the block: a block command that found it full goes in last; any
  // other command waits until the block is through.
  std::optional<std::string> pending;
  if (blockCommand) {
    AppendBlockEntry(command);
  } else {
    pending.emplace(command);
  }
  CloseBlock();
  return SendBlock(std::move(pending), blockCommand);
}

int ControllerLink::TransmitBlock() {
  // Every entry on its own line, all lines in one write, one answer for all.
  const std::string& endEntry = state_.BlockTable[state_.BlockCount - 1];
  const bool withSum = UsesChecksum(endEntry);
  uint8_t sum = 0;
  // The block's answer is a bare status: late answers go first.
  SettleLine();
  blockLines_.resize(state_.BlockCount);
  blockWire_.clear();
  for (size_t i = 0; i < state_.BlockCount; ++i) {
    FramePacketInto(blockLines_[i], state_.BlockTable[i], withSum, &sum);
    if (state_.Counters.Counting) {
      ++state_.Counters.Packets;
      state_.Counters.Chars += blockLines_[i].size() + 1;
    }
    blockWire_ += blockLines_[i];
    blockWire_ += kLineEnd;
    if (i + 1 < state_.BlockCount) {
      traceLine_ = blockLines_[i];
      traceLine_ += ' ';
      Trace(traceLine_);
    }
  }
  bool flooded = false;
  const bool written = WriteBlockLines(&flooded);
  int code = LinkCode::Flooded;
  raw_.clear();
  if (!flooded) {
    if (written) Owe(LinkTiming::BlockAnswerMs);  // the unit answers the "*E" line alone
    code = ReadAnswer(AnswerShape::Status, LinkTiming::BlockAnswerMs, withSum, sum);
  }
  traceLine_ = blockLines_.back();
  traceLine_ += ' ';
  traceLine_ += raw_;
  Trace(traceLine_);
  NoteTaken(endEntry, code);
  if (code == LinkCode::Done) ++state_.Counters.BlocksConfirmed;
  if (code != LinkCode::Done) clock_.SleepMs(LinkTiming::AfterBlockErrorMs);
  if (code > LinkCode::Busy) {
    Trace("; ===Error=== ");
    ++state_.Counters.Errors;
    WriteErrorRecord({}, raw_, code, sum, &blockLines_);
    if (code != LinkCode::Flooded) Drain();
  }
  return code;
}

int ControllerLink::SendBlock(std::optional<std::string> pending, bool callerInBlock) {
  if (state_.BlockCount == 0) return pending ? SendWithRecovery(*pending) : LinkCode::Done;
  // A block goes again after a busy answer: the query goes first. It ends a
  // block the unit may still hold open from a try whose end it missed, which
  // the lines of the next try would otherwise join, and it keeps the recall
  // of the new try apart from that of the old.
  bool again = false;
  for (;;) {
    const std::string endEntry = state_.BlockTable[state_.BlockCount - 1];
    int code = LinkCode::NoAnswer;
    if ((again || NeedsSeparator(endEntry)) && !SendSeparator(code)) {
      DropBlock();
      return Fail(code, endEntry);
    }

    code = TransmitBlock();
    int status = code;
    if (code == LinkCode::Flooded) {
      DropBlock();
      return Fail(code);
    }
    if (code != LinkCode::Done) clock_.SleepMs(LinkTiming::AfterBlockMs);
    int attempt = 0;
    const bool answered = code <= LinkCode::Busy;
    if (answered) {
      // A unit that missed the block's start takes its lines as moves of
      // their own and answers each; the answer read may be one of those. The
      // echo of the block end says what the unit did with the block.
      std::optional<int> verified = VerifyBlock(endEntry, code, attempt);
      if (verified) {
        status = *verified;
      } else {
        code = LinkCode::Incomplete;  // settled by the recall queries below
      }
    }
    if (code > LinkCode::Busy) {
      // Up to four recall queries for the "*E" line. After an answer that
      // the echo only had to confirm they repair nothing unless they differ.
      std::optional<int> confirmed = RecallUntilConfirmed(endEntry, attempt, code, answered);
      if (confirmed && answered && *confirmed != status) {
        Trace("; ===Opraveno=== ");
        ++state_.Counters.Repaired;
      }
      if (!confirmed) {
        // Nothing more is sent after a block that may be lost: the command
        // that closed it would run after a gap in the path.
        DropBlock();
        return Fail(status, endEntry, code);
      }
      // A block confirmed by recall goes on exactly as after the same answer
      // come directly: status 0 means the unit took it, so the table empties
      // and the command that closed it follows; status 1 means it did not, so
      // it is kept (interrupt) or sent again. Anything else would either drop
      // that command or send the block twice.
      status = *confirmed;
    }

    // Done: the table empties and the command that closed the block follows.
    if (status == LinkCode::Done) {
      DropBlock();
      if (pending) return SendWithRecovery(*pending);
      return LinkCode::Done;
    }

    // Busy: on an interrupt the block is kept for an empty command later;
    // otherwise the unit's queue is full and the block goes again after a
    // position poll. A command that closed the block without being in it is
    // offered again by its caller, who sees 1. One that went in as its last
    // entry goes with the kept block: its caller sees 0, or it would be
    // offered again and done twice once the block goes.
    if (state_.InterruptPending) {
      state_.BlockPending = true;
      return callerInBlock ? LinkCode::Done : LinkCode::Busy;
    }
    int pollCode =
        positionPoll_ ? positionPoll_() : SendWithRecovery(Address(settings_.AddrCounter, "P4"));
    if (state_.LinkFailed) {
      DropBlock();
      return pollCode;
    }
    again = true;
  }
}

// --- error record ------------------------------------------------------------

void ControllerLink::WriteErrorRecord(std::string_view command, std::string_view answer, int code,
                                      uint8_t sum, const std::vector<std::string>* blockLines) {
  LocalTime now = clock_.Now();
  std::vector<std::string> lines;
  lines.push_back(ShortDate(now) + "  " + ShortTime(now));
  lines.push_back(blockLines != nullptr ? std::string("Povel= Paket err")
                                        : "Povel=" + Cp1250ToUtf8(command));
  lines.push_back("Odpoved=" + Cp1250ToUtf8(answer));
  lines.push_back("TypChyby=$" + ByteToHex(static_cast<uint8_t>(code)));
  lines.push_back("Sum=$" + ByteToHex(sum));
  if (blockLines != nullptr) {
    for (const std::string& line : *blockLines) lines.push_back(Cp1250ToUtf8(line));
  }
  lines.push_back("");
  std::optional<IoError> error =
      WriteTextFile(paths_.InExeDir(kErrorLogName), lines, TextFileWriter::Mode::Append);
  // One box until the file can be written again, not one per failed exchange.
  if (error && !errorLogFailing_ && op_ != nullptr) ShowIoError(*op_, *error);
  errorLogFailing_ = error.has_value();
}

}  // namespace tessil
