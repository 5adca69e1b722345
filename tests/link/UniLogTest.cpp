/*
 * Checks the trace log on a fake clock, a scripted operator and a temporary directory. DumpLine
 * sets a line's answer after padding, and the ring keeps the newest 32768 entries, which Dump
 * writes after a date line before emptying the ring. Entries are cut to 128 characters, and
 * default dumps move List.log to List.bak. Events go to Tessil.log in day blocks, the debug flag
 * copies lines to Test.log, and failed writes expect the operator's error box.
 */
#include "link/UniLog.h"

#include <gtest/gtest.h>

#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::FakeClock;
using testing::ScriptedOperator;
using testing::TempDir;

class UniLogTest : public ::testing::Test {
 protected:
  UniLogTest() : paths_(dir_.Path()), log_(paths_, clock_, &op_) { dir_.Enter(); }

  // Declared first so that, by member initialisation order, its path exists when paths_ and log_
  // are built from it.
  TempDir dir_;
  Paths paths_;
  FakeClock clock_;  // 5.3.2026 7:04:09
  ScriptedOperator op_;
  TLog log_;
};

TEST_F(UniLogTest, DumpLineLayout) {
  // A seven-character packet: its answer starts in the 18th column.
  EXPECT_EQ(DumpLine("!0P4,01 0123"), "!0P4,01          0123");
  // The 0-based index 17 is the 18th column: the seven-character packet plus ten blanks.
  EXPECT_EQ(DumpLine("!0P4,01 0123").find("0123"), 17u);
  EXPECT_EQ(DumpLine("; ===Error=== "), "; ===Error=== ");
  // With no space the whole text is the answer, so it follows sixteen blanks.
  EXPECT_EQ(DumpLine("nospace"), std::string(16, ' ') + "nospace");
  // A first part longer than 16 characters is not cut.
  EXPECT_EQ(DumpLine("!0B123456789012345678 0"), "!0B123456789012345678  0");
}

TEST_F(UniLogTest, AfterWrappingTheDumpStartsWithTheOldestKeptLine) {
  // One entry past 32768 overwrites L1, so the oldest kept entry is L2.
  for (int i = 1; i <= 32769; ++i) log_.Add("L" + std::to_string(i));
  ASSERT_TRUE(log_.Dump("c:\\Obrab.log"));
  std::vector<std::string> lines = dir_.ReadLines("Obrab.log");
  ASSERT_EQ(lines.size(), 32769u);  // the date line and 32768 entries
  EXPECT_EQ(lines[0], "5.3.2026  7:04:09");
  EXPECT_EQ(lines[1], std::string(16, ' ') + "L2");
  EXPECT_EQ(lines.back(), std::string(16, ' ') + "L32769");
}

TEST_F(UniLogTest, EmptyRingDumpsOnlyTheDateLineAndDumpEmptiesTheRing) {
  ASSERT_TRUE(log_.Dump("c:\\Refer.log"));
  EXPECT_EQ(dir_.ReadLines("Refer.log"), (std::vector<std::string>{"5.3.2026  7:04:09"}));
  log_.Add("; marker");
  ASSERT_TRUE(log_.Dump("c:\\Refer.log"));
  // The first dump emptied the ring, so this one writes the date line alone.
  ASSERT_TRUE(log_.Dump("c:\\Refer.log"));
  EXPECT_EQ(dir_.ReadLines("Refer.log").size(), 1u);
}

TEST_F(UniLogTest, LinesAreCutTo128Characters) {
  log_.Add(std::string(100, 'a') + " " + std::string(100, 'b'));
  std::string czech;
  for (int i = 0; i < 200; ++i) czech += "ř";  // two bytes in memory, one character
  log_.Add(czech);
  std::vector<std::string> entries;
  log_.ForEachLine([&](const std::string& e) { entries.push_back(e); });
  ASSERT_EQ(entries.size(), 2u);
  // The 201-character line is kept to its first 128.
  EXPECT_EQ(entries[0].size(), 128u);
  // 128 two-byte characters make 256 bytes: the cut counts characters, not bytes.
  EXPECT_EQ(entries[1].size(), 256u);
}

TEST_F(UniLogTest, TwoDefaultDumpsKeepTheFirstInListBak) {
  log_.Add("first");
  ASSERT_TRUE(log_.Dump());
  log_.Add("second");
  ASSERT_TRUE(log_.Dump());
  EXPECT_EQ(dir_.ReadLines("List.bak").at(1), std::string(16, ' ') + "first");
  EXPECT_EQ(dir_.ReadLines("List.log").at(1), std::string(16, ' ') + "second");
}

TEST_F(UniLogTest, EventsAndTheDayBlock) {
  ASSERT_TRUE(log_.Event("Tessil Start"));
  ASSERT_TRUE(log_.Event("StartUp"));
  ASSERT_TRUE(log_.Event("again: Tessil Start in the middle"));
  // Any event containing "Tessil Start" opens a block with a separator and the date; the next
  // event gets only the time.
  EXPECT_EQ(dir_.ReadLines("Tessil.log"),
            (std::vector<std::string>{"======", "5.3.2026 Tessil Start", "7:04:09 StartUp", "======",
                                      "5.3.2026 again: Tessil Start in the middle"}));
}

TEST_F(UniLogTest, DebugFlagCopiesEveryTraceLine) {
  log_.Add("quiet");
  log_.SetDebug(true);
  log_.Add("!0P4 00000000");
  log_.Add("; ===Opraveno=== ");
  // "quiet" came before the flag, and copied lines are not padded.
  EXPECT_EQ(dir_.ReadLines("Test.log"),
            (std::vector<std::string>{"!0P4 00000000", "; ===Opraveno=== "}));
}


TEST_F(UniLogTest, FailedDumpShowsTheErrorBoxAndKeepsTheRing) {
  // A folder in the way of the dump file makes it unwritable, even for root.
  std::filesystem::create_directory(dir_ / "Last.log");
  op_.Expect("Last.log");
  log_.Add("kept");
  EXPECT_FALSE(log_.Dump("c:\\Last.log"));
  // The operator expects one box, so a repeated failure returns false silently.
  EXPECT_FALSE(log_.Dump("c:\\Last.log"));  // the same failure is not shown twice
  std::filesystem::remove(dir_ / "Last.log");
  ASSERT_TRUE(log_.Dump("c:\\Last.log"));
  // The failed dumps kept the ring, so the entry still appears.
  EXPECT_EQ(dir_.ReadLines("Last.log").at(1), std::string(16, ' ') + "kept");
}

TEST_F(UniLogTest, FailedEventShowsTheErrorBox) {
  std::filesystem::create_directory(dir_ / "Tessil.log");
  op_.Expect("Tessil.log");
  EXPECT_FALSE(log_.Event("StartUp"));
  // Only one box is expected for both failing events.
  EXPECT_FALSE(log_.Event("StartUp End"));
}

}  // namespace
}  // namespace tessil
