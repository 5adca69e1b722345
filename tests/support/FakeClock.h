#pragma once
// A clock for tests: time moves only when the code sleeps (or the test
// advances it), so time-outs and pauses cost nothing.

#include "base/Clock.h"

namespace tessil::testing {

class FakeClock final : public Clock {
 public:
  int64_t NowMs() override { return nowMs_; }
  void SleepMs(int ms) override {
    if (ms > 0) nowMs_ += ms;
    slept_ += ms > 0 ? ms : 0;
  }
  LocalTime Now() override { return local_; }

  void Advance(int64_t ms) { nowMs_ += ms; }
  void SetLocal(const LocalTime& t) { local_ = t; }
  int64_t TotalSleptMs() const { return slept_; }

 private:
  int64_t nowMs_ = 1000;
  int64_t slept_ = 0;
  LocalTime local_{2026, 3, 5, 7, 4, 9};
};

}  // namespace tessil::testing
