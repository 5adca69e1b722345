/*
 * Drives a controller over a port made by the injected opener. Each command is built from the
 * prefix, the line, optional upper-casing and a comma plus checksum. Exchange then purges the
 * port, sends the command and reads one answer. Typed lines and sequence lines both pass through
 * SendAndShow, which also tracks whether answers are expected. Sequence commands are followed by
 * L0 completion polls, pause lines by a sliced wait that keeps the pump running, and RunCyclesNow
 * repeats a sequence while InputTick starts one when a watched input bit changes. The busy_ flag,
 * held by BusyScope, makes the guarded entry points refuse while another exchange runs, and stop_
 * ends pauses, completion waits and sequences.
 */
#include "terminal/Terminal.h"

#include <algorithm>
#include <cmath>

#include "base/NumberParser.h"
#include "base/Strings.h"
#include "base/TextFile.h"
#include "link/Framing.h"
#include "terminal/SequenceFile.h"

namespace tessil::term {

namespace {

constexpr const char* kNoPort = " - Žádný port";
constexpr const char* kBadPause = "Chyba, špatně zadaná délka prodlevy";
constexpr const char* kProcessingError = "Chyba zpracování!";
constexpr const char* kFail = "FAIL: ";
// Listed in place of an answer while "*S" has switched answers off.
constexpr const char* kAnswersOff = "***";
constexpr const char* kSumUnused = "Sum:=nepoužito";
// Between completion queries, and the slice of a pause between two looks at
// the window, in milliseconds.
constexpr int kCompletionPollMs = 15;
constexpr int kPauseSliceMs = 10;

// Marks the terminal busy for the life of the object.
class BusyScope {
 public:
  // Only sets and clears the flag, it does not restore an earlier value, so each user first checks
  // that busy_ is false; the destructor clears it on every return path, early ones included.
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }

 private:
  bool& busy_;
};

// A text of hexadecimal digits only (at most 8); nothing otherwise.
std::optional<uint32_t> HexValue(std::string_view text) {
  // More than eight digits would overflow 32 bits, so the length is bounded first; "1A" gives
  // 1*16+10 = 26, and "1G" gives nothing.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    std::optional<int> digit = HexDigit(c);
    if (!digit) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(*digit);
  }
  return value;
}

// The sum an answer's last two digits must carry: every byte before them
// (its comma included), as the unit computes it.
std::string SumText(const std::string& wire) {
  std::string_view body(wire);
  // An answer shorter than two characters gives an empty body instead of underflowing the
  // subtraction; for "0,3F" the sum is taken over "0,".
  body = body.substr(0, body.size() >= 2 ? body.size() - 2 : 0);
  return "Sum:=" + ByteToHex(LineChecksum(body));
}

std::string StopBitsTitle(double stopBits) {
  // Only exactly 1.5 gets the comma form; 2 or more is "2", anything else, 0 included, is "1".
  if (stopBits == 1.5) return "1,5";
  return stopBits >= 2 ? "2" : "1";
}

}  // namespace

std::string PortTitle(const PortSettings& s) {
  if (EqualsNoCase(s.Port, "USB")) return " - port USB, řadič FTDI, D2XX - " + s.UsbDescription;
  if (EqualsNoCase(s.Port, "LAN")) {
    return " - XPort TCP/IP - " + s.LanHost + ":" + std::to_string(s.LanPort);
  }
  std::string title = " - port " + s.Port + " " + std::to_string(s.Baud) + "," +
                      UpperAscii(std::string(1, s.Parity)) + "," + std::to_string(s.DataBits) +
                      "," + StopBitsTitle(s.StopBits);
  // The device name is added only where it differs from the port name, as in the header's "COM1
  // ... (/dev/ttyS0)".
  std::string device = SerialDeviceOf(s);
  if (device != s.Port) title += " (" + device + ")";
  return title;
}

Terminal::Terminal(TermView& view, Operator& op, Pump& pump, Clock& clock, PortOpener opener)
    : view_(view), op_(op), pump_(pump), clock_(clock), opener_(std::move(opener)) {
  // Checksums start off, so the label starts as unused.
  view_.SetSumLabel(kSumUnused);
}

Terminal::~Terminal() {
  ClosePort();
}

// --- settings --------------------------------------------------------------------------

void Terminal::Apply(const TermSettings& s) {
  prefix_ = s.Prefix;
  // Goes through SetChecksum so that switching checksums off also resets the sum label.
  SetChecksum(s.Checksum);
  upperCase_ = s.UpperCase;
  allAnswers_ = s.AllAnswers;
  control_ = s.Control;
  // Only stored: an open port keeps its old settings until OpenPort is called.
  portSettings_ = s.Port;
}

TermSettings Terminal::Settings() const {
  TermSettings s;
  s.Port = portSettings_;
  s.Prefix = prefix_;
  s.Checksum = checksum_;
  s.UpperCase = upperCase_;
  s.AllAnswers = allAnswers_;
  s.Control = control_;
  return s;
}

void Terminal::SetChecksum(bool on) {
  checksum_ = on;
  if (!on) view_.SetSumLabel(kSumUnused);
}

void Terminal::SetControl(const ControlSettings& control) {
  control_ = control;
  // The interval is at least 1 ms, so 0 or a negative value becomes 1; IntervalSet tells the
  // control dialog to show this value instead of its default.
  control_.IntervalMs = std::max(1, control_.IntervalMs);
  control_.IntervalSet = true;
}

// --- the port --------------------------------------------------------------------------

bool Terminal::OpenPort(const PortSettings& settings) {
  if (busy_) return false;
  BusyScope busy(busy_);
  // The old port is closed and released before the opener runs, so a failed open leaves no port;
  // the settings are kept even then, and Settings() reports them.
  if (port_ != nullptr) port_->Close();
  port_.reset();
  portSettings_ = settings;
  port_ = opener_(settings);
  view_.SetTitle(std::string(kTermCaption) + (port_ != nullptr ? PortTitle(settings) : kNoPort));
  return port_ != nullptr;
}

void Terminal::ClosePort() {
  // Refused while busy so a running exchange keeps its port.
  if (busy_ || port_ == nullptr) return;
  port_->Close();
  port_.reset();
  view_.SetTitle(std::string(kTermCaption) + kNoPort);
}

// --- sending ------------------------------------------------------------------------------

std::string Terminal::BuildCommand(std::string_view line) const {
  // With prefix "!0", line "l0" and upper-casing on this gives "!0L0"; with checksums on it
  // becomes "!0L0," followed by two hex digits.
  std::string command = prefix_;
  command += line;
  if (upperCase_) command = UpperAscii(command);
  if (checksum_) {
    command += ',';
    // The checksum covers the CP1250 bytes, comma included, because those are what Exchange sends.
    command += ByteToHex(LineChecksum(Utf8ToCp1250(command)));
  }
  return command;
}

bool Terminal::Exchange(const std::string& command, bool read, std::string& answer,
                        std::string& wire) {
  answer.clear();
  wire.clear();
  if (!PortOpen()) return false;
  // Purging first keeps bytes left from an earlier answer from being read as this one.
  port_->Purge();
  // False both when sending fails and when no answer is wanted, so with answers off the result is
  // always false.
  if (!port_->SendLine(Utf8ToCp1250(command)) || !read) return false;
  // wire keeps the raw bytes for the sum label; answer is the same text in UTF-8 for display.
  bool complete = port_->ReadAnswer(portSettings_.AnswerTimeoutMs, wire);
  answer = Cp1250ToUtf8(wire);
  return complete;
}

std::string Terminal::AnswerData(const std::string& answer) const {
  std::string_view stripped;
  // With checksums off, or a wrong checksum, the whole answer is returned, which then matches none
  // of the values the callers expect.
  if (checksum_ && CheckAnswerChecksum(answer, &stripped)) return std::string(stripped);
  return answer;
}

std::string Terminal::SendAndShow(std::string_view line) {
  std::string command = BuildCommand(line);
  // The two characters after the (two-character) prefix switch the answers.
  if (command.size() >= 4) {
    // Read from the built command, so after upper-casing a typed "*s" also switches answers off.
    std::string_view mode = std::string_view(command).substr(2, 2);
    if (mode == "*S") answersExpected_ = false;
    if (mode == "*E") answersExpected_ = true;
  }
  std::string answer, wire;
  bool answered = Exchange(command, answersExpected_, answer, wire);
  // The label is computed from the raw bytes even when the answer was incomplete or missing.
  view_.SetSumLabel(checksum_ ? SumText(wire) : kSumUnused);
  view_.AppendAnswer(!answersExpected_ ? std::string(kAnswersOff)
                     : answered        ? answer
                                       : kFail + command);
  std::string shown(line);
  // The last three characters are the comma and the two checksum digits, shown after the line as
  // typed, without the prefix.
  if (checksum_) shown += command.substr(command.size() - 3);
  return shown;
}

std::optional<std::string> Terminal::SendTyped(std::string_view line) {
  if (busy_) return std::nullopt;
  std::string typed(line);
  // An empty Enter repeats the last line; with no last line nothing is sent.
  if (typed.empty()) {
    if (lastCommand_.empty()) return std::nullopt;
    typed = lastCommand_;
  }
  BusyScope busy(busy_);
  // Saved before sending, so even a failed line can be repeated.
  lastCommand_ = typed;
  return SendAndShow(typed);
}

void Terminal::ClearLists() {
  view_.ClearSent();
  view_.ClearAnswers();
  lastCommand_.clear();
}

// --- sequences --------------------------------------------------------------------------

void Terminal::SetLamp(int seq, Lamp lamp) {
  // lamps_ mirrors the view so InputTick can tell whether any sequence is still active.
  lamps_[seq] = lamp;
  view_.SetLamp(seq, lamp);
}

void Terminal::Pause(Real ms) {
  // The deadline is fixed once; the cap keeps the rounding and the addition in range, and a zero
  // or negative length ends at once.
  const int64_t end = clock_.NowMs() + static_cast<int64_t>(std::llround(std::min(ms, 1e12L)));
  while (!stop_) {
    const int64_t left = end - clock_.NowMs();
    if (left <= 0) break;
    pump_.ProcessMessages();
    // Each slice is at most 10 ms and the last one is cut to the time left, so a stop pressed
    // through the pump is seen quickly.
    clock_.SleepMs(static_cast<int>(std::min<int64_t>(left, kPauseSliceMs)));
  }
}

void Terminal::WaitForCompletion() {
  while (!stop_) {
    // Rebuilt on each round, so prefix or checksum changes made through the pump apply to the next
    // query.
    const std::string command = BuildCommand("L0");
    std::string answer, wire;
    bool answered = Exchange(command, true, answer, wire);
    if (allAnswers_) view_.AppendAnswer(answered ? answer : kFail + command);
    pump_.ProcessMessages();
    // The sleep comes before the decision, so even a finished "0" costs one 15 ms pause.
    clock_.SleepMs(kCompletionPollMs);
    const std::string data = answered ? AnswerData(answer) : std::string();
    if (answered && data == "1") continue;  // still working
    if (answered && (data == "0" || data == "0,L")) return;
    // Any other answer, no answer included, stops the sequence and any running cycles.
    ShowMessage(op_, kProcessingError, PromptKind::Error);
    stop_ = true;
  }
}

void Terminal::SendSequence(int seq) {
  SetLamp(seq, Lamp::Red);
  // The time covers the whole pass, pauses and completion waits included, in microseconds.
  const int64_t startUs = clock_.NowUs();
  for (const std::string& line : view_.SequenceLines(seq)) {
    if (stop_) break;
    // A blank line of the list is spacing, not a command.
    if (Trim(line).empty()) continue;
    if (IsPauseLine(line)) {
      std::optional<Real> ms = PauseLengthMs(line, &op_);
      // A bad pause length is reported and skipped; the sequence goes on with its next line.
      if (!ms) {
        ShowMessage(op_, kBadPause, PromptKind::Error);
        continue;
      }
      SetLamp(seq, Lamp::Yellow);
      Pause(*ms);
      SetLamp(seq, Lamp::Red);
    } else {
      view_.AppendSent(SendAndShow(line));
      // Completion is polled only while answers are on; after "*S" the lines go out back to back.
      if (answersExpected_) WaitForCompletion();
    }
    // The pump runs after every line so that a Stop can be pressed.
    pump_.ProcessMessages();
  }
  // Written even when the pass was stopped early.
  view_.SetCycleTime(seq, std::to_string(clock_.NowUs() - startUs) + "us");
  SetLamp(seq, Lamp::Green);
  view_.FocusSend();
}

void Terminal::SendOnce(int seq) {
  // The range check comes before any indexing of lamps_ or the view's sequences.
  if (busy_ || seq < 0 || seq >= kSequenceCount) return;
  BusyScope busy(busy_);
  // A stop left over from ended cycles does not cancel a new send.
  stop_ = false;
  SendSequence(seq);
}

void Terminal::RunCycles(int seq) {
  if (busy_ || seq < 0 || seq >= kSequenceCount) return;
  BusyScope busy(busy_);
  RunCyclesNow(seq);
}

void Terminal::RunCyclesNow(int seq) {
  // running_ lets StopAll find this sequence.
  running_ = seq;
  for (int i = 0; i < kSequenceCount; ++i) {
    view_.SetRunEnabled(i, false);
    view_.SetStopEnabled(i, i == seq);
  }
  view_.ClearSent();
  // A count that is not a number gives 0 cycles, so nothing is sent and the controls are simply
  // restored; "3" gives three passes, and the cap keeps the value within long.
  std::optional<Real> count = ParseNumber(view_.RepeatCountText(seq), SignRule::NonNegative, &op_);
  const long cycles = count ? static_cast<long>(std::min(*count, 1e9L)) : 0;
  stop_ = false;
  // The input timer is stopped while the cycles run.
  view_.SetInputTimer(false, control_.IntervalMs);
  view_.SetCyclesDone(seq, 0);
  for (long done = 1; done <= cycles; ++done) {
    SendSequence(seq);
    // The counter also counts the pass that a stop interrupted.
    view_.SetCyclesDone(seq, done);
    if (stop_) break;
  }
  for (int i = 0; i < kSequenceCount; ++i) {
    view_.SetRunEnabled(i, true);
    view_.SetStopEnabled(i, false);
  }
  view_.ClearSent();
  view_.Beep();
  // The watch resumes with every input's next look skipped, so changes made during the cycles do
  // not start a sequence at once.
  if (inputWait_) {
    view_.SetInputTimer(true, control_.IntervalMs);
    for (InputState& input : inputs_) input.SkipOnce = true;
  }
  running_ = -1;
}

void Terminal::StopCycles(int seq) {
  if (seq < 0 || seq >= kSequenceCount) return;
  // Only raises the flag; the running loop sees it at its next check and restores the buttons
  // itself. There is no busy check, because this is called through the pump while a sequence runs.
  stop_ = true;
  view_.SetStopEnabled(seq, false);
  view_.SetRunEnabled(0, true);
  view_.ClearSent();
  // The input watch goes on only where the operator started it.
  if (inputWait_) view_.SetInputTimer(true, control_.IntervalMs);
}

void Terminal::StopAll() {
  if (running_ >= 0) {
    StopCycles(running_);
  } else {
    stop_ = true;
  }
}

// --- the input watch ----------------------------------------------------------------

void Terminal::StartInputWait() {
  view_.SetInputWaitShown(true);
  view_.SetInputTimer(true, control_.IntervalMs);
  inputWait_ = true;
  // Each input's first look only records its bit as the baseline.
  for (InputState& input : inputs_) input.SkipOnce = true;
}

void Terminal::StopInputWait() {
  view_.SetInputWaitShown(false);
  view_.SetInputTimer(false, control_.IntervalMs);
  inputWait_ = false;
}

void Terminal::InputTick() {
  // Ticks are ignored while anything else runs or while the watch is off.
  if (busy_ || !inputWait_) return;
  if (std::none_of(control_.UseInput.begin(), control_.UseInput.end(), [](bool b) { return b; })) {
    return;
  }
  // Skipped while any lamp is not green, that is, while any sequence is sending or pausing.
  if (std::any_of(lamps_.begin(), lamps_.end(), [](Lamp l) { return l != Lamp::Green; })) return;
  BusyScope busy(busy_);

  // Inputs 0..7 answer "I1", 8..15 "I2", each as hexadecimal digits after
  // the status and one more character.
  std::optional<uint32_t> bytes[2];
  for (int i = 0; i < 2; ++i) {
    const std::string command = BuildCommand(i == 0 ? "I1" : "I2");
    std::string answer, wire;
    bool answered = Exchange(command, true, answer, wire);
    if (allAnswers_) view_.AppendAnswer(answered ? answer : kFail + command);
    std::string data = answered ? AnswerData(answer) : std::string();
    // Data shorter than three characters gives nothing, which abandons the whole tick; "0,A5"
    // gives "A5", that is 165.
    bytes[i] = HexValue(data.size() > 2 ? std::string_view(data).substr(2) : std::string_view());
  }
  if (!bytes[0] || !bytes[1]) return;
  // I1 giving 0x05 and I2 giving 0x01 make 0x0105, with inputs 0, 2 and 8 set.
  const uint32_t inputs = (*bytes[0] & 0xFF) | ((*bytes[1] & 0xFF) << 8);

  // An input that changed starts its sequence, unless the change is the
  // first look after the watch started or after cycles ended.
  for (int seq = 0; seq < kSequenceCount; ++seq) {
    if (!control_.UseInput[seq]) continue;
    InputState& input = inputs_[seq];
    const bool bit = ((inputs >> control_.InputNumber[seq]) & 1) != 0;
    // The first changed and armed input runs its cycles inside this tick, and the return leaves
    // later inputs to be compared on the next tick.
    if (bit != input.LastBit && !input.SkipOnce) {
      RunCyclesNow(seq);
      input.SkipOnce = true;
      input.LastBit = bit;
      return;
    }
    // An unchanged or skipped input records its bit and is armed for the next look.
    input.LastBit = bit;
    input.SkipOnce = false;
  }
}

}  // namespace tessil::term
