#pragma once
// The machine's face: what the machine operations show while they run. The
// main window paints it, tessil-cli prints a progress line, tests record. Every
// method has a do-nothing default so that a face shows only what it wants.

#include <string_view>

#include "drawing/Vec4.h"

namespace tessil {

// The position display (TViewPos): called after every position read from the
// controller with the machine position (mm, A degrees). The window shows it
// in machine and work coordinates and moves the tool marker.
class TViewPos {
 public:
  virtual ~TViewPos() = default;
  virtual void Show(const Vec4& /*machinePos*/) {}
};

enum class LabelColour { Normal, Red, Green };

class MachineFace {
 public:
  virtual ~MachineFace() = default;

  // --- a program run -----------------------------------------------------------
  // Run start: the on-line NC text panel (ImgGcode) and the note memo emptied.
  virtual void OnlineClear() {}
  // The line now executed, in red on the on-line panel; the one before turns black.
  virtual void OnlineShowLine(std::string_view /*line*/) {}
  // The X, Y, Z, I, J words of the line (only while the listing option is on).
  virtual void ShowLineValues(std::string_view /*line*/) {}
  // "T" + number + "=" + name, and the tool's note.
  virtual void ShowTool(std::string_view /*text*/, std::string_view /*note*/) {}
  // The feed with its unit ("[mm/s]" or "[mm/min]") and the override in per cent.
  virtual void ShowFeed(std::string_view /*value*/, std::string_view /*unit*/, int /*percent*/) {}
  // The spindle speed set (rev/min) and its override in per cent.
  virtual void ShowSpindle(long long /*rpm*/, int /*percent*/) {}
  // After each position poll of a run: the current tool's time and the total.
  virtual void ShowRunTimes(double /*toolMinutes*/, double /*totalMinutes*/) {}
  // Run end: the set-up panel back, the milling panel away, the menus enabled.
  virtual void RunEnded() {}

  // --- warnings and interrupts ----------------------------------------------------
  virtual void ShowWarningLabels(bool /*visible*/) {}
  virtual void ShowInterruptText(std::string_view /*text*/) {}
  // The reference-point dialog refreshes its coordinates.
  virtual void RefreshRefBody() {}

  // --- reference runs (RefStatX..A, RefDistX..A; axis 0..3 = X, Y, Z, A) ----------
  virtual void SetRefStatus(int /*axis*/, std::string_view /*text*/, LabelColour /*colour*/) {}
  virtual void SetRefDist(int /*axis*/, std::string_view /*text*/) {}
};

}  // namespace tessil
