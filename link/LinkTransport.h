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
