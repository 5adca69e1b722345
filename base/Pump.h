#pragma once
// The pump hook: a long machine operation calls it where it lets pending
// window messages run (before each controller exchange while PumpMessages is
// set). Handlers that run inside it only set request flags.

namespace tessil {

class Pump {
 public:
  virtual ~Pump() = default;
  virtual void ProcessMessages() = 0;
};

// For programs without windows (the command-line tool, tests).
class NoPump final : public Pump {
 public:
  void ProcessMessages() override {}
};

}  // namespace tessil
