/*
 * Checks that ParseNcLine matches G and M codes only as whole words. Anything after ';' is kept
 * out of the codes and stored in Comment. Lowercase words and their S, T and F values are read.
 */
#include "nc/NcLine.h"

#include <gtest/gtest.h>

namespace tessil {
namespace {

TEST(NcLineTest, CodesAreWholeWordsAndTheCommentIsSetAside) {
  NcLine line = ParseNcLine("N12 G1 X10.5 Y-2.0 M90 ;G2 M3 T5");
  EXPECT_TRUE(line.HasG(1));
  EXPECT_FALSE(line.HasG(2));  // only in the comment
  EXPECT_TRUE(line.HasM(90));
  EXPECT_FALSE(line.HasM(9));  // M90 is not M9
  EXPECT_FALSE(line.HasM(3));
  EXPECT_FALSE(line.HasT);
  EXPECT_EQ(line.Comment, "G2 M3 T5");
  // Moved takes X and Y from the line and keeps Z and A from the given point: (1,2,3,4) becomes
  // (10.5,-2,3,4).
  EXPECT_EQ(line.Moved({1, 2, 3, 4}), (Vec4{10.5L, -2, 3, 4}));

  NcLine plane = ParseNcLine("N3 G17");
  EXPECT_TRUE(plane.HasG(17));
  EXPECT_FALSE(plane.HasG(1));
  EXPECT_FALSE(plane.Motion());

  NcLine laser = ParseNcLine("n5 m11 s1200.0 t7 f2.5");
  EXPECT_TRUE(laser.HasM(11));
  EXPECT_TRUE(laser.HasWord("M11"));
  EXPECT_FALSE(laser.HasWord("M1"));
  EXPECT_EQ(laser.S, 1200);
  EXPECT_EQ(laser.T, 7);
  EXPECT_EQ(laser.F, 2.5L);
}

}  // namespace
}  // namespace tessil
