#pragma once
// The terminal's logic behind its window: a typed command goes out with the
// prefix (and on request the checksum) and its answer is listed; the three
// stored sequences are sent once or as cycles, with pauses, each command
// followed by the completion query; the input watch starts a sequence when a
// controller input changes. The window forwards to it and paints what it
// reports through TermView.
//
// One thread: sending and waiting block the caller. Between the lines of a
// sequence, during its pauses and between completion queries the pump lets
// the window work, so that "Zastavit" can be pressed; a command or sequence
// asked for while another is still going is refused, so that the exchanges
// of the two never mix on the line.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/NumberParser.h"
#include "base/Operator.h"
#include "base/Pump.h"
#include "terminal/PortOpener.h"
#include "terminal/TermPort.h"
#include "terminal/TermSettings.h"

namespace tessil::term {

// The window caption: the program's name and version.
inline constexpr const char* kTermCaption = "linkterm " TESSIL_VERSION;

// A typed line takes no more characters once it holds more than this many.
inline constexpr size_t kTypedLineLimit = 32;

// The state lamp of a sequence (ShpState).
enum class Lamp { Green, Red, Yellow };  // idle, sending, pausing

// The terminal window as the logic sees it. Sequences are numbered 0..2.
class TermView {
 public:
  virtual ~TermView() = default;
  virtual void AppendSent(const std::string& line) = 0;  // MemoSend
  virtual void ClearSent() = 0;
  virtual void AppendAnswer(const std::string& line) = 0;  // MemoRec, scrolled to its end
  virtual void ClearAnswers() = 0;
  virtual void SetSumLabel(const std::string& text) = 0;  // LabelSum
  virtual void SetTitle(const std::string& title) = 0;
  virtual std::vector<std::string> SequenceLines(int seq) = 0;      // MemoMakro1..3
  virtual std::string RepeatCountText(int seq) = 0;                 // EditRepeatCount1..3
  virtual void SetLamp(int seq, Lamp lamp) = 0;                     // ShpState1..3
  virtual void SetCyclesDone(int seq, long count) = 0;              // LabCyclesDone1..3
  virtual void SetCycleTime(int seq, const std::string& text) = 0;  // LbTime1..3
  virtual void SetRunEnabled(int seq, bool enabled) = 0;            // "Spustit"
  virtual void SetStopEnabled(int seq, bool enabled) = 0;           // "Zastavit" of the sequence
  // Input wait on: "Čekat na vstupy" disabled and its "Zastavit" enabled.
  virtual void SetInputWaitShown(bool waiting) = 0;
  virtual void SetInputTimer(bool running, int intervalMs) = 0;  // TimerControl
  virtual void Beep() = 0;
  virtual void FocusSend() = 0;
};

class Terminal {
 public:
  Terminal(TermView& view, Operator& op, Pump& pump, Clock& clock, PortOpener opener);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // --- settings ------------------------------------------------------------------
  // Everything but the port, which OpenPort takes.
  void Apply(const TermSettings& settings);
  // The settings now, the port last opened (or tried) included.
  TermSettings Settings() const;
  void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  void SetChecksum(bool on);
  void SetUpperCase(bool on) { upperCase_ = on; }
  void SetAllAnswers(bool on) { allAnswers_ = on; }
  // The control dialog's OK: the use-input flags, input numbers and interval.
  void SetControl(const ControlSettings& control);

  // --- the port --------------------------------------------------------------------
  // Closes the open port and opens the one of `settings`; the title shows it,
  // or " - Žádný port" when it failed. Refused (false) while a command runs.
  bool OpenPort(const PortSettings& settings);
  void ClosePort();
  bool PortOpen() const { return port_ != nullptr && port_->IsOpen(); }

  // --- typing ----------------------------------------------------------------------
  // Whether the line being typed takes another character (Backspace and
  // Enter are always taken).
  static bool TakesCharacter(std::string_view line) { return line.size() <= kTypedLineLimit; }
  // Enter on a typed line: sends it (an empty line repeats the last command)
  // and lists the answer. Returns the line as the send list shows it, with
  // the checksum when checksums are on; nothing when nothing was sent.
  std::optional<std::string> SendTyped(std::string_view line);
  // "Smazat": both lists and the last command.
  void ClearLists();

  // --- sequences (0..2) ----------------------------------------------------------
  void SendOnce(int seq);    // "1x Odeslat"
  void RunCycles(int seq);   // "Spustit"
  void StopCycles(int seq);  // "Zastavit" of the sequence
  // Stops whatever sequence runs (Esc).
  void StopAll();

  // --- the input watch ---------------------------------------------------------------
  void StartInputWait();  // "Čekat na vstupy"
  void StopInputWait();   // its "Zastavit"
  void InputTick();       // TimerControl

  bool Busy() const { return busy_; }
  bool AnswersExpected() const { return answersExpected_; }
  bool InputWaitMode() const { return inputWait_; }
  Lamp LampOf(int seq) const { return lamps_[seq]; }
  int RunningSequence() const { return running_; }

 private:
  struct InputState {
    bool LastBit = false;
    bool SkipOnce = false;
  };

  // Prefix + line, upper-cased and with "," and the checksum as switched.
  std::string BuildCommand(std::string_view line) const;
  // Purges, sends, and when `read` reads one answer (true when it came).
  bool Exchange(const std::string& command, bool read, std::string& answer, std::string& wire);
  // The answer's data: its checksum removed when checksums are on and it is right.
  std::string AnswerData(const std::string& answer) const;
  // Sends a line as typed or as a sequence line and lists its answer;
  // returns the line as the send list shows it.
  std::string SendAndShow(std::string_view line);
  void SendSequence(int seq);
  void Pause(Real ms);
  void WaitForCompletion();
  void RunCyclesNow(int seq);
  void SetLamp(int seq, Lamp lamp);

  TermView& view_;
  Operator& op_;
  Pump& pump_;
  Clock& clock_;
  PortOpener opener_;
  std::unique_ptr<TermPort> port_;
  PortSettings portSettings_;

  std::string prefix_ = "!0";
  bool checksum_ = false;
  bool upperCase_ = true;
  bool allAnswers_ = false;
  ControlSettings control_;

  bool answersExpected_ = true;  // "*S" switches answers off, "*E" on again
  std::string lastCommand_;      // the last typed line, for an empty Enter
  bool stop_ = false;            // the running cycles end
  bool busy_ = false;            // a command or sequence is going
  int running_ = -1;             // the sequence whose cycles run
  bool inputWait_ = false;
  std::array<InputState, kSequenceCount> inputs_{};
  std::array<Lamp, kSequenceCount> lamps_{Lamp::Green, Lamp::Green, Lamp::Green};
};

// The title's port part: " - port COM1 115200,N,8,1 (/dev/ttyS0)",
// " - port USB, řadič FTDI, D2XX - " + the bridge, " - XPort TCP/IP - " +
// host:port.
std::string PortTitle(const PortSettings& settings);

}  // namespace tessil::term
