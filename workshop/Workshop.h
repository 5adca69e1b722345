#pragma once
// The operations of one machine, the same for the main window and for every
// tessil-cli command: connect, translate a program, run it, the reference runs
// and the park, single commands, disconnect. The workshop owns the machine's
// operating stack (the controller link, the engine, the interrupt handler)
// and builds it once; callers never build it themselves.
//
// One operation at a time. While one runs, window messages still run through
// the pump (the stop and end buttons set their flags); an operation asked for
// from such a handler is not started: it comes back refused, with the reason,
// and nothing of the running one changes.
//
// The workshop is the one wait point of its stack: the link, the engine, the
// interrupt handler and the reference runs let window messages run through
// it (ProcessMessages), and the network transport waits between connection
// attempts through Wait.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Paths.h"
#include "base/Pump.h"
#include "link/Controller.h"
#include "link/UniLog.h"
#include "machine/Engine.h"
#include "machine/Interrupt.h"
#include "machine/MachineRecord.h"
#include "nc/NcInput.h"
#include "nc/NcProgram.h"

namespace tessil {

// The operations, for the guard and the reasons it gives.
enum class Operation { None, Connect, Translate, Run, Reference, Park, Send, Disconnect };
// "připojení", "překlad", ... : how the operator's text names each.
std::string_view OperationName(Operation op);

// What an operation returns: its result when it ran, or why it did not start.
template <class T>
class OpResult {
 public:
  OpResult(T value) : value_(std::move(value)) {}  // NOLINT: the result of an operation that ran
  static OpResult Refused(std::string reason, T value = T{}) {
    OpResult r{std::move(value)};
    r.refused_ = std::move(reason);
    return r;
  }
  bool WasRefused() const { return refused_.has_value(); }
  // "Nelze spustit X: probíhá Y." when refused; empty otherwise.
  const std::string& Reason() const {
    static const std::string kNone;
    return refused_ ? *refused_ : kNone;
  }
  // The operation's own result (the value given with a refusal).
  const T& Value() const { return value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_;
  std::optional<std::string> refused_;
};

// The record of one machine as the workshop uses it: the machine operations'
// part and the loaded program with what the translator fills besides it.
// Made from the application's state record like MachineRecord.
struct WorkshopRecord {
  template <class Record>
    requires(!std::is_same_v<std::remove_const_t<Record>, WorkshopRecord>)
  WorkshopRecord(Record& r)  // NOLINT(google-explicit-constructor): a view of the record
      : Machine(r), Program(r.NcProgram), WorkPlane(r.WorkPlane), GcodeNoAFeed(r.GcodeNoAFeed) {}

  MachineRecord Machine;
  NcProgram& Program;  // the NC list the machine runs
  uint8_t& WorkPlane;  // the plane the program left: 1 XY, 2 XZ, 3 YZ
  bool& GcodeNoAFeed;  // no G1 move of the program carries an A word
};

// What a translation gives beside the program.
struct TranslateResult {
  NcInputOutcome Outcome;
  // The program was replaced. False when the file could not be read, the
  // translation stopped or it was cancelled: the previous program stays.
  bool Replaced = false;
  bool Cancelled = false;
  std::vector<std::string> Ignored;   // lines not understood
  std::vector<std::string> Warnings;  // FC16's
};

class Workshop final : public Pump {
 public:
  // `pump` lets the window's messages run (a terminal watches Ctrl+C in it).
  // Without `transports` the controller is reached through this computer's
  // serial ports, USB bridge or network.
  Workshop(WorkshopRecord record, TLog& log, const Paths& paths, Clock& clock, Operator& op,
           Pump& pump, TransportFactory transports = {});
  ~Workshop() override;
  Workshop(const Workshop&) = delete;
  Workshop& operator=(const Workshop&) = delete;

  // --- operations ------------------------------------------------------------------
  // "connecting to ADDRESS (TRANSPORT)" for the link settings now: what a
  // caller shows while Connect waits.
  std::string ConnectingText() const;
  // Opens the link and greets the controller; LinkOnline follows the result.
  // Once connected, the spindle unit's identification is read (unless
  // `identify` is false: a caller that sends only its own commands).
  OpResult<bool> Connect(bool identify = true);
  // Closes the link; LinkOnline is cleared.
  OpResult<bool> Disconnect();
  // Translates `file` into a new program and, when it reads whole and is not
  // cancelled, puts it in place of the loaded one (with its plane and A-feed
  // flag). The translation starts where the machine stands (work
  // coordinates). `progress` may answer false to cancel.
  OpResult<TranslateResult> Translate(const std::string& file, NcInputKind kind,
                                      const TranslateProgress& progress = {});
  // Runs the loaded program.
  OpResult<RunResult> Run();
  // Runs `program` (one the caller holds, such as a generated one).
  OpResult<RunResult> Run(const NcProgram& program);
  // The reference runs and the park (the start-up question's "Ano").
  OpResult<bool> Reference();
  // The positioning move to ParkPos.
  OpResult<bool> Park();
  // One command (address letter + text) as SendCommand takes it; the result code.
  OpResult<int> SendCommand(std::string_view command);

  // The operation in progress; None between operations.
  Operation Running() const { return running_; }

  // --- the wait point ------------------------------------------------------------------
  // Lets pending window messages run.
  void ProcessMessages() override;
  // Lets window messages run, then waits `ms`.
  void Wait(int ms);

  // --- the stack -------------------------------------------------------------------------
  // The face, the position view, the PLC events and the tool change are the
  // caller's; interrupts go to the workshop's handler unless the caller
  // hands in its own.
  void SetSeams(EngineSeams seams);
  // The handler's dialog: asks through the operator until the caller hands
  // in its own (and, optionally, the dialog for a new work zero).
  void SetInterruptDialog(InterruptDialog* dialog, GlobalZDialog* globalZ = nullptr);
  // The choice that ended the last run at an interrupt, when one did.
  std::optional<IntrChoice> EndedAtInterrupt() const { return interrupts_->EndedBy(); }

  Engine& GetEngine() { return engine_; }
  ControllerLink& Link() { return link_; }
  const MachineRecord& Record() const { return record_.Machine; }
  TLog& Log() { return log_; }
  Clock& GetClock() { return clock_; }

 private:
  class Guard;
  // Nullopt when `op` may start; else the refusal's reason (and the log line).
  std::optional<std::string> Refuse(Operation op);

  WorkshopRecord record_;
  TLog& log_;
  const Paths& paths_;
  Clock& clock_;
  Operator& op_;
  Pump& pump_;
  ControllerLink link_;
  PromptInterruptDialog promptDialog_;
  std::optional<Interrupts> interrupts_;
  Engine engine_;
  EngineSeams seams_;
  Operation running_ = Operation::None;
};

}  // namespace tessil
