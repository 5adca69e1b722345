#pragma once
// The moves the controller has taken and may not have run to their end yet,
// oldest first, each with the segment letter and the pulse rate it went with.
// A controller that discards the rest of the interrupted motion on "K" forgets
// them; the interrupt handler then sends them again from where the machine
// stopped, so that a continued run ends exactly where an uninterrupted one
// does.
//
// Which move was running is found from the position: the machine stands on
// the segment of the move it runs. The position polls drop the moves the
// machine has left behind, so that a path that passes the same point again
// later is not taken for the running move; a path that comes back over the
// same segment within one poll can still be (the rest then starts one segment
// early and goes over part of it again).
//
// Positions are motor steps as the interpolation unit counts them.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "machine/EngineState.h"

namespace tessil {

struct SentMove {
  Steps4 from{};
  Steps4 to{};
  char letter = 'L';  // 'C', 'L' or 'J'
  int64_t rate = 0;   // the pulse rate ("V" or "B") in force, steps per second
};

class MovesInFlight {
 public:
  // More are not kept: the oldest are long done.
  static constexpr size_t kMaxMoves = 4096;

  // A move taken; `at` is the position read last (steps), which drops the
  // moves already left behind.
  void Taken(const SentMove& move, const Steps4& at);
  // The machine stands at `at`: the moves before the one it is on are done.
  void Passed(const Steps4& at);
  // The motion has ended: nothing is in flight.
  void Clear() {
    moves_.clear();
    lastPassed_ = {};
  }
  size_t Size() const { return moves_.size(); }

  // What remains of the motion when the machine stopped at `stop`: the rest of
  // the move it was on (from `stop`), then every later one. Empty when `stop`
  // lies on none of them.
  std::vector<SentMove> RestFrom(const Steps4& stop) const;

 private:
  // Index of the first move whose segment passes `at`; Size() when none.
  size_t FirstOn(const Steps4& at) const;

  std::deque<SentMove> moves_;
  Steps4 lastPassed_{};
};

}  // namespace tessil
