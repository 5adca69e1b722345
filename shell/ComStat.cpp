/*
 * Turns the link's counters into the statistics window's texts. Open sets the starting counts and
 * time and resets the texts. Each Tick divides the count differences since the previous tick by
 * the elapsed seconds, then makes the current counts the new baseline. texts_ persists between
 * ticks, so fields a tick does not set keep their last values.
 */
#include "shell/ComStat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessil {

namespace {

// Prints the value with no decimals, so printf rounds it (84.6 gives 85).
std::string Whole(const char* name, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %.0f", name, value);
  return text;
}

}  // namespace

std::string ComStat::MaxLoadText() const {
  return "Max Load: " + std::to_string(maxLoad_);
}

void ComStat::Open(const LinkCounters& counters, int64_t nowMs) {
  lastMs_ = nowMs;
  lastPackets_ = counters.Packets;
  lastChars_ = counters.Chars;
  texts_ = ComStatTexts{};
  texts_.CharPerCmd = "Char/Cmd: -";
  texts_.AktLoad = "Akt Load: 0";
  texts_.LinkLoad = "Link Load: 0 %";
}

ComStatTexts ComStat::Tick(LinkCounters& counters, int64_t nowMs) {
  texts_.Errors = "Errors: " + std::to_string(counters.Errors);
  texts_.Repaired = "Repaired: " + std::to_string(counters.Repaired);
  texts_.Packets = "Packets: " + std::to_string(counters.Packets);

  // Elapsed seconds. When nowMs has not advanced past lastMs_, t is not positive and the rate
  // texts keep their previous values.
  const double t = static_cast<double>(nowMs - lastMs_) / 1000;
  // A counter set back by a new connection starts the interval afresh.
  const uint64_t packets = counters.Packets >= lastPackets_ ? counters.Packets - lastPackets_ : 0;
  const uint64_t chars = counters.Chars >= lastChars_ ? counters.Chars - lastChars_ : 0;
  const uint64_t commands = packets;
  if (t > 0) {
    texts_.CmdPerS = Whole("Cmd/s:", static_cast<double>(commands) / t);
    texts_.CharPerS = Whole("Char/s:", static_cast<double>(chars) / t);
    texts_.PacketsPerS = Whole("Packets/s:", static_cast<double>(packets) / t);
    texts_.GcodesPerS = "Gcodes/s: -";
    if (commands > 0 && chars > 0) {
      const double perCommand = static_cast<double>(chars) / static_cast<double>(commands);
      char text[64];
      std::snprintf(text, sizeof text, "Char/Cmd: %.1f", perCommand);
      texts_.CharPerCmd = text;
      // Characters divided by characters per command is the command count, so this equals commands
      // / t. For example, 1020 chars and 85 packets over 1 s give 85; with a maxLoad_ of 1200 that
      // is 7.08, shown as "7 %".
      const double load = static_cast<double>(chars) / perCommand / t;
      texts_.AktLoad = Whole("Akt Load:", load);
      const double percent = maxLoad_ > 0 ? load / maxLoad_ * 100 : 0;
      texts_.LinkLoad = Whole("Link Load:", percent) + " %";
      // The percentage can exceed 100 when the load passes maxLoad_. The bar value is clamped.
      texts_.LoadPercent = static_cast<int>(std::clamp(std::lround(percent), 0L, 100L));
    } else {
      // Nothing went over the line: no load (the characters per command stay).
      texts_.AktLoad = "Akt Load: 0";
      texts_.LinkLoad = "Link Load: 0 %";
      texts_.LoadPercent = 0;
    }
  }
  lastMs_ = nowMs;
  lastPackets_ = counters.Packets;
  lastChars_ = counters.Chars;
  // Switched on only after the baseline is stored, so the next interval starts from these counts.
  counters.Counting = true;
  return texts_;
}

}  // namespace tessil
