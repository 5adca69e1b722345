/*
 * Builds the one-line description of where the link goes, its form chosen by the link kind; serial
 * and unset kinds name the system device that SerialDevice gives for ComPort.
 */
#include "link/LinkTarget.h"

#include "link/Async.h"

namespace tessil {

std::string LinkTarget(const LinkSettings& link) {
  const std::string baud = std::to_string(link.Baud) + " Bd";
  switch (link.Kind) {
    case LinkKind::Lan: {
      std::string host = link.LanNameIP.empty() ? std::string("?") : link.LanNameIP;
      return host + ':' + std::to_string(link.LanPort) + " (LAN)";
    }
    case LinkKind::Usb:
      if (link.UsbDescriptor.empty()) return "USB (" + baud + ')';
      return "USB \"" + link.UsbDescriptor + "\" (" + baud + ')';
    case LinkKind::Serial:
    case LinkKind::None:
      break;
  }
  std::string device = SerialDevice(link, link.ComPort);
  // An unset device shows as "?", as an empty LAN host does.
  if (device.empty()) device = "?";
  return device + " (" + link.ComPort + ", " + baud + ')';
}

}  // namespace tessil
