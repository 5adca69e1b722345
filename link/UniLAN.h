#pragma once
// The LAN transport: a TCP connection to a LAN-to-serial adapter in front of
// the controller line, used by polling (no socket events).
//
// Opening waits up to 100 times 100 ms (about ten seconds) for the connection,
// serving the window meanwhile; an attempt the peer refuses is tried again at
// the next step, so an adapter that comes up during the wait is still found.
// A read returns one line at a time; what arrived after the line end stays for
// the next read, and what arrived unasked is thrown away by the next write
// (see kInputQuietMs). Several lines written together go in one send.
// That throwing away is bounded: a peer that sends without pause (more than
// 64 KiB, or for longer than 100 ms) makes the write fail as Flooded instead
// of keeping it reading for ever.

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "link/LinkTransport.h"

namespace tessil {

class LanTransport final : public LinkTransport {
 public:
  static constexpr int kOpenSteps = 100;
  static constexpr int kOpenStepMs = 100;

  // `wait` waits between connection attempts (ms); without it the clock
  // sleeps. An application passes the wait that lets its window run.
  explicit LanTransport(Clock& clock, std::function<void(int ms)> wait = {})
      : clock_(clock), wait_(std::move(wait)) {}
  ~LanTransport() override;

  // LanNameIP and LanPort of the settings.
  bool Open(const LinkSettings& settings) override;
  bool Open(const std::string& host, int port);
  void Close() override;
  bool IsOpen() const override { return active_; }
  bool WriteLine(std::string_view line) override;
  bool WriteLines(std::string_view lines) override { return WriteLine(lines); }
  bool ReadLine(int timeoutMs, size_t maxLength, std::string& text) override;
  bool Flooded() const override { return flooded_; }

  // The bounds of the input thrown away before a line is written.
  static constexpr size_t kDiscardMaxBytes = 65536;
  static constexpr int kDiscardMaxMs = 100;

 private:
  // One step of the open wait: starts or checks a connection attempt.
  bool TryConnect(const std::string& host, int port);
  void DropSocket();
  // Waits up to `waitMs` for bytes; false when the connection has ended.
  bool WaitAndReceive(int waitMs, char* buffer, size_t size, ssize_t& got);

  Clock& clock_;
  std::function<void(int ms)> wait_;
  int fd_ = -1;
  bool active_ = false;
  int receiveTimeoutMs_ = -1;  // as last set on the socket
  bool flooded_ = false;       // the last write found the input flooded
  std::string received_;       // bytes received and not yet returned
  // When a read last returned a line and left nothing waiting (clock ms);
  // -1 when a write came since.
  int64_t drainedAtMs_ = -1;
};

}  // namespace tessil
