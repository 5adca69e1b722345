#pragma once
// The communication statistics window's figures ("ComStat"): the link's
// error, repair and packet counts, and per second of the last interval the
// commands, characters and packets sent and the link's load against its
// maximum. The link counts packets and characters only while counting is
// switched on, which the window does from its first tick until it closes.
//
// The link writes one command per packet, so commands are counted by their
// packets. It keeps no count of executed G-code lines: that rate is shown as
// unknown.

#include <cstdint>
#include <string>

#include "link/LinkState.h"

namespace tessil {

inline constexpr int kComStatTickMs = 500;

struct ComStatTexts {
  std::string Errors;       // "Errors: 3"
  std::string Repaired;     // "Repaired: 1"
  std::string Packets;      // "Packets: 1234"
  std::string CmdPerS;      // "Cmd/s: 85"
  std::string CharPerS;     // "Char/s: 1020"
  std::string PacketsPerS;  // "Packets/s: 85"
  std::string GcodesPerS;   // "Gcodes/s: -"
  std::string CharPerCmd;   // "Char/Cmd: 12.0" (kept from the last interval with traffic)
  std::string AktLoad;      // "Akt Load: 85"
  std::string LinkLoad;     // "Link Load: 7 %"
  int LoadPercent = 0;      // for the progress bar, 0..100
};

class ComStat {
 public:
  // `maxLoad`: the link's maximum load in commands per second (MaxLinkLoad).
  explicit ComStat(int32_t maxLoad) : maxLoad_(maxLoad) {}

  std::string MaxLoadText() const;
  // The window opens: the first interval starts at `nowMs`.
  void Open(const LinkCounters& counters, int64_t nowMs);
  // One tick: the figures of the interval since the last tick; then a new
  // interval starts and counting is switched on.
  ComStatTexts Tick(LinkCounters& counters, int64_t nowMs);
  // The window closes: counting off.
  void Close(LinkCounters& counters) { counters.Counting = false; }

 private:
  int32_t maxLoad_;
  int64_t lastMs_ = 0;
  uint64_t lastPackets_ = 0;
  uint64_t lastChars_ = 0;
  ComStatTexts texts_;
};

}  // namespace tessil
