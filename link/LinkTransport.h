#pragma once
// The way the controller line reaches this computer: a serial port, the USB
// serial bridge or a TCP connection to a LAN-to-serial adapter. The protocol
// picks one by LinkKind and never looks inside.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "link/LinkSettings.h"

namespace tessil {

// Every transport throws away, before it writes, the input that arrived
// unasked since the last read. Right after a read that took all there was
// (nothing left over, the system's input queue emptied) there is none to
// look for: a write within this many milliseconds of such a read skips the
// look, which would cost a system call (a bridge call on USB) per command
// and find nothing.
inline constexpr int kInputQuietMs = 1;

class LinkTransport {
 public:
  virtual ~LinkTransport() = default;

  // Opens the way described by the settings (port and speed, bridge
  // description, or host and port). False when it cannot be opened.
  virtual bool Open(const LinkSettings& settings) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Writes one line; the caller has appended the carriage return.
  virtual bool WriteLine(std::string_view line) = 0;
  // Writes several lines, each with its carriage return, as one write where
  // the way allows it (a block of commands); this default writes them one by
  // one and stops when the far end floods the line. False when any failed.
  virtual bool WriteLines(std::string_view lines) {
    bool written = true;
    while (!lines.empty()) {
      const size_t end = lines.find('\r');
      const size_t length = end == std::string_view::npos ? lines.size() : end + 1;
      written = WriteLine(lines.substr(0, length)) && written;
      if (!written && Flooded()) return false;
      lines.remove_prefix(length);
    }
    return written;
  }
  // Reads one line within `timeoutMs` milliseconds into `text` (without its
  // carriage return, at most `maxLength` characters kept). True only when a
  // carriage return arrived.
  virtual bool ReadLine(int timeoutMs, size_t maxLength, std::string& text) = 0;

  // Raises the DTR line where the way has one.
  virtual void RaiseDtr() {}

  // True when the last write found the far end sending without pause and
  // without line ends: more unasked input than it throws away before a line
  // goes out. The write then fails.
  virtual bool Flooded() const { return false; }
};

// Makes the transport of a kind (nullptr for LinkKind::None). Tests hand the
// protocol a factory of their own.
using TransportFactory = std::function<std::unique_ptr<LinkTransport>(LinkKind)>;

}  // namespace tessil
