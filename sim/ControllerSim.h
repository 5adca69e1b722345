#pragma once
// A simulated controller line: the units at their addresses on one machine,
// speaking the wire protocol exactly as the real units do — "!" + address +
// command, the optional checksum (switched per unit with "%+" / "%-"), one
// answer line per command with its status digit, the recall query ">", blocks
// between "*S" and "*E"n — plus the faults a real line suffers, seeded and
// reproducible, and a trace of everything received and done.
//
// The simulation is driven from outside: HandleLine for each line received,
// Advance as time passes (the handwheel lines of the interpolation unit). Time
// is simulated milliseconds. See SimUnits.h for the answers of each command.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimConfig.h"
#include "sim/SimFaults.h"
#include "sim/SimMachine.h"
#include "sim/SimTrace.h"
#include "sim/SimUnits.h"

namespace tessil::sim {

class ControllerSim {
 public:
  explicit ControllerSim(const SimConfig& config);

  // One line as received: the characters after "!" up to the carriage return.
  // The bytes to send back (zero, one or more lines, each with its carriage
  // return) are appended to `out`; `delayMs` receives how much later they
  // arrive (0 unless a late answer is injected).
  void HandleLine(std::string_view line, double nowMs, std::string& out, double* delayMs = nullptr);
  // Lets time pass; lines the units send on their own are appended to `out`.
  void Advance(double nowMs, std::string& out);

  SimMachine& Machine() { return machine_; }
  FaultInjector& Faults() { return faults_; }
  SimTrace& Trace() { return trace_; }
  const SimConfig& Config() const { return config_; }
  InterpolatorUnit& Interpolator() { return *interpolator_; }
  SimUnit* UnitAt(char address);
  SpindleUnit* Spindle() { return spindle_; }
  IoUnit* Io(int number);  // 1..3

  // One line describing the state, for the control channel:
  // "pos=X,Y,Z,A counter=X,Y,Z,A moving=0|1 queue=N latched=0|1 cause=HHHH
  //  soft=0|1 inputs=HHHH out=HH taken=N sum=X,Y,Z,A blocks=N handwheel=0|1
  //  checksum=IP,CNT kept=N paused=0|1" (kept: moves set aside by "K")
  std::string StateText(double nowMs);

 private:
  // Cuts a checksum off `text` when the unit expects one; false when it is
  // missing or wrong.
  bool StripChecksum(SimUnit& unit, std::string_view line, std::string_view& text) const;

  SimConfig config_;
  SimTrace trace_;
  FaultInjector faults_;
  SimMachine machine_;
  std::vector<std::unique_ptr<SimUnit>> units_;
  InterpolatorUnit* interpolator_ = nullptr;
  CounterUnit* counter_ = nullptr;
  SpindleUnit* spindle_ = nullptr;
  std::array<IoUnit*, 3> io_{};
  std::string command_;  // scratch
};

// Splits bytes received on one connection into lines: everything before "!"
// is ignored, a carriage return ends a line, line feeds are dropped.
class SimLineReader {
 public:
  // Calls `onLine(line)` for every line completed by `bytes`.
  template <typename Fn>
  void Feed(std::string_view bytes, Fn&& onLine) {
    for (char c : bytes) {
      if (c == '!' && !inLine_) {
        inLine_ = true;
        line_.clear();
      } else if (c == '\r' && inLine_) {
        inLine_ = false;
        onLine(std::string_view(line_));
      } else if (inLine_ && c != '\n' && line_.size() < 1024) {
        line_ += c;
      }
    }
  }

 private:
  bool inLine_ = false;
  std::string line_;
};

}  // namespace tessil::sim
