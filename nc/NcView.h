#pragma once
// The view of a loaded NC program: its feed moves as 3D polylines on the
// layers of their tools (the work list, which the 2D view draws), and the
// tool layers it uses marked with their tools' names.

namespace tessil {

struct MachineState;
class NcProgram;

// Replaces the drawing by the program: both drawing lists are emptied (the
// main list stays empty, so the data counts as an NC program), the tool
// layers' machine and used-by-program flags are cleared and set again for
// every tool the program names (its T line's comment becomes the tool's
// name), the plane starts at XY. Feed moves and arcs make the polylines, a
// rapid or a tool line ends one. Arcs in the XY plane are arc vertices (one
// over half a turn is split at its middle); in XZ and YZ, whose arcs an XY
// arc vertex cannot hold, they are chords within 0.01 mm.
void BuildNcView(const NcProgram& program, MachineState& state);

}  // namespace tessil
