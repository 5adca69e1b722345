#pragma once
// The terminal's LAN port: a TCP connection to the device server in front of
// the controller line ("LAN - XPort"). Opening waits at most 10 times 100 ms
// for the connection, letting the window work between the steps.

#include <string>

#include "base/Pump.h"
#include "terminal/TermPort.h"

namespace tessil::term {

class TermLan final : public ChunkPort {
 public:
  static constexpr int kOpenSteps = 10;
  static constexpr int kOpenStepMs = 100;

  TermLan(Clock& clock, Pump* pump) : ChunkPort(clock), pump_(pump) {}
  ~TermLan() override;

  bool Open(const std::string& host, int port);
  bool IsOpen() const override { return fd_ >= 0 && connected_; }
  void Close() override;

 protected:
  long ReadWaiting(char* buffer, size_t size) override;
  bool WriteAll(std::string_view bytes) override;

 private:
  // One step of the wait: starts a connection attempt or looks whether it has
  // succeeded; a refused attempt is started anew at the next step.
  bool TryConnect(const std::string& host, int port);

  Pump* pump_;
  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace tessil::term
