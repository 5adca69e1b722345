/*
 * Reads the velocity monitor's port: Poll drains every waiting line, keeps only the newest, parses
 * it as hexadecimal after its first character, and reports it only when it differs from the last
 * value reported, which Open clears.
 */
#include "link/VelocityMonitor.h"

#include "base/Strings.h"
#include "link/Framing.h"

namespace tessil {

std::optional<int64_t> ParseVmonLine(const std::string& line) {
  if (line.empty()) return std::nullopt;
  std::string_view digits = Trim(std::string_view(line).substr(1));
  // At most 15 hex digits keeps the value below 2^60, so the multiply cannot overflow; for example
  // "V 1F" trims to "1F" and gives 31.
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    std::optional<int> d = HexDigit(c);
    if (!d) return std::nullopt;
    value = value * 16 + *d;
  }
  return value;
}

bool VelocityMonitor::Open(const LinkSettings& settings) {
  last_.reset();
  std::string device = SerialDevice(settings, settings.VmonPort);
  if (device.empty()) return false;
  return port_.Open(device, settings.VmonBaud, 'n', 1, 8);
}

void VelocityMonitor::Close() { port_.Close(); }

std::optional<int64_t> VelocityMonitor::Poll() {
  std::string line;
  std::string latest;
  bool any = false;
  while (port_.ReadLine(kReadMs, 255, line)) {
    latest = line;
    any = true;
  }
  if (!any) return std::nullopt;
  std::optional<int64_t> value = ParseVmonLine(latest);
  if (!value || value == last_) return std::nullopt;
  last_ = value;
  return value;
}

}  // namespace tessil
