#pragma once
// How the controller line is reached and which units are on it; read from the
// machine parameter file (its keys in brackets).

#include <array>
#include <cstdint>
#include <string>

namespace tessil {

enum class LinkKind : uint8_t {
  None = 0,
  Serial = 1,  // "COM1".."COM8"
  Usb = 2,     // "USB": the USB serial bridge
  Lan = 3,     // "LAN": TCP to a LAN-to-serial adapter
};

// A unit address is one character "0".."7", or 'n' when the unit is not present.
inline constexpr char kNoUnit = 'n';

struct LinkSettings {
  LinkKind Kind = LinkKind::Serial;       // derived from ComPort
  std::string ComPort = "COM1";           // [ComPort] "COM1".."COM8", "USB", "LAN"
  int32_t Baud = 38400;                   // [Baud] serial and USB speed
  std::string UsbDescriptor;              // [UsbDescriptor] description of the USB bridge
  std::string LanNameIP;                  // [LanNameIP] host name or address of the LAN unit
  int32_t LanPort = 0;                    // [LanPort]
  bool BlockEnabled = false;              // [PackEn] collect motion commands into blocks
  int32_t BlockLimit = 0;                 // [PackLen] commands per block, 4..64 once read
  char AddrInterpolator = '0';            // [IpAdr] the interpolation unit (main unit)
  char AddrCounter = '1';                 // [CntAdr] the position counter
  char AddrSpindle = kNoUnit;             // [FrekvAdr] the spindle frequency-converter unit
  char AddrIo1 = kNoUnit;                 // [Io1Adr] external I/O units
  char AddrIo2 = kNoUnit;                 // [Io2Adr]
  char AddrIo3 = kNoUnit;                 // [Io3Adr]
  char AddrToolChanger = kNoUnit;         // [ChangeAdr]
  bool ChecksumEnabled = false;           // [CheckSum] checksums on IP and counter commands
  bool UseVmon = false;                   // [UseVmon] read the velocity monitor port
  std::string VmonPort = "COM1";          // [VmonPort]
  int32_t VmonBaud = 115200;              // [VmonBaud]

  // The device behind each of "COM1".."COM8" on this computer; a setting of
  // the host, not of the machine parameter file, so that the file stays the
  // same on every computer.
  std::array<std::string, 8> ComDevice = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3",
                                          "/dev/ttyS4", "/dev/ttyS5", "/dev/ttyS6", "/dev/ttyS7"};
};

}  // namespace tessil
