/*
 * Tests the HPGL input entry. HpglInputOf fills the entry from the machine parameters for display,
 * and TakeHpglInput writes the entry back, logging each step. A scale that cannot be taken leaves
 * the stored value unchanged and shows a message.
 */
#include "shell/HpglInput.h"

#include <gtest/gtest.h>

#include "link/UniLog.h"
#include "tests/support/EventLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::FakeClock;
using testing::LoggedEvents;
using testing::ScriptedOperator;
using testing::TempDir;

TEST(HpglInputTest, KeepsAGoodScaleAndRefusesABadOne) {
  TempDir dir;
  Paths paths(dir.Path());
  FakeClock clock;
  ScriptedOperator op;
  TLog log(paths, clock, &op);
  MachineParams p;
  // A scale that was never set is shown as 100.
  HpglInputEntry shown = HpglInputOf(p);
  EXPECT_EQ(shown.scaleX, "100") << "a scale not set yet shows the one used";
  EXPECT_FALSE(shown.bottomLeft);

  // The entry is {bottom-left, X scale, Y scale}; a decimal comma is accepted, so "40,5" is stored
  // as 40.5.
  TakeHpglInput({true, "40", "40,5"}, p, op, log);
  EXPECT_TRUE(p.InHpglBottomLeft);
  EXPECT_EQ(p.InHpglX, 40);
  EXPECT_EQ(p.InHpglY, 40.5L);

  // Both scales are refused here: "abc" is not a number and "0" is not taken. Each refusal gets
  // its own message and log error, while the bottom-left switch is still stored as off.
  op.Expect("Špatné číslo - neuloženo").Expect("Špatné číslo - neuloženo");
  TakeHpglInput({false, "abc", "0"}, p, op, log);
  EXPECT_TRUE(op.AllAnswered());
  EXPECT_FALSE(p.InHpglBottomLeft);
  EXPECT_EQ(p.InHpglX, 40);
  EXPECT_EQ(p.InHpglY, 40.5L);
  // Only the first call, with bottom-left on, logs that choice; each call ends with a close line.
  const std::vector<std::string> expected = {"HpglIn BottomLeft",      "HpglIn Close:OK",
                                             "Error:HpglXscaleBadNum", "Error:HpglYscaleBadNum",
                                             "HpglIn Close:OK"};
  EXPECT_EQ(LoggedEvents(dir), expected);
}

}  // namespace
}  // namespace tessil
