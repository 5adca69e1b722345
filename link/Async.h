#pragma once
// The serial transport: a port of this computer ("COM1".."COM8" mapped to a
// device by LinkSettings::ComDevice), raw 8-bit, no flow control. The read
// loop keeps the millisecond time-out itself; while nothing comes it sleeps in
// the kernel (a read waiting up to VTIME, or poll()) instead of spinning, so
// that a simulator or other program on the same computer keeps its processor.
//
// Received characters go through a ring of 256 characters that lives as long
// as the transport object: a line that has not ended when a read times out
// stays in the ring and becomes the beginning of the next line read. What
// arrives unasked between exchanges is thrown away by the next write (see
// kInputQuietMs). Several lines written together go in one write.

#include <termios.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "link/LinkTransport.h"

namespace tessil {

// The device of a port name: "COM1".."COM8" through the host's table; a name
// that is already a path is taken as it is. Empty when the name is neither.
std::string SerialDevice(const LinkSettings& settings, std::string_view portName);

class SerialTransport final : public LinkTransport {
 public:
  explicit SerialTransport(Clock& clock) : clock_(clock) {}
  ~SerialTransport() override;

  // The port of the settings at their speed, no parity, 1 stop bit, 8 data bits.
  bool Open(const LinkSettings& settings) override;
  // `parity` is one of "e", "m", "n", "o", "s"; stop bits 1, 1.5 or 2.
  bool Open(const std::string& device, int baud, char parity, double stopBits, int dataBits);
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  bool WriteLine(std::string_view line) override;
  bool WriteLines(std::string_view lines) override { return WriteLine(lines); }
  bool ReadLine(int timeoutMs, size_t maxLength, std::string& text) override;
  // Raises DTR where the device has it (a pseudo-terminal has none).
  void RaiseDtr() override;

 private:
  // Takes bytes already fetched from the device into the ring up to a line
  // end; true when one was found.
  bool TakeBuffered(size_t maxLength, std::string& text);

  void SetWaitDeciseconds(int deciseconds);

  Clock& clock_;
  int fd_ = -1;      // for writing and the line's settings; never blocks
  int readFd_ = -1;  // the same device, blocking, for reads that wait up to VTIME
  termios settings_{};
  // The receive ring; both indices wrap from 255 to 0. It holds at most 255
  // characters of one line: further characters are dropped until the line ends.
  std::array<char, 256> ring_{};
  uint8_t writeIndex_ = 0;
  uint8_t readIndex_ = 0;
  // Bytes fetched from the device in one read but not yet looked at.
  std::array<char, 512> fetched_{};
  size_t fetchedPos_ = 0;
  size_t fetchedEnd_ = 0;
  // When a read last returned a line and left nothing waiting (clock ms);
  // -1 when a write came since.
  int64_t drainedAtMs_ = -1;
  bool fetchedAll_ = false;  // the last read from the device took all it held
};

}  // namespace tessil
