#pragma once
// The terminal's serial port: any speed of the port dialog, parity, data and
// stop bits as chosen, and DTR and RTS each on, off, or raised only while a
// command is written (for a line driver that must be switched to send): the
// line is raised, its lead time passes, the command goes out, its lag time
// passes after the last byte has left, and the line drops.

#include <string>

#include "terminal/TermPort.h"
#include "terminal/TermSettings.h"

namespace tessil::term {

class TermSerial final : public ChunkPort {
 public:
  explicit TermSerial(Clock& clock) : ChunkPort(clock) {}
  ~TermSerial() override;

  // Opens the device of the settings' port with their line settings; false
  // when it does not exist or another program holds it.
  bool Open(const PortSettings& settings);
  bool IsOpen() const override { return fd_ >= 0; }
  void Close() override;
  bool SendLine(std::string_view command) override;

 protected:
  long ReadWaiting(char* buffer, size_t size) override;
  bool WriteAll(std::string_view bytes) override;

 private:
  // Raises or drops DTR or RTS (TIOCM_DTR, TIOCM_RTS); a pseudo-terminal has
  // neither and refuses, which is of no consequence.
  void SetModemLine(int line, bool on);

  int fd_ = -1;
  PortSettings settings_;
};

}  // namespace tessil::term
