#pragma once
// The main window's keyboard and its run controls, without the window: which
// command a key stands for (in a machining cycle and outside one), the
// request flags those commands set for the execution engine, and the state
// of the machining panel's buttons. The window only translates its key
// events and button clicks into these calls.

#include <string>

#include "link/LinkState.h"
#include "machine/EngineState.h"

namespace tessil {

// A key of the main window as the table knows it: a letter (upper case), a
// digit or another printable character, or one of the named keys.
enum class NamedKey { None, Space, Left, Right, Up, Down, Modifier, Other };

struct MainKeyPress {
  NamedKey Named = NamedKey::Other;
  char Letter = 0;  // the character when Named is Other; 0 for none
  bool Shift = false;

  static MainKeyPress Of(NamedKey named, bool shift = false) { return {named, 0, shift}; }
  static MainKeyPress Char(char letter, bool shift = false);
};

enum class KeyCommand {
  None,
  StopRequest,      // Space in a cycle: the emergency stop
  StartPause,       // B: "Start/pokračovat"
  OneStep,          // S: "1 krok"
  End,              // E: "Konec"
  GlobalRefDialog,  // G outside a cycle: the global reference point "Změnit"
  LocalRefDialog,   // L outside a cycle: the local reference point "Změnit"
  FeedUp,           // Shift+Right in a cycle
  FeedDown,         // Shift+Left in a cycle
  SpeedUp,          // Shift+Up in a cycle
  SpeedDown,        // Shift+Down in a cycle
  PanLeft,
  PanRight,
  PanUp,
  PanDown,
  ComStat,  // Shift+S outside a cycle: the communication statistics
};

// The key table of the standard layout. Shift, Ctrl and Alt alone mean
// nothing; letters count in upper case. In a cycle S (with or without Shift)
// is the step; the statistics window belongs to the idle window.
KeyCommand MainKeyCommand(const MainKeyPress& key, bool cycleRunning);

// The machining panel's run/pause button and what it permits.
struct MillButtons {
  std::string StartStopCaption;  // "Stop" while running, else "Start/pokračovat"
  bool StepEnabled = false;      // "1 krok"
  bool EndEnabled = false;       // "Konec"
};
inline constexpr const char* kStartCaption = "Start/pokračovat";
inline constexpr const char* kStopCaption = "Stop";
MillButtons MillButtonsFor(bool running);

// The request flags of a running cycle. The commands only set flags; the
// engine serves them between lines and during moves.
class RunRequests {
 public:
  RunRequests(EngineState& run, MoveRequests& moves) : run_(run), moves_(moves) {}

  // The emergency stop: "H" to the interpolation unit at the next exchange;
  // the machine stops and the interrupt handling takes over.
  void Stop();
  // Toggles run/pause; true when the run now goes on without pausing.
  bool StartPause();
  void OneStep() { run_.RunStepRequest = true; }
  void End() { run_.RunEndRequest = true; }
  void FeedUp() { moves_.FeedUp = true; }
  void FeedDown() { moves_.FeedDown = true; }
  void SpeedUp() { moves_.SpindleUp = true; }
  void SpeedDown() { moves_.SpindleDown = true; }
  bool Running() const { return run_.RunContinuous; }

  // Applies a run command of the key table; false for a command that is not
  // one (pan, dialogs), which the caller handles.
  bool Apply(KeyCommand command);

 private:
  EngineState& run_;
  MoveRequests& moves_;
};

}  // namespace tessil
