#pragma once
// The state of the program execution engine, held by MachineState: positions
// in motor steps, overrides, the spindle, the run-control flags the main
// window sets, the rapid flag, the current tool and its times, and the
// engine's own settings that the machine parameter file does not hold.
//
// Steps are counted the way the interpolation unit counts them: X, Y and A
// grow away from their reference switches, Z grows downwards from the top
// (Z = 0 is the top). The position counter reports Z the other way round.

#include <array>
#include <cstdint>
#include <string>

#include "drawing/Vec4.h"

namespace tessil {

// X, Y, Z, A in motor steps.
using Steps4 = std::array<int64_t, 4>;

// Settings of the engine that have no key in the machine parameter file.
struct EngineSettings {
  // The interpolation unit keeps the path speed itself ("VK"): no "V" before
  // each move; the rate is the feed times the leading axis's gearing.
  bool ConstantVelocity = false;
  // Jog-type moves ("LJ" + "J") for the decomposed moves, jog parameters
  // ("AJ", "JE") instead of "A".
  bool JogOption = false;
  Real JogFeed = 10;  // feed of jog moves, mm/s ("JE")
  // The machine has a rotary A axis; without it the A value of a position
  // poll is taken as 0 and "VL" carries the maximum pulse rate in its place.
  bool HasAxisA = true;
  // The A axis has a brake that a stopping move changing A releases first.
  bool ABrake = false;
  // The main window draws the marker of the tool position.
  bool PositionMarker = true;
  // Feed of the Z lift and lowering around an interrupt, mm/s.
  Real LiftFeed = 10;
  // The interrupt dialog shows "Nová globální poloha Z" (where a dialog for
  // the new work zero exists).
  bool ShowNewGlobalZ = true;
};

struct EngineState {
  EngineSettings Settings;

  // --- positions, steps ------------------------------------------------------
  Steps4 Current{};  // where the queued motion ends
  Steps4 Read{};     // the last position read from the counter (Z negated)
  int64_t LastPollMs = 0;  // clock of the last position poll
  // The programmed point the engine stands at, work coordinates (mm, A
  // degrees): missing words of the next motion line keep these values.
  Vec4 Programmed;

  // --- feed, overrides, spindle ------------------------------------------------
  Real Feed = 0;            // programmed feed, mm/s
  Real RapidSpeed = 0;      // speed of rapid and positioning moves, mm/s
  Real FeedOverride = 1;    // 1.0 = 100 %, 0.1 .. 9.99
  Real SpindleOverride = 1; // 1.0 = 100 %
  Real SpindleSpeed = 0;    // programmed speed, rev/min
  int64_t SpindleRpm = 0;   // the speed last set, after override and limits
  bool SpindleRunning = false;
  bool SpindleCcw = false;
  bool SpindleStarted = false;   // pulse mode: the start pulse was given
  std::string SpindleUnitId;     // identification text of the spindle unit ("?" answer)

  // --- run control (set by the main window or the terminal) ---------------------
  bool RunContinuous = false;   // run without stopping between lines
  bool RunStepRequest = false;  // execute one more line
  bool RunEndRequest = false;   // end the program now
  bool Busy = false;
  bool Rapid = false;           // the last motion line was G0
  bool AllOneTool = false;      // "Vše jedním nástrojem": no tool change after the first
  uint8_t WorkPlane = 1;        // 1 XY, 2 XZ, 3 YZ (G17, G18, G19)
  uint8_t AtValue = 0;          // value of the last "@" answer
  bool ABrakeReleased = false;

  // --- interrupts ------------------------------------------------------------------
  uint8_t InterruptLevel = 0;   // 0 while no interrupt is handled
  // "Pokračovat" may be offered: cleared while the tool fails the length check
  // after a new global Z, set again when it passes; every run starts with it.
  bool ContinuePermission = true;

  // --- tools and times -------------------------------------------------------------
  int CurrentTool = 0;          // 0: none
  bool FirstTool = true;        // no tool change completed yet in this run
  Real ToolStartS = 0;          // when the current tool started, s
  Real RunStartS = 0;           // when the run started, s
  Real StoredZ = 0;             // the global reference Z at run start, mm (tool measurement)
  bool WantSensorRef = false;   // the next fixed-sensor measurement sets the sensor reference

  // --- the line being executed -------------------------------------------------------
  std::string LineText;
  std::string Comment;
};

}  // namespace tessil
