#pragma once
// The program execution engine: runs an NC program on the machine line by
// line, turning every move into relative step commands for the interpolation
// unit, and owns the primitives every machine operation moves with: the move
// with its busy repetition, the decomposed and positioning moves, the position
// poll and the stable read, the outputs, the overrides and the parameter
// commands.
//
// Everything runs on the calling thread. While a run goes, PumpMessages is set
// so that the window's handlers run before each exchange; they only set the
// flags of EngineState (RunContinuous, RunStepRequest, RunEndRequest) and the
// key requests of LinkState.
//
// Failures: a command that fails for good leaves LinkFailed set (the link
// does that) and the operation stops. So does a position answer that cannot
// be read and a move the unit keeps answering busy while the machine stands
// (kBusyStallMs); both show "Chyba komunikace: " with what happened. A value that cannot become a
// step count (not finite, or beyond 64 bits) is never sent: the run is refused with "Chybná
// souřadnice: " + the line and the event "Error:BadTarget".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Paths.h"
#include "base/Pump.h"
#include "link/Controller.h"
#include "link/UniLog.h"
#include "machine/EngineSeams.h"
#include "machine/MachineRecord.h"
#include "machine/MotionMath.h"
#include "machine/MovesInFlight.h"
#include "nc/NcLine.h"
#include "nc/ProgramWalker.h"

namespace tessil {

// Trace lines of the engine.
inline constexpr std::string_view kTraceRunStart = ";=== Obrabeni G code ===";
inline constexpr std::string_view kTraceRunEnd = ";=== Konec obrabeni ===";
inline constexpr std::string_view kTraceFeed = ";=== Posuv ===";
inline constexpr std::string_view kTraceRapid = ";=== Rychloposuv ===";
// The debug file of the corner decisions, written while the debug flag is set.
inline constexpr std::string_view kCornerLogName = "r:\\Gcode.log";

inline constexpr int kPollIntervalMs = 40;  // position polls during moves, at most this often
inline constexpr int kBusyRetryMs = 5;      // a move answered busy is offered again after this
// A unit answers busy while its queue is full and the machine works it off.
// Busy answers for this long while the position does not change come from a
// unit that will not take the move: the run ends with LinkFailed.
inline constexpr int kBusyStallMs = 10000;

enum class RunResult {
  Completed,    // every line ran, the machine parked
  Ended,        // ended on the end request, the machine parked
  LinkFailed,   // a command failed for good
  Refused,      // a line gave a position that cannot be sent; nothing of it moved
  Interrupted,  // the operator ended the run at an interrupt (Engine::Stop() says how)
};

// Why the engine stopped an operation short. The link's LinkFailed tells
// only what the last command met; this stays until the next operation.
struct StopReason {
  enum class Kind {
    None,
    LinkFault,      // a command failed for good, or an answer did not read
    RefusedTarget,  // a position that cannot become steps; nothing of it moved
    OperatorEnd,    // the operator ended the operation; `code` is the choice
  };
  Kind kind = Kind::None;
  int code = 0;  // OperatorEnd: the interrupt dialog's result code

  static StopReason OperatorEnd(int choice) { return {Kind::OperatorEnd, choice}; }
  bool operator==(const StopReason&) const = default;
};

enum class MoveResult {
  Taken,        // the controller took the move: current := target
  Interrupted,  // not taken: an interrupt is pending
  Failed,       // LinkFailed (also a position that cannot be read, a unit busy for good)
  Ended,        // not taken: the end request came while it was answered busy
};

class Engine {
 public:
  Engine(MachineRecord state, ControllerLink& link, TLog& log, const Paths& paths, Clock& clock,
         Operator& op, Pump& pump, EngineSeams seams = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void SetSeams(const EngineSeams& seams);

  // --- the run ---------------------------------------------------------------------
  // Runs the whole program: run start, the line loop, the end of the program
  // (devices off, park) and the run end, which always switches the outputs
  // off, sends "MD" and dumps the trace to "c:\Obrab.log".
  RunResult RunProgram(const NcProgram& program);
  // Interprets one NC line (in a run, between RunProgram's start and end),
  // from the programmed point and plane, without a look-ahead.
  void ExecuteLine(std::string_view text);

  // --- moves -----------------------------------------------------------------------
  // Sends the move from Current to `target` (steps) with the segment letter
  // 'C', 'L' or 'J', polling the position and serving the key requests,
  // offering it again while it is answered busy. In the line loop of a run
  // the end request ends the waiting for a busy unit: the move is not sent
  // again and the run goes to its end (Ended).
  MoveResult Move(const Steps4& target, char letter);
  // Move until taken, handing interrupts over after each try and after the
  // move; false when the operation must stop. A handler that moved the
  // machine and resumed leaves Current shifted (a new work zero): a move not
  // yet taken is offered again shifted alike.
  bool MoveTo(const Steps4& target, char letter);
  // Finishes the queued motion: a stopping move to where it ends.
  bool StoppingMove();
  // To `goal` (steps): "B" with the maximum pulse rate, then Z alone and X,
  // Y, A, in the order that keeps the tool high; each part a stopping move at
  // the rapid speed. With `handOver` interrupts go to the handler; without,
  // the move stops at the first one and returns false with InterruptPending set.
  bool DecomposedMove(const Steps4& goal, bool handOver);
  // The positioning move of the dialogs and the park after a reference run:
  // to `machine` (mm, A degrees). False when it failed or was interrupted.
  bool PositioningMove(const Vec4& machine);
  // Waits until the motion the controller holds has ended, asking "SR6"
  // every 5 ms; an interrupt meanwhile goes to the handler and the wait goes
  // on after a resume. False when the operation must stop.
  bool WaitMotionEnd();
  // An A position a full turn or more from zero is reduced to the remainder
  // of whole turns ("NA"), so that the park does not unwind them.
  bool ReduceATurns();
  // From Current to ParkPos with the decomposed move, interrupts handed over.
  bool ParkMove();

  // --- position --------------------------------------------------------------------
  enum class PollResult { Read, Unreadable, Failed };
  // "P4" to the counter: Read, MachinePos and the displays.
  PollResult PositionPoll();
  // Polls until two answers agree (four retries after unreadable answers,
  // then LinkFailed with the answer shown).
  bool StableRead();

  // --- outputs and parameters -------------------------------------------------------
  bool SendOutputs();  // "O0," + OutputByte
  bool SpindleSpeedUpdate();
  bool SpindleOn(bool ccw);
  bool SpindleOff();
  bool Coolant(bool on);
  bool Laser(bool on);
  bool Air(bool on);
  bool FeedOverrideUp();
  bool FeedOverrideDown();
  bool SpindleOverrideUp();
  bool SpindleOverrideDown();
  void ShowFeed();
  bool InterruptMasks();
  bool MotionParams();
  bool JogParams();
  // "VL" with the travel in steps (address included); nullopt when a limit
  // does not convert.
  std::optional<std::string> LimitsCommand() const;
  // "@" to the interpolation unit; AtValue keeps the value.
  bool AtCommand();
  // "T" with the run parameter: the dwell between vectors (Delay, ms).
  bool RunParamCommand();
  // "?" to the spindle unit, when there is one: SpindleUnitId.
  bool ReadSpindleUnitId();
  // Why the machine stopped: the 16 cause bits ("SR4", "SR5" from the
  // counter) and the software cause (bit 4 of "SR6"). An answer that does not
  // read sets LinkFailed.
  bool ReadCauses(uint16_t& causes, bool& software);
  // The 16 inputs of the main unit now ("I1", "I2" from the counter; bit i =
  // input i high). An answer that does not read sets LinkFailed.
  bool ReadInputs(uint16_t& levels);
  // The status byte of the interpolation unit ("SR6"; bit 6 motion in
  // progress, bit 4 software interrupt). An answer that does not read sets
  // LinkFailed.
  bool ReadIpStatus(uint8_t& status);

  // --- commands ----------------------------------------------------------------------
  int SendIp(std::string_view text);
  int SendCounter(std::string_view text);
  bool IpOk(std::string_view text) { return Ok(SendIp(text)); }
  bool CounterOk(std::string_view text) { return Ok(SendCounter(text)); }
  // `name` followed by a decimal number, to the interpolation unit.
  bool IpNumber(std::string_view name, int64_t value);
  // `name` followed by a byte as two hexadecimal digits, to the counter.
  bool CounterByte(std::string_view name, uint8_t value);
  // True when the command was done. Any other outcome counts as LinkFailed,
  // also one the link does not mark (no link at all, a command not taken).
  bool Ok(int code) {
    if (code == LinkCode::Done && !state_.Line.LinkFailed) return true;
    state_.Line.LinkFailed = true;
    return false;
  }
  // The value of an answer from its `from`-th character, hexadecimal.
  std::optional<uint32_t> AnswerHex(size_t from) const;

  // --- seams ---------------------------------------------------------------------------
  void HandInterrupt();
  // How many times an interrupt was handed to the handler so far.
  uint64_t InterruptsHanded() const { return interruptsHanded_; }
  // The moves the controller took that may still be running (the interrupt
  // handler sends them again to a controller that discarded them).
  const MovesInFlight& InFlight() const { return inFlight_; }
  // The pulse rate ("V" or "B") last sent, steps per second.
  int64_t SentRate() const { return sentRate_; }
  void Event(PlcEvent event) { plc_->Event(event); }
  MachineFace& Face() { return *face_; }

  // The operation must stop: LinkFailed, or a stop reason.
  bool Stopped() const { return state_.Line.LinkFailed || stop_.kind != StopReason::Kind::None; }
  // Why the last operation stopped short (None while it goes or when it did not).
  const StopReason& Stop() const { return stop_; }
  // Stops the operation for `reason`; the first reason stays.
  void Stop(StopReason reason) {
    if (stop_.kind == StopReason::Kind::None) stop_ = reason;
  }
  // A new operation starts: no failure yet.
  void ResetStop() {
    stop_ = {};
    state_.Line.LinkFailed = false;
  }

  MachineRecord& State() { return state_; }
  EngineState& Run() { return state_.Engine; }
  ControllerLink& Link() { return link_; }
  TLog& Log() { return log_; }
  Clock& GetClock() { return clock_; }
  Operator& Op() { return op_; }
  Pump& GetPump() { return pump_; }
  const AxisScales& Scales() const { return scales_; }
  // The rate "V" of the programmed feed (the feed times the X gearing),
  // within the configured pulse rates.
  int64_t FeedRate() const;
  // The rate of `feedMmPerS` on `axis` alone, within the configured pulse rates.
  int64_t AxisRate(Real feedMmPerS, int axis) const;
  // The program RunProgram is running; null between runs.
  const NcProgram* RunningProgram() const { return program_; }
  Real NowS() { return static_cast<Real>(clock_.NowMs()) / 1000; }
  // Work coordinates (mm) to steps; false (and the run refused) when they do not convert.
  bool WorkToSteps(const Vec4& work, Steps4& out);
  // Takes the scales and the rate limits from the machine parameters again.
  void RefreshParams();

 private:
  // Run (Engine.cpp).
  bool RunStart();
  // True when the run was ended on the end request.
  bool LineLoop(const NcProgram& program);
  bool Lines(const NcProgram& program);
  // Before a line while the run is not continuous: the machine stops and the
  // run waits for the window's continue, step or end. False when the line
  // must not run: a failure, or the end request (then `endRequested`).
  bool PauseBetweenLines(std::string_view text, bool& endRequested);
  void EndOfProgram();
  void RunEnd();
  void CloseToolTime();

  // Execute line (ExecuteLine.cpp): the engine as a sink of the program
  // walker; `walker` gives the look-ahead of the corner rule (null: none).
  class LineReader;
  friend class LineReader;
  bool LeaveRapid();
  bool LinearMove(const Vec4& from, const Vec4& to, ProgramWalker* walker);
  bool ArcLine(const ArcMove& arc, ProgramWalker* walker);
  bool RapidMove(const Vec4& to);
  // The first point the path takes after the current motion, for the corner rule.
  std::optional<Vec4> NextPoint(ProgramWalker* walker);
  bool ToolLine(int tool);
  bool MCodes(const NcLine& line);
  // Waits `seconds` where the queued motion ends, serving the window and the
  // key requests. The end request ends the dwell and the run; the stop
  // request ("H", sent as during a move) ends the dwell and pauses the run
  // before its next line.
  bool Dwell(Real seconds);
  char Corner(const Vec4& a, const Vec4& p, const std::optional<Vec4>& b);
  void Refuse();

  // The end request cut the line short: clears it and the request; true when it had.
  bool TakeEndNow();
  // A failure of the link that the link itself cannot see (an answer that
  // does not read, a unit that stays busy): the event `tag`, "Chyba
  // komunikace: " + `what` while ShowLinkErrors, LinkFailed.
  void LinkProblem(std::string_view tag, const std::string& what);
  // The position answer just received does not read.
  void PositionUnreadable();

  // Moves (Motion.cpp).
  void ServeRequests();
  std::string& MoveCommand(char letter, const Steps4& delta);
  Real RadiusA(const Steps4& steps) const;

  // Outputs (Outputs.cpp).
  bool SpindleUnitSpeed();
  bool PulseSpindle(uint8_t bit);

  MachineRecord state_;
  ControllerLink& link_;
  TLog& log_;
  const Paths& paths_;
  Clock& clock_;
  Operator& op_;
  Pump& pump_;

  MachineFace defaultFace_;
  TViewPos defaultView_;
  PlcEvents defaultPlc_;
  EndRunOnInterrupt defaultInterrupts_;
  ToolChangeGoesOn defaultToolChange_;
  MachineFace* face_ = &defaultFace_;
  TViewPos* view_ = &defaultView_;
  PlcEvents* plc_ = &defaultPlc_;
  InterruptHandler* interrupts_ = &defaultInterrupts_;
  ToolChangeHandler* toolChange_ = &defaultToolChange_;

  AxisScales scales_;
  RateLimits rates_;
  Real cosLimit_ = -1;  // of the corner rule, from MezniUhel
  StopReason stop_;
  bool inLineLoop_ = false;  // the end request may end a busy move
  bool endNow_ = false;      // the end request cut the current line short
  const NcProgram* program_ = nullptr;
  uint64_t interruptsHanded_ = 0;
  MovesInFlight inFlight_;
  int64_t sentRate_ = 0;
  int lastPollCode_ = 0;
  std::string command_;   // scratch for the commands sent
  std::string moveText_;  // scratch for a move command
};

}  // namespace tessil
