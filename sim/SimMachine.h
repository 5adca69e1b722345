#pragma once
// The machine behind the simulated controller units: where the axes are, the
// moves the interpolation unit has taken and runs one after another in
// simulated time, the 16 inputs of the position counter (reference switches at
// each axis's origin, the tool-length sensor, keys) and the interrupt that
// stops the motion when an enabled input reaches its active level.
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
  // Motion in progress: moves queued and no interrupt holding them.
  bool Moving() const { return !queue_.empty() && !latched_; }
  // Takes a relative move at the current pulse rate and override.
  void Enqueue(const Axes& delta);
  void SetRate(double stepsPerSecond) { rate_ = stepsPerSecond; }
  double Rate() const { return rate_; }
  void SetOverride(int percent) { overridePercent_ = percent; }
  int Override() const { return overridePercent_; }
  // Drops every queued move and the rest of the running one; clears an interrupt.
  void Discard();
  // Clears an interrupt and lets the held motion go on from where it stopped.
  void Resume();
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
  void LatchHere(double atMs, uint16_t extraCause, bool software);
  void CheckNow();

  SimConfig config_;
  double now_ = 0;
  Axes pos_;               // at segStart_ while moving, else where the axes stand
  std::deque<Move> queue_;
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
