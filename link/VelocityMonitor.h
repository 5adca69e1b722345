#pragma once
// The velocity monitor: a second serial port on which the controller reports
// the actual feed as lines of one leading character and a hexadecimal value.
// The machine operations open it while they show the actual feed and read it
// after each position poll.

#include <cstdint>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "link/Async.h"

namespace tessil {

// The value of one monitor line: the line less its first character, trimmed,
// as a hexadecimal number.
std::optional<int64_t> ParseVmonLine(const std::string& line);

class VelocityMonitor {
 public:
  static constexpr int kReadMs = 1;

  explicit VelocityMonitor(Clock& clock) : port_(clock) {}

  // VmonPort at VmonBaud, no parity, 1 stop bit, 8 data bits.
  bool Open(const LinkSettings& settings);
  void Close();
  bool IsOpen() const { return port_.IsOpen(); }

  // Reads lines until none is waiting; the value of the last complete one when
  // it differs from the value last reported.
  std::optional<int64_t> Poll();

 private:
  SerialTransport port_;
  std::optional<int64_t> last_;
};

}  // namespace tessil
