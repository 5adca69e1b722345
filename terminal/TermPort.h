#pragma once
// The controller line as the terminal uses it: a command goes out with its
// carriage return, one answer line is awaited with a time-out, and what waits
// unasked is purged before each command. The terminal carries its own ports
// (serial with DTR and RTS switching, the USB bridge with its device care,
// TCP); a port over any link transport serves the in-process simulator.

#include <memory>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "link/LinkTransport.h"

namespace tessil::term {

// Characters of an answer kept.
inline constexpr size_t kMaxAnswerLength = 255;

class TermPort {
 public:
  virtual ~TermPort() = default;

  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  // Reads and drops what is waiting, each read with a 10 ms time-out, until
  // nothing more comes.
  virtual void Purge() = 0;
  // Writes `command` (bytes as they go on the wire) and a carriage return.
  virtual bool SendLine(std::string_view command) = 0;
  // One answer within `timeoutMs` milliseconds: true when a carriage return
  // came; `text` holds what came before it (at most kMaxAnswerLength bytes).
  virtual bool ReadAnswer(int timeoutMs, std::string& text) = 0;
};

// A port that takes bytes as they come, in pieces: an answer is complete when
// a piece brings a carriage return; what the same piece brought after it is
// dropped. While nothing comes the read waits a millisecond at a time on the
// clock, so that tests on a fake clock run without waiting.
class ChunkPort : public TermPort {
 public:
  explicit ChunkPort(Clock& clock) : clock_(clock) {}

  void Purge() override;
  bool SendLine(std::string_view command) override;
  bool ReadAnswer(int timeoutMs, std::string& text) override;

 protected:
  // Bytes waiting now, at most `size`, without waiting for more; 0 when none,
  // -1 when the line has failed or gone.
  virtual long ReadWaiting(char* buffer, size_t size) = 0;
  // Writes every byte; false when that is not possible.
  virtual bool WriteAll(std::string_view bytes) = 0;

  Clock& clock_;
};

// A link transport as a terminal port (the in-process simulator in tests).
// The transport is opened already.
class LinkTransportPort final : public TermPort {
 public:
  explicit LinkTransportPort(std::unique_ptr<LinkTransport> transport)
      : transport_(std::move(transport)) {}

  bool IsOpen() const override { return transport_->IsOpen(); }
  void Close() override { transport_->Close(); }
  void Purge() override;
  bool SendLine(std::string_view command) override;
  bool ReadAnswer(int timeoutMs, std::string& text) override;

 private:
  std::unique_ptr<LinkTransport> transport_;
};

}  // namespace tessil::term
