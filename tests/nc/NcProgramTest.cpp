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

// Bytes that are not UTF-8 count as fewer characters than they are: the
// stored line is bounded by its bytes too, and never overruns its block.
TEST(NcProgramTest, LineOfInvalidUtf8IsBoundedByItsBytes) {
  NcProgram program;
  program.Append("N1");
  for (size_t bytes : {4095u, 4096u, 5000u, 70000u}) {
    program.Append("x" + std::string(bytes, '\x80'));
  }
  program.Append("N2");
  std::vector<std::string> read;
  for (std::string_view line : program) read.emplace_back(line);
  ASSERT_EQ(read.size(), 6u);
  EXPECT_EQ(read.front(), "N1");
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_LE(read[i].size(), NcProgram::kLineBytesMax);
    EXPECT_GE(read[i].size(), NcProgram::kLineBytesMax - 3);  // cut before a character
    EXPECT_EQ(read[i][0], 'x');
  }
  EXPECT_EQ(read.back(), "N2");
}

TEST(NcProgramTest, TruncateKeepsTheFirstLines) {
  NcProgram program;
  std::vector<std::string> lines;
  // Enough lines to fill several blocks, so that a cut crosses them.
  for (int i = 0; i < 3000; ++i) {
    lines.push_back("N" + std::to_string(i + 1) + std::string(static_cast<size_t>(i % 200), 'x'));
    program.Append(lines.back());
  }
  for (size_t keep : {2999u, 2000u, 1u, 0u}) {
    program.Truncate(keep);
    lines.resize(keep);
    std::vector<std::string> read;
    for (std::string_view line : program) read.emplace_back(line);
    EXPECT_EQ(read, lines) << keep;
    EXPECT_EQ(program.Size(), keep);
  }
  EXPECT_EQ(program.begin(), program.end());
  program.Append("N1");
  EXPECT_EQ(*program.begin(), "N1");
}

}  // namespace
}  // namespace tessil
