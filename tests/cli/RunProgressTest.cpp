// The progress of a run as tessil-cli shows it, driven by a fake clock.

#include "cli/RunProgress.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FakeClock.h"

namespace tessil {
namespace {

using cli::RunProgress;
using testing::FakeClock;

// The status lines drawn on the terminal, each as it stands after its "\r".
std::vector<std::string> StatusLines(const std::string& out) {
  std::vector<std::string> lines;
  for (size_t at = out.find('\r'); at != std::string::npos; at = out.find('\r', at + 1)) {
    size_t end = out.find_first_of("\r\n", at + 1);
    std::string line = out.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    if (line.ends_with("\x1b[K")) line.resize(line.size() - 3);
    lines.push_back(line);
  }
  return lines;
}

TEST(RunProgressTest, TerminalLineShowsSentLineAndPositionWithinTheWidth) {
  FakeClock clock;
  std::ostringstream out;
  int columns = 100;
  RunProgress progress(clock, out, true, [&columns] { return columns; });
  progress.SetProgramLines(40);
  progress.ShowTool("T1 engraver", "");
  progress.Show({10, 5, -1, 0});
  for (int n = 1; n <= 10; ++n) {
    clock.Advance(400);
    progress.OnlineShowLine("N" + std::to_string(n) + " G1 X10.0 ;řez čáry");
  }
  std::vector<std::string> lines = StatusLines(out.str());
  ASSERT_FALSE(lines.empty());
  // 99 characters of a 100-column terminal, the last line sent cut first.
  EXPECT_EQ(lines.back(),
            "10/40 25%  x10.000 y5.000 z-1.000 a0.000  T1 engraver  0:04 (~0:12 left)  "
            "sent: N10 G1 X10.0 ;řez č");

  // A narrower terminal cuts the line, never wraps it.
  columns = 40;
  clock.Advance(1000);
  progress.Tick();
  EXPECT_EQ(StatusLines(out.str()).back(), "10/40 25%  x10.000 y5.000 z-1.000 a0.00");
}

// While the machine works off its queue nothing new is sent, and the time
// still moves on; the run's end closes the line.
TEST(RunProgressTest, KeepsCountingWhileTheQueueDrains) {
  FakeClock clock;
  std::ostringstream out;
  RunProgress progress(clock, out, true, [] { return 80; });
  progress.SetProgramLines(2);
  progress.OnlineShowLine("N1 G1 X1.0");
  progress.OnlineShowLine("N2 G1 X2.0");
  for (int i = 0; i < 36; ++i) {
    clock.Advance(1000);
    progress.Tick();
  }
  EXPECT_NE(StatusLines(out.str()).back().find("  0:36 (~0:00 left)"), std::string::npos)
      << StatusLines(out.str()).back();
  progress.RunEnded();
  EXPECT_TRUE(out.str().ends_with("\n"));
}

// Without a terminal: a compact line every five seconds once the program
// runs, the estimate once there is one, and the last state at the end.
TEST(RunProgressTest, LogGetsACompactLineEveryFewSeconds) {
  FakeClock clock;
  std::ostringstream out;
  RunProgress progress(clock, out, false, {});
  progress.Show({0, 0, 0, 0});  // the reference runs: nothing yet
  progress.SetProgramLines(100);
  for (int n = 1; n <= 50; ++n) {
    clock.Advance(250);
    progress.OnlineShowLine("N" + std::to_string(n) + " G1 X1.0");
    progress.Show({static_cast<Real>(n), 0, 0, 0});
  }
  progress.RunEnded();
  EXPECT_EQ(out.str(),
            "line 20 of 100, 20%, 0:05 elapsed, ~0:20 remaining\n"
            "line 40 of 100, 40%, 0:10 elapsed, ~0:15 remaining\n"
            "line 50 of 100, 50%, 0:12 elapsed, ~0:12 remaining\n");
}

}  // namespace
}  // namespace tessil
