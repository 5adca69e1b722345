#pragma once
// The terminal's USB port: the bridge chosen by its description, 8 data bits,
// 1 stop bit, no parity, no flow control and the chosen speed; then the
// bridge is reset, both directions purged and its read and write time-outs
// set to the answer time-out. A failing call shows its name and the status
// text ("SetTimeouts_USB - Invalid Handle...") and the port stays closed.
// Also the list of attached bridges for the port dialog.

#include <memory>
#include <string>
#include <vector>

#include "base/Operator.h"
#include "link/UsbBridge.h"
#include "terminal/TermPort.h"

namespace tessil::term {

class TermUsb final : public ChunkPort {
 public:
  static constexpr size_t kDescriptionMax = 49;

  TermUsb(Clock& clock, Operator* op, std::unique_ptr<UsbBridge> bridge)
      : ChunkPort(clock), op_(op), bridge_(std::move(bridge)) {}
  ~TermUsb() override;

  bool Open(const std::string& description, int baud, int timeoutMs);
  bool IsOpen() const override { return open_; }
  void Close() override;

 protected:
  long ReadWaiting(char* buffer, size_t size) override;
  bool WriteAll(std::string_view bytes) override;

 private:
  bool Check(const char* operation, FtStatus status);

  Operator* op_;
  std::unique_ptr<UsbBridge> bridge_;
  bool open_ = false;
};

// The descriptions of the attached bridges, in the driver's order. A failing
// call shows "GetFTDeviceCount" or "GetFTDeviceDescription" with its status
// text and ends the list there.
std::vector<std::string> ListUsbDevices(UsbBridge& bridge, Operator* op);

}  // namespace tessil::term
