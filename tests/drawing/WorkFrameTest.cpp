/*
 * Tests that WorkFrame maps machine coordinates to work coordinates and back: each frame's
 * reference point lands on the other's, and a round trip returns the start.
 */
#include "drawing/WorkFrame.h"

#include <gtest/gtest.h>

namespace tessil {
namespace {

// Work zero at machine (100, 50, -20, 0), called (10, 5, 0, 90) in work
// coordinates.
const WorkFrame kFrame{{100, 50, -20, 0}, {10, 5, 0, 90}};

TEST(WorkFrameTest, ReferencePointsMapOntoEachOther) {
  EXPECT_EQ(kFrame.ToWork(kFrame.RefBodGlob), kFrame.RefBodLoc);
  EXPECT_EQ(kFrame.ToMachine(kFrame.RefBodLoc), kFrame.RefBodGlob);
  // Machine zero maps to work by subtracting the machine reference and adding the work one: X is 0
  // - 100 + 10 = -90, and A is 0 - 0 + 90 = 90.
  EXPECT_EQ(kFrame.ToWork({}), (Vec4{-90, -45, 20, 90}));
  EXPECT_EQ(kFrame.MachineOrigin(), kFrame.ToWork({}));
  // Shift is the machine reference minus the work reference: 100 - 10 = 90 for X, 0 - 90 = -90 for
  // A.
  EXPECT_EQ(kFrame.Shift(), (Vec4{90, 45, -20, -90}));
}

TEST(WorkFrameTest, ToMachineUndoesToWork) {
  const Vec4 machine{12.5L, 0.1L, -3.25L, 45};
  const Vec4 back = kFrame.ToMachine(kFrame.ToWork(machine));
  // Compared as doubles within a few units of the last place, so rounding in the round trip does
  // not fail the test.
  EXPECT_DOUBLE_EQ(static_cast<double>(back.X), 12.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(back.Y), 0.1);
  EXPECT_DOUBLE_EQ(static_cast<double>(back.Z), -3.25);
  EXPECT_DOUBLE_EQ(static_cast<double>(back.A), 45);
}

}  // namespace
}  // namespace tessil
