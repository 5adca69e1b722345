#pragma once
// The simulated controller units, one object per address: the interpolation
// unit (motion, outputs, recall, blocks, handwheel mode), the position counter
// (positions, inputs, interrupt masks and causes), the spindle unit, the
// external I/O units and the tool changer. Each unit has a table of commands;
// a command is found by the longest prefix of its text and handled by one
// function.
//
// Answers (what follows the status digit; the line adds the status digit, its
// interrupt bit and, when switched on, the checksum):
//   "?"            the unit's identification text, e.g. "IP-SIM 1.0"
//   ">"            ">:" + last command received, address included + "=" + its
//                  answer as sent (status digit first, without checksum);
//                  ">:" alone before any command
//   "P4"           ":" + X "," Y "," Z "," A, decimal steps, Z counted upwards
//   "SR4", "SR5"   ":" + the cause bits of the latched interrupt, low / high byte, hh
//   "SR6"          ":" + status byte hh: 40 motion in progress (moves queued that
//                  run now or on "G"), 10 software interrupt
//   "I0".."I2"     ":" + an input byte hh (counter: I1 inputs 0-7, I2 inputs 8-15;
//                  I/O unit: I0 inputs 0-7, I1 inputs 8-15)
//   "@", "VN"      ":" + hh
//   "EUR4C"        ":" + the spindle speed value 0..1000, decimal
//   "ER"hh         hh, the register's value (no separator)
//   "EFR"hh        ":" + the float register's value, decimal
//   anything else  nothing
// Interrupt commands of the interpolation unit (see SimMachine): "G" resumes
// the held motion, "K" sets the rest of it aside (or drops it, with
// DiscardOnK) so that moves of their own run, "R" resets the interrupt and
// brings back what "K" set aside, waiting for "G", "D" drops the queue, "H"
// holds the motion as a software interrupt.
// Status digits: 0 done, 1 busy (a move or block not taken: the queue is full
// or an interrupt holds the motion), 2 a block end whose count does not match,
// or a line whose checksum is wrong, 3 unknown command, 4 bad syntax, 5 a value
// out of range, 7 not while the axes move. Bit 3 is added to every answer of
// the interpolation unit and the counter while an interrupt holds the motion.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimMachine.h"
#include "sim/SimTrace.h"

namespace tessil::sim {

struct SimAnswer {
  bool silent = false;  // no answer at all (a line inside a block)
  int status = 0;
  std::string data;
};

class SimUnit {
 public:
  SimUnit(char address, std::string identification, SimMachine& machine, SimTrace& trace);
  virtual ~SimUnit() = default;

  char Address() const { return address_; }
  // Only the interpolation unit and the counter know checksums and report interrupts.
  virtual bool KnowsChecksums() const { return false; }
  bool ChecksumOn() const { return checksumOn_; }
  void SetChecksum(bool on) { checksumOn_ = on; }

  // Handles the command text (after the address, checksum removed).
  virtual SimAnswer Handle(std::string_view text);
  // True for a command the unit would take into its motion queue, which a
  // busy fault can refuse (a block end only when its block is whole).
  virtual bool Takes(std::string_view /*text*/) const { return false; }
  // A busy fault refused the command: the unit forgets what it would have
  // taken.
  virtual void Refused(std::string_view /*text*/) {}
  // The answer went out (status digit and data, no checksum).
  virtual void Answered(std::string_view /*text*/, std::string_view /*answer*/) {}

 protected:
  using Handler = std::function<SimAnswer(std::string_view args)>;
  // Commands whose text is exactly `name`.
  void AddExact(std::string name, std::function<SimAnswer()> handler);
  // Commands that begin with `prefix` and carry arguments after it.
  void AddPrefix(std::string prefix, Handler handler);
  void Log(std::string what);

  char address_;
  SimMachine& machine_;
  SimTrace& trace_;

 private:
  struct Entry {
    std::string prefix;
    bool exact;
    Handler handler;
  };
  std::string identification_;
  bool checksumOn_ = false;
  std::vector<Entry> table_;  // longest prefixes first
  std::array<uint8_t, 256> registers_;
  std::map<int, std::string> floatRegisters_;
};

class InterpolatorUnit final : public SimUnit {
 public:
  InterpolatorUnit(char address, SimMachine& machine, SimTrace& trace);

  bool KnowsChecksums() const override { return true; }
  SimAnswer Handle(std::string_view text) override;
  bool Takes(std::string_view text) const override;
  void Refused(std::string_view text) override;
  void Answered(std::string_view text, std::string_view answer) override;

  bool HandwheelMode() const { return handwheel_; }
  // The lines the unit sends on its own in handwheel mode, for `nowMs`.
  void Unsolicited(double nowMs, std::string& out);
  // The handwheel, from outside.
  void WheelOn(bool on) { wheelOn_ = on; }
  void WheelTurn(int axis, int detents);
  void WheelStep(int position);  // 1, 2, 3
  void WheelStopKey();

  int Spindle() const { return spindle_; }
  void SetSpindle(int value) { spindle_ = value; }
  const std::string& LastCommand() const { return lastCommand_; }

 private:
  SimAnswer Move(std::string_view text);
  SimAnswer EndBlock(std::string_view count);

  std::string lastCommand_;  // for the recall: address + text
  std::string lastAnswer_;
  bool blockOpen_ = false;
  std::vector<std::string> block_;
  bool handwheel_ = false;
  bool wheelOn_ = false;
  int wheelStep_ = 1;
  double nextOffMs_ = 0;
  std::vector<std::string> wheelLines_;
  int spindle_ = 0;  // speed value 0..1000 shown by "EUR4C"
};

class CounterUnit final : public SimUnit {
 public:
  CounterUnit(char address, SimMachine& machine, SimTrace& trace);
  bool KnowsChecksums() const override { return true; }
};

class SpindleUnit final : public SimUnit {
 public:
  SpindleUnit(char address, SimMachine& machine, SimTrace& trace);
  int Speed() const { return speed_; }

 private:
  int speed_ = 0;
};

class IoUnit final : public SimUnit {
 public:
  IoUnit(char address, int number, SimMachine& machine, SimTrace& trace);
  uint8_t Outputs() const { return outputs_; }
  uint16_t Inputs() const { return inputs_; }
  void SetInput(int input, bool high);

 private:
  uint8_t outputs_ = 0;
  uint16_t inputs_ = 0xFFFF;
  std::array<uint8_t, 8> switchRegisters_{};
};

class ToolChangerUnit final : public SimUnit {
 public:
  ToolChangerUnit(char address, SimMachine& machine, SimTrace& trace);
};

// A move command: "C", "L" or "J" (with "LJ" in front for a jog move), then
// one to four signed step counts separated by ",".
bool ParseMove(std::string_view text, Axes& delta);

}  // namespace tessil::sim
