/*
 * Implements the clock on the standard library. Both counters read the steady clock, so a change
 * of the wall clock never moves them backwards. Now reads the wall clock in local time.
 */
#include "base/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace tessil {

int64_t SystemClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::NowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(int ms) {
  // A zero or negative pause returns at once without sleeping.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LocalTime SystemClock::Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // std::tm counts years from 1900 and months from 0, so March 2026 arrives as 126 and 2 and is
  // returned as 2026 and 3.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string ShortDate(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d", t.day, t.month, t.year);
  return text;
}

std::string ShortTime(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

}  // namespace tessil
