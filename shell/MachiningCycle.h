#pragma once
// The machining cycle "Obrábění" (Ctrl+M, the panel's start button, the start
// input): the checks before anything moves (cover and key, the data within
// the machine's travel, a layer to machine, something to machine), the run
// itself, the spindle run-down and the log lines around it. It knows no
// window: what it needs from the machine goes through CycleMachine, what it
// shows through CycleWindow, messages through the operator.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Pump.h"
#include "link/UniLog.h"
#include "machine/Engine.h"
#include "nc/NcProgram.h"
#include "shell/MachineState.h"

namespace tessil {

inline constexpr const char* kCoverOpenText = "Zavři kryt";
inline constexpr int kCoverBoxMs = 2000;
inline constexpr const char* kOutOfLimitsText = "Strojní dráhy mimo prostor stroje";
inline constexpr const char* kAllLayersOffText = "Všechny hladiny jsou vypnuté";
inline constexpr const char* kNoDataText = "Není co obrábět";
inline constexpr const char* kRunDownText = "Dotáčení vřetena";
inline constexpr int kComBuffCycleMs = 1000;  // what the controller still sends, at the start
inline constexpr uint8_t kCoverLockBit = 0x10;  // bit 4 of the main output byte

// What the cycle needs from the machine. Today the execution engine over the
// controller link gives it; the operation layer gives it later.
class CycleMachine {
 public:
  virtual ~CycleMachine() = default;
  virtual bool Online() const = 0;
  // The machine has a handwheel unit.
  virtual bool HasMpg() const = 0;
  // A command to the main unit (its address in front); false when it failed.
  virtual bool SendMain(std::string_view command) = 0;
  // What the controller sends unasked within `timeoutMs`.
  virtual std::string ReadRest(int timeoutMs) = 0;
  // The main unit's 16 inputs (bit i = input i high); false when unread.
  virtual bool ReadInputs(uint16_t& levels) = 0;
  // The main output byte ("O0,") as MachineState holds it.
  virtual bool SendOutputs() = 0;
  // Runs the program; returns when it ended, for whatever reason.
  virtual RunResult Run(const NcProgram& program) = 0;
  // The PLC events of the run-down dwell.
  virtual void Event(PlcEvent event) = 0;
};

// What the cycle shows. The main window implements it; tests record.
class CycleWindow {
 public:
  virtual ~CycleWindow() = default;
  // A box that closes itself after `ms` (the cover warning, red and bold).
  virtual void TimedWarning(std::string_view text, int ms) = 0;
  // TimSwitchMain, the watch of the start input.
  virtual void StartWatch(bool on) = 0;
  // The machining panel's "Konec", "1 krok" and "Start/pokračovat": shown
  // (stepping, starting paused) or hidden (running through).
  virtual void StepButtons(bool shown) = 0;
  // The estimate window's figures of the data about to run.
  virtual void FillEstimate() = 0;
  // Redraw, menus off, the set-up panel away and the machining panel shown
  // with "100" for both overrides and "?" for feed and speed.
  virtual void RunBegins() = 0;
  // Menus on, the set-up panel back (also after a refused start).
  virtual void RunEnds() = 0;
  // The run-down box "Dotáčení vřetena": shown or closed.
  virtual void RunDownBox(bool shown) = 0;
  // The PLC indicators.
  virtual void RefreshPlc() = 0;
};

// Why a cycle ended.
enum class CycleOutcome {
  Ran,           // the program ran (completed, ended or failed: see Result)
  CoverOpen,     // "Zavři kryt"
  OutOfLimits,   // "Strojní dráhy mimo prostor stroje"
  AllLayersOff,  // "Všechny hladiny jsou vypnuté"
  NoData,        // "Není co obrábět"
  Busy,          // a cycle already runs
};

// The spindle's peak speed in a cycle and when it stopped: the run-down's
// measure. The machine's face reports every speed set.
class SpindleWatch {
 public:
  void Reset() { *this = SpindleWatch{}; }
  void Note(int64_t rpm, int64_t nowMs);
  // The run ended: a spindle still on stopped now.
  void RunEnded(int64_t nowMs);
  int64_t PeakRpm() const { return peakRpm_; }
  int64_t StoppedMs() const { return stoppedMs_; }

 private:
  int64_t peakRpm_ = 0;
  int64_t stoppedMs_ = -1;
  bool running_ = false;
};

// The run-down wait in whole seconds: WaitTime10 x counter / 10000, rounded,
// less the whole seconds since the spindle stopped (beyond whole days, when
// more than a day passed). Zero or less: no wait.
int64_t RunDownSeconds(int32_t waitTime10, int64_t counter, int64_t sinceStopMs);

// The data fit the machine: both corners (work coordinates) in machine
// coordinates within 0..LimitX, 0..LimitY and LimitZ..0 (Z counts
// downwards from the top), each to 0.000001 mm.
bool CornersFitTravel(const Vec4& workMin, const Vec4& workMax, const MachineState& state);

// The program to run from NC data: the lines of tools whose layers are not
// shown or not switched for machining left out (lines before the first tool
// line stay).
NcProgram MachinedLines(const NcProgram& program, const LayerTable& layers);

// Whether some tool layer is both shown and switched for machining (NC data),
// or switched and holding an entity of the work list (a drawing).
bool SomeLayerToMachine(const MachineState& state);

class MachiningCycle {
 public:
  MachiningCycle(MachineState& state, CycleMachine& machine, CycleWindow& window, Operator& op,
                 TLog& log, Clock& clock, Pump& pump)
      : state_(state), machine_(machine), window_(window), op_(op), log_(log), clock_(clock),
        pump_(pump) {}

  // Regenerates the toolpaths of a loaded drawing before the run (after
  // AutoSave.kdf); without it a drawing's program is run as it stands.
  void SetRegenerate(std::function<void()> regenerate) { regenerate_ = std::move(regenerate); }

  // The whole cycle, from "Cycle Start" to "Cycle End".
  CycleOutcome Run();
  // The result of the program run of the last cycle that ran.
  RunResult Result() const { return result_; }
  bool Running() const { return running_; }
  SpindleWatch& Spindle() { return spindle_; }

 private:
  bool CoverClosed(uint16_t levels);
  CycleOutcome Obrabeni();
  void RunDown();
  void Finish();

  MachineState& state_;
  CycleMachine& machine_;
  CycleWindow& window_;
  Operator& op_;
  TLog& log_;
  Clock& clock_;
  Pump& pump_;
  std::function<void()> regenerate_;
  SpindleWatch spindle_;
  RunResult result_ = RunResult::Completed;
  bool running_ = false;
};

// CycleMachine over the execution engine and its controller link.
class EngineCycleMachine final : public CycleMachine {
 public:
  explicit EngineCycleMachine(Engine& engine) : engine_(engine) {}
  bool Online() const override;
  bool HasMpg() const override;
  bool SendMain(std::string_view command) override;
  std::string ReadRest(int timeoutMs) override;
  bool ReadInputs(uint16_t& levels) override;
  bool SendOutputs() override;
  RunResult Run(const NcProgram& program) override;
  void Event(PlcEvent event) override { engine_.Event(event); }

 private:
  Engine& engine_;
};

}  // namespace tessil
