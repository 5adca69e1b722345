/*
 * Picks a port by name, compared without case: "USB" opens a new bridge, "LAN" opens TCP, and any
 * other name opens the serial port; a failed open gives nullptr.
 */
#include "terminal/PortOpener.h"

#include "base/Strings.h"
#include "terminal/TermLan.h"
#include "terminal/TermSerial.h"
#include "terminal/TermUsb.h"

namespace tessil::term {

PortOpener SystemPortOpener(Clock& clock, Operator* op, Pump* pump, BridgeMaker makeBridge) {
  // The clock is captured by reference and must outlive the opener; the pointers and the bridge
  // maker are copied.
  return [&clock, op, pump, makeBridge](const PortSettings& s) -> std::unique_ptr<TermPort> {
    if (EqualsNoCase(s.Port, "USB")) {
      auto usb = std::make_unique<TermUsb>(clock, op, makeBridge());
      if (!usb->Open(s.UsbDescription, s.Baud, s.AnswerTimeoutMs)) return nullptr;
      return usb;
    }
    if (EqualsNoCase(s.Port, "LAN")) {
      auto lan = std::make_unique<TermLan>(clock, pump);
      if (!lan->Open(s.LanHost, s.LanPort)) return nullptr;
      return lan;
    }
    auto serial = std::make_unique<TermSerial>(clock);
    if (!serial->Open(s)) return nullptr;
    return serial;
  };
}

}  // namespace tessil::term
