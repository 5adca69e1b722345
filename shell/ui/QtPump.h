#pragma once
// The pump hook of the window thread: lets pending window messages run.

#include <QCoreApplication>

#include "base/Pump.h"

namespace tessil {

class QtPump final : public Pump {
 public:
  void ProcessMessages() override { QCoreApplication::processEvents(); }
};

}  // namespace tessil
