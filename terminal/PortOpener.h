#pragma once
// Opens the port the settings choose: "USB" the bridge, "LAN" TCP, anything
// else the serial port. Tests hand the terminal an opener of their own.

#include <functional>
#include <memory>

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Pump.h"
#include "link/UsbBridge.h"
#include "terminal/TermPort.h"
#include "terminal/TermSettings.h"

namespace tessil::term {

// The opened port, or nullptr when it cannot be opened.
using PortOpener = std::function<std::unique_ptr<TermPort>(const PortSettings&)>;
using BridgeMaker = std::function<std::unique_ptr<UsbBridge>()>;

// The ports of this computer. `op` shows the bridge's errors, `pump` serves
// the window while a LAN connection is awaited.
PortOpener SystemPortOpener(Clock& clock, Operator* op, Pump* pump,
                            BridgeMaker makeBridge = MakeFtdiBridge);

}  // namespace tessil::term
