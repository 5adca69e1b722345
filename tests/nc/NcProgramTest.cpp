#include "nc/NcProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Strings.h"

namespace tessil {
namespace {

TEST(NcProgramTest, KeepsLinesInOrderAcrossItsBlocks) {
  NcProgram program;
  std::vector<std::string> lines;
  for (int i = 0; i < 100000; ++i) {
    // Lengths from 0 to 254, so that lines end at every place of a block.
    lines.push_back("N" + std::to_string(i + 1) + std::string(static_cast<size_t>(i * 7 % 248), 'x'));
    program.Append(lines.back());
  }
  program.Append("");
  lines.push_back("");
  EXPECT_EQ(program.Size(), lines.size());
  std::vector<std::string> read;
  for (std::string_view line : program) read.emplace_back(line);
  EXPECT_EQ(read, lines);

  NcProgram moved = std::move(program);
  EXPECT_EQ(moved.Size(), lines.size());
  moved.Clear();
  EXPECT_TRUE(moved.Empty());
  EXPECT_EQ(moved.begin(), moved.end());
}

TEST(NcProgramTest, LineKeepsAtMost255Characters) {
  NcProgram program;
  std::string czech;
  for (int i = 0; i < 300; ++i) czech += "č";  // two bytes each in memory
  program.Append(czech);
  program.Append(std::string(300, 'x'));
  auto it = program.begin();
  EXPECT_EQ(Utf8Length(*it), 255u);
  EXPECT_EQ((*it).size(), 510u);
  ++it;
  EXPECT_EQ(*it, std::string(255, 'x'));
}

}  // namespace
}  // namespace tessil
