#pragma once
// How a simulated controller line is built: which units stand at which
// address, how the machine starts, where its switches and sensor are, and
// which faults the line suffers.

#include <array>
#include <cstdint>
#include <string>

namespace tessil::sim {

// A position in motor steps, X Y Z A, as the interpolation unit counts them:
// X, Y and A grow away from their reference switches, Z grows downwards from
// the top (0). The position counter reports Z the other way round.
using Axes = std::array<int64_t, 4>;

// Chances of the faults the line injects, each 0..1 per line.
struct FaultRates {
  double CommandLost = 0;      // the line never reaches its unit
  double Busy = 0;             // a motion command or a block end is answered busy, not taken
  double AnswerLost = 0;       // the unit acts, its answer never arrives
  double AnswerCorrupted = 0;  // one character of the answer is changed on the way
  double GarbageLine = 0;      // a line of noise arrives before the answer
  double AnswerLate = 0;       // the answer arrives LateMs later
  double LateMs = 400;         // simulated milliseconds
  // The answer arrives OverdueMs later: after the link has given it up and
  // thrown away what followed (its time-out, 300 ms, and the 200 ms read
  // after an error), while the next commands already go.
  double AnswerOverdue = 0;
  double OverdueMs = 1000;  // simulated milliseconds
  // The answer's status digit arrives as an error code (2..7): a "done" or
  // "busy" damaged on a line without checksums.
  double StatusError = 0;
};

struct SimConfig {
  // Addresses "0".."7"; 'n' leaves the unit out.
  char AddrInterpolator = '0';
  char AddrCounter = '1';
  char AddrSpindle = 'n';
  char AddrToolChanger = 'n';
  std::array<char, 3> AddrIo = {'n', 'n', 'n'};

  // Moves the interpolation unit holds (the one running included); more are
  // answered busy.
  size_t QueueCapacity = 32;
  // Pulse rate before the first "V" or "B", steps per second.
  double DefaultRate = 1000;

  // Where the machine stands when the simulation starts (steps, see Axes).
  Axes StartPosition = {8000, 8000, 800, 0};
  // The tool-length sensor: the contact closes when the tool tip is within
  // SensorRadius steps of SensorPlace in X and Y and at or below its Z.
  bool HasSensor = true;
  Axes SensorPlace = {2000, 2000, 4000, 0};
  int64_t SensorRadius = 200;
  // Inputs of the counter (0..15) wired to the stop and start keys; -1: none.
  int StopInput = 4;
  int StartInput = 5;
  // "K" discards the rest of the interrupted motion instead of setting it
  // aside for "R" (controllers do either).
  bool DiscardOnK = false;
  // Steps per handwheel detent for the step switch positions 1, 2, 3.
  std::array<int64_t, 3> WheelSteps = {1, 10, 100};

  uint64_t Seed = 1;
  FaultRates Faults;
  size_t TraceCapacity = 200000;  // lines kept; the oldest go first
};

// Inputs of the position counter (bit numbers of the 16-bit input word).
inline constexpr int kRefSwitchInput[4] = {0, 1, 2, 3};  // X, Y, Z, A at the origin
inline constexpr int kSensorButtonInput = 14;            // pressing it clears the bit
inline constexpr int kSensorContactInput = 15;           // set while the tool touches the sensor
// Not an input: the software interrupt (bit 4 of "SR6"), for SimMachine::Pulse.
inline constexpr int kSoftwareInput = 16;

}  // namespace tessil::sim
