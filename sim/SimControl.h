#pragma once
// The control channel of a simulated line, for tests and the demo: one text
// command per line, one answer per command (lines ending in "\n"; an answer of
// several lines ends with a line "."). Commands:
//
//   state                         the state line of ControllerSim::StateText
//   press INPUT / release INPUT   INPUT: 0..15, stop, start, contact, button
//   raise INPUT                   the input taps its active level now: an
//                                 enabled input stops a motion in progress
//                                 with its cause bit ("SR4", "SR5"); INPUT
//                                 may also be "software" (bit 4 of "SR6")
//   raise INPUT after MS          the same MS simulated milliseconds later
//   raise INPUT at AXIS STEPS     the same when AXIS (X, Y, Z, A) reaches
//                                 STEPS while moving (steps as "pos=" counts)
//   io UNIT INPUT 0|1             an input level of external I/O unit 1..3
//   fault KIND RATE               random faults of a kind (0..1 per line)
//   fault next KIND [COMMAND]     one fault for the next line carrying COMMAND
//   fault off                     no more faults
//   trace / trace clear           the trace lines, then "." / forget them
//   taken                         every move taken, "dx,dy,dz,da", then "."
//   wheel on|off|stop             the handwheel switched on or off, its stop key
//   wheel step 1|2|3              the step switch
//   wheel X|Y|Z|A DETENTS         turns the wheel on one axis
//   spindle VALUE                 the speed value the unit reports (0..1000)
//   k keep|discard                what "K" does with the rest of the interrupted
//                                 motion: sets it aside for "R", or drops it
//   quit                          ends the simulation
//
// KIND is one of command-lost, busy, answer-lost, answer-corrupted, garbage,
// late, overdue (later than the link waits and drains: its late answers),
// status-error (the status digit arrives as an error code, as on a line
// without checksums). Answers are "ok", the requested text, or "error: " and
// why.

#include <string>
#include <string_view>

#include "sim/ControllerSim.h"

namespace tessil::sim {

class SimControl {
 public:
  explicit SimControl(ControllerSim& sim) : sim_(sim) {}

  // The answer to one command; `quit` is set by "quit".
  std::string Execute(std::string_view command, double nowMs, bool& quit);

 private:
  ControllerSim& sim_;
};

}  // namespace tessil::sim
