#pragma once
// The USB serial bridge as the transports see it: a handful of calls, each
// returning a status (0 = done), over one opened bridge. FtdiBridge drives a
// real bridge through libftdi1; tests put a scripted bridge in its place.

#include <cstdint>
#include <memory>
#include <string>

namespace tessil {

using FtStatus = uint32_t;

namespace FtCode {
inline constexpr FtStatus Ok = 0;
inline constexpr FtStatus InvalidHandle = 1;
inline constexpr FtStatus DeviceNotFound = 2;
inline constexpr FtStatus DeviceNotOpened = 3;
inline constexpr FtStatus IoError = 4;
inline constexpr FtStatus InsufficientResources = 5;
inline constexpr FtStatus InvalidParameter = 6;
inline constexpr FtStatus OtherError = 7;
}  // namespace FtCode

// Line settings of SetDataCharacteristics and SetFlowControl.
inline constexpr uint8_t kFtBits8 = 8;
inline constexpr uint8_t kFtStopBits1 = 0;
inline constexpr uint8_t kFtParityNone = 0;
inline constexpr uint16_t kFtFlowNone = 0;
// Purge masks.
inline constexpr uint32_t kFtPurgeRx = 1;
inline constexpr uint32_t kFtPurgeTx = 2;

class UsbBridge {
 public:
  virtual ~UsbBridge() = default;

  // Opens the first attached bridge whose description equals `description`.
  virtual FtStatus OpenByDescription(const std::string& description) = 0;
  virtual FtStatus SetBaudRate(uint32_t baud) = 0;
  virtual FtStatus SetDataCharacteristics(uint8_t dataBits, uint8_t stopBits, uint8_t parity) = 0;
  virtual FtStatus SetFlowControl(uint16_t flow, char xon, char xoff) = 0;
  virtual FtStatus Write(const void* data, uint32_t size, uint32_t* written) = 0;
  // Bytes received and waiting to be read.
  virtual FtStatus GetQueueStatus(uint32_t* queued) = 0;
  // Reads up to `size` of the waiting bytes.
  virtual FtStatus Read(void* buffer, uint32_t size, uint32_t* got) = 0;
  virtual FtStatus Close() = 0;

  // For the terminal: attached bridges and their care.
  virtual FtStatus DeviceCount(uint32_t* count) = 0;
  virtual FtStatus DeviceDescription(uint32_t index, std::string* description) = 0;
  virtual FtStatus ResetDevice() = 0;
  virtual FtStatus Purge(uint32_t mask) = 0;
  virtual FtStatus SetTimeouts(uint32_t readMs, uint32_t writeMs) = 0;
};

// The bridge of this computer, through libftdi1.
std::unique_ptr<UsbBridge> MakeFtdiBridge();

}  // namespace tessil
