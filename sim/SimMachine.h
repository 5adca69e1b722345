#pragma once
// The machine behind the simulated controller units: where the axes are, the
// moves the interpolation unit has taken and runs one after another in
// simulated time, the 16 inputs of the position counter (reference switches at
// each axis's origin, the tool-length sensor, keys) and the interrupt that
// stops the motion when an enabled input reaches its active level.
//
// An interrupt holds the motion where it stopped it: the rest of the running
// move and the moves queued behind it wait, and no move is taken. From there
// the interpolation unit's commands go on as a real unit's do, so that a run
// resumed after an interrupt ends exactly where it would have ended without:
//   "G"  resume: the held motion goes on from where it stopped;
//   "K"  the rest of the interrupted motion leaves the queue and is set aside,
//        and the hold ends, so that moves of their own (the lift of Z) run
//        (with DiscardOnK it is dropped instead, as some controllers do);
//   "R"  reset the interrupt: what "K" set aside comes back behind whatever is
//        queued, and the queue waits for "G";
//   "D"  drop the queue (not what "K" set aside; "R" and "D" drop both).
//
// Time is simulated milliseconds, handed in by the caller; positions are motor
// steps as the interpolation unit counts them (see Axes).

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "sim/SimConfig.h"

namespace tessil::sim {

class SimMachine {
 public:
  // How a move taken into the queue left it.
  enum class MoveEnd {
    Done,         // ran to its end
    Interrupted,  // an interrupt stopped it; the rest waits for a resume
    Dropped,      // discarded ("D", "K", "R") before it ended
  };
  // Told of every move that leaves the queue or stops: the move as it was
  // taken, how it ended and where the axes stand then.
  using MoveObserver = std::function<void(const Axes& move, MoveEnd end, const Axes& at)>;

  explicit SimMachine(const SimConfig& config);
  void SetMoveObserver(MoveObserver observer) { observer_ = std::move(observer); }

  // Runs the motion up to `nowMs`, stopping it where an interrupt comes.
  void AdvanceTo(double nowMs);
  double Now() const { return now_; }

  // --- motion ----------------------------------------------------------------
  // Moves taken and not finished, the running one included.
  size_t Queued() const { return queue_.size(); }
  bool QueueFull() const { return queue_.size() >= config_.QueueCapacity; }
  // Motion in progress: moves queued, no interrupt holding them, not waiting for "G".
  bool Moving() const { return !queue_.empty() && !latched_ && !paused_; }
  // Moves queued that will run, now or on "G" (bit 6 of "SR6").
  bool MotionPending() const { return !queue_.empty() && !latched_; }
  // Takes a relative move at the current pulse rate and override.
  void Enqueue(const Axes& delta);
  void SetRate(double stepsPerSecond) { rate_ = stepsPerSecond; }
  double Rate() const { return rate_; }
  void SetOverride(int percent) { overridePercent_ = percent; }
  int Override() const { return overridePercent_; }
  // Drops every queued move and the rest of the running one; clears an
  // interrupt ("D"). What SetAside kept stays kept.
  void Discard();
  // Clears an interrupt and lets the held motion go on from where it stopped ("G").
  void Resume();
  // The held motion leaves the queue and is kept aside (dropped with
  // DiscardOnK); the interrupt is cleared, so that new moves are taken and
  // run ("K").
  void SetAside();
  void SetDiscardOnK(bool discard) { config_.DiscardOnK = discard; }
  bool DiscardOnK() const { return config_.DiscardOnK; }
  // Clears an interrupt; the motion kept aside goes back behind the queue,
  // which waits for Resume ("R").
  void Reset();
  size_t KeptAside() const { return kept_.size(); }
  bool Paused() const { return paused_; }
  // A software interrupt: stops a motion in progress.
  void Hold();
  // Moves the axis at once (the handwheel); only while nothing is queued.
  void Nudge(int axis, int64_t steps);
  // Where the axes stand now.
  Axes Position() const;
  // Every move taken, in order, as it was taken.
  const std::vector<Axes>& Taken() const { return taken_; }
  uint64_t BlocksTaken() const { return blocksTaken_; }
  void CountBlock() { ++blocksTaken_; }

  // --- the position counter ----------------------------------------------------
  // Its reading: X, Y, A as the axes, Z counted upwards, from where it was zeroed.
  Axes CounterPosition() const;
  void ZeroCounter();
  void SetCounterA(int64_t steps);

  // --- inputs and interrupts -------------------------------------------------------
  // Levels of the 16 inputs now (bit i = input i high).
  uint16_t Inputs() const { return LevelsAt(Position()); }
  // A key or switch pressed or released from outside; the contact of the
  // sensor closes (goes high), every other input goes low when pressed.
  void Press(int input);
  void Release(int input);
  // The input goes to its active level for an instant (a key tapped, a
  // switch passed): an enabled input stops a motion in progress with its
  // cause bit. kSoftwareInput raises the software interrupt instead, as "H".
  void Pulse(int input);
  // The same pulse later: at simulated time `atMs`, or when `axis` (0..3)
  // reaches `position` (steps as Position counts them) while moving. Each
  // fires once; a pulse of an input that is not enabled, or with nothing
  // moving, stops nothing.
  void PulseAt(int input, double atMs);
  void PulseWhere(int input, int axis, int64_t position);
  size_t PendingPulses() const { return pulses_.size(); }
  // Switch registers of the counter: 0, 1 enable low/high byte, 2, 3 polarity
  // low/high byte (a set bit: active high), 4..7 kept.
  void SetSwitchRegister(int n, uint8_t value);
  uint8_t SwitchRegister(int n) const { return switchRegisters_[n & 7]; }
  bool Latched() const { return latched_; }
  uint16_t Cause() const { return cause_; }
  bool SoftwareCause() const { return softwareCause_; }

  // --- outputs -----------------------------------------------------------------------
  uint8_t OutputByte = 0xFF;

 private:
  struct Move {
    Axes delta;
    double rate;  // steps per second of the leading axis, override included
    Axes taken;   // the move as it was taken
  };
  struct PendingPulse {
    int input;
    bool byTime;
    double atMs;
    int axis;
    int64_t position;
  };

  double DurationMs(const Move& move) const;
  uint16_t LevelsAt(const Axes& p) const;
  bool LevelAt(int input, const std::array<double, 4>& p) const;
  bool SensorPressed(const std::array<double, 4>& p) const;
  uint16_t EnableMask() const;
  uint16_t PolarityMask() const;
  uint16_t ActiveEnabled(const Axes& p) const;
  // Earliest fraction of the move from `a` to `b` in [f0, f1] at which an
  // enabled input is at its active level, and which input.
  std::optional<double> FirstInterrupt(const Axes& a, const Axes& b, double f0, double f1,
                                       uint16_t& inputs) const;
  // Brings the running move's start up to where the axes stand now.
  void Freeze();
  void LatchHere(double atMs, uint16_t extraCause, bool software);
  void CheckNow();
  // Earliest fraction of the move from `a` to `b` in [f0, f1] at which a
  // pending pulse fires, and its index.
  std::optional<double> FirstPulse(const Axes& a, const Axes& b, double f0, double f1,
                                   double segStart, double duration, size_t& index) const;
  // Whether a pulse of `input` stops the motion (enabled, or the software one).
  bool PulseStops(int input) const;
  // Pulses at times passed while nothing moved are lost, as on a machine at rest.
  void DropPastPulses();

  SimConfig config_;
  double now_ = 0;
  Axes pos_;               // at segStart_ while moving, else where the axes stand
  std::deque<Move> queue_;
  std::deque<Move> kept_;  // set aside by "K"
  bool paused_ = false;    // "R" left the queue waiting for "G"
  std::vector<PendingPulse> pulses_;
  double segStart_ = 0;    // when the front move started
  double rate_;
  int overridePercent_ = 100;
  std::vector<Axes> taken_;
  uint64_t blocksTaken_ = 0;

  Axes counterOffset_{};
  uint16_t externalLevels_ = 0x7FFF;  // idle: every input high but the sensor contact
  std::array<uint8_t, 8> switchRegisters_{};
  bool latched_ = false;
  uint16_t cause_ = 0;
  bool softwareCause_ = false;
  MoveObserver observer_;
};

}  // namespace tessil::sim
