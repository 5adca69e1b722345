#pragma once
// Time as the core uses it: a millisecond counter for time-outs and pauses,
// the local date and time for log lines. Tests substitute a clock that does
// not sleep for real.

#include <cstdint>
#include <string>

namespace tessil {

struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic milliseconds since an arbitrary start.
  virtual int64_t NowMs() = 0;
  // The same counter in microseconds, for measuring short runs; a clock
  // without a finer one counts whole milliseconds.
  virtual int64_t NowUs() { return NowMs() * 1000; }
  virtual void SleepMs(int ms) = 0;
  virtual LocalTime Now() = 0;
};

class SystemClock final : public Clock {
 public:
  int64_t NowMs() override;
  int64_t NowUs() override;
  void SleepMs(int ms) override;
  LocalTime Now() override;
};

// The short date and time formats of the operator's locale: "5.3.2026", "7:04:09".
std::string ShortDate(const LocalTime& t);
std::string ShortTime(const LocalTime& t);

}  // namespace tessil
