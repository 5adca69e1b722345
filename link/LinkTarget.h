#pragma once
// Where the link goes, in words, for the messages of a connection attempt and
// of its failure, in the window and on the command line alike:
// "127.0.0.1:14000 (LAN)", "/dev/ttyUSB0 (COM3, 38400 Bd)",
// "USB "FT232R" (38400 Bd)"; "?" for a host or device not set.

#include <string>

#include "link/LinkSettings.h"

namespace tessil {

std::string LinkTarget(const LinkSettings& link);

}  // namespace tessil
