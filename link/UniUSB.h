#pragma once
// The USB transport: the controller line behind a USB serial bridge, opened by
// the bridge's description at the configured speed, 8 data bits, 1 stop bit,
// no parity, no flow control. Every failing bridge call shows its error box
// (the operation's name and the status text) and the operation fails.
//
// A read returns one line at a time; what arrived after the line end stays for
// the next read, and what arrived unasked is thrown away by the next write
// (see kInputQuietMs). Several lines written together go in one bridge write.
// A read that times out without a line end returns what came less its last
// character.

#include <memory>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "base/Operator.h"
#include "link/LinkTransport.h"
#include "link/UsbBridge.h"

namespace tessil {

// The text after the operation name in the error box; empty for a status
// without one (7 and above).
const char* UsbStatusText(FtStatus status);

class UsbTransport final : public LinkTransport {
 public:
  static constexpr size_t kDescriptionMax = 49;

  UsbTransport(Clock& clock, Operator* op, std::unique_ptr<UsbBridge> bridge)
      : clock_(clock), op_(op), bridge_(std::move(bridge)) {}
  ~UsbTransport() override;

  // UsbDescriptor and Baud of the settings.
  bool Open(const LinkSettings& settings) override;
  bool Open(const std::string& description, int baud);
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool WriteLine(std::string_view line) override;
  bool WriteLines(std::string_view lines) override { return WriteLine(lines); }
  bool ReadLine(int timeoutMs, size_t maxLength, std::string& text) override;

 private:
  // Shows the error box of a failed call; true when the status is good.
  bool Check(const char* operation, FtStatus status);

  Clock& clock_;
  Operator* op_;
  std::unique_ptr<UsbBridge> bridge_;
  bool open_ = false;
  std::string received_;  // bytes read from the bridge and not yet returned
  // When a read last returned a line and left nothing waiting (clock ms);
  // -1 when a write came since.
  int64_t drainedAtMs_ = -1;
};

}  // namespace tessil
