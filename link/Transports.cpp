/*
 * Makes the factory that maps a link kind to its system transport, a new one per call; the clock
 * is captured by reference and must outlive every transport made.
 */
#include "link/Async.h"
#include "link/Controller.h"
#include "link/UniLAN.h"
#include "link/UniUSB.h"

namespace tessil {

TransportFactory SystemTransports(Clock& clock, Operator* op) {
  return [&clock, op](LinkKind kind) -> std::unique_ptr<LinkTransport> {
    switch (kind) {
      case LinkKind::Serial: return std::make_unique<SerialTransport>(clock);
      case LinkKind::Usb: return std::make_unique<UsbTransport>(clock, op, MakeFtdiBridge());
      case LinkKind::Lan: return std::make_unique<LanTransport>(clock);
      default: return nullptr;
    }
  };
}

}  // namespace tessil
