// The translator when memory runs out: an allocation that fails stops the
// translation with the system's message instead of ending the program. The
// failure is made here by this test program's own operator new, which
// refuses once the translation has taken a given amount.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "base/Paths.h"
#include "link/UniLog.h"
#include "nc/UniGcode.h"
#include "tests/support/EventLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace {

// Bytes still to be had before an allocation fails; below 0: no limit. One
// allocation fails, then the limit is gone, as memory comes back once the
// program is freed.
long long g_allowance = -1;

void* Allocate(std::size_t size) {
  if (g_allowance >= 0) {
    if (static_cast<long long>(size) > g_allowance) {
      g_allowance = -1;
      throw std::bad_alloc();
    }
    g_allowance -= static_cast<long long>(size);
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace tessil {
namespace {

using testing::FakeClock;
using testing::LoggedEvents;
using testing::ScriptedOperator;
using testing::TempDir;

TEST(NcMemoryTest, AllocationFailureStopsTheTranslationWithAMessage) {
  TempDir dir;
  Paths paths(dir.Path());
  FakeClock clock;
  ScriptedOperator op;
  TLog log(paths, clock, &op);
  dir.WriteBytes("Gcode.cfg", "NasobitelSouradnic='1'\r\n");
  std::string text = "T1\nG0 X0 Y0 Z0\n";
  for (int i = 0; i < 20000; ++i) text += i % 2 == 0 ? "G1 X10\n" : "G1 X0\n";
  dir.WriteBytes("in.nc", text);

  GcodeConfig config;
  GcodeSettings settings;
  NcProgram program;
  uint8_t plane = 1;
  bool noAFeed = false;
  std::vector<std::string> ignored;
  GcodeJob job{config, settings, program, plane, noAFeed, ignored};
  op.Expect("Chyba v G-kódu na řádku ");
  g_allowance = 200 << 10;  // far less than the program's blocks take
  TranslateOutcome outcome = TranslateGcodeFile(dir / "in.nc", job, paths, op, log);
  g_allowance = -1;
  EXPECT_EQ(outcome.status, TranslateStatus::LineRefused);
  EXPECT_GT(outcome.line, 2u);
  ASSERT_EQ(op.Seen().size(), 1u);
  EXPECT_NE(op.Seen()[0].text.find("nedostatek paměti pro NC program"), std::string::npos);
  EXPECT_EQ(LoggedEvents(dir).back(), "Error:GcodeMemory " + std::to_string(outcome.line));
  EXPECT_TRUE(program.Empty());  // what there was is freed, to go on
}

}  // namespace
}  // namespace tessil
