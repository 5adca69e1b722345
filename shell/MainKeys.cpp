/*
 * Maps key presses to commands and commands to request flags. MainKeyCommand decides by the named
 * key first, then by the upper-cased letter. Apply turns run commands into flag writes on the
 * shared EngineState and MoveRequests, and returns false for pan, dialog and statistics commands
 * so the window handles those.
 */
#include "shell/MainKeys.h"

#include <cctype>

namespace tessil {

// Upper-casing goes through unsigned char so toupper never gets a negative value for bytes above
// 127.
MainKeyPress MainKeyPress::Char(char letter, bool shift) {
  return {NamedKey::Other,
          static_cast<char>(std::toupper(static_cast<unsigned char>(letter))), shift};
}

KeyCommand MainKeyCommand(const MainKeyPress& key, bool cycleRunning) {
  switch (key.Named) {
    case NamedKey::None:
    case NamedKey::Modifier:
      return KeyCommand::None;
    case NamedKey::Space:
      return cycleRunning ? KeyCommand::StopRequest : KeyCommand::None;
    case NamedKey::Left:
      // Shift changes feed or speed only in a cycle; outside one, Shift+arrow still pans.
      return cycleRunning && key.Shift ? KeyCommand::FeedDown : KeyCommand::PanLeft;
    case NamedKey::Right:
      return cycleRunning && key.Shift ? KeyCommand::FeedUp : KeyCommand::PanRight;
    case NamedKey::Up:
      return cycleRunning && key.Shift ? KeyCommand::SpeedUp : KeyCommand::PanUp;
    case NamedKey::Down:
      return cycleRunning && key.Shift ? KeyCommand::SpeedDown : KeyCommand::PanDown;
    case NamedKey::Other:
      break;
  }
  // Upper-cased again, so a press built directly with a lower-case letter still matches.
  switch (std::toupper(static_cast<unsigned char>(key.Letter))) {
    case 'B': return cycleRunning ? KeyCommand::StartPause : KeyCommand::None;
    case 'E': return cycleRunning ? KeyCommand::End : KeyCommand::None;
    case 'S':
      if (cycleRunning) return KeyCommand::OneStep;
      return key.Shift ? KeyCommand::ComStat : KeyCommand::None;
    case 'G': return cycleRunning ? KeyCommand::None : KeyCommand::GlobalRefDialog;
    case 'L': return cycleRunning ? KeyCommand::None : KeyCommand::LocalRefDialog;
    default: return KeyCommand::None;
  }
}

MillButtons MillButtonsFor(bool running) {
  if (running) return {kStopCaption, false, false};
  return {kStartCaption, true, true};
}

void RunRequests::Stop() {
  moves_.Hold = true;
}

bool RunRequests::StartPause() {
  // A toggle: from paused the run goes on continuously, from running it pauses; Apply drops the
  // returned state.
  run_.RunContinuous = !run_.RunContinuous;
  return run_.RunContinuous;
}

bool RunRequests::Apply(KeyCommand command) {
  switch (command) {
    case KeyCommand::StopRequest: Stop(); return true;
    case KeyCommand::StartPause: StartPause(); return true;
    case KeyCommand::OneStep: OneStep(); return true;
    case KeyCommand::End: End(); return true;
    case KeyCommand::FeedUp: FeedUp(); return true;
    case KeyCommand::FeedDown: FeedDown(); return true;
    case KeyCommand::SpeedUp: SpeedUp(); return true;
    case KeyCommand::SpeedDown: SpeedDown(); return true;
    default: return false;
  }
}

}  // namespace tessil
