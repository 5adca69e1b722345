/*
 * Tests the main window's keys. MainKeyCommand maps a key press to a command, which depends on
 * whether a cycle is running. RunRequests turns the run commands into flags on EngineState and
 * MoveRequests, and MillButtonsFor derives the mill buttons from the running state.
 */
#include "shell/MainKeys.h"

#include <gtest/gtest.h>

namespace tessil {
namespace {

// Letters match in either case, except that Shift+S opens the statistics when idle. Shift with an
// arrow changes feed or speed during a run and pans otherwise. Run letters do nothing when idle,
// and the reference dialogs do nothing while running.
TEST(MainKeysTest, KeyTableInBothStates) {
  using K = KeyCommand;
  using P = MainKeyPress;
  struct Case {
    const char* what;
    MainKeyPress key;
    KeyCommand running;  // while a cycle runs
    KeyCommand idle;     // otherwise
  };
  const Case cases[] = {
      {"Space", P::Of(NamedKey::Space), K::StopRequest, K::None},
      {"B", P::Char('B'), K::StartPause, K::None},
      {"lower-case b counts as B", P::Char('b'), K::StartPause, K::None},
      {"S", P::Char('s'), K::OneStep, K::None},
      {"Shift+S: the step in a run, the statistics otherwise", P::Char('S', true), K::OneStep,
       K::ComStat},
      {"E", P::Char('e'), K::End, K::None},
      {"G", P::Char('g'), K::None, K::GlobalRefDialog},
      {"L", P::Char('L'), K::None, K::LocalRefDialog},
      {"a letter of no command", P::Char('x'), K::None, K::None},
      {"Shift alone", P::Of(NamedKey::Modifier, true), K::None, K::None},
      {"Left", P::Of(NamedKey::Left), K::PanLeft, K::PanLeft},
      {"Shift+Left", P::Of(NamedKey::Left, true), K::FeedDown, K::PanLeft},
      {"Shift+Right", P::Of(NamedKey::Right, true), K::FeedUp, K::PanRight},
      {"Shift+Up", P::Of(NamedKey::Up, true), K::SpeedUp, K::PanUp},
      {"Shift+Down", P::Of(NamedKey::Down, true), K::SpeedDown, K::PanDown},
      {"Down", P::Of(NamedKey::Down), K::PanDown, K::PanDown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainKeyCommand(c.key, true), c.running) << c.what;
    EXPECT_EQ(MainKeyCommand(c.key, false), c.idle) << c.what;
  }
}

// Apply returns true for the commands it turns into flags, and false for those it leaves to the
// window.
TEST(MainKeysTest, RunCommandsOnlySetTheirFlags) {
  EngineState run;
  MoveRequests moves;
  RunRequests requests(run, moves);

  // A stop request holds the motion rather than ending the run.
  EXPECT_TRUE(requests.Apply(KeyCommand::StopRequest));
  EXPECT_TRUE(moves.Hold);
  // Feed and speed set only their own direction's flag.
  EXPECT_TRUE(requests.Apply(KeyCommand::FeedUp));
  EXPECT_TRUE(requests.Apply(KeyCommand::SpeedDown));
  EXPECT_TRUE(moves.FeedUp);
  EXPECT_TRUE(moves.SpindleDown);
  EXPECT_FALSE(moves.FeedDown);
  EXPECT_FALSE(moves.SpindleUp);
  // One step sets only the step request; the end request stays off until End.
  EXPECT_TRUE(requests.Apply(KeyCommand::OneStep));
  EXPECT_TRUE(run.RunStepRequest);
  EXPECT_FALSE(run.RunEndRequest);
  EXPECT_TRUE(requests.Apply(KeyCommand::End));
  EXPECT_TRUE(run.RunEndRequest);
  // Pan and the dialogs are the window's.
  EXPECT_FALSE(requests.Apply(KeyCommand::PanLeft));
  EXPECT_FALSE(requests.Apply(KeyCommand::GlobalRefDialog));

  // Start/pokračovat toggles: running shows "Stop" and locks the step and
  // the end; paused offers them again.
  run.RunContinuous = false;
  // StartPause returns the new running state: the first call starts, the second pauses.
  EXPECT_TRUE(requests.StartPause());
  // While running, the caption reads "Stop" and the step and end buttons are disabled; when
  // paused, the caption goes back and both buttons are enabled again.
  MillButtons buttons = MillButtonsFor(requests.Running());
  EXPECT_EQ(buttons.StartStopCaption, "Stop");
  EXPECT_FALSE(buttons.StepEnabled);
  EXPECT_FALSE(buttons.EndEnabled);
  EXPECT_FALSE(requests.StartPause());
  buttons = MillButtonsFor(requests.Running());
  EXPECT_EQ(buttons.StartStopCaption, "Start/pokračovat");
  EXPECT_TRUE(buttons.StepEnabled);
  EXPECT_TRUE(buttons.EndEnabled);
}

}  // namespace
}  // namespace tessil
